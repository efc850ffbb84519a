/*
 * A list view that deletes selected rows together with their store rows from a one-entry context
 * menu, and reports item changes (wParam 0) and double clicks (wParam 1) to an owner window. The
 * table, whether every selected row goes, and whether the owner hears anything are fixed by the
 * constructor a subclass calls.
 */
#include "sidebars/CMyFileDropListCtrl.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CMenu.h"
#include "store/Database.h"
#include "store/Query.h"

namespace {

constexpr UINT kDelete = 1;

} // namespace

BEGIN_MESSAGE_MAP(CMyFileDropListCtrl, CFileDropListCtrl)
    ON_WM_CONTEXTMENU()
    ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, &CMyFileDropListCtrl::OnItemChanged)
    ON_NOTIFY_REFLECT(NM_DBLCLK, &CMyFileDropListCtrl::OnDoubleClick)
END_MESSAGE_MAP()

void CMyFileDropListCtrl::OnItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* info = reinterpret_cast<NMLISTVIEW*>(header);
    // The item index goes in lParam, and nothing is sent until SetOwner has given a window.
    if (m_owner && m_notifies) ::SendMessage(m_owner, m_message, 0, info->iItem);
}

void CMyFileDropListCtrl::OnDoubleClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* info = reinterpret_cast<NMITEMACTIVATE*>(header);
    if (m_owner && m_notifies) ::SendMessage(m_owner, m_message, 1, info->iItem);
}

UINT CMyFileDropListCtrl::ChooseFromMenu(CPoint screen)
{
    CMenu menu;
    if (!menu.CreatePopupMenu()) return 0;
    menu.AppendMenu(MF_STRING, kDelete, Gbk("删除 ...").GetString());
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead
    // of sending WM_COMMAND.
    return static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, this));
}

void CMyFileDropListCtrl::OnContextMenu(CWnd*, CPoint point)
{
    if (ChooseFromMenu(point) == kDelete) DeleteSelected();
}

int CMyFileDropListCtrl::DeleteSelected()
{
    int deleted = 0;
    Database db(store::kStoreFileName);
    Query q(db);
    // Deleting a row moves the later ones up by one, so the next search starts after index - 1.
    // For example, with rows 2 and 5 selected, row 5 becomes row 4 and is found next.
    for (int index = GetNextItem(-1, LVNI_SELECTED); index >= 0; index = GetNextItem(index - 1, LVNI_SELECTED)) {
        const DWORD_PTR data = GetItemData(index);
        DeleteItem(index);
        q.execute(m_deleteSql, {static_cast<long long>(data)});
        ++deleted;
        // The index passed is the one the row had before it was removed.
        if (onDeleted) onDeleted(index, data);
        if (!m_deleteAll) break;
    }
    return deleted;
}
