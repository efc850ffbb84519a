/*
 * Specializes the dragging tree for items whose data word is a plain integer, with a negative
 * value marking a group item. It overrides the key and drop rules, swallows the label keys and
 * refuses every label edit. It reports selections and the menu entry to the owner, and double
 * clicks to the open window.
 */
#include "sidebars/CTreeCtrlDrag2.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CMenu.h"

#include <cstdint>

namespace {

constexpr UINT kRefresh = 1;
constexpr int kTopGroup = -1;

} // namespace

BEGIN_MESSAGE_MAP(CTreeCtrlDrag2, CTreeCtrlDrag)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_NOTIFY_REFLECT(TVN_SELCHANGED, &CTreeCtrlDrag2::OnSelChanged)
    ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, &CTreeCtrlDrag2::OnBeginLabelEdit2)
END_MESSAGE_MAP()

HTREEITEM CTreeCtrlDrag2::InsertWithData(const char* text, int value, int image, HTREEITEM parent, HTREEITEM after)
{
    // The value is cast through intptr_t so a negative value comes back negative from DataWord.
    const auto data = static_cast<LPARAM>(static_cast<std::intptr_t>(value));
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, image, image, 0, 0, data, parent,
                      after);
}

int CTreeCtrlDrag2::DataWord(HTREEITEM item) const
{
    if (!item) return 0;
    return static_cast<int>(static_cast<std::intptr_t>(GetItemData(item)));
}

bool CTreeCtrlDrag2::ItemHasKey(HTREEITEM item, int value) const { return DataWord(item) == value; }

bool CTreeCtrlDrag2::RefusesDrop(HTREEITEM dragged, HTREEITEM target) const
{
    // Group items stay where they are, and only items directly under a group other than the
    // top one can be targets.
    if (DataWord(dragged) < 0) return true;
    HTREEITEM parent = GetParentItem(target);
    // Top-level items have no parent and are never targets.
    if (!parent) return true;
    const int group = DataWord(parent);
    // The target's parent must be a group other than -1: a parent word of -3 accepts the drop,
    // while -1 or 7 refuses it.
    return group == kTopGroup || group >= 0;
}

void CTreeCtrlDrag2::OnKeyDown(UINT key, UINT, UINT)
{
    // Labels are never edited here: F2 does nothing, and the folder keys are not this tree's.
    if (key == VK_F2 || key == VK_DELETE || key == VK_INSERT) return;
    Default();
}

// A reply of 1 refuses every label edit.
void CTreeCtrlDrag2::OnBeginLabelEdit2(NMHDR*, LRESULT* result) { *result = 1; }

void CTreeCtrlDrag2::OnLButtonDblClk(UINT, CPoint point)
{
    HTREEITEM item = HitTest(point);
    if (!item || item != GetSelectedItem() || !m_open) return;
    ::SendMessage(m_open, WM_OPEN_ITEM, 1, DataWord(item));
}

void CTreeCtrlDrag2::OnSelChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* info = reinterpret_cast<NMTREEVIEW*>(header);
    if (OwnerWindow()) ::SendMessage(OwnerWindow(), WM_TREE_SELECTED, 0, DataWord(info->itemNew.hItem));
}

UINT CTreeCtrlDrag2::ChooseFromMenu(CPoint screen)
{
    CMenu menu;
    if (!menu.CreatePopupMenu()) return 0;
    menu.AppendMenu(MF_STRING, kRefresh, Gbk("刷新 ...").GetString());
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed.
    return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y, this));
}

void CTreeCtrlDrag2::OnRButtonDown(UINT flags, CPoint point)
{
    // The base handler runs first: it cancels any drag and selects the item under the pointer
    // before the menu opens.
    CTreeCtrlDrag::OnRButtonDown(flags, point);
    if (!OwnerWindow()) return;
    CPoint screen = point;
    ClientToScreen(&screen);
    if (ChooseFromMenu(screen) == kRefresh) ::SendMessage(OwnerWindow(), WM_TREE_SELECTED, 1, 0);
}
