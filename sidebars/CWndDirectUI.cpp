/*
 * Implements a custom-drawn scrolling window of groups, each holding items: a first "+" item
 * followed by lines. Layout places the groups in one or several flowing columns in content
 * coordinates. Painting draws them through a memory DC offset by m_scroll, and mouse points get
 * m_scroll added before hit testing. The current and hover group and item are raw pointers into
 * m_groups, so every deletion clears them before the objects go. Keys and clicks move the current
 * group and item and open the title editor or a line's editor. Commands go to the parent with
 * WM_CARD_COMMAND, or to the notify window with WM_BAR_NOTIFY.
 */
#include "sidebars/CWndDirectUI.h"

#include "controls/CInPlaceEdit2.h"
#include "platform/gdi/CMemDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/SideBarMessages.h"

#include <algorithm>
#include <utility>

BEGIN_MESSAGE_MAP(CWndDirectUI, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
    ON_WM_CHAR()
    ON_MESSAGE(WM_SLIDER_MOVING, &CWndDirectUI::OnSliderMoving)
    ON_MESSAGE(WM_SLIDER_MOVED, &CWndDirectUI::OnSliderMoved)
    ON_MESSAGE(WM_IME_CHAR, &CWndDirectUI::OnImeChar)
END_MESSAGE_MAP()

namespace {

const char* RegisterListClass()
{
    // The class is registered once per process, on first construction; a failed registration is
    // not reported here.
    static const bool done = [] {
        WNDCLASS wc;
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = &AfxWndProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        // A system colour index plus one is the value a class background brush takes for that
        // colour.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = CWndDirectUI::kClassName;
        return ::RegisterClass(&wc) != 0;
    }();
    (void)done;
    return CWndDirectUI::kClassName;
}

// The high bit is set when the key is down.
bool Held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

} // namespace

CWndDirectUI::CWndDirectUI()
{
    RegisterListClass();
    m_hand = ::LoadCursor(nullptr, IDC_HAND);
}

CWndDirectUI::~CWndDirectUI()
{
    RemoveAllGroups();
}

BOOL CWndDirectUI::Create(CWnd* parent, const RECT& rect, UINT id)
{
    return CWnd::Create(kClassName, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CWndDirectUI::FillOnFirstShow(std::function<void()> fill)
{
    m_fill.Defer(*this, std::move(fill));
}

void CWndDirectUI::FillNow()
{
    // No longer pending once it starts: the fill may add groups, which asks nothing of this again.
    m_fill.Run();
}

void CWndDirectUI::OnShowWindow(BOOL show, UINT status)
{
    CWnd::OnShowWindow(show, status);
    // A pending fill runs when the window is shown.
    if (show)
        FillNow();
}

BOOL CWndDirectUI::CreateSlider()
{
    // The slider is created small at the origin; PlaceEditors moves it to the current group and
    // shows or hides it.
    if (!m_slider.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 74, 14), this, kSliderId))
        return FALSE;
    m_slider.SetBitmapChannel(251, 252, TRUE);
    // A percent from 0 to 100, starting at 30, moving 25 per page.
    m_slider.SetRange(0, 100);
    m_slider.SetPos(30);
    m_slider.SetDrawFocusRect(FALSE);
    m_slider.SetPageSize(25);
    return TRUE;
}

HWND CWndDirectUI::NotifyWindow() const
{
    // Falls back to the application's main window when no notify window is set.
    if (m_notify)
        return m_notify;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

void CWndDirectUI::SendCard(WPARAM code, LPARAM lParam)
{
    if (HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr)
        ::SendMessage(parent, WM_CARD_COMMAND, code, lParam);
}

void CWndDirectUI::Redraw()
{
    // No erase is requested, because painting fills the whole client area itself.
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- groups and items ------------------------------------------------------------------------

int CWndDirectUI::AddGroup(const CString& title)
{
    // Ids count up from 0 and are not reused until RemoveAllGroups. The new group becomes current,
    // with no current item.
    const int id = m_nextGroupId++;
    m_groups.push_back(std::make_unique<CDirectUIGroup>(id, title, &m_listMode));
    m_currentGroup = m_groups.back().get();
    m_currentItem = nullptr;
    Redraw();
    return id;
}

int CWndDirectUI::AddItem(int groupId, CDirectUIItem* item)
{
    CDirectUIGroup* group = FindGroup(groupId);
    // On failure the item is not taken, so the caller still owns it. On success the group owns it
    // and it becomes current.
    if (!group || !item)
        return 0;
    group->AddItem(std::unique_ptr<CDirectUIItem>(item));
    m_currentGroup = group;
    m_currentItem = item;
    Redraw();
    return 1;
}

int CWndDirectUI::AddNewItem(int groupId, const CString& text, int commandId)
{
    auto item = std::make_unique<CDirectUIItem>(text, commandId);
    if (!AddItem(groupId, item.get()))
        return 0;  // the item is deleted here
    // Released only once AddItem has succeeded, because the group now owns the item.
    item.release();
    return 1;
}

CDirectUIGroup* CWndDirectUI::FindGroup(int id) const
{
    // Negative ids, such as the -1 from FindGroupIdByTitle, match no group.
    if (id < 0)
        return nullptr;
    for (const auto& g : m_groups)
        if (g->m_id == id)
            return g.get();
    return nullptr;
}

int CWndDirectUI::FindGroupIdByTitle(const CString& text) const
{
    // An empty title matches nothing; otherwise the first group with exactly this title wins.
    if (text.IsEmpty())
        return -1;
    for (const auto& g : m_groups)
        if (g->m_title == text)
            return g->m_id;
    return -1;
}

CDirectUIGroup* CWndDirectUI::GroupOf(const CDirectUIItem* item) const
{
    for (const auto& g : m_groups)
        if (g->IndexOf(item) >= 0)
            return g.get();
    return nullptr;
}

int CWndDirectUI::SetGroupTitle(int id, const CString& text)
{
    CDirectUIGroup* group = FindGroup(id);
    if (!group)
        return 0;
    group->m_title = text;
    Redraw();
    return 1;
}

void CWndDirectUI::DeleteGroupAt(size_t index)
{
    CDirectUIGroup* group = m_groups[index].get();
    // Every pointer into the group is cleared first: the current and hover group, and any current
    // or hovered item of it.
    if (group == m_currentGroup) {
        DestroyTitleEditor();
        m_currentGroup = nullptr;
        m_currentItem = nullptr;
    }
    if (group == m_hoverGroup || (m_hoverItem && group->IndexOf(m_hoverItem) >= 0)) {
        m_hoverGroup = nullptr;
        m_hoverItem = nullptr;
    }
    if (m_currentItem && group->IndexOf(m_currentItem) >= 0)
        m_currentItem = nullptr;
    // Taken out of the list before it is deleted: closing an editor of one of its lines
    // must find neither the group nor the line.
    std::unique_ptr<CDirectUIGroup> doomed = std::move(m_groups[index]);
    m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(index));
    doomed.reset();
}

int CWndDirectUI::DeleteGroup(int id)
{
    for (size_t i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i]->m_id != id)
            continue;
        DeleteGroupAt(i);
        Redraw();
        return 1;
    }
    return 0;
}

int CWndDirectUI::ExpandGroup(int id, BOOL expand)
{
    CDirectUIGroup* group = FindGroup(id);
    if (!group)
        return 0;
    // m_collapsed holds 0 or 1, and only a real change marks the group for measuring and repaints.
    const int collapsed = expand ? 0 : 1;
    if (group->m_collapsed != collapsed) {
        group->m_collapsed = collapsed;
        group->m_needsMeasuring = 1;
        Redraw();
    }
    return 1;
}

void CWndDirectUI::RemoveAllGroups()
{
    DestroyTitleEditor();
    m_currentGroup = nullptr;
    m_currentItem = nullptr;
    m_hoverGroup = nullptr;
    m_hoverItem = nullptr;
    // The groups are swapped out first, as in DeleteGroupAt, so any code run while they are
    // destroyed sees an empty list.
    std::vector<std::unique_ptr<CDirectUIGroup>> doomed;
    doomed.swap(m_groups);
    doomed.clear();
    m_nextGroupId = 0;
    Redraw();
}

int CWndDirectUI::RemoveCurrentItem()
{
    if (!m_currentGroup || !m_currentItem)
        return 0;
    if (m_hoverItem == m_currentItem)
        m_hoverItem = nullptr;
    // The item is taken out of the group and destroyed only after m_currentItem is cleared.
    std::unique_ptr<CDirectUIItem> doomed = m_currentGroup->TakeItem(m_currentItem);
    m_currentItem = nullptr;
    doomed.reset();
    Redraw();
    return 1;
}

CDirectUIGroup* CWndDirectUI::GetNextGroup() const
{
    if (m_groups.empty())
        return nullptr;
    // The index after the current group, wrapping: with three groups and the last one current, the
    // next is the first. With no current group the result is the first group; with a single
    // current group it is null.
    size_t index = 0;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].get() == m_currentGroup)
            index = i + 1;
    CDirectUIGroup* next = m_groups[index % m_groups.size()].get();
    return next == m_currentGroup ? nullptr : next;
}

CDirectUIGroup* CWndDirectUI::GetPrevGroup() const
{
    if (m_groups.empty())
        return nullptr;
    // The group before the current one, wrapping to the last. With no current group this is the
    // last group, and a single group returns itself.
    size_t index = 0;
    for (size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].get() == m_currentGroup)
            index = i;
    return m_groups[(index + m_groups.size() - 1) % m_groups.size()].get();
}

// Lines are the items after a note's first ("+") item.
CDirectUIItem* CWndDirectUI::GetNextItem() const
{
    if (!m_currentGroup || m_currentGroup->ItemCount() < 2)
        return nullptr;
    const int index = m_currentGroup->IndexOf(m_currentItem);
    const int next = index < 1 || index + 1 >= m_currentGroup->ItemCount() ? 1 : index + 1;
    return m_currentGroup->ItemAt(next);
}

CDirectUIItem* CWndDirectUI::GetPrevItem() const
{
    if (!m_currentGroup || m_currentGroup->ItemCount() < 2)
        return nullptr;
    const int index = m_currentGroup->IndexOf(m_currentItem);
    const int prev = index <= 1 ? m_currentGroup->ItemCount() - 1 : index - 1;
    return m_currentGroup->ItemAt(prev);
}

void CWndDirectUI::SetListMode(int mode)
{
    m_listMode = mode;
    for (auto& g : m_groups) {
        // Mode 2 opens every group. GroupAt also ignores headers in mode 2, and modes 2 and 3
        // paint on the window colour.
        if (mode == 2)
            g->m_collapsed = 0;
        g->m_needsMeasuring = 1;
        // A height of -1 makes each item measure itself again under the new mode.
        for (auto& item : g->m_items)
            item->m_height = -1;
    }
    Redraw();
}

CDirectUIItemEdit* CWndDirectUI::CurrentEdit() const
{
    // m_kind 1 marks a line item, the kind that carries an in-place editor.
    return m_currentItem && m_currentItem->m_kind == 1 ? static_cast<CDirectUIItemEdit*>(m_currentItem) : nullptr;
}

CDirectUIItemEdit* CWndDirectUI::FirstLine(CDirectUIGroup* group) const
{
    CDirectUIItem* item = group ? group->ItemAt(1) : nullptr;
    return item && item->m_kind == 1 ? static_cast<CDirectUIItemEdit*>(item) : nullptr;
}

void CWndDirectUI::SetCurrent(CDirectUIGroup* group, CDirectUIItem* item)
{
    m_currentGroup = group;
    m_currentItem = item;
    Redraw();
}

void CWndDirectUI::MakeCurrent(CDirectUIItem* item)
{
    CDirectUIGroup* group = GroupOf(item);
    // An item that belongs to no group is ignored.
    if (!group)
        return;
    m_currentItem = item;
    m_currentGroup = group;
    Redraw();
}

void CWndDirectUI::ResetCurrent()
{
    if (CDirectUIItemEdit* edit = CurrentEdit())
        edit->CloseEditor();
    // The first group becomes current, with no item.
    m_currentGroup = m_groups.empty() ? nullptr : m_groups.front().get();
    m_currentItem = nullptr;
    Redraw();
}

void CWndDirectUI::EndEdit()
{
    if (CDirectUIItemEdit* edit = CurrentEdit())
        edit->CloseEditor();
    m_currentItem = nullptr;
    Redraw();
}

CInPlaceEdit3* CWndDirectUI::TitleEditor() const
{
    // Returns the editor only while its window exists and still maps to the same object, so a
    // pointer to an editor whose window is gone is never returned.
    if (!m_titleEditor || !::IsWindow(m_titleEditorWindow) ||
        CWnd::FromHandlePermanent(m_titleEditorWindow) != m_titleEditor)
        return nullptr;
    return m_titleEditor;
}

void CWndDirectUI::DestroyTitleEditor()
{
    CInPlaceEdit3* editor = TitleEditor();
    ForgetTitleEditor();
    if (editor)
        ::DestroyWindow(editor->GetSafeHwnd());
}

void CWndDirectUI::BeginEditGroupTitle()
{
    // Only one title editor at a time, and only for a current group in a created window.
    if (TitleEditor() || !m_currentGroup || !m_hWnd)
        return;
    CRect box = m_currentGroup->m_rectTitle;
    if (box.IsRectEmpty()) {
        // Not placed yet (a note made a moment ago): place everything first.
        CClientDC dc(this);
        CRect client;
        GetClientRect(&client);
        Layout(dc, client.Width());
        box = m_currentGroup->m_rectTitle;
    }
    // Converts the box from content coordinates to client coordinates.
    box.OffsetRect(0, -m_scroll);
    auto* editor = new CInPlaceEdit3(m_currentGroup->m_title);
    if (!editor->Create(WS_CHILD | WS_VISIBLE, box, this, card::kEditorId))
        return;  // a window that failed has deleted its object on the way out
    m_titleEditor = editor;
    m_titleEditorWindow = editor->GetSafeHwnd();
}

void CWndDirectUI::ActivateItem(CDirectUIItem* item)
{
    if (!item)
        return;
    if (item->m_kind == 1) {
        auto* edit = static_cast<CDirectUIItemEdit*>(item);
        // A line whose editor is open gets its editor closed instead of a click.
        if (edit->Editor()) {
            edit->CloseEditor();
            return;
        }
    }
    // The click lands on the item's top-left corner, in content coordinates.
    item->OnClick(*this, item->m_rect.left, item->m_rect.top, 0, m_scroll);
}

// ---- layout and painting ---------------------------------------------------------------------

std::vector<int> CWndDirectUI::ColumnLefts(int width, int columnLayout, int* columnWidth)
{
    const int single = std::max(1, width - 20);
    // When columns do not flow, there is one column 10 pixels from the left, as wide as the width
    // less 20 and at least 1.
    if (columnLayout != kFlowingColumns) {
        *columnWidth = single;
        return {10};
    }
    // As many cells as fit after the 10-pixel margin.
    const int count = (width - 10) / kColumnCell;
    // Narrower than one column: one column over what there is, never a division by zero.
    if (count < 1) {
        *columnWidth = single;
        return {10};
    }
    const int spare = width - count * kColumnCell - 10;
    // A single column with room to spare takes the full single width instead of the fixed column
    // width.
    if (spare > 0 && count == 1) {
        *columnWidth = single;
        return {10};
    }
    // Spare width is spread over the gaps between columns, so each step is kColumnCell plus
    // spare/(count-1). With no spare, columns sit exactly kColumnCell apart.
    const int step = spare > 0 ? spare / (count - 1) + kColumnCell : kColumnCell;
    std::vector<int> lefts;
    for (int k = 0; k < count; ++k)
        lefts.push_back(10 + k * step);
    *columnWidth = kColumnWidth;
    return lefts;
}

int CWndDirectUI::Layout(CDC& dc, int width)
{
    int columnWidth = 0;
    const std::vector<int> lefts = ColumnLefts(width, m_columnLayout, &columnWidth);
    m_columnCount = static_cast<int>(lefts.size());
    std::vector<int> bottoms(lefts.size(), 0);
    int content = 0;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        CDirectUIGroup& g = *m_groups[i];
        // Groups are dealt round-robin to columns by index, not to the shortest column: with three
        // columns, the fourth group goes under the first. Each group starts 10 pixels below what
        // its column already holds.
        const size_t column = i % lefts.size();
        const int top = bottoms[column] + 10;
        const int height = g.Measure(dc, columnWidth);
        g.Place(dc, CRect(lefts[column], top, lefts[column] + columnWidth, top + height), &g == m_currentGroup);
        bottoms[column] = top + height;
        content = std::max(content, bottoms[column]);
    }
    m_contentHeight = content;
    return content;
}

void CWndDirectUI::UpdateScrollBar(int clientHeight)
{
    // Scrolling is needed when the content plus a 10-pixel margin exceeds the client height.
    // Example: content 500 in a client 300 high gives a range up to 510 and a largest scroll of
    // 210.
    const bool need = m_contentHeight + 10 > clientHeight;
    if (need) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = m_contentHeight + 10;
        info.nPage = static_cast<UINT>(std::max(0, clientHeight));
        m_scroll = std::clamp(m_scroll, 0, std::max(0, m_contentHeight + 10 - clientHeight));
        info.nPos = m_scroll;
        SetScrollInfo(SB_VERT, &info, FALSE);
    } else {
        m_scroll = 0;
    }
    // The bar is shown or hidden only when that need changes, followed by a repaint, since the
    // client width changes with it.
    if (need != m_scrollShown) {
        m_scrollShown = need;
        ::ShowScrollBar(m_hWnd, SB_VERT, need ? TRUE : FALSE);
        Invalidate(FALSE);
    }
}

void CWndDirectUI::PlaceEditors()
{
    CDirectUIGroup* g = m_currentGroup;
    if (m_slider.GetSafeHwnd()) {
        // The slider is left alone while it is being dragged. Otherwise it follows the current
        // editable group, 6 pixels below its slider box. It is hidden only when no group is
        // current and m_sliderHiding is set.
        if (g && g->m_editable && !m_sliderDragging) {
            CRect r = g->m_rectSlider;
            r.OffsetRect(0, 6 - m_scroll);
            m_slider.SetWindowPos(nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (m_slider.GetPos() != g->m_percent)
                m_slider.SetPos(g->m_percent);
            if (!m_slider.IsWindowVisible())
                m_slider.ShowWindow(SW_SHOWNA);
        } else if (!g && m_sliderHiding && m_slider.IsWindowVisible()) {
            m_slider.ShowWindow(SW_HIDE);
        }
    }
    // The title editor takes precedence. Otherwise an open line editor is placed 10 pixels inside
    // its item on the left, right and bottom.
    if (CInPlaceEdit3* title = TitleEditor(); title && g) {
        CRect r = g->m_rectTitle;
        r.OffsetRect(0, -m_scroll);
        title->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (CDirectUIItemEdit* edit = CurrentEdit(); edit && edit->Editor()) {
        const CRect& m = edit->m_rect;
        CRect r(m.left + 10, m.top - m_scroll, m.right - 10, m.bottom - 10 - m_scroll);
        edit->Editor()->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CWndDirectUI::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    // Layout and the scroll range are brought up to date before drawing and the editors are placed
    // after it, so both follow the new positions.
    Layout(paint, client.Width());
    UpdateScrollBar(client.Height());
    CMemDC dc(&paint, &client);
    const COLORREF back = m_listMode == 2 || m_listMode == 3 ? ::GetSysColor(COLOR_WINDOW)
                                                              : cardlook::Lighten(::GetSysColor(COLOR_HIGHLIGHT), 0.4);
    dc.FillSolidRect(&client, back);
    // The window origin shifts drawing by m_scroll, so groups draw at their content coordinates.
    dc.SetWindowOrg(0, m_scroll);
    // Only what shows is drawn: a long list costs what its window shows.
    for (auto& g : m_groups)
        if (g->m_rect.bottom >= m_scroll && g->m_rect.top <= m_scroll + client.Height())
            g->Draw(dc);
    dc.SetWindowOrg(0, 0);
    PlaceEditors();
}

void CWndDirectUI::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A new width can change every group's height.
    for (auto& g : m_groups)
        g->m_needsMeasuring = 1;
    Redraw();
}

// ---- hit testing and the mouse ---------------------------------------------------------------

CDirectUIGroup* CWndDirectUI::GroupAt(CPoint client, CDirectUIItem** item) const
{
    // Converts the point to content coordinates.
    const CPoint p(client.x, client.y + m_scroll);
    if (item)
        *item = nullptr;
    for (const auto& g : m_groups) {
        const CRect header(g->m_rect.left, g->m_rect.top, g->m_rect.right, g->m_rect.top + g->HeaderHeight());
        // A header hit returns its group with no item, while an item hit returns no group and sets
        // *item. Items of a collapsed group are not tested, and in mode 2 a header is never a hit.
        if (m_listMode != 2 && header.PtInRect(p))
            return g.get();
        if (g->m_collapsed)
            continue;
        for (const auto& it : g->m_items) {
            if (it->HitTest(p.x, p.y)) {
                if (item)
                    *item = it.get();
                return nullptr;
            }
        }
    }
    return nullptr;
}

void CWndDirectUI::OnMouseMove(UINT, CPoint point)
{
    CDirectUIItem* item = nullptr;
    CDirectUIGroup* group = GroupAt(point, &item);
    bool changed = false;
    if (group != m_hoverGroup) {
        if (m_hoverGroup)
            m_hoverGroup->m_hover &= ~1;
        m_hoverGroup = group;
        changed = true;
    }
    if (group) {
        // Bit 1 of m_hover marks the hovered header. A repaint also happens when the pointer
        // crosses from one part of the header to another.
        group->m_hover |= 1;
        const CPoint p(point.x, point.y + m_scroll);
        if (group->PartAt(p) != group->PartAt(group->m_lastPoint))
            changed = true;
        group->m_lastPoint = p;
    }
    if (item != m_hoverItem) {
        CDirectUIItem* old = m_hoverItem;
        m_hoverItem = item;
        if (old)
            old->OnMouseLeave(*this);
        // Checked again after OnMouseLeave, which receives the window, so the item is entered only
        // if it is still the hover item.
        if (item && m_hoverItem == item)
            item->OnMouseEnter(*this);
        changed = true;
    }
    if (changed)
        Redraw();
}

void CWndDirectUI::ButtonDown(CPoint point, bool* ended)
{
    *ended = false;
    // Closes any title editor and refreshes the hover for this point, since a click can arrive
    // with no move before it.
    DestroyTitleEditor();
    OnMouseMove(0, point);
    const CPoint p(point.x, point.y + m_scroll);
    if (CDirectUIGroup* g = m_hoverGroup) {
        switch (g->PartAt(p)) {
        case CDirectUIGroup::kPartToggle:
            g->m_collapsed = g->m_collapsed ? 0 : 1;
            g->m_needsMeasuring = 1;
            break;
        case CDirectUIGroup::kPartDelete:
            // Delete and open act only on groups that show header buttons.
            if (!g->m_headerButtons)
                break;
            ::PostMessage(NotifyWindow(), sidebar::WM_BAR_NOTIFY, sidebar::kBarDeleted, g->m_data);
            // The notification is posted with the group's data before the group is deleted, and
            // `ended` tells the caller that the group is gone.
            DeleteGroup(g->m_id);
            m_hoverGroup = nullptr;
            m_hoverItem = nullptr;
            *ended = true;
            return;
        case CDirectUIGroup::kPartOpen:
            if (g->m_headerButtons)
                ::PostMessage(NotifyWindow(), sidebar::WM_BAR_NOTIFY, sidebar::kBarOpen, g->m_data);
            break;
        default:
            break;
        }
    }
    if (m_hoverItem)
        m_hoverItem->OnButtonDown(*this);
    CDirectUIItem* hitItem = nullptr;
    CDirectUIGroup* hitGroup = GroupAt(point, &hitItem);
    // An open line editor closes when the click lands anywhere but on its item.
    if (CDirectUIItemEdit* edit = CurrentEdit(); edit && edit != hitItem)
        edit->CloseEditor();
    // A header click makes the group current with no item; an item click makes the item current
    // within its group.
    if (hitGroup)
        SetCurrent(hitGroup, nullptr);
    else if (hitItem)
        SetCurrent(GroupOf(hitItem), hitItem);
    Redraw();
}

void CWndDirectUI::OnLButtonDown(UINT, CPoint point)
{
    // Focus goes to the window itself so its keys pass the hwnd test in PreTranslateMessage.
    if (::GetFocus() != m_hWnd)
        SetFocus();
    bool ended = false;
    ButtonDown(point, &ended);
}

void CWndDirectUI::OnLButtonDblClk(UINT, CPoint point)
{
    bool ended = false;
    ButtonDown(point, &ended);
    // The second click runs the press logic again. Then, unless the group was just deleted, a
    // double click on the current editable group's title opens the title editor.
    if (ended || !m_currentGroup || !m_currentGroup->m_editable)
        return;
    if (m_currentGroup->m_rectTitle.PtInRect(CPoint(point.x, point.y + m_scroll)))
        BeginEditGroupTitle();
}

void CWndDirectUI::OnLButtonUp(UINT, CPoint point)
{
    CDirectUIItem* item = m_hoverItem;
    if (!item)
        return;
    // The add-line item posts a command to the parent instead of acting as a click.
    if (item->m_commandId == kCardAddLine) {
        ::PostMessage(::GetParent(m_hWnd), WM_COMMAND, kCardAddLine, 0);
        return;
    }
    item->OnClick(*this, point.x, point.y + m_scroll, 0, m_scroll);
}

BOOL CWndDirectUI::OnSetCursor(CWnd* wnd, UINT hit, UINT message)
{
    if (hit != HTCLIENT)
        return CWnd::OnSetCursor(wnd, hit, message);
    // The item's own cursor shows over an item, and a hand over a header.
    if (m_hoverItem) {
        ::SetCursor(m_hoverItem->GetCursor());
        return TRUE;
    }
    if (m_hoverGroup) {
        ::SetCursor(m_hand);
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hit, message);
}

// ---- scrolling -------------------------------------------------------------------------------

void CWndDirectUI::ScrollTo(int position)
{
    CRect client;
    GetClientRect(&client);
    // Uses the same limit as UpdateScrollBar: content 500 in a client 300 high caps the scroll at
    // 210.
    const int limit = std::max(0, m_contentHeight + 10 - client.Height());
    const int next = std::clamp(position, 0, limit);
    if (next == m_scroll)
        return;
    m_scroll = next;
    SetScrollPos(SB_VERT, m_scroll, TRUE);
    PlaceEditors();
    Redraw();
}

void CWndDirectUI::OnVScroll(UINT code, UINT position, CScrollBar*)
{
    const int line = cardlook::LineHeight();
    switch (code) {
    // Line steps move one pixel and page steps one line height. SB_BOTTOM asks for the content
    // height and is clamped.
    case SB_LINEUP: ScrollTo(m_scroll - 1); break;
    case SB_LINEDOWN: ScrollTo(m_scroll + 1); break;
    case SB_PAGEUP: ScrollTo(m_scroll - line); break;
    case SB_PAGEDOWN: ScrollTo(m_scroll + line); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(m_contentHeight); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(static_cast<int>(position)); break;
    default: break;
    }
}

BOOL CWndDirectUI::OnMouseWheel(UINT, short delta, CPoint)
{
    // Only whole notches count: a delta of 240 scrolls up two line heights, while a delta under
    // WHEEL_DELTA gives 0 and does nothing.
    const int notches = delta / WHEEL_DELTA;
    ScrollTo(m_scroll - notches * cardlook::LineHeight());
    return TRUE;
}

// ---- keyboard --------------------------------------------------------------------------------

BOOL CWndDirectUI::PreTranslateMessage(MSG* msg)
{
    // Only keys addressed to the list itself: the keys of an open editor are the editor's,
    // so typing "-" or Delete into a line never collapses or deletes the note.
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd)
        return CWnd::PreTranslateMessage(msg);
    const UINT key = static_cast<UINT>(msg->wParam);
    const bool shift = Held(VK_SHIFT);
    const bool control = Held(VK_CONTROL);
    CDirectUIGroup* g = m_currentGroup;
    const bool editable = g && g->m_editable;
    switch (key) {
    case VK_INSERT:
        // Shift+Insert adds a line and Insert adds a note; Shift+Delete sends 1 with the delete
        // command.
        SendCard(shift ? card::kAddLine : card::kNewNote, 0);
        return TRUE;
    case VK_DELETE:
        SendCard(card::kDelete, shift ? 1 : 0);
        return TRUE;
    case VK_F2:
        if (!editable)
            break;
        // F2 opens the current line's editor, or the title editor when no line is current.
        if (CDirectUIItemEdit* edit = CurrentEdit())
            edit->OpenEditor(0, m_scroll);
        else
            BeginEditGroupTitle();
        return TRUE;
    case VK_TAB:
        // Shift+Tab leaves an open line and returns to its group. Otherwise it expands the group
        // and opens the first line; Layout runs first so the line's box is placed before the
        // editor opens.
        if (shift) {
            if (!editable)
                break;
            if (CDirectUIItemEdit* edit = CurrentEdit()) {
                edit->CloseEditor();
                SetCurrent(g, nullptr);
            } else {
                ExpandGroup(g->m_id, TRUE);
                if (CDirectUIItemEdit* first = FirstLine(g)) {
                    SetCurrent(g, first);
                    CClientDC dc(this);
                    CRect client;
                    GetClientRect(&client);
                    Layout(dc, client.Width());
                    first->OpenEditor(0, m_scroll);
                }
            }
            return TRUE;
        }
        // Ctrl+Tab moves to the previous group.
        if (control) {
            if (!editable)
                break;
            SetCurrent(GetPrevGroup(), nullptr);
            return TRUE;
        }
        // Tab moves to the next group when no line is current. With no current group, it picks the
        // first group if that group is editable.
        if (editable && !CurrentEdit()) {
            if (CDirectUIGroup* next = GetNextGroup())
                SetCurrent(next, nullptr);
            return TRUE;
        }
        if (!g && !m_groups.empty() && m_groups.front()->m_editable) {
            SetCurrent(m_groups.front().get(), nullptr);
            return TRUE;
        }
        break;
    case VK_OEM_PLUS:
    case VK_OEM_MINUS:
        if (!editable)
            break;
        // Plus expands the current group and minus collapses it.
        ExpandGroup(g->m_id, key == VK_OEM_PLUS);
        return TRUE;
    default:
        break;
    }
    return CWnd::PreTranslateMessage(msg);
}

bool CWndDirectUI::PassCharToEditor(UINT message, WPARAM ch, LPARAM flags, bool filter)
{
    CDirectUIItemEdit* edit = CurrentEdit();
    // Acts only for a current line in an editable group whose editor is not yet open: the key
    // opens the editor and is passed on to it.
    if (!m_currentGroup || !m_currentGroup->m_editable || !edit || edit->Editor())
        return false;
    // Control characters, '=', ',', '-', '.' and Enter are left to the window, so they never open
    // an editor. IME characters are not filtered.
    if (filter && (ch < 32 || ch == '=' || ch == ',' || ch == '-' || ch == '.' || ch == '\r'))
        return false;
    edit->OpenEditor(0, m_scroll);
    if (CInPlaceEdit2* editor = edit->Editor())
        ::SendMessage(editor->GetSafeHwnd(), message, ch, flags);
    return true;
}

void CWndDirectUI::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (!PassCharToEditor(WM_CHAR, ch, MAKELPARAM(repeat, flags), true))
        CWnd::OnChar(ch, repeat, flags);
}

LRESULT CWndDirectUI::OnImeChar(WPARAM wParam, LPARAM lParam)
{
    if (PassCharToEditor(WM_IME_CHAR, wParam, lParam, false))
        return 0;
    return Default();
}

// ---- the percent slider ----------------------------------------------------------------------

LRESULT CWndDirectUI::OnSliderMoving(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kSliderId)
        return 0;
    // Set while the slider is dragged, so PlaceEditors leaves it where the user holds it; both
    // slider messages are passed on to the parent.
    m_sliderDragging = 1;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_SLIDER_MOVING, wParam, lParam);
    return 0;
}

LRESULT CWndDirectUI::OnSliderMoved(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kSliderId)
        return 0;
    // Cleared at the end of the drag, which lets PlaceEditors move the slider again.
    m_sliderDragging = 0;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_SLIDER_MOVED, wParam, lParam);
    return 0;
}
