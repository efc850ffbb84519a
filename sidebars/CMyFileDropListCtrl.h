#pragma once
// The picture strip's list: a file-drop list whose context menu ("删除 ...") deletes the first
// selected picture with its stored row, and which tells its owner when an item changed
// (wParam 0) or was double-clicked (wParam 1), with the item's index. The file page's list and
// the shared-images list are the same with their own table, and the file page deletes every
// selected row and tells nobody.
#include "controls/CFileDropListCtrl.h"

#include <functional>

constexpr UINT WM_DROPLIST_NOTIFY = 0x7E5;
constexpr UINT WM_DROPLIST_NOTIFY_GALLERY = 0x7E6;

class CMyFileDropListCtrl : public CFileDropListCtrl {
public:
    CMyFileDropListCtrl() = default;

    void SetOwner(HWND owner, UINT message)
    {
        m_owner = owner;
        m_message = message;
    }
    // Called after a row was deleted, with its former index and its item data.
    std::function<void(int index, DWORD_PTR data)> onDeleted;

    // Deletes the first selected row (every selected one, for the file page) and its row in
    // the store; how many were deleted.
    int DeleteSelected();

protected:
    // The statement that deletes a row's stored data (its item data bound), whether every
    // selected row goes, and whether the owner hears of changes and double clicks.
    CMyFileDropListCtrl(const char* deleteSql, bool deleteAll, bool notifies, UINT message)
        : m_message(message), m_deleteSql(deleteSql), m_deleteAll(deleteAll), m_notifies(notifies)
    {
    }

    // The menu entry chosen at the screen point: 1 for "删除 ...", 0 for none.
    virtual UINT ChooseFromMenu(CPoint screen);
    void OnContextMenu(CWnd* window, CPoint point);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    HWND m_owner = nullptr;
    UINT m_message = WM_DROPLIST_NOTIFY;
    const char* m_deleteSql = "delete from xfile where xid = ?";
    bool m_deleteAll = false;
    bool m_notifies = true;
};
