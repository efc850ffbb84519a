/*
 * Implements the property tree window, which owns a list child, a description pane child and a
 * root item heading a first-child/next-sibling chain of caller-created items. LayoutItems walks
 * the expanded items through DrawItem to rebuild the visible list, a chain through each item's
 * next-visible link. Hit testing, scrolling, focus checks and keyboard navigation all read that
 * chain. Changes reach the parent through SendNotify, and a non-zero reply stops a deletion or
 * expansion. A process-wide pair of fonts is counted across trees, taken in OnCreate and given
 * back in the destructor.
 */
#include "controls/CPropTree.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

BEGIN_MESSAGE_MAP(CPropTree, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ENABLE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SYSCOLORCHANGE, &CPropTree::OnSysColorChange)
END_MESSAGE_MAP()

namespace {

// The two fonts every tree of the process shares, made with the first tree and dropped with
// the last.
struct SharedFonts {
    // Number of trees holding the fonts: HoldFonts builds them when it goes from 0 to 1, and
    // ReleaseFonts frees them when it goes from 1 to 0.
    int trees = 0;
    std::unique_ptr<CFont> normal;
    std::unique_ptr<CFont> bold;
};

SharedFonts& Fonts()
{
    // A function-local static, so the shared state is built on first use whatever order other
    // statics are initialised in.
    static SharedFonts fonts;
    return fonts;
}

bool FaceInstalled(const char* face)
{
    // The platform maps every face the program names to an installed font.
    return face && *face;
}

void HoldFonts()
{
    SharedFonts& fonts = Fonts();
    // Post-increment, so only the first holder (count was 0) builds the fonts; a second tree just
    // raises the count to 2 and returns.
    if (fonts.trees++ > 0)
        return;
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONT log{};
    // The rows take the size, weight and slant of the system menu font.
    log.lfHeight = metrics.lfMenuFont.lfHeight;
    log.lfWeight = metrics.lfMenuFont.lfWeight;
    log.lfItalic = metrics.lfMenuFont.lfItalic;
    // The screen's character set is the one the system's menu font is made for.
    log.lfCharSet = metrics.lfMenuFont.lfCharSet;
    // snprintf truncates to the face-name buffer and always terminates it.
    std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s", metrics.lfMenuFont.lfFaceName);
    // For character sets up to 2 the menu face is replaced by a fixed face; other sets keep the
    // menu's own face.
    if (log.lfCharSet <= 2)
        std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s",
                      FaceInstalled("Tahoma") ? "Tahoma" : "MS Sans Serif");
    fonts.normal = std::make_unique<CFont>();
    fonts.normal->CreateFontIndirect(&log);
    // The bold font is the same LOGFONT with only the weight raised, so both fonts share height
    // and face.
    log.lfWeight = FW_BOLD;
    fonts.bold = std::make_unique<CFont>();
    fonts.bold->CreateFontIndirect(&log);
}

void ReleaseFonts()
{
    SharedFonts& fonts = Fonts();
    // An unmatched release at zero does nothing rather than going negative; otherwise only the
    // call that brings the count to zero frees the fonts.
    if (fonts.trees == 0 || --fonts.trees > 0)
        return;
    fonts.normal.reset();
    fonts.bold.reset();
}

} // namespace

CPropTree::CPropTree()
{
    // The root is kept expanded but is never drawn itself; layout starts from its first child.
    m_Root.Expand();
    m_List.SetPropOwner(this);
    m_Info.SetPropOwner(this);
}

CPropTree::~CPropTree()
{
    // Destroying the window runs OnDestroy, which deletes the items while the window can still
    // notify; the later Delete covers a tree that never got a window.
    if (GetSafeHwnd())
        DestroyWindow();
    LRESULT veto = 0;
    Delete(&m_Root, veto);
    // Only a tree whose OnCreate ran took a font reference, so only it gives one back.
    if (m_fontsHeld)
        ReleaseFonts();
}

CFont* CPropTree::GetNormalFont()
{
    return Fonts().normal.get();
}

CFont* CPropTree::GetBoldFont()
{
    return Fonts().bold.get();
}

BOOL CPropTree::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    const char* cls = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", style, rect, parent, id);
}

int CPropTree::OnCreate(LPCREATESTRUCT)
{
    // The flag keeps a re-created window from counting the same tree twice.
    if (!m_fontsHeld) {
        HoldFonts();
        m_fontsHeld = true;
    }
    CRect client;
    GetClientRect(&client);
    // Returning -1 from OnCreate makes window creation fail.
    if (!m_List.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, client, this, kListId))
        return -1;
    if (!m_Info.Create(CRect(0, 0, 0, 0), this, kInfoId))
        return -1;
    ResizeChildren();
    return 0;
}

void CPropTree::OnDestroy()
{
    LRESULT veto = 0;
    Delete(&m_Root, veto);
    CWnd::OnDestroy();
}

void CPropTree::ResizeChildren()
{
    // OnSize can arrive during creation, before the list exists.
    if (!m_List.GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    if (m_bShowInfo && m_Info.GetSafeHwnd()) {
        // Clamped at zero so a client shorter than the pane gives the list no height; e.g. client
        // 200 with pane 50 puts the list at 0–150 and the pane at 150–200.
        const int listHeight = std::max(0, static_cast<int>(client.Height() - m_nInfoHeight));
        m_List.MoveWindow(0, 0, client.Width(), listHeight);
        m_Info.MoveWindow(0, listHeight, client.Width(), client.Height() - listHeight);
        m_Info.ShowWindow(SW_SHOW);
    } else {
        m_List.MoveWindow(0, 0, client.Width(), client.Height());
        if (m_Info.GetSafeHwnd())
            m_Info.ShowWindow(SW_HIDE);
    }
}

void CPropTree::OnSize(UINT, int, int)
{
    ResizeChildren();
}

void CPropTree::OnEnable(BOOL)
{
    Invalidate();
    if (m_List.GetSafeHwnd())
        m_List.Invalidate();
    if (m_Info.GetSafeHwnd())
        m_Info.Invalidate();
}

LRESULT CPropTree::OnSysColorChange(WPARAM, LPARAM)
{
    // Every painted part uses system colours, so a colour change repaints as an enable change
    // does.
    OnEnable(IsWindowEnabled());
    return 0;
}

void CPropTree::ShowInfoText(BOOL show)
{
    m_bShowInfo = show;
    ResizeChildren();
}

void CPropTree::SetInfoHeight(LONG height)
{
    m_nInfoHeight = height;
    ResizeChildren();
}

// ---- notifications ---------------------------------------------------------------------

LRESULT CPropTree::SendNotify(int code, CPropTreeItem* item)
{
    // Nothing is sent without a window or unless the style's lowest bit is set; 0 is then
    // returned, which callers read as no veto.
    if (!GetSafeHwnd() || !(GetStyle() & 1))
        return 0;
    // Codes outside PTN_CHECKCLICK..PTN_INSERTITEM, and two listed codes inside that range, are
    // dropped.
    if (code > PTN_INSERTITEM || code < PTN_CHECKCLICK || code == -1111 || code == -1104)
        return 0;
    CWnd* parent = GetParent();
    if (!parent)
        return 0;
    // The structure lives on this stack frame; SendMessage is synchronous, so the parent reads it
    // before it goes out of scope.
    PropTreeNotify notify{};
    notify.hdr.hwndFrom = GetSafeHwnd();
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    notify.hdr.code = static_cast<UINT>(code);
    notify.pItem = item;
    return parent->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
}

// ---- items -----------------------------------------------------------------------------

CPropTreeItem* CPropTree::AddItem(CPropTreeItem* item, CPropTreeItem* parent)
{
    if (!item)
        return nullptr;
    if (!parent)
        parent = &m_Root;
    // Appends at the end of the sibling chain, so rows keep insertion order; cost grows with the
    // number of siblings.
    if (!parent->GetChild()) {
        parent->SetChild(item);
    } else {
        CPropTreeItem* last = parent->GetChild();
        while (last->GetSibling())
            last = last->GetSibling();
        last->SetSibling(item);
    }
    item->SetParent(parent);
    item->SetPropOwner(this);
    // IDs count up from 1 and start again only in DeleteAllItems.
    item->SetCtrlID(m_nLastUID++);
    SendNotify(PTN_INSERTITEM, item);
    Refresh();
    return item;
}

void CPropTree::Delete(CPropTreeItem* item, LRESULT& veto)
{
    // The root is a member, so it is never offered to the parent and never freed.
    if (item != &m_Root) {
        // The parent is asked before any child is touched; a non-zero reply leaves this item and
        // its whole subtree in place.
        veto = SendNotify(PTN_DELETEITEM, item);
        if (veto)
            return;
    }
    // The loop always deletes the current first child, which the recursive call unlinks. A vetoed
    // child stays first, so the loop returns with its veto and leaves that child and its later
    // siblings in place.
    while (CPropTreeItem* child = item->GetChild()) {
        LRESULT childVeto = 0;
        Delete(child, childVeto);
        if (childVeto) {
            veto = childVeto;
            return;
        }
    }
    // For the root only the children go; focus and the visible list are reset because they pointed
    // at freed rows.
    if (item == &m_Root) {
        m_pFocus = nullptr;
        ClearVisibleList();
        return;
    }
    CPropTreeItem* parent = item->GetParent();
    if (parent) {
        // Unlinks the item from the parent's singly linked chain, either by moving the head or by
        // patching the predecessor's sibling link.
        if (parent->GetChild() == item) {
            parent->SetChild(item->GetSibling());
        } else {
            CPropTreeItem* previous = parent->GetChild();
            while (previous && previous->GetSibling() != item)
                previous = previous->GetSibling();
            if (previous)
                previous->SetSibling(item->GetSibling());
        }
    }
    if (m_pFocus == item)
        m_pFocus = nullptr;
    // The visible list is rebuilt on the next layout; drop the stale links now.
    ClearVisibleList();
    // Items are freed with delete, so callers must allocate them on the heap.
    delete item;
}

LRESULT CPropTree::DeleteItem(CPropTreeItem* item)
{
    if (!item)
        return 0;
    LRESULT veto = 0;
    Delete(item, veto);
    // Returns the first veto met; children deleted before the refusal stay deleted.
    Refresh();
    return veto;
}

void CPropTree::DeleteAllItems()
{
    LRESULT veto = 0;
    Delete(&m_Root, veto);
    Refresh();
    m_nLastUID = 1;
}

void CPropTree::Refresh()
{
    if (!GetSafeHwnd())
        return;
    Invalidate();
    m_List.UpdateResize();
    m_List.Invalidate();
}

void CPropTree::AddToVisibleList(CPropTreeItem* item)
{
    if (!item)
        return;
    // The stale link is cleared first so the new tail ends the chain.
    item->SetNextVisible(nullptr);
    if (!m_pVisbleList)
        m_pVisbleList = item;
    else
        m_pLastVisible->SetNextVisible(item);
    m_pLastVisible = item;
}

void CPropTree::LayoutItems()
{
    // DrawItem with a null context appends each row to the visible list and records its position,
    // so the list is emptied first. For example, three collapsed top rows end at y = 63 (3 ×
    // kRowHeight).
    ClearVisibleList();
    CRect client;
    if (m_List.GetSafeHwnd())
        m_List.GetClientRect(&client);
    LONG y = 0;
    for (CPropTreeItem* item = m_Root.GetChild(); item; item = item->GetSibling())
        y += item->DrawItem(nullptr, client, 0, y);
}

BOOL CPropTree::IsItemVisible(CPropTreeItem* item) const
{
    for (CPropTreeItem* i = m_pVisbleList; i; i = i->GetNextVisible()) {
        if (i == item)
            return TRUE;
    }
    return FALSE;
}

CPropTreeItem* CPropTree::LastVisible() const
{
    CPropTreeItem* last = m_pVisbleList;
    while (last && last->GetNextVisible())
        last = last->GetNextVisible();
    return last;
}

// Returns null both for the first visible row and for an item not in the list.
CPropTreeItem* CPropTree::PreviousVisible(CPropTreeItem* item) const
{
    CPropTreeItem* previous = nullptr;
    for (CPropTreeItem* i = m_pVisbleList; i; i = i->GetNextVisible()) {
        if (i == item)
            return previous;
        previous = i;
    }
    return nullptr;
}

void CPropTree::SetFocusedItem(CPropTreeItem* item)
{
    m_pFocus = item;
    EnsureVisible(item);
    if (m_Info.GetSafeHwnd())
        m_Info.Invalidate();
    if (m_List.GetSafeHwnd())
        m_List.Invalidate();
}

void CPropTree::EnsureVisible(CPropTreeItem* item)
{
    if (!item || !m_List.GetSafeHwnd())
        return;
    // For a hidden item, its ancestors are expanded and the rows are laid out again, so the
    // location read below is current.
    if (!IsItemVisible(item)) {
        for (CPropTreeItem* parent = item->GetParent(); parent && parent != &m_Root; parent = parent->GetParent())
            parent->Expand();
        Refresh();
        LayoutItems();
        m_List.UpdateWindow();
    }
    CRect client;
    m_List.GetClientRect(&client);
    const LONG top = item->GetLocation().y;
    const LONG height = item->GetHeight();
    // Scrolls only when the row is outside the client. A row at 300, 21 high, in a 200-high list
    // at scroll 0 sets the scroll to 300 + 42 − 200 = 142, so the row is drawn from 158 to 179.
    if (top < m_ScrollPos) {
        m_ScrollPos = top;
    } else if (top + height > m_ScrollPos + client.Height()) {
        // The item ends one row above the bottom edge.
        m_ScrollPos = std::max<LONG>(0, top + 2 * height - client.Height());
    } else {
        return;
    }
    m_List.UpdateResize();
    m_List.Invalidate();
}

CPropTreeItem* CPropTree::FindItemAt(const POINT& point)
{
    for (CPropTreeItem* item = m_pVisbleList; item; item = item->GetNextVisible()) {
        // Locations are content coordinates; subtracting the scroll gives list-client coordinates,
        // the space the point is in.
        const LONG top = item->GetLocation().y - m_ScrollPos;
        if (point.y >= top && point.y < top + item->GetHeight())
            return item;
    }
    return nullptr;
}

LONG CPropTree::HitTest(const POINT& point)
{
    CPropTreeItem* item = FindItemAt(point);
    if (!item)
        return HTPROPTREE_NOWHERE;
    // Order matters: the check box and expand box win over the divider zone, which wins over label
    // and value; top-level rows have no divider zone.
    if (!item->GetCheckBoxRect().IsRectEmpty() && item->GetCheckBoxRect().PtInRect(point))
        return HTPROPTREE_CHECKBOX;
    if (!item->GetExpandRect().IsRectEmpty() && item->GetExpandRect().PtInRect(point))
        return HTPROPTREE_EXPAND;
    if (!item->IsRootLevel() && point.x >= m_Origin.x - kDividerSlop && point.x <= m_Origin.x + kDividerSlop)
        return HTPROPTREE_COLUMN;
    // With the column at 100, x from 95 to 105 is the divider, above 105 is the value and below 95
    // is the label.
    if (point.x > m_Origin.x + kDividerSlop)
        return HTPROPTREE_ATTRIBUTE;
    return HTPROPTREE_LABEL;
}

void CPropTree::SetColumn(LONG x)
{
    CRect client;
    if (m_List.GetSafeHwnd())
        m_List.GetClientRect(&client);
    // Keeps the divider at least 16 pixels from each edge; e.g. width 300 and x 290 gives 284. In
    // a list narrower than 32 the right clamp drops below 16, and the max lifts it back.
    if (x < 16)
        x = 16;
    if (client.Width() > 0 && x >= client.Width() - 16)
        x = client.Width() - 16;
    m_Origin.x = std::max<LONG>(16, x);
    if (m_List.GetSafeHwnd())
        m_List.Invalidate();
}

void CPropTree::SelectItems(CPropTreeItem* item, BOOL select)
{
    if (!item)
        item = &m_Root;
    // Recurses over every descendant, expanded or not; the given item itself is left unchanged.
    for (CPropTreeItem* child = item->GetChild(); child; child = child->GetSibling()) {
        child->Select(select);
        SelectItems(child, select);
    }
}

namespace {

void RefreshBelow(CPropTreeItem* item)
{
    for (CPropTreeItem* child = item->GetChild(); child; child = child->GetSibling()) {
        child->Refresh();
        RefreshBelow(child);
    }
}

void MoveBelow(CPropTreeItem* item)
{
    for (CPropTreeItem* child = item->GetChild(); child; child = child->GetSibling()) {
        child->Reposition();
        MoveBelow(child);
    }
}

} // namespace

void CPropTree::RefreshItems(CPropTreeItem* item)
{
    if (!item)
        item = &m_Root;
    // The root has no value of its own, so only its descendants refresh.
    if (item != &m_Root)
        item->Refresh();
    RefreshBelow(item);
    Refresh();
}

void CPropTree::UpdateMoveAllItems()
{
    // Layout runs first, so each Reposition runs against the locations just recorded.
    LayoutItems();
    MoveBelow(&m_Root);
}

// ---- focus and expanding ---------------------------------------------------------------

void CPropTree::FocusItemByKey(CPropTreeItem* item)
{
    if (!item)
        return;
    // The old focus is kept so the parent is notified only on a real change.
    CPropTreeItem* old = m_pFocus;
    SetFocusedItem(item);
    // Clears every selection so the focused row is the only one selected.
    SelectItems(nullptr, FALSE);
    item->Select();
    if (old != item)
        SendNotify(PTN_SELCHANGE, item);
}

BOOL CPropTree::ToggleExpand(CPropTreeItem* item)
{
    if (!item || !item->GetChild())
        return FALSE;
    if (SendNotify(PTN_ITEMEXPANDING, item))
        return FALSE;
    // Layout follows the flag change, so the visible list reflects it before
    // CheckFocusStillVisible reads it.
    item->Expand(!item->IsExpanded());
    m_List.UpdateResize();
    LayoutItems();
    m_List.Invalidate();
    m_List.UpdateWindow();
    CheckFocusStillVisible();
    return TRUE;
}

void CPropTree::CheckFocusStillVisible()
{
    if (!m_pFocus || IsItemVisible(m_pFocus))
        return;
    m_pFocus->Select(FALSE);
    m_pFocus = nullptr;
    // A null item tells the parent that nothing is focused.
    SendNotify(PTN_SELCHANGE, nullptr);
    if (m_Info.GetSafeHwnd())
        m_Info.Invalidate();
}
