/*
 * Shows the store's current sticky notes as cards and edits them. The dialog builds its own
 * template of owner-drawn buttons, a label and a search box, then fills a CWndDirectUI card list
 * from a joined snote/sitem query: one group per note and one edit item per line. Buttons reach
 * OnCommand and card actions reach OnCardCommand; both lead to the same note and line operations.
 * Each operation writes one bound statement and calls AfterStoreFailure, which lists the notes
 * again, when a write fails. New note and line ids come from the qsid counter through NewQid, and
 * OnInitDialog measures the base client size that SetWidthColumns multiplies.
 */
#include "sidebars/CThinkingList.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Dialogs.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/CardArt.h"
#include "sidebars/SideBarMessages.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <sqlite3.h>

namespace {

// One bitmap button: its control id, its bitmap resource id and its tooltip, which is kept as
// UTF-8 and converted with Gbk when OnInitDialog sets it.
struct ButtonSpec {
    UINT id;
    UINT bitmap;
    const char* tooltip;  // UTF-8
};

// The twelve bitmap buttons, in the order of the window's button array.
constexpr ButtonSpec kButtons[] = {
    {CThinkingList::kAddLine, 257, "为贴纸添加文字"},      {CThinkingList::kDeleteLine, 258, "删除当前文字"},
    {CThinkingList::kNewNote, 292, "新建贴纸"},            {CThinkingList::kSearch, 264, "查找贴纸"},
    {CThinkingList::kDeleteNote, 293, "删除选中的贴纸"},   {CThinkingList::kMaximise, 296, "窗口最大化"},
    {CThinkingList::kExit, 256, "退出"},                   {CThinkingList::kArchive, 291, "将选中的贴纸归档"},
    {CThinkingList::kStandardMode, 300, "切换到标准模式"}, {CThinkingList::kOneColumn, 297, "贴纸布局:单列"},
    {CThinkingList::kTwoColumns, 298, "贴纸布局:双列"},    {CThinkingList::kThreeColumns, 299, "贴纸布局:三列"},
};

// The colour key treated as transparent in the button bitmaps and in the logo blit of OnPaint.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// The line id of the empty line a note without lines shows: no sitem row stands behind it.
constexpr int kNoLineRow = -1;
// The order keeps all rows of one note next to each other, which FillFromQuery needs because it
// opens a new group only when sid changes. The left outer join brings back a note without lines
// once, with null line columns. stype = 0 keeps archived notes (stype 1) out.
constexpr const char* kListSql =
    "select sname, scolor, spercent, stext, a.sid, b.scid from snote a left outer join sitem b on a.sid = b.sid "
    "where a.stype = 0 order by sname, scolor, spercent, a.sid, b.scid";
// A plain substring of the title or of a line: no wildcards, no case folding inside GBK bytes.
constexpr const char* kSearchSql =
    "select sname, scolor, spercent, stext, a.sid, b.scid from snote a left outer join sitem b on a.sid = b.sid "
    "where ( instr(a.sname, ?) > 0 or instr(b.stext, ?) > 0 ) and a.stype = 0 "
    "order by sname, scolor, spercent, a.sid, b.scid";

// Opens the store afresh for each statement and returns whether execute accepted it; callers pass
// the result to AfterStoreFailure on false.
bool Run(const char* sql, const SqlParams& params)
{
    Database db(store::kStoreFileName);
    Query q(db);
    return q.execute(sql, params);
}

// A new id for a note or a line: the counter's value plus one, which is also written back.
int NewQid()
{
    // Returns -1 on any failure, which callers treat as a store failure; if qsid holds 41, this
    // returns 42 and 42 is written back.
    Database db(store::kStoreFileName);
    Query q(db);
    // begin immediate takes the write lock before max(qid) is read, so no other writer can read
    // the same value between the read and the update.
    if (!q.execute("begin immediate"))
        return -1;
    const int id = q.get_int("select max(qid) from qsid") + 1;
    // last_error catches a failed select, so a bad read is never written back as a new id;
    // rollback releases the lock taken above.
    if (q.last_error() != 0 || !q.execute("update qsid set qid = ?", {id}) || !q.execute("commit")) {
        q.execute("rollback");
        return -1;
    }
    return id;
}

} // namespace

BEGIN_MESSAGE_MAP(CThinkingList, CBkDialogST)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_CARD_COMMAND, &CThinkingList::OnCardCommand)
    ON_MESSAGE(WM_SLIDER_MOVING, &CThinkingList::OnSliderMoving)
    ON_MESSAGE(WM_SLIDER_MOVED, &CThinkingList::OnSliderMoved)
    ON_MESSAGE(sidebar::WM_END_STICKY_MODE, &CThinkingList::OnEndStickyMode)
END_MESSAGE_MAP()

CThinkingList::CThinkingList(CWnd* parent) : CBkDialogST(IDD, parent)
{
    // The template is registered in the constructor so it exists before the CBkDialogST base
    // creates the dialog from IDD.
    cardart::RegisterAll();
    RegisterTemplate();
}

CThinkingList::~CThinkingList()
{
    if (m_logo)
        ::DeleteObject(m_logo);
}

void CThinkingList::RegisterTemplate()
{
    // Registered once per IDD; later windows reuse the first registration.
    if (FindDialogTemplate(IDD))
        return;
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    dialog.cx = 240;
    dialog.cy = 300;
    dialog.title = "记事贴纸";
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    // The twelve buttons come first, then the transparency button, the label and the search box.
    // All start at 0,0 with a placeholder size until LayoutControls places them in pixels.
    for (const ButtonSpec& b : kButtons)
        dialog.items.push_back({button, 0, 0, 0, 11, 11, static_cast<int>(b.id), "BUTTON", ""});
    dialog.items.push_back({button, 0, 0, 0, 11, 11, static_cast<int>(kTransparency), "BUTTON", ""});
    dialog.items.push_back({WS_VISIBLE | SS_LEFT, 0, 0, 0, 40, 10, static_cast<int>(kLabel), "STATIC", ""});
    dialog.items.push_back(
        {WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 130, 12, static_cast<int>(kSearchBox), "EDIT", ""});
    RegisterDialogTemplate(IDD, std::move(dialog));
}

// Finds the button by control id; an id that matches none gives the first button of kButtons.
CButtonST& CThinkingList::ButtonOf(UINT id)
{
    if (id == kTransparency)
        return m_transparency;
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (kButtons[i].id == id)
            return m_buttons[i];
    return m_buttons[0];
}

int CThinkingList::OnCreate(LPCREATESTRUCT create)
{
    if (CBkDialogST::OnCreate(create) == -1)
        return -1;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

BOOL CThinkingList::OnInitDialog()
{
    CBkDialogST::OnInitDialog();
    // The base client size: one column of cards and the controls above it.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Sizes the window so its client area is kMinTrackWidth by 480: with a 500-wide window around
    // a 484-wide client, the new width is 16 + 360 = 376.
    SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + kMinTrackWidth,
                 window.Height() - client.Height() + 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(&client);
    // SetWidthColumns multiplies this width by the column count, so it must be read after the
    // resize above.
    m_baseWidth = client.Width();
    m_baseHeight = client.Height();

    SetBitmap(307);
    SetMode(BKDLGST_MODE_TILE, FALSE);
    m_logo = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(265));
    // m_buttons[i] is bound to kButtons[i], the index pairing ButtonOf relies on.
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        CButtonST& b = m_buttons[i];
        b.SubclassDlgItem(kButtons[i].id, this);
        b.SetBitmaps(kButtons[i].bitmap, kMagenta);
        b.SetTooltipText(Gbk(kButtons[i].tooltip).GetString());
        b.SetFlat(TRUE, FALSE);
        b.DrawTransparent();
    }
    m_transparency.SubclassDlgItem(kTransparency, this);
    m_transparency.SetBitmaps(304, RGB(255, 255, 255));
    m_transparency.SetTooltipText(Gbk("透明模式").GetString());
    m_transparency.SetFlat(TRUE, FALSE);
    m_transparency.DrawTransparent();

    m_font.CreatePointFont(80, Gbk("新宋体").GetString());
    m_searchBox.SubclassDlgItem(kSearchBox, this);
    m_searchBox.SetPromptText(Gbk("请输入查询文字").GetString());
    m_searchBox.SetPromptColor(RGB(0x80, 0x80, 0x80));
    m_searchBox.SetFont(&m_font);
    m_label.SubclassDlgItem(kLabel, this);
    m_label.SetText(CString("Quorvane.2"));
    m_label.SetTextColor(RGB(0, 128, 0));
    m_label.SetTransparent(TRUE);
    CentreOnScreen();

    // The card list starts 50 pixels down, below the two-row control layout; LayoutControls moves
    // it once the width is known.
    m_cards.Create(this, CRect(0, 50, client.Width(), client.Height()), kCardList);
    m_cards.SetFont(&m_font);
    m_cards.SetListMode(3);
    m_cards.SetSliderHiding(1);
    m_cards.SetColumnLayout(CWndDirectUI::kFlowingColumns);
    m_cards.CreateSlider();
    // Notes are listed before the attach handler runs, so the main frame gets a window that is
    // already filled.
    ListNotes();
    if (m_attach)
        m_attach(m_hWnd);
    // The resize above ran OnSize before m_cards existed, so this call is the first one that
    // places the card list.
    LayoutControls(client.Width(), client.Height());
    return TRUE;
}

// ---- listing and searching -------------------------------------------------------------------

void CThinkingList::FillFromQuery(const char* sql, const std::vector<std::string>& params)
{
    // The slider is hidden while groups are rebuilt, since no group is current.
    if (m_cards.Slider().GetSafeHwnd())
        m_cards.Slider().ShowWindow(SW_HIDE);
    m_cards.RemoveAllGroups();
    Database db(store::kStoreFileName);
    Query q(db);
    SqlParams bound;
    for (const std::string& p : params)
        bound.emplace_back(p);
    // When the query fails, the list stays empty.
    if (!q.get_result(sql, bound))
        return;
    int previous = 0;
    bool any = false;
    int groupId = -1;
    while (q.next_row()) {
        const int sid = static_cast<int>(q.column_double(4));
        // `any` opens the group for the first row whatever its sid, so a first sid equal to the
        // initial 0 still gets a group.
        if (!any || sid != previous) {
            groupId = m_cards.AddGroup(CString(q.column_text(0)));
            CDirectUIGroup* g = m_cards.FindGroup(groupId);
            // Every group starts collapsed; only the first one is expanded below.
            g->m_collapsed = 1;
            g->m_kind = 1;
            g->m_editable = 1;
            // Stored values are clamped before display: a spercent of 140 shows as 100, and a
            // scolor of 7 shows as priority 3.
            g->m_priority = std::clamp(static_cast<int>(q.column_double(1)), 0, 3);
            g->m_percent = std::clamp(static_cast<int>(q.column_double(2)), 0, 100);
            g->m_data = sid;
            // Each group's first item is the "+" entry, whose command id kCardAddLine reaches
            // AddLine through OnCommand.
            m_cards.AddNewItem(groupId, CString("+"), kCardAddLine);
            previous = sid;
            any = true;
        }
        // A note without lines comes back once, with no line (the outer join's empty half): it
        // shows one empty line, stored as a new line when something is typed into it.
        const int scid = q.column_type(5) == SQLITE_NULL ? kNoLineRow : static_cast<int>(q.column_double(5));
        m_cards.AddItem(groupId, new CDirectUIItemEdit(CString(q.column_text(3)), &m_cards, scid));
    }
    q.release_result();
    // The first group is expanded and the current item reset only when at least one row came back.
    if (any) {
        m_cards.ExpandGroup(0, TRUE);
        m_cards.ResetCurrent();
    }
    m_cards.Redraw();
}

void CThinkingList::ListNotes() { FillFromQuery(kListSql, {}); }

void CThinkingList::Search(const CString& text)
{
    if (text.IsEmpty()) {
        ListNotes();
        return;
    }
    // The text is bound twice, once for the title test and once for the line test of kSearchSql.
    FillFromQuery(kSearchSql, {text.str(), text.str()});
}

void CThinkingList::AfterStoreFailure()
{
    // The store did not take the change: show the notes as they are stored.
    ListNotes();
}

CString CThinkingList::SearchText()
{
    // Empty while the search box has no window.
    CString text;
    if (m_searchBox.GetSafeHwnd())
        m_searchBox.GetWindowText(text);
    return text;
}

// ---- notes -----------------------------------------------------------------------------------

void CThinkingList::NewNote(const CString& name)
{
    // The id is taken first; when it fails, nothing is inserted and the notes are listed again.
    const int sid = NewQid();
    if (sid < 0) {
        AfterStoreFailure();
        return;
    }
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // How many current notes carry the name already; a second note of the same name is
        // allowed, as before.
        (void)q.get_int("select count(*) from snote where stype = 0 and sname = ?", {name});
    }
    // A new note starts with colour 0, percent 0 and stype 0; its card is added only after the
    // insert is accepted.
    if (!Run("insert into snote(sid, sname, scolor, spercent, stype) values(?, ?, 0, 0, 0)", {sid, name})) {
        AfterStoreFailure();
        return;
    }
    const int id = m_cards.AddGroup(name);
    CDirectUIGroup* g = m_cards.FindGroup(id);
    g->m_kind = 1;
    g->m_editable = 1;
    g->m_data = sid;
    // The new note is expanded, made current and its title editor opened, so the user types the
    // name; CommitTitle later stores it through RenameCurrent.
    m_cards.ExpandGroup(id, TRUE);
    m_cards.AddNewItem(id, CString("+"), kCardAddLine);
    m_cards.SetCurrent(g, nullptr);
    m_cards.BeginEditGroupTitle();
}

void CThinkingList::RenameCurrent(const CString& name)
{
    CDirectUIGroup* g = CurrentNote();
    if (!g)
        return;
    // The card title changes before the store does; when the update fails, the listing again
    // brings back the stored name.
    m_cards.SetGroupTitle(g->m_id, name);
    if (!Run("update snote set sname = ? where sid = ?", {name, g->m_data}))
        AfterStoreFailure();
}

void CThinkingList::RemoveCurrentNote()
{
    // The title editor is destroyed first so it is not left over a removed group, and the next
    // group is taken while the current one still exists.
    m_cards.DestroyTitleEditor();
    CDirectUIGroup* g = CurrentNote();
    CDirectUIGroup* next = m_cards.GetNextGroup();
    m_cards.DeleteGroup(g->m_id);
    m_cards.SetCurrent(next, nullptr);
    m_cards.SetHovered(next, nullptr);
}

void CThinkingList::DeleteCurrentNote()
{
    CDirectUIGroup* g = CurrentNote();
    if (!g)
        return;
    // The sid is copied before the group is removed, since g is not used after RemoveCurrentNote.
    const int sid = g->m_data;
    RemoveCurrentNote();
    // The note row goes first; when that fails, the line delete is not run because of the &&.
    const bool ok = Run("delete from snote where sid = ?", {sid}) && Run("delete from sitem where sid = ?", {sid});
    if (!ok)
        AfterStoreFailure();
}

void CThinkingList::ArchiveCurrentNote()
{
    CDirectUIGroup* g = CurrentNote();
    if (!g)
        return;
    const int sid = g->m_data;
    RemoveCurrentNote();
    // Setting stype to 1 drops the note out of both list queries, which only select stype = 0.
    if (!Run("update snote set stype = 1 where sid = ?", {sid}))
        AfterStoreFailure();
}

// ---- lines -----------------------------------------------------------------------------------

void CThinkingList::AddLine()
{
    CDirectUIGroup* g = CurrentNote();
    // A collapsed note takes no new line.
    if (!g || g->m_collapsed)
        return;
    const int noteId = g->m_data;
    const int groupId = g->m_id;
    const int scid = NewQid();
    // The line is stored with empty text before its card exists, so a failure adds nothing to the
    // view.
    if (scid < 0 || !Run("insert into sitem(sid, scid, stext, stype) values (?, ?, '', 0)", {noteId, scid})) {
        AfterStoreFailure();
        return;
    }
    // Any open editor is ended before the new line is added.
    m_cards.EndEdit();
    auto* line = new CDirectUIItemEdit(CString(), &m_cards, scid);
    // When the list does not take the line, it is deleted here.
    if (!m_cards.AddItem(groupId, line)) {
        delete line;
        return;
    }
    CClientDC dc(&m_cards);
    CRect client;
    m_cards.GetClientRect(&client);
    // The list is laid out again so the new line has a position before its editor opens.
    m_cards.Layout(dc, client.Width());
    line->OpenEditor(0, m_cards.ScrollPosition());
    m_cards.Redraw();
}

void CThinkingList::DeleteCurrentLine()
{
    CDirectUIGroup* g = CurrentNote();
    CDirectUIItem* item = m_cards.CurrentItem();
    // Only items of kind 1 are lines; anything else, such as no current item, is ignored.
    if (!g || !item || item->m_kind != 1)
        return;
    // The store is changed first and the card removed only after it accepts.
    if (!Run("delete from sitem where sid = ? and scid = ?", {g->m_data, item->m_data})) {
        AfterStoreFailure();
        return;
    }
    // The next item is taken before removal, since the removal changes the current item.
    CDirectUIItem* next = m_cards.GetNextItem();
    m_cards.RemoveCurrentItem();
    if (next == item)
        next = nullptr;  // it was the only line
    m_cards.SetCurrent(g, next);
    m_cards.SetHovered(m_cards.HoveredGroup(), next);
    if (next && next->m_kind == 1)
        static_cast<CDirectUIItemEdit*>(next)->OpenEditor(0, m_cards.ScrollPosition());
    m_cards.Redraw();
}

void CThinkingList::StoreLine(CDirectUIItemEdit* item)
{
    CDirectUIGroup* g = CurrentNote();
    // Only the current item is stored, and only when its text differs from what was last stored.
    if (!g || !item || m_cards.CurrentItem() != item || item->m_text == item->m_storedText)
        return;
    if (item->m_data == kNoLineRow) {
        // The empty line of a note without lines: inserted, as a line added with "+" is.
        const int scid = NewQid();
        // When the insert fails, m_data stays kNoLineRow, so the next change of this line tries
        // the insert again.
        if (scid < 0 || !Run("insert into sitem(sid, scid, stext, stype) values (?, ?, ?, 0)",
                             {g->m_data, scid, item->m_text}))
            return;
        // From now on the item carries its new scid, so later edits take the update path below.
        item->m_data = scid;
        item->m_storedText = item->m_text;
        return;
    }
    if (!Run("update sitem set stext = ? where sid = ? and scid = ?", {item->m_text, g->m_data, item->m_data})) {
        // Listing again here would delete the item under the editor that is closing; the
        // store's text comes back at the next listing.
        return;
    }
    item->m_storedText = item->m_text;
}

void CThinkingList::MoveLine(bool previous)
{
    CDirectUIGroup* g = CurrentNote();
    CDirectUIItem* item = m_cards.CurrentItem();
    if (!g || !item || item->m_kind != 1)
        return;
    // The target is found before the editor closes, while the item is still current.
    CDirectUIItem* target = previous ? m_cards.GetPrevItem() : m_cards.GetNextItem();
    static_cast<CDirectUIItemEdit*>(item)->CloseEditor();
    // Only a line can become current; at the first or last line the editor closes and none opens.
    if (target && target->m_kind == 1) {
        m_cards.SetCurrent(g, target);
        static_cast<CDirectUIItemEdit*>(target)->OpenEditor(0, m_cards.ScrollPosition());
    }
    m_cards.Redraw();
}

void CThinkingList::LeaveLine()
{
    CDirectUIGroup* g = CurrentNote();
    CDirectUIItem* item = m_cards.CurrentItem();
    if (!g || !g->m_editable || !item || item->m_kind != 1)
        return;
    m_cards.EndEdit();
    m_cards.Redraw();
}

void CThinkingList::CommitTitle()
{
    CDirectUIGroup* g = CurrentNote();
    CInPlaceEdit3* editor = m_cards.TitleEditor();
    if (!g || !g->m_editable || !editor)
        return;
    CString text;
    editor->GetWindowText(text);
    m_cards.DestroyTitleEditor();
    RenameCurrent(text);
}

LRESULT CThinkingList::OnCardCommand(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case card::kSearch: {
        // The search box's text (empty while its prompt shows).
        const auto* text = reinterpret_cast<const char*>(lParam);
        if (text && *text)
            Search(CString(text));
        m_cards.Redraw();
        break;
    }
    case card::kAddLine: AddLine(); break;
    case card::kDeleteLineQuiet:
    case card::kDeleteLine: DeleteCurrentLine(); break;
    case card::kStoreLine: {
        // dynamic_cast gives null for an item that is not a CDirectUIItemEdit, and StoreLine
        // ignores null.
        auto* item = reinterpret_cast<CCardEditItem*>(lParam);
        StoreLine(dynamic_cast<CDirectUIItemEdit*>(item));
        break;
    }
    // lParam 1 moves to the previous line, anything else to the next.
    case card::kNextLine: MoveLine(lParam == 1); break;
    case card::kTitleEditor:
        // lParam 1 drops the title editor without storing its text; any other value commits it.
        if (lParam == 1)
            m_cards.ForgetTitleEditor();
        else
            CommitTitle();
        break;
    case card::kLeaveLine: LeaveLine(); break;
    case card::kDelete:
        // lParam 1 deletes the current line; any other value deletes the whole note.
        if (lParam == 1)
            DeleteCurrentLine();
        else
            DeleteCurrentNote();
        break;
    case card::kNewNote: NewNote(Gbk("新贴纸")); break;
    default: break;
    }
    return 0;
}

LRESULT CThinkingList::OnSliderMoving(WPARAM id, LPARAM position)
{
    CDirectUIGroup* g = CurrentNote();
    if (id != CWndDirectUI::kSliderId || !g)
        return 0;
    g->m_percent = std::clamp(static_cast<int>(position), 0, 100);
    m_cards.Redraw();
    return 0;
}

LRESULT CThinkingList::OnSliderMoved(WPARAM id, LPARAM position)
{
    CDirectUIGroup* g = CurrentNote();
    if (id != CWndDirectUI::kSliderId || !g)
        return 0;
    g->m_percent = std::clamp(static_cast<int>(position), 0, 100);
    m_cards.Redraw();
    if (!Run("update snote set spercent = ? where sid = ?", {g->m_percent, g->m_data}))
        AfterStoreFailure();
    return 0;
}

// ---- window commands -------------------------------------------------------------------------

BOOL CThinkingList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // kCardAddLine, the "+" item of each card, arrives here as a command and adds a line like the
    // button does.
    switch (LOWORD(wParam)) {
    case kAddLine:
    case kCardAddLine: AddLine(); return TRUE;
    case kDeleteLine: DeleteCurrentLine(); return TRUE;
    case kNewNote: NewNote(Gbk("新贴纸")); return TRUE;
    case kSearch: Search(SearchText()); return TRUE;
    case kDeleteNote: DeleteCurrentNote(); return TRUE;
    case kArchive: ArchiveCurrentNote(); return TRUE;
    case kMaximise: ToggleMaximised(); return TRUE;
    // IDOK ends the program and IDCANCEL goes back to the main window, the two results
    // OnEndStickyMode also chooses between.
    case kExit: EndDialog(IDOK); return TRUE;
    case kStandardMode: EndDialog(IDCANCEL); return TRUE;
    case kOneColumn: SetWidthColumns(1); return TRUE;
    case kTwoColumns: SetWidthColumns(2); return TRUE;
    case kThreeColumns: SetWidthColumns(3); return TRUE;
    case kTransparency: ToggleTransparency(); return TRUE;
    default: return CBkDialogST::OnCommand(wParam, lParam);
    }
}

// Enter pressed anywhere in the window must not end the program: only the exit button and
// the tray's request do.
void CThinkingList::OnOK() {}
// Escape goes back to the main window, as the button does.
void CThinkingList::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CThinkingList::OnEndStickyMode(WPARAM wParam, LPARAM)
{
    // wParam 1 ends with IDOK; any other value ends with IDCANCEL.
    EndDialog(wParam == 1 ? IDOK : IDCANCEL);
    return 0;
}

void CThinkingList::SetWidthColumns(int columns)
{
    // A maximised window is restored first so the new size applies to a normal window.
    if (m_maximised)
        ToggleMaximised();
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // With a 16-pixel frame, a base width of 360 and three columns, the window becomes 16 + 1080 =
    // 1096 wide.
    const int cx = window.Width() - client.Width() + columns * m_baseWidth;
    const int cy = window.Height() - client.Height() + m_baseHeight;
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Only the three-column width is centred again.
    if (columns == 3)
        CentreOnScreen();
}

void CThinkingList::ToggleMaximised()
{
    // The button shows the action the next press takes: maximise while normal, restore while
    // maximised.
    CButtonST& button = ButtonOf(kMaximise);
    if (m_maximised) {
        button.SetBitmaps(296, kMagenta);
        button.SetTooltipText(Gbk("窗口最大化").GetString());
        ShowWindow(SW_SHOWNORMAL);
    } else {
        button.SetBitmaps(259, kMagenta);
        button.SetTooltipText(Gbk("窗口还原").GetString());
        ShowWindow(SW_SHOWMAXIMIZED);
    }
    m_maximised = m_maximised ? 0 : 1;
}

void CThinkingList::ToggleTransparency()
{
    m_transparent = m_transparent ? 0 : 1;
    const LONG style = ::GetWindowLong(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, m_transparent ? (style | WS_EX_LAYERED) : (style & ~WS_EX_LAYERED));
    if (m_transparent)
        ::SetLayeredWindowAttributes(m_hWnd, 0, 200, LWA_ALPHA);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    m_transparency.SetTooltipText(Gbk(m_transparent ? "非透明模式" : "透明模式").GetString());
}

void CThinkingList::CentreOnScreen()
{
    CRect window;
    GetWindowRect(&window);
    // Both coordinates are clamped at 0, so a window larger than the screen keeps its top-left
    // corner on screen.
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - window.Width()) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - window.Height()) / 2;
    SetWindowPos(nullptr, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CThinkingList::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A double click in the top 20 pixels, where the button row sits, toggles maximised; below
    // that the base class handles it.
    if (point.y < 20)
        ToggleMaximised();
    else
        CBkDialogST::OnLButtonDblClk(flags, point);
}

void CThinkingList::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CBkDialogST::OnGetMinMaxInfo(info);
    // Only the minimum width is set; the other limits stay as the base class set them.
    info->ptMinTrackSize.x = kMinTrackWidth;
}

void CThinkingList::OnPaint()
{
    CPaintDC dc(this);
    if (!m_logo)
        return;
    CDC source;
    source.CreateCompatibleDC(&dc);
    // The previous object is selected back before the memory DC is destroyed, so the logo bitmap
    // is not destroyed along with it.
    HGDIOBJ old = ::SelectObject(source.GetSafeHdc(), m_logo);
    // Draws the 22 by 16 logo at 4,4, leaving its magenta pixels out.
    dc.TransparentBlt(4, 4, 22, 16, &source, 0, 0, 22, 16, kMagenta);
    ::SelectObject(source.GetSafeHdc(), old);
}

void CThinkingList::OnSize(UINT type, int cx, int cy)
{
    CBkDialogST::OnSize(type, cx, cy);
    LayoutControls(cx, cy);
}

void CThinkingList::LayoutControls(int cx, int cy)
{
    auto place = [this](UINT id, int x, int y, int w, int h) {
        if (HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id)))
            ::SetWindowPos(control, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // These buttons are placed from the right edge: with cx 400, exit sits at 380 and transparency
    // at 244.
    place(kExit, cx - 20, 4, 16, 16);
    place(kMaximise, cx - 40, 4, 16, 16);
    place(kStandardMode, cx - 64, 4, 16, 16);
    place(kThreeColumns, cx - 90, 4, 16, 16);
    place(kTwoColumns, cx - 110, 4, 16, 16);
    place(kOneColumn, cx - 130, 4, 16, 16);
    place(kTransparency, cx - 156, 4, 16, 16);
    // At 601 pixels or more all controls share the top row from x 200 and the cards start at 25.
    // Narrower, the note controls go to a second row at y 30 from x 4 and the cards start at 50:
    // the search box spans 108 to 308 and the search button sits at 312.
    const bool oneRow = cx >= 601;
    const int x0 = oneRow ? 200 : 4;
    const int y = oneRow ? 4 : 30;
    place(kNewNote, x0, y, 16, 16);
    place(kAddLine, x0 + 20, y, 16, 16);
    place(kDeleteLine, x0 + 40, y, 16, 16);
    place(kDeleteNote, x0 + 60, y, 16, 16);
    place(kArchive, x0 + 80, y, 16, 16);
    place(kSearchBox, x0 + 104, y, 200, 18);
    place(kSearch, x0 + 308, y, 16, 16);
    place(kLabel, 30, 6, 80, 14);
    const int top = oneRow ? 25 : 50;
    // The height is clamped at 0 so a very short window gives the cards no negative height.
    if (m_cards.GetSafeHwnd())
        m_cards.SetWindowPos(nullptr, 0, top, cx, std::max(0, cy - top), SWP_NOZORDER | SWP_NOACTIVATE);
}
