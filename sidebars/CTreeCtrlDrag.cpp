/*
 * Implements a tree control whose items are moved by dragging, with folders added, renamed and
 * deleted from the keyboard. A drag starts at TVN_BEGINDRAG, which captures the mouse and starts
 * the scroll timer. Each mouse move restarts the hover timer and recomputes m_target through
 * TargetAt. The button-up tears the drag down before Drop acts on the saved item and target. Drop,
 * AddFolder, DeleteSelected and OnEndLabelEdit change the tree and report each change to m_owner
 * with SendMessage; Drop and DeleteSelected back out when the owner refuses. Painting goes through
 * a memory bitmap: the tree prints itself with WM_PRINTCLIENT and, during a drag, DrawDragOverlay
 * adds the insertion line.
 */
#include "sidebars/CTreeCtrlDrag.h"

#include "controls/XMessageBox.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"

#include <vector>

namespace {

// Timer ids: the scroll timer runs every 25 ms for the whole drag, and the hover timer fires once,
// 1000 ms after the last mouse move.
constexpr UINT_PTR kScrollTimer = 1;
constexpr UINT_PTR kHoverTimer = 2;
constexpr LPARAM kPrintClient = 0x4;  // WM_PRINTCLIENT: paint the client area
// OnEndLabelEdit posts this after a name clash rather than sending it, so the editing reopens only
// once the current end-of-edit notification has returned.
constexpr UINT kReopenEdit = WM_USER + 0x321;  // wParam: the item whose label editing opens again

// Equal names without regard to the case of ASCII letters; the second byte of a double-byte
// character is compared as it stands, so it is never taken for a letter.
bool SameName(const CString& a, const CString& b)
{
    // Byte lengths must match first, so a name and the same name with a trailing space differ.
    if (a.GetLength() != b.GetLength()) return false;
    const char* p = a.GetString();
    const char* q = b.GetString();
    const int length = a.GetLength();
    for (int i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(p[i]);
        const auto y = static_cast<unsigned char>(q[i]);
        // A byte of 0x81 or more that has a byte after it begins a pair: both bytes must match
        // exactly, and the loop skips the second one. A lone last byte in that range falls through
        // to the letter test, which leaves it unchanged.
        if (x >= 0x81 && i + 1 < length) {
            if (x != y || p[i + 1] != q[i + 1]) return false;
            ++i;
            continue;
        }
        // Adds 32 to 'A'..'Z' only, so "Maps" and "MAPS" match while every other byte compares as
        // it is.
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
        if (lower(x) != lower(y)) return false;
    }
    return true;
}

CString Trimmed(const char* text)
{
    // A null text becomes the empty string, which OnEndLabelEdit treats like a cancelled edit.
    CString result(text ? text : "");
    result.Trim();
    return result;
}

// These settings serve both the delete question and the name-clash warning: the given buttons
// converted with Gbk, a 5-second countdown, and red text on white.
MessageBoxParams RedOnWhite(const char* utf8Buttons)
{
    MessageBoxParams params;
    params.SetCustomButtons(Gbk(utf8Buttons).GetString());
    params.countdownSeconds = 5;
    params.textColor = RGB(255, 0, 0);
    params.backgroundColor = RGB(255, 255, 255);
    return params;
}

} // namespace

BEGIN_MESSAGE_MAP(CTreeCtrlDrag, CTreeCtrl)
    ON_NOTIFY_REFLECT(TVN_BEGINDRAG, &CTreeCtrlDrag::OnBeginDrag)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(kReopenEdit, &CTreeCtrlDrag::OnReopenEdit)
END_MESSAGE_MAP()

CTreeCtrlDrag::CTreeCtrlDrag() = default;

CTreeCtrlDrag::~CTreeCtrlDrag()
{
    // Timers exist only while the window does; a control destroyed mid-drag still ends the image
    // list's drag.
    if (GetSafeHwnd()) {
        if (m_scrollTimer) KillTimer(m_scrollTimer);
        if (m_hoverTimer) KillTimer(m_hoverTimer);
    }
    if (m_dragging) CImageList::EndDrag();
}

// ---- items ------------------------------------------------------------------------------------

MapTreeItemData CTreeCtrlDrag::DataOf(HTREEITEM item) const
{
    // A null handle gives a default-constructed record rather than reading item data.
    if (!item) return {};
    return MapTreeItemData::Unpack(static_cast<LPARAM>(GetItemData(item)));
}

bool CTreeCtrlDrag::IsFolder(HTREEITEM item) const
{
    int image = -1, selected = -1;
    // Image index 0 marks a folder, and AddFolder inserts its folders with image 0.
    GetItemImage(item, image, selected);
    return image == 0;
}

// Only an empty folder takes a drop inside it; a folder with children takes items among them
// instead.
bool CTreeCtrlDrag::IsEmptyFolder(HTREEITEM item) const { return IsFolder(item) && !ItemHasChildren(item); }

HTREEITEM CTreeCtrlDrag::FindItemByData(HTREEITEM from, int sid) const
{
    // Without recursion: a deep library cannot exhaust the stack.
    std::vector<HTREEITEM> pending;
    // When `from` has a parent, only `from` itself is queued; a top-level `from` queues its later
    // siblings too. Each one goes in at the front, so `from` sits at the back and is popped first.
    for (HTREEITEM item = from; item; item = GetParentItem(item) ? nullptr : GetNextSiblingItem(item))
        pending.insert(pending.begin(), item);
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (ItemHasKey(item, sid)) return item;
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) children.push_back(child);
        // Children go in reversed so that the first child is popped next, giving preorder: for
        // top-level A with children A1 and A2 and a sibling B, the order is A, A1, A2, B.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

bool CTreeCtrlDrag::ItemHasKey(HTREEITEM item, int value) const
{
    const MapTreeItemData data = DataOf(item);
    return data.present && data.sid == value;
}

bool CTreeCtrlDrag::RefusesDrop(HTREEITEM dragged, HTREEITEM target) const
{
    return DataOf(target).kind == kKindRoot || DataOf(dragged).kind == kKindDefaultFolder;
}

bool CTreeCtrlDrag::HasChildNamed(HTREEITEM parent, const CString& name, HTREEITEM except) const
{
    // A null parent or TVI_ROOT means the top-level items. `except` leaves out the item being
    // renamed, so it never clashes with its own name.
    HTREEITEM first = parent && parent != TVI_ROOT ? GetChildItem(parent) : GetRootItem();
    for (HTREEITEM child = first; child; child = GetNextSiblingItem(child))
        if (child != except && SameName(GetItemText(child), name)) return true;
    return false;
}

// ---- dropping ---------------------------------------------------------------------------------

CTreeCtrlDrag::DropTarget CTreeCtrlDrag::TargetAt(CPoint point) const
{
    DropTarget target;
    HTREEITEM item = HitTest(point);
    if (!item) return target;
    CRect row;
    GetItemRect(item, &row, FALSE);
    // The upper half of a row drops before the item. Example: a row from 100 to 118 has its middle
    // at 109, so y 105 means before and y 112 falls to the cases below.
    if (point.y < row.top + row.Height() / 2) {
        target.item = item;
        target.before = true;
    } else if (ItemHasChildren(item) && (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
        target.item = GetChildItem(item);
        target.before = true;
    } else {
        // Otherwise the drop goes after the item; Drop turns this into a drop inside when the item
        // is an empty folder.
        target.item = item;
    }
    return target;
}

bool CTreeCtrlDrag::Drop(HTREEITEM dragged, const DropTarget& target)
{
    HTREEITEM to = target.item;
    // The refusals all come first, while nothing has changed yet: missing handles, a drop on
    // itself, and whatever RefusesDrop rejects.
    if (!dragged || !to || to == dragged) return false;
    if (RefusesDrop(dragged, to)) return false;
    // Dropping before its own next sibling would leave the item where it is, so the drop is
    // refused.
    if (target.before && to == GetNextSiblingItem(dragged)) return false;
    // After the previous sibling is likewise no move, unless that sibling is an empty folder,
    // where the drop means inside it.
    if (!target.before && to == GetPrevSiblingItem(dragged) && !IsEmptyFolder(to)) return false;
    // The target may not lie in the dragged item's own subtree, which the copy would otherwise
    // contain.
    for (HTREEITEM up = to; up; up = GetParentItem(up))
        if (up == dragged) return false;

    const bool inside = !target.before && IsEmptyFolder(to);
    HTREEITEM parent = inside ? to : GetParentItem(to);
    // Top-level items have no parent; TVI_ROOT stands for them in InsertItem and in the owner
    // message.
    if (!parent) parent = TVI_ROOT;
    HTREEITEM oldParent = GetParentItem(dragged);
    if (!oldParent) oldParent = TVI_ROOT;
    // Names are checked only when the parent changes, because a reorder among the same siblings
    // keeps them as distinct as before.
    if (m_uniqueNames && parent != oldParent && HasChildNamed(parent, GetItemText(dragged), nullptr)) return false;

    // Inside an empty folder the item is appended. Before a target, it goes after the target's
    // previous sibling, or first when there is none. After a target, it goes right after it.
    HTREEITEM after = TVI_LAST;
    if (!inside) {
        HTREEITEM previous = GetPrevSiblingItem(to);
        after = target.before ? (previous ? previous : TVI_FIRST) : to;
    }
    // The subtree is copied to its new place first, and the original is removed only once the
    // owner agrees.
    HTREEITEM copy = CopySubtree(dragged, parent, after);
    if (!copy) return false;
    // The owner moves the row; when it cannot, the copy goes and the item stays where it was.
    if (m_owner && !::SendMessage(m_owner, WM_TREE_ITEM_MOVED, reinterpret_cast<WPARAM>(parent),
                                  reinterpret_cast<LPARAM>(dragged))) {
        DeleteItem(copy);
        return false;
    }
    // The copy is selected before the original is deleted, so removing the selected original never
    // hands the selection to a neighbour. The owner was told using the original's handle while
    // that still existed.
    SelectItem(copy);
    DeleteItem(dragged);
    EnsureVisible(copy);
    return true;
}

HTREEITEM CTreeCtrlDrag::CopySubtree(HTREEITEM source, HTREEITEM parent, HTREEITEM after)
{
    // Labels longer than the 1024-byte buffer are copied cut short.
    char text[1024] = {};
    TVITEM item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    item.hItem = source;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // Every state bit is read so the expanded flag can be checked, but only the state-image and
    // bold bits are written to the copy.
    item.stateMask = ~0u;
    if (!GetItem(&item)) return nullptr;
    const bool expanded = (item.state & TVIS_EXPANDED) != 0;
    const UINT keep = TVIS_STATEIMAGEMASK | TVIS_BOLD;
    HTREEITEM copy = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM, text,
                                item.iImage, item.iSelectedImage, item.state & keep, keep, item.lParam, parent, after);
    if (!copy) return nullptr;
    // The first child goes at TVI_LAST of the new, empty parent and each later one right after the
    // last successful copy, which keeps the order. A child whose copy fails is left out and the
    // rest continue.
    HTREEITEM last = TVI_FIRST;
    for (HTREEITEM child = GetChildItem(source); child; child = GetNextSiblingItem(child)) {
        HTREEITEM copied = CopySubtree(child, copy, last == TVI_FIRST ? TVI_LAST : last);
        if (copied) last = copied;
    }
    // The copy is expanded only after its children exist, so it opens as the source was. Recursion
    // depth here follows the tree depth, unlike FindItemByData.
    if (expanded) Expand(copy, TVE_EXPAND);
    return copy;
}

// ---- folders ----------------------------------------------------------------------------------

HTREEITEM CTreeCtrlDrag::AddFolder()
{
    // In an empty tree the folder becomes the first top-level item.
    HTREEITEM parent = TVI_ROOT;
    HTREEITEM after = TVI_FIRST;
    HTREEITEM selected = GetSelectedItem();
    if (!selected) selected = GetRootItem();
    if (selected) {
        // A selected folder receives the new folder as its first child; any other item gets it
        // right after itself among its siblings.
        if (IsFolder(selected)) {
            parent = selected;
        } else {
            parent = GetParentItem(selected) ? GetParentItem(selected) : TVI_ROOT;
            after = selected;
        }
    }
    // Label editing is switched on just for the new folder's name, and OnEndLabelEdit switches it
    // off again while m_editLabelsAdded is set.
    if (!(GetStyle() & TVS_EDITLABELS)) {
        ModifyStyle(0, TVS_EDITLABELS);
        m_editLabelsAdded = true;
    }
    CString name = Gbk("新目录");
    // With unique names, the base name gets " 1", " 2" and so on until no child of the parent has
    // it. SameName decides, so a difference only in case still counts as a clash.
    for (int n = 1; m_uniqueNames && HasChildNamed(parent, name, nullptr); ++n)
        name.Format("%s %d", Gbk("新目录").GetString(), n);
    HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, name, 0, 0, 0, 0, 0, parent,
                                after);
    if (!item) return nullptr;
    // The parent is opened so the new child shows; top-level items need no expanding.
    if (parent != TVI_ROOT) Expand(parent, TVE_EXPAND);
    SelectItem(item);
    EnsureVisible(item);
    EditLabelHandle(item);
    // The owner hears once the label editor is open, while the name is still the generated one; a
    // rename arrives later as WM_TREE_RENAMED.
    if (m_owner)
        ::SendMessage(m_owner, WM_TREE_FOLDER_ADDED, reinterpret_cast<WPARAM>(parent), reinterpret_cast<LPARAM>(item));
    return item;
}

void CTreeCtrlDrag::SendDeleted(HTREEITEM item)
{
    // Children go first, recursively, so the owner hears of every descendant before its parent
    // while all the handles still exist.
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) SendDeleted(child);
    if (m_owner) ::SendMessage(m_owner, WM_TREE_ITEM_DELETED, reinterpret_cast<WPARAM>(item), 0);
}

bool CTreeCtrlDrag::DeleteSelected()
{
    HTREEITEM item = GetSelectedItem();
    if (!item) return false;
    const int kind = DataOf(item).kind;
    // The default folder and the root are never deleted.
    if (kind == kKindDefaultFolder || kind == kKindRoot) return false;
    // Only an item with children asks first; a leaf or an empty folder goes at once.
    if (ItemHasChildren(item)) {
        const MessageBoxParams params = RedOnWhite("是\n否");
        const UINT answer =
            XMessageBox(GetSafeHwnd(), Gbk("删除目录操作,继续吗?"), Gbk("警告"), MB_DEFBUTTON2, &params);
        // Only a "是" deletes: "否", the countdown (which presses "否") or a box that could not
        // be shown leave the folder alone.
        if (answer == XMB_CANNOT_CREATE || (answer & 0xFF) != IDCUSTOM1) return false;
    }
    // The owner deletes the rows of the whole subtree first, all or none; when it cannot, every
    // item stays, as the store kept every row.
    if (m_owner && ::SendMessage(m_owner, WM_TREE_DELETE_ROWS, reinterpret_cast<WPARAM>(item), 0) != 0)
        return false;
    // The notifications go out before DeleteItem, while the handles they carry are still valid.
    SendDeleted(item);
    DeleteItem(item);
    return true;
}

// ---- label editing ----------------------------------------------------------------------------

void CTreeCtrlDrag::OnBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
    const int kind = DataOf(info->item.hItem).kind;
    // The default folder and the root cannot be renamed. Any other item may still be refused by
    // m_labelCheck, which receives the notification and a pointer to `refuse` to set.
    LRESULT refuse = kind == kKindDefaultFolder || kind == kKindRoot ? 1 : 0;
    if (!refuse && m_labelCheck)
        ::SendMessage(m_labelCheck, WM_TREE_LABEL_EDIT, reinterpret_cast<WPARAM>(info),
                      reinterpret_cast<LPARAM>(&refuse));
    *result = refuse ? 1 : 0;
}

void CTreeCtrlDrag::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
    *result = FALSE;  // the text is set here or not at all
    HTREEITEM item = info->item.hItem;
    const CString text = Trimmed(info->item.pszText);
    // Label editing that AddFolder turned on is switched off at the end of every edit, accepted or
    // not.
    if (m_editLabelsAdded) {
        ModifyStyle(TVS_EDITLABELS, 0);
        m_editLabelsAdded = false;
    }
    // A null text means the edit was cancelled; a text that trims to nothing is ignored as well,
    // keeping the old label.
    if (!info->item.pszText || text.IsEmpty()) return;
    // Only siblings are checked, and the item itself is excluded. So "Maps" may become "maps", but
    // not the name of a sibling that differs from it only in case.
    if (m_uniqueNames && HasChildNamed(GetParentItem(item) ? GetParentItem(item) : TVI_ROOT, text, item)) {
        const MessageBoxParams params = RedOnWhite("取消");
        XMessageBox(GetSafeHwnd(), Gbk("因名称冲突,无法移动."), Gbk("告警"), 0x20000030, &params);
        PostMessage(kReopenEdit, reinterpret_cast<WPARAM>(item), 0);
        return;
    }
    // The trimmed text is what gets stored and announced.
    SetItemText(item, text);
    if (m_owner) ::SendMessage(m_owner, WM_TREE_RENAMED, reinterpret_cast<WPARAM>(item), 0);
}

LRESULT CTreeCtrlDrag::OnReopenEdit(WPARAM item, LPARAM)
{
    EditLabelHandle(reinterpret_cast<HTREEITEM>(item));
    return 0;
}

// ---- keys and mouse ---------------------------------------------------------------------------

void CTreeCtrlDrag::OnKeyDown(UINT key, UINT, UINT)
{
    switch (key) {
    case VK_F2:
        // F2 acts only while the tree has TVS_EDITLABELS and an item is selected.
        if ((GetStyle() & TVS_EDITLABELS) && GetSelectedItem()) EditLabelHandle(GetSelectedItem());
        return;
    case VK_DELETE:
        DeleteSelected();
        return;
    case VK_INSERT:
        AddFolder();
        return;
    case VK_RETURN: {
        // Enter opens the selected item, as a double click does.
        const MapTreeItemData data = DataOf(GetSelectedItem());
        // Enter opens only map items, sending the sid in lParam with wParam 0.
        if (data.present && data.kind == kKindMap && m_owner) ::SendMessage(m_owner, WM_OPEN_ITEM, 0, data.sid);
        return;
    }
    default:
        // Every other key gets the tree's own handling.
        Default();
    }
}

void CTreeCtrlDrag::OnBeginDrag(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* info = reinterpret_cast<NMTREEVIEW*>(header);
    HTREEITEM item = info->itemNew.hItem;
    if (!item) return;
    SelectItem(item);
    // The image list returned by CreateDragImage is owned by m_dragImage and freed in EndDragging.
    m_dragImage.reset(CreateDragImage(item));
    if (!m_dragImage) return;  // no picture to drag: stay idle
    m_dragged = item;
    m_dragging = true;
    m_target = {};
    // The hot spot is the image's top-left corner; DragEnter shows the image at the drag's
    // starting point in this window's client coordinates.
    m_dragImage->BeginDrag(0, CPoint(0, 0));
    CImageList::DragEnter(this, info->ptDrag);
    ::ShowCursor(FALSE);
    // Capture makes moves and the button-up arrive even when the pointer is outside the control.
    SetCapture();
    m_scrollTimer = SetTimer(kScrollTimer, 25, nullptr);
}

void CTreeCtrlDrag::UpdateTarget(CPoint point)
{
    const DropTarget target = TargetAt(point);
    // The tree repaints only when the target changes, not on every mouse move.
    if (target.item == m_target.item && target.before == m_target.before) return;
    m_target = target;
    SelectDropTarget(target.item);
    if (target.item) EnsureVisible(target.item);
    Invalidate();
}

void CTreeCtrlDrag::OnMouseMove(UINT, CPoint point)
{
    if (!m_dragging) {
        Default();
        return;
    }
    m_hoverPoint = point;
    // Setting the same timer id again restarts its countdown, so the hover fires only after the
    // pointer has rested for one second.
    m_hoverTimer = SetTimer(kHoverTimer, 1000, nullptr);
    CImageList::DragMove(point);
    UpdateTarget(point);
}

void CTreeCtrlDrag::EndDragging()
{
    // Order of teardown: timers stop, capture is released, the cursor shows, and the image leaves
    // and ends before the list is freed.
    m_dragging = false;
    if (m_scrollTimer) KillTimer(m_scrollTimer);
    if (m_hoverTimer) KillTimer(m_hoverTimer);
    m_scrollTimer = m_hoverTimer = 0;
    if (GetCapture() == this) ReleaseCapture();
    ::ShowCursor(TRUE);
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    m_dragImage.reset();
    SelectDropTarget(nullptr);
    Invalidate();
}

void CTreeCtrlDrag::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging) {
        Default();
        return;
    }
    EndDragging();
    // The drag is torn down first, so Drop and the owner's handlers run with capture released and
    // no drag image. The item and target are saved before the members are cleared.
    HTREEITEM dragged = m_dragged;
    const DropTarget target = m_target;
    m_dragged = nullptr;
    m_target = {};
    if (target.item) Drop(dragged, target);
}

void CTreeCtrlDrag::OnRButtonDown(UINT, CPoint point)
{
    if (m_dragging) {
        EndDragging();
        // A right click cancels a drag without moving anything and brings the dragged item back
        // into view.
        if (m_dragged) EnsureVisible(m_dragged);
        m_dragged = nullptr;
        m_target = {};
    }
    // The item under the pointer becomes selected; the base tree's own right-button handling is
    // not run.
    if (HTREEITEM item = HitTest(point)) SelectItem(item);
}

void CTreeCtrlDrag::OnLButtonDblClk(UINT, CPoint point)
{
    HTREEITEM item = HitTest(point);
    // Only a second click on the already selected item opens it, and only when it is a map item.
    if (!item || item != GetSelectedItem()) return;
    const MapTreeItemData data = DataOf(item);
    if (data.present && data.kind == kKindMap && m_owner) ::SendMessage(m_owner, WM_OPEN_ITEM, 0, data.sid);
}

BOOL CTreeCtrlDrag::OnMouseWheel(UINT, short, CPoint)
{
    // The drag image is hidden while the tree scrolls and repaints, then shown again.
    if (m_dragging) CImageList::DragShowNolock(FALSE);
    Default();
    if (m_dragging) CImageList::DragShowNolock(TRUE);
    return TRUE;
}

void CTreeCtrlDrag::AutoScroll()
{
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    CImageList::DragShowNolock(FALSE);
    // More than 5 pixels above the client area, and not at the top: the tree scrolls one line up
    // and the target becomes "before the first visible item".
    if (point.y < client.top - 5 && ::GetScrollInfo(GetSafeHwnd(), SB_VERT, &info) && info.nPos > info.nMin) {
        SendMessage(WM_VSCROLL, SB_LINEUP);
        m_target = {GetFirstVisibleItem(), true};
        SelectDropTarget(m_target.item);
    } else if (point.y > client.bottom + 5 && ::GetScrollInfo(GetSafeHwnd(), SB_VERT, &info) &&
               info.nPos + static_cast<int>(info.nPage) <= info.nMax) {
        SendMessage(WM_VSCROLL, SB_LINEDOWN);
        m_target = {GetLastVisibleItem(), false};
        SelectDropTarget(m_target.item);
    } else if ((point.x < client.left || point.x > client.right) &&
               ::GetScrollInfo(GetSafeHwnd(), SB_HORZ, &info) && info.nMax > static_cast<int>(info.nPage)) {
        // The tree scrolls horizontally only when neither vertical case applied and the content is
        // wider than the page.
        SendMessage(WM_HSCROLL, point.x < client.left ? SB_LINELEFT : SB_LINERIGHT);
    }
    CImageList::DragShowNolock(TRUE);
}

void CTreeCtrlDrag::OnTimer(UINT_PTR id)
{
    if (id == kScrollTimer && m_dragging) {
        AutoScroll();
        return;
    }
    if (id == kHoverTimer) {
        // The hover timer fires once: it is stopped here and restarted by the next mouse move.
        KillTimer(kHoverTimer);
        m_hoverTimer = 0;
        if (!m_dragging) return;
        if (HTREEITEM item = HitTest(m_hoverPoint)) {
            // Toggles the item under the resting pointer. m_target is then cleared so UpdateTarget
            // sees a change and repaints, since the rows under the pointer have moved.
            Expand(item, TVE_TOGGLE);
            m_target = {};
            UpdateTarget(m_hoverPoint);
        }
        return;
    }
    Default();
}

// ---- painting ---------------------------------------------------------------------------------

int CTreeCtrlDrag::LevelIndent() const
{
    // The indent is the label offset between the first visible expanded parent and its first
    // child, or 19 pixels when no such pair is visible.
    for (HTREEITEM item = GetFirstVisibleItem(); item; item = GetNextVisibleItem(item)) {
        HTREEITEM child = GetChildItem(item);
        if (!child || !(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) continue;
        CRect parentLabel, childLabel;
        if (GetItemRect(item, &parentLabel, TRUE) && GetItemRect(child, &childLabel, TRUE))
            return childLabel.left - parentLabel.left;
    }
    return 19;
}

void CTreeCtrlDrag::DrawDragOverlay(CDC& dc, const CRect& client)
{
    HGDIOBJ oldFont = dc.SelectObject(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    // Each visible label is filled with the window colour and its text is redrawn, with a focus
    // rectangle on the selected item. The loop stops at the first label below the client area.
    for (HTREEITEM item = GetFirstVisibleItem(); item; item = GetNextVisibleItem(item)) {
        CRect label;
        if (!GetItemRect(item, &label, TRUE)) continue;
        if (label.top >= client.bottom) break;
        dc.FillSolidRect(&label, ::GetSysColor(COLOR_WINDOW));
        CRect text(label.left + 2, label.top + 1, client.right - 2, label.bottom);
        dc.DrawText(GetItemText(item), &text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        if (item == GetSelectedItem()) dc.DrawFocusRect(&label);
    }
    dc.SelectObject(oldFont);
    if (!m_target.item) return;
    CRect label;
    if (!GetItemRect(m_target.item, &label, TRUE)) return;
    // For a drop inside an empty folder, the line starts one level further in, under where its
    // child would sit.
    const bool inside = !m_target.before && IsEmptyFolder(m_target.item);
    const int left = label.left + (inside ? LevelIndent() : 0);
    const int right = client.right - 2;
    // The line lies on the target's top edge for "before" and its bottom edge for "after". It is 2
    // pixels thick from the label to the right margin, with 8-pixel ticks at each end.
    const int y = m_target.before ? label.top : label.bottom - 1;
    const COLORREF black = RGB(0, 0, 0);
    dc.FillSolidRect(left, y - 1, right - left, 2, black);
    dc.FillSolidRect(left, y - 4, 2, 8, black);
    dc.FillSolidRect(right - 2, y - 4, 2, 8, black);
}

void CTreeCtrlDrag::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // An empty client area has nothing to paint and no bitmap size to use.
    if (client.IsRectEmpty()) return;
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.IntersectClipRect(&client);
    // The tree draws itself into the memory bitmap and the overlay is added there. With
    // OnEraseBkgnd doing nothing, the screen receives one finished blit.
    SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.GetSafeHdc()), kPrintClient);
    if (m_dragging) DrawDragOverlay(memory, client);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}
