// The tab strip's model, operations and input handling.
#include "docking/CCustomTabCtrl.h"

#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Icons.h"
#include "platform/window/VirtualKeys.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Two timers share the window: kTimerScroll repeats a held scroll button, and kTimerDrag first
// waits kDragStartMs before a press becomes a drag, then ticks every kDragTrackMs to keep the drag
// cursor set.
constexpr UINT_PTR kTimerScroll = 1;
constexpr UINT_PTR kTimerDrag = 2;
constexpr UINT kScrollTimerMs = 100;
constexpr DWORD kScrollStepMs = 250;
constexpr UINT kDragStartMs = 300;
constexpr UINT kDragTrackMs = 10;
constexpr int kEditorId = 1;
constexpr int kEditorLimit = 60;

// The part of `text` that is at most `maxBytes` long and ends on a whole character: a cut never
// leaves half a double-byte character, and a dangling lead byte at the end is dropped.
CString WholeCharacters(const char* text, std::size_t maxBytes)
{
    if (!text)
        return CString();
    const std::size_t length = std::strlen(text);
    std::size_t n = GbkFitLength(text, length, maxBytes);
    std::size_t pos = 0;
    std::size_t lastStart = 0;
    // Walks character by character so lastStart ends on the start of the last character before n;
    // a lead byte that is the text's final byte counts as one. If the limit cuts after the lead
    // byte of a two-byte character, n - lastStart is 1 at a lead byte and n falls back to
    // lastStart.
    while (pos < n) {
        lastStart = pos;
        pos += IsGbkLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < length ? 2 : 1;
    }
    if (n > 0 && n - lastStart == 1 && IsGbkLeadByte(static_cast<unsigned char>(text[lastStart])))
        n = lastStart;
    return CString(text, static_cast<int>(n));
}

// Which button a hit code names.
TabButton ButtonOf(int hit)
{
    // Any code other than the four scroll hits, TabHitClose included, maps to the close button;
    // HitOf does the same the other way.
    switch (hit) {
    case TabHitFirst: return TabButtonFirst;
    case TabHitPrev: return TabButtonPrev;
    case TabHitNext: return TabButtonNext;
    case TabHitLast: return TabButtonLast;
    default: return TabButtonClose;
    }
}

int HitOf(TabButton button)
{
    switch (button) {
    case TabButtonFirst: return TabHitFirst;
    case TabButtonPrev: return TabHitPrev;
    case TabButtonNext: return TabHitNext;
    case TabButtonLast: return TabHitLast;
    default: return TabHitClose;
    }
}

const char* RegisterStripClass()
{
    // The static initializer registers the class once per process; a failed registration is not
    // retried, and the class name is returned either way.
    static const bool done = [] {
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = CCustomTabCtrl::kClassName;
        return ::RegisterClass(&wc) != 0;
    }();
    (void)done;
    return CCustomTabCtrl::kClassName;
}

LOGFONT DefaultLogFont()
{
    LOGFONT lf;
    lf.lfHeight = 12;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const CString face = Gbk("新宋体");
    std::strncpy(lf.lfFaceName, face.GetString(), LF_FACESIZE - 1);
    return lf;
}

} // namespace

BEGIN_MESSAGE_MAP(CCustomTabCtrl, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SIZEPARENT, &CCustomTabCtrl::OnSizeParent)
    ON_MESSAGE(WM_THEMECHANGED, &CCustomTabCtrl::OnThemeChanged)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_TIMER()
    ON_EN_UPDATE(kEditorId, &CCustomTabCtrl::OnEditUpdate)
END_MESSAGE_MAP()

CCustomTabCtrl::CCustomTabCtrl()
{
    RegisterStripClass();
    // Scroll-button glyphs start in the button-text colour; the default font is made without
    // redraw since no window exists yet.
    m_glyphColours.fill(::GetSysColor(COLOR_BTNTEXT));
    SetControlFont(DefaultLogFont(), FALSE);
}

CCustomTabCtrl::~CCustomTabCtrl()
{
    // Child editor and tooltip are destroyed before the strip's own window; the drag cursors
    // belong to the strip (see SetDragCursors) and are destroyed last.
    if (m_editor.GetSafeHwnd())
        m_editor.DestroyWindow();
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
    FreeTheme();
    if (m_cursorMove)
        ::DestroyCursor(m_cursorMove);
    if (m_cursorCopy)
        ::DestroyCursor(m_cursorCopy);
}

BOOL CCustomTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(RegisterStripClass(), "", style, rect, parent, id);
}

int CCustomTabCtrl::OnCreate(LPCREATESTRUCT)
{
    PreSubclassWindow();
    return 0;
}

void CCustomTabCtrl::PreSubclassWindow()
{
    TakeThemeLook();
    ModifyStyle(0, WS_CLIPCHILDREN);
    Layout(TabLayoutRefit);
}

void CCustomTabCtrl::SetDragCursors(HCURSOR move, HCURSOR copy)
{
    // The strip owns both cursors: an old one is destroyed unless the same handle is passed again,
    // so passing the current cursor keeps it alive.
    if (m_cursorMove && m_cursorMove != move)
        ::DestroyCursor(m_cursorMove);
    if (m_cursorCopy && m_cursorCopy != copy)
        ::DestroyCursor(m_cursorCopy);
    m_cursorMove = move;
    m_cursorCopy = copy;
}

const CCustomTabCtrlItem* CCustomTabCtrl::GetItem(int index) const
{
    return ValidIndex(index) ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

void CCustomTabCtrl::Refresh()
{
    Layout(TabLayoutRefit);
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- notifications ---------------------------------------------------------------------------

LRESULT CCustomTabCtrl::Notify(UINT code, int item, CPoint point)
{
    if (!m_hWnd)
        return 0;
    // The parent's return value is passed back to the caller; RunEditorLoop treats a non-zero one
    // as a veto.
    CustomTabNotify record;
    record.hdr.hwndFrom = m_hWnd;
    record.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    record.hdr.code = code;
    record.item = item;
    record.point = point;
    if (const CCustomTabCtrlItem* tab = GetItem(item)) {
        // While a label is edited the record carries the label from before the edit.
        const bool editing = IsEditing() && item == m_selected;
        const CString& label = editing ? m_oldLabel : tab->m_label;
        // The label is cut to one byte short of the record's fixed field, never in the middle of a
        // double-byte character.
        const CString cut = WholeCharacters(label.GetString(), sizeof record.label - 1);
        std::memcpy(record.label, cut.GetString(), static_cast<std::size_t>(cut.GetLength()));
        record.data = tab->m_data;
        record.labelRect = tab->m_rectLabel;
        record.selected = tab->m_selected;
        record.highlighted = tab->m_highlighted;
    }
    // The notification is sent synchronously, so callers recheck m_hWnd afterwards in case the
    // parent destroyed the strip while handling it.
    return ::SendMessage(::GetParent(m_hWnd), WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
}

// ---- operations ------------------------------------------------------------------------------

int CCustomTabCtrl::InsertItem(int index, LPCSTR label, DWORD_PTR data)
{
    // index equal to the count appends; a label longer than kTabLabelMax bytes is refused rather
    // than cut.
    if (index < 0 || index > GetItemCount())
        return TabResultBadIndex;
    if (label && std::strlen(label) > static_cast<std::size_t>(kTabLabelMax))
        return TabResultLabelTooLong;
    try {
        auto item = std::make_unique<CCustomTabCtrlItem>();
        item->m_label = WholeCharacters(label, kTabLabelMax);
        item->m_data = data;
        m_items.insert(m_items.begin() + index, std::move(item));
    } catch (const std::bad_alloc&) {
        return TabResultOutOfMemory;
    }
    // Inserting at or before the selection shifts it: with tab 2 selected, inserting at 2 makes
    // the selection 3.
    if (m_selected >= index)
        ++m_selected;
    Refresh();
    SyncTools();
    return index;
}

int CCustomTabCtrl::DeleteItem(int index)
{
    if (!ValidIndex(index))
        return TabResultBadIndex;
    const int count = GetItemCount();
    // When the selected tab is deleted, its right neighbour takes the selection and slides into
    // the same index, so m_selected stays; the last tab passes it to its left neighbour instead.
    // Deleting the only tab leaves no selection.
    if (count == 1) {
        m_selected = -1;
    } else if (index == m_selected) {
        if (index < count - 1) {
            m_items[static_cast<std::size_t>(index + 1)]->m_selected = TRUE;  // the next takes its place
        } else {
            m_items[static_cast<std::size_t>(index - 1)]->m_selected = TRUE;
            m_selected = index - 1;
        }
    } else if (index < m_selected) {
        --m_selected;
    }
    m_items.erase(m_items.begin() + index);
    if (m_pressed >= GetItemCount())
        m_pressed = TabHitNowhere;
    Refresh();
    SyncTools();
    return 0;
}

int CCustomTabCtrl::SetCurSel(int index, BOOL mouse, BOOL ctrl)
{
    if (!ValidIndex(index))
        return TabResultBadIndex;
    if (CCustomTabCtrlItem* old = ValidIndex(m_selected) ? m_items[static_cast<std::size_t>(m_selected)].get() : nullptr)
        old->m_selected = FALSE;
    m_items[static_cast<std::size_t>(index)]->m_selected = TRUE;
    m_selected = index;
    // A selection not made with the mouse also sets m_firstVisible to the tab before a refit; a
    // mouse selection lays out with TabLayoutShowItem for that tab instead.
    if (!mouse)
        m_firstVisible = index;
    if (mouse)
        Layout(TabLayoutShowItem, index);
    else
        Layout(TabLayoutRefit);
    if (m_hWnd)
        Invalidate(FALSE);
    HighlightItem(index, mouse, ctrl);
    return 0;
}

int CCustomTabCtrl::HighlightItem(int index, BOOL mouse, BOOL ctrl)
{
    if (!m_hWnd || !(GetStyle() & TabStyleMultiHighlight))
        return TabResultNoHighlighting;
    if (!ValidIndex(index))
        return TabResultBadIndex;
    // m_highlightChanged is cleared on every tab first, so after the call it marks just the tabs
    // MouseDown reports with TabNotifyHighlightChanged.
    for (auto& item : m_items)
        item->m_highlightChanged = FALSE;
    CCustomTabCtrlItem& tab = *m_items[static_cast<std::size_t>(index)];
    // Without Ctrl the tab becomes the only highlighted one besides the selected tab, and other
    // tabs are marked changed only for mouse input; with Ctrl the tab's highlight toggles, except
    // on the selected tab, which keeps its state.
    if (!ctrl) {
        if (!tab.m_highlighted) {
            tab.m_highlighted = TRUE;
            tab.m_highlightChanged = TRUE;
        }
        for (int i = 0; i < GetItemCount(); ++i) {
            CCustomTabCtrlItem& other = *m_items[static_cast<std::size_t>(i)];
            if (i == index || i == m_selected || !other.m_highlighted)
                continue;
            other.m_highlighted = FALSE;
            other.m_highlightChanged = mouse;
        }
    } else if (index != m_selected) {
        tab.m_highlighted = !tab.m_highlighted;
        if (!mouse) {
            Invalidate(FALSE);
            return 0;
        }
        tab.m_highlightChanged = TRUE;
    }
    if (mouse)
        Layout(TabLayoutShowItem, index);
    Invalidate(FALSE);
    return 0;
}

int CCustomTabCtrl::GetItemText(int index, CString& label) const
{
    if (!ValidIndex(index))
        return TabResultBadIndex;
    label = m_items[static_cast<std::size_t>(index)]->m_label;
    return 0;
}

int CCustomTabCtrl::SetItemText(int index, LPCSTR label)
{
    if (!ValidIndex(index))
        return TabResultBadIndex;
    CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(index)];
    item.m_label = WholeCharacters(label, kTabLabelMax);
    // m_labelWidth is set to -1 whenever the label or the font changes, before the refit.
    item.m_labelWidth = -1;
    Refresh();
    SyncTools();
    return 0;
}

int CCustomTabCtrl::GetItemData(int index, DWORD_PTR& data) const
{
    if (!ValidIndex(index))
        return TabResultBadIndex;
    data = m_items[static_cast<std::size_t>(index)]->m_data;
    return 0;
}

int CCustomTabCtrl::SetItemData(int index, DWORD_PTR data)
{
    if (!ValidIndex(index))
        return TabResultBadIndex;
    m_items[static_cast<std::size_t>(index)]->m_data = data;
    return 0;
}

int CCustomTabCtrl::MoveItem(int from, int to, BOOL mouse)
{
    if (!ValidIndex(from) || to < 0 || to > GetItemCount())
        return TabResultBadIndex;
    // `to` is the slot before which the tab lands, 0 to the count, so slots from and from + 1
    // leave the order as it is. Moving tab 1 to slot 4 erases it first, so it is placed at 3.
    if (to == from || to == from + 1)
        return from;
    const int placed = to > from ? to - 1 : to;
    std::unique_ptr<CCustomTabCtrlItem> item = std::move(m_items[static_cast<std::size_t>(from)]);
    m_items.erase(m_items.begin() + from);
    try {
        m_items.insert(m_items.begin() + placed, std::move(item));
    } catch (const std::bad_alloc&) {
        m_items.insert(m_items.begin() + from, std::move(item));  // capacity is still there
        return TabResultOutOfMemory;
    }
    // The selected index follows the tab that carries the selection (a dragged tab is the
    // selected one, so it is the moved tab then).
    m_selected = -1;
    for (int i = 0; i < GetItemCount(); ++i) {
        if (m_items[static_cast<std::size_t>(i)]->m_selected)
            m_selected = i;
    }
    Layout(TabLayoutShowItem, placed);
    SyncTools();
    if (m_hWnd)
        Invalidate(FALSE);
    if (mouse)
        Notify(TabNotifyItemMoved, placed, CPoint(0, 0));
    return placed;
}

CString CCustomTabCtrl::MakeCopyLabel(const CString& source) const
{
    const int length = source.GetLength();
    const char* s = source.GetString();
    CString base = source;
    const char* pattern = "%s (%d)";
    auto digit = [](char c, char lowest) { return c >= lowest && c <= '9'; };
    // A trailing "(2)" to "(9)" or "(10)" to "(99)" is stripped and numbering restarts at 2 with
    // no added space: "Data (3)" gives "Data (2)" if free. Other labels get " (n)": "Data" gives
    // "Data (2)", then "Data (3)".
    if (length >= 4) {
        if (s[length - 3] == '(' && digit(s[length - 2], '2') && s[length - 1] == ')') {
            base = source.Left(length - 3);
            pattern = "%s(%d)";
        } else if (s[length - 4] == '(' && digit(s[length - 3], '1') && digit(s[length - 2], '0') &&
                   s[length - 1] == ')') {
            base = source.Left(length - 4);
            pattern = "%s(%d)";
        }
    }
    // Counts up from 2 until no tab carries the label; with a finite number of tabs some number is
    // free.
    for (int number = 2;; ++number) {
        CString label;
        label.Format(pattern, base.GetString(), number);
        const bool taken = std::any_of(m_items.begin(), m_items.end(),
                                       [&](const auto& item) { return item->m_label == label; });
        if (!taken)
            return label;
    }
}

int CCustomTabCtrl::CopyItem(int from, int to, BOOL mouse)
{
    if (!ValidIndex(from) || to < 0 || to > GetItemCount())
        return TabResultBadIndex;
    const CCustomTabCtrlItem& source = *m_items[static_cast<std::size_t>(from)];
    const CString label = MakeCopyLabel(source.m_label);
    // The copy keeps the source's data, shifts the selection through InsertItem and is then
    // selected. Errors go back to the caller, and only out-of-memory on a mouse copy is also
    // reported to the parent.
    const int copy = InsertItem(to, label.GetString(), source.m_data);
    if (copy < 0) {
        if (copy == TabResultOutOfMemory && mouse)
            Notify(TabNotifyOutOfMemory, -1, CPoint(0, 0));
        return copy;
    }
    SetCurSel(copy);
    if (mouse)
        Notify(TabNotifyItemCopied, copy, CPoint(0, 0));
    return copy;
}

int CCustomTabCtrl::SetItemTooltipText(int item, LPCSTR text)
{
    if (!m_hWnd || !(GetStyle() & TabStyleToolTips))
        return TabResultNoToolTips;
    // Negative item codes from TabHitClose up to -1 name the buttons; their tips are kept in
    // m_buttonTips at index -item - 1.
    if (item < TabHitClose || item >= GetItemCount())
        return TabResultBadIndex;
    if (!m_tooltip.GetSafeHwnd()) {
        if (!m_tooltip.Create(this))
            return TabResultToolTipFailed;
        m_tooltip.Activate(TRUE);
    }
    const CString tip = text ? CString(text) : CString();
    if (item >= 0)
        m_items[static_cast<std::size_t>(item)]->m_tooltip = tip;
    else
        m_buttonTips[static_cast<std::size_t>(-item - 1)] = tip;
    Refresh();
    SyncTools();
    return 0;
}

void CCustomTabCtrl::SyncTools()
{
    if (!m_tooltip.GetSafeHwnd())
        return;
    // Tools are keyed by tool id: a tab's is its index + 1, a button's its hit code. Rebuilt
    // whole, so ids follow inserted, deleted and moved tabs.
    for (UINT_PTR id : m_toolIds)
        m_tooltip.DelTool(this, id);
    m_toolIds.clear();
    const Band band = GetBand();
    // Button hit codes run down from TabHitFirst to TabHitClose; each non-empty tip is added with
    // the button's rectangle and its hit code as tool id.
    for (int hit = TabHitFirst; hit >= TabHitClose; --hit) {
        const CString& tip = m_buttonTips[static_cast<std::size_t>(-hit - 1)];
        if (tip.IsEmpty())
            continue;
        const CRect rect = GetButtonRect(ButtonOf(hit));
        const auto id = static_cast<UINT_PTR>(static_cast<INT_PTR>(hit));
        m_tooltip.AddTool(this, tip.GetString(), &rect, id);
        m_toolIds.push_back(id);
    }
    const int usableEnd = UsableEnd(band);
    for (int i = 0; i < GetItemCount(); ++i) {
        const CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(i)];
        if (item.m_tooltip.IsEmpty())
            continue;
        // A tab's tip area is clipped at UsableEnd(band); a tab starting past it gets an empty
        // rectangle, so no tip shows, and the rectangle is turned from band to client coordinates.
        CRect rect = item.m_rectLabel;
        if (rect.left >= usableEnd)
            rect.SetRectEmpty();
        else
            rect.right = std::min<LONG>(rect.right, usableEnd);
        const CRect client = ToClient(rect);
        m_tooltip.AddTool(this, item.m_tooltip.GetString(), &client, static_cast<UINT_PTR>(i + 1));
        m_toolIds.push_back(static_cast<UINT_PTR>(i + 1));
    }
}

void CCustomTabCtrl::SetControlFont(const LOGFONT& font, BOOL redraw)
{
    m_font.DeleteObject();
    m_fontBold.DeleteObject();
    // If the requested font cannot be made, the default one is tried; the bold font is derived
    // from the font actually created, so both share face and size.
    if (!m_font.CreateFontIndirect(&font)) {
        const LOGFONT fallback = DefaultLogFont();
        m_font.CreateFontIndirect(&fallback);
    }
    LOGFONT bold;
    m_font.GetLogFont(&bold);
    bold.lfWeight = FW_BOLD;
    m_fontBold.CreateFontIndirect(&bold);
    for (auto& item : m_items)
        item->m_labelWidth = -1;
    // Label widths are reset either way; the refit and repaint happen only when asked and a window
    // exists.
    if (redraw && m_hWnd) {
        Layout(TabLayoutRefit);
        Invalidate(TRUE);
    }
}

int CCustomTabCtrl::HitTest(CPoint point) const
{
    if (!m_hWnd)
        return TabHitNowhere;
    // Buttons are tested before tabs, the close button first, so a button over a tab wins; tabs
    // are tested in band coordinates in order, and hidden tabs never match.
    static constexpr TabButton order[] = {TabButtonClose, TabButtonFirst, TabButtonPrev, TabButtonNext, TabButtonLast};
    for (TabButton button : order) {
        if (m_buttons[button] != ButtonHidden && GetButtonRect(button).PtInRect(point))
            return HitOf(button);
    }
    const CPoint bandPoint = ToBand(point);
    for (int i = 0; i < GetItemCount(); ++i) {
        const CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(i)];
        if (item.m_shape != TabShapeHidden && HitItem(item, bandPoint))
            return i;
    }
    return TabHitNowhere;
}

// ---- mouse -----------------------------------------------------------------------------------

void CCustomTabCtrl::ScrollOnce(int hit)
{
    switch (hit) {
    case TabHitFirst: Layout(TabLayoutFirst); break;
    case TabHitPrev: Layout(TabLayoutPrev); break;
    case TabHitNext: Layout(TabLayoutNext); break;
    case TabHitLast: Layout(TabLayoutLast); break;
    default: break;
    }
}

void CCustomTabCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    const int hit = HitTest(point);
    Notify(NM_CLICK, hit, point);
    if (m_hWnd)
        MouseDown(hit, flags, point);
}

void CCustomTabCtrl::MouseDown(int hit, UINT flags, CPoint point)
{
    // Capture is taken for every press, even on empty space, so the button-up reaches OnLButtonUp,
    // which releases it.
    SetCapture();
    if (hit == TabHitNowhere) {
        m_pressed = TabHitNowhere;
        return;
    }
    if (hit == TabHitClose) {
        m_pressed = TabHitClose;
        m_buttons[TabButtonClose] = ButtonPressed;
        Layout(TabLayoutClosePressed);
        Invalidate(FALSE);
        return;
    }
    // A scroll button steps once right away; kTimerScroll then repeats the step while the button
    // stays pressed.
    if (hit < 0) {
        m_pressed = hit;
        m_buttons[ButtonOf(hit)] = ButtonPressed;
        ScrollOnce(hit);
        Invalidate(FALSE);
        m_lastScrollTick = ::GetTickCount();
        SetTimer(kTimerScroll, kScrollTimerMs);
        return;
    }
    const DWORD style = GetStyle();
    const BOOL ctrl = (flags & MK_CONTROL) ? TRUE : FALSE;
    // A drag is armed only when the style bit, the Ctrl state and the cursor agree: a plain press
    // for move, a Ctrl press for copy. m_dragTarget stays TabHitNowhere until kTimerDrag fires,
    // which keeps OnMouseMove from tracking a short click.
    const bool dragMove = (style & TabStyleDragMove) && !ctrl && m_cursorMove;
    const bool dragCopy = (style & TabStyleDragCopy) && ctrl && m_cursorCopy;
    if (dragMove || dragCopy) {
        m_pressed = hit;
        m_dragTarget = TabHitNowhere;
        SetTimer(kTimerDrag, kDragStartMs);
    } else {
        m_pressed = TabHitNowhere;
    }
    // Ctrl with multi-highlight only toggles the highlight; otherwise the tab is selected, and a
    // change of selection is reported.
    if (!((style & TabStyleMultiHighlight) && ctrl)) {
        const bool wasSelected = hit == m_selected;
        SetCurSel(hit, TRUE, ctrl);
        if (!wasSelected)
            Notify(TabNotifySelChanged, hit, point);
    } else {
        HighlightItem(hit, TRUE, ctrl);
    }
    // m_hWnd is checked on each pass since any notification may end with the strip destroyed.
    for (int i = 0; i < GetItemCount() && m_hWnd; ++i) {
        if (m_items[static_cast<std::size_t>(i)]->m_highlightChanged)
            Notify(TabNotifyHighlightChanged, i, point);
    }
}

void CCustomTabCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    const int hit = HitTest(point);
    MouseDown(hit, flags, point);
    if (!m_hWnd)
        return;
    // The double click's second press would arm a drag; it is disarmed, and the label is edited
    // only if the tab is still under the pointer after the selection's layout may have moved tabs.
    if (hit >= 0) {
        m_pressed = TabHitNowhere;
        KillTimer(kTimerDrag);
        if (HitTest(point) == hit)
            EditLabel(hit, TRUE);
    }
    if (m_hWnd)
        Notify(NM_DBLCLK, hit, point);
}

void CCustomTabCtrl::OnRButtonDown(UINT, CPoint point)
{
    Notify(NM_RCLICK, HitTest(point), point);
}

void CCustomTabCtrl::OnRButtonDblClk(UINT, CPoint point)
{
    Notify(TabNotifyRDblClk, HitTest(point), point);
}

void CCustomTabCtrl::OnMouseMove(UINT flags, CPoint point)
{
    // TrackMouseEvent is requested once per stay over the strip; OnMouseLeave clears m_tracking so
    // the next move requests it again.
    if (!m_tracking) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
    const int hit = HitTest(point);
    bool changed = false;
    for (int b = 0; b < TabButtonCount; ++b) {
        if (m_buttons[static_cast<std::size_t>(b)] == ButtonHidden)
            continue;
        const int code = HitOf(static_cast<TabButton>(b));
        // A button shows pressed only while the pointer is over the one that was pressed, so
        // sliding off pauses a held scroll and sliding back resumes it; hot needs no pressed item
        // and no held left button.
        ButtonState state = ButtonNormal;
        if (hit == code && m_pressed == code)
            state = ButtonPressed;
        else if (hit == code && m_pressed == TabHitNowhere && !(flags & MK_LBUTTON))
            state = ButtonHot;
        changed |= m_buttons[static_cast<std::size_t>(b)] != state;
        m_buttons[static_cast<std::size_t>(b)] = state;
    }
    // Drag tracking moves the target slot one tab per move: past the target label's right edge by
    // a quarter of the band thickness (5 pixels for 20) it moves right, left of its left edge by
    // the same it moves left, and past the band's length it moves right with a TabLayoutNext
    // layout.
    if (m_pressed >= 0 && m_dragTarget >= 0) {
        const Band band = GetBand();
        const CPoint p = ToBand(point);
        const int count = GetItemCount();
        const int q = band.thickness / 4;
        // m_dragTarget can equal the count (after the last tab), so the label compared is then the
        // last tab's.
        const int target = std::min(m_dragTarget, count - 1);
        const CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(target)];
        if (p.x >= band.length) {
            m_dragTarget = target + 1;
            Layout(TabLayoutNext);
        } else if (p.x >= item.m_rectLabel.right + q) {
            m_dragTarget = target + 1;
            Layout(TabLayoutShowItem, std::min(m_dragTarget, count - 1));
        } else if (p.x < item.m_rectLabel.left - q) {
            m_dragTarget = std::max(target - 1, 0);
            Layout(TabLayoutShowItem, m_dragTarget);
        }
        changed = true;
    }
    if (changed)
        Invalidate(FALSE);
}

void CCustomTabCtrl::ReleaseButtons()
{
    for (ButtonState& state : m_buttons) {
        if (state != ButtonHidden)
            state = ButtonNormal;
    }
    Invalidate(FALSE);
    KillTimer(kTimerScroll);
}

void CCustomTabCtrl::OnMouseLeave()
{
    m_tracking = false;
    ReleaseButtons();
}

void CCustomTabCtrl::OnLButtonUp(UINT flags, CPoint)
{
    ReleaseButtons();
    KillTimer(kTimerDrag);
    // The drop happens only if the drag timer already put a drag cursor up and Ctrl still matches
    // it: the copy cursor with Ctrl, the move cursor without. The target is the slot MoveItem and
    // CopyItem expect.
    if (m_pressed >= 0) {
        const bool ctrl = (flags & MK_CONTROL) != 0;
        const HCURSOR shown = ::GetCursor();
        const int pressed = m_pressed;
        const int target = m_dragTarget;
        // Drag state is cleared before the move or copy, since both may notify the parent.
        m_pressed = TabHitNowhere;
        m_dragTarget = TabHitNowhere;
        if (shown && shown == m_cursorCopy && ctrl)
            CopyItem(pressed, target, TRUE);
        else if (shown && shown == m_cursorMove && !ctrl)
            MoveItem(pressed, target, TRUE);
    }
    m_pressed = TabHitNowhere;
    m_dragTarget = TabHitNowhere;
    if (GetCapture() == this)
        ::ReleaseCapture();
}

void CCustomTabCtrl::OnTimer(UINT_PTR id)
{
    if (id == kTimerScroll) {
        static constexpr TabButton order[] = {TabButtonFirst, TabButtonPrev, TabButtonNext, TabButtonLast};
        const DWORD now = ::GetTickCount();
        for (TabButton button : order) {
            // Checked every kScrollTimerMs, a step is taken at most once per kScrollStepMs and for
            // one button per tick.
            if (m_buttons[button] != ButtonPressed || now - m_lastScrollTick < kScrollStepMs)
                continue;
            ScrollOnce(HitOf(button));
            m_lastScrollTick = now;
            Invalidate(FALSE);
            break;
        }
        return;
    }
    if (id != kTimerDrag)
        return;
    KillTimer(kTimerDrag);
    if (m_pressed < 0)
        return;
    // On the first fire, after kDragStartMs, the drag begins with the pressed tab as target and
    // the timer switches to kDragTrackMs.
    if (m_dragTarget == TabHitNowhere)
        m_dragTarget = m_pressed;
    SetTimer(kTimerDrag, kDragTrackMs);
    const DWORD style = GetStyle();
    // Each tick sets the cursor by the live Ctrl state; if the style bit or cursor for that state
    // is missing, the drag is abandoned and capture released.
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    if ((style & TabStyleDragCopy) && ctrl && m_cursorCopy) {
        ::SetCursor(m_cursorCopy);
    } else if ((style & TabStyleDragMove) && !ctrl && m_cursorMove) {
        ::SetCursor(m_cursorMove);
    } else {
        KillTimer(kTimerDrag);
        m_pressed = TabHitNowhere;
        m_dragTarget = TabHitNowhere;
        ::ReleaseCapture();
    }
    Invalidate(FALSE);
}

void CCustomTabCtrl::OnSize(UINT, int cx, int cy)
{
    // A zero width or height skips the refit, but the tools are still resynced.
    if (cx != 0 && cy != 0)
        Refresh();
    SyncTools();
}

BOOL CCustomTabCtrl::PreTranslateMessage(MSG* msg)
{
    const UINT m = msg->message;
    // The tooltip only sees the mouse messages relayed here, since they are sent to the strip, not
    // to the tooltip.
    if ((GetStyle() & TabStyleToolTips) && m_tooltip.GetSafeHwnd() &&
        (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP))
        m_tooltip.RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

// ---- label editing ---------------------------------------------------------------------------

int CCustomTabCtrl::EditLabel(int index, BOOL mouse)
{
    // Checks run in this order and the first failure is returned; a vertical strip never edits
    // labels.
    if (!ValidIndex(index))
        return TabResultBadIndex;
    const DWORD style = m_hWnd ? GetStyle() : 0;
    if (!(style & TabStyleEditLabels))
        return TabResultNoLabelEditing;
    if (index != m_selected)
        return TabResultNotSelected;
    if (IsEditing())
        return TabResultEditorOpen;
    if (style & TabStyleVertical)
        return TabResultVertical;
    CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(index)];
    m_oldLabel = item.m_label;
    // The editor starts at zero size and Layout(TabLayoutEditor) places it; typing is limited to
    // kEditorLimit characters, and each update cuts the label again to kTabLabelMax bytes.
    if (!m_editor.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 0, 0), this, kEditorId))
        return TabResultOutOfMemory;
    m_editor.SetFont(&m_fontBold, FALSE);
    m_editor.LimitText(kEditorLimit);
    m_editor.SetWindowText(item.m_label.GetString());
    Layout(TabLayoutEditor);
    m_editor.SetFocus();
    m_editor.SetSel(0, -1);
    // The capture from the mouse press is released so clicks during editing reach their own
    // windows through the loop.
    if (mouse)
        ::ReleaseCapture();
    // Blocks until the edit ends; 0 is returned whether it was committed or cancelled.
    RunEditorLoop();
    return 0;
}

void CCustomTabCtrl::OnEditUpdate()
{
    if (!IsEditing() || !ValidIndex(m_selected))
        return;
    CString text;
    m_editor.GetWindowText(text);
    CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(m_selected)];
    // The tab label follows the editor text on each change, so the tab resizes while typing;
    // m_oldLabel keeps the text that a cancel restores.
    item.m_label = WholeCharacters(text.GetString(), kTabLabelMax);
    item.m_labelWidth = -1;
    Layout(TabLayoutEditor);
    Invalidate(FALSE);
}

void CCustomTabCtrl::CommitEdit()
{
    CString text;
    m_editor.GetWindowText(text);
    m_editor.DestroyWindow();
    if (ValidIndex(m_selected)) {
        CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(m_selected)];
        item.m_label = WholeCharacters(text.GetString(), kTabLabelMax);
        item.m_labelWidth = -1;
    }
    m_leaveEditor = true;
    Refresh();
    SyncTools();
}

void CCustomTabCtrl::CancelEdit()
{
    if (m_editor.GetSafeHwnd())
        m_editor.DestroyWindow();
    if (ValidIndex(m_selected)) {
        CCustomTabCtrlItem& item = *m_items[static_cast<std::size_t>(m_selected)];
        item.m_label = m_oldLabel;
        item.m_labelWidth = -1;
    }
    m_leaveEditor = true;
    Refresh();
}

// The editor's own loop: it owns every message of the thread until the label is committed or
// the edit cancelled. Clicks elsewhere and Enter ask the parent first (code 4): a non-zero
// answer keeps the editor open.
bool CCustomTabCtrl::RunEditorLoop()
{
    m_leaveEditor = false;
    const HWND editor = m_editor.GetSafeHwnd();
    modal::NotifyEnter(editor);
    MSG msg;
    // The loop also ends if the editor or the strip window goes away.
    while (!m_leaveEditor && ::IsWindow(editor) && m_hWnd) {
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        // On WM_QUIT or a GetMessage error the edit is cancelled and the quit message is posted
        // again, so the outer loop still ends.
        if (got <= 0) {
            CancelEdit();
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        const CPoint point(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
        switch (msg.message) {
        case WM_LBUTTONDOWN:
            // A click in the editor goes to it; on the selected tab it is swallowed and editing
            // goes on; on another part of the strip it commits, unless the parent vetoes, and is
            // then dispatched so it takes effect; in another window it commits without being
            // dispatched.
            if (msg.hwnd == editor) {
                ::DispatchMessage(&msg);
            } else if (msg.hwnd == m_hWnd) {
                if (HitTest(point) == m_selected)
                    break;
                if (Notify(TabNotifyLabelEdit, m_selected, point) != 0)
                    break;
                CommitEdit();
                ::DispatchMessage(&msg);
            } else {
                if (Notify(TabNotifyLabelEdit, m_selected, point) != 0)
                    break;
                CommitEdit();
            }
            break;
        case WM_NCLBUTTONDOWN:
            if (Notify(TabNotifyLabelEdit, m_selected, point) != 0)
                break;
            CommitEdit();
            ::DispatchMessage(&msg);
            break;
        case WM_KEYDOWN:
            // Escape restores the old label; Enter commits unless the parent vetoes; other keys
            // are translated and reach the editor.
            if (msg.wParam == VK_ESCAPE) {
                CancelEdit();
            } else if (msg.wParam == VK_RETURN) {
                if (Notify(TabNotifyLabelEdit, m_selected, CPoint(0, 0)) == 0)
                    CommitEdit();
            } else {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            break;
        case WM_SYSKEYDOWN:
            if (msg.wParam == VK_F4 && (msg.lParam & 0x1D))
                break;
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
            break;
        default:
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
            break;
        }
    }
    return true;
}
