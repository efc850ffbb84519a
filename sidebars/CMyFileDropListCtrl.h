#pragma once
// The picture strip's list: a file-drop list whose context menu ("删除 ...") deletes the first
// selected picture with its stored row, and which tells its owner when an item changed
// (wParam 0) or was double-clicked (wParam 1), with the item's index.
#include "controls/CFileDropListCtrl.h"

#include <functional>

constexpr UINT WM_DROPLIST_NOTIFY = 0x7E5;

class CMyFileDropListCtrl : public CFileDropListCtrl {
public:
    void SetOwner(HWND owner, UINT message)
    {
        m_owner = owner;
        m_message = message;
    }
    // Called after a row was deleted, with its former index and its item data.
    std::function<void(int index, DWORD_PTR data)> onDeleted;

    // Deletes the first selected row and its picture row in the store; false when none.
    bool DeleteSelected();

protected:
    // The menu entry chosen at the screen point: 1 for "删除 ...", 0 for none.
    virtual UINT ChooseFromMenu(CPoint screen);
    void OnContextMenu(CWnd* window, CPoint point);
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    HWND m_owner = nullptr;
    UINT m_message = WM_DROPLIST_NOTIFY;
};
