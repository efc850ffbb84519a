/*
 * Gives typed calls over the list view's LVM_ messages. It fills LVCOLUMN, LVITEM and
 * LVHITTESTINFO structures on the stack, sets the mask bits that tell the control which fields to
 * read, and sends them to this window. Image lists are handed over by handle only, so the
 * CImageList keeps ownership.
 */
#pragma once
// The framework's list control over the list view's messages.
#include "platform/controls/ListView.h"
#include "platform/mfc/CImageList.h"

class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        // The common controls are initialised before creation so the list view window class exists
        // for CreateEx.
        InitCommonControls();
        return CWnd::CreateEx(0, WC_LISTVIEW, "", style | WS_CHILD, rect, parent, id);
    }
    int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1)
    {
        LVCOLUMN c;
        // A width or sub-item of -1 or less leaves its mask bit out, so the control ignores cx and
        // iSubItem. InsertColumn(0, "Name") sends only the text and the format.
        c.mask = LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
        c.pszText = const_cast<LPSTR>(heading);
        c.fmt = format;
        c.cx = width;
        c.iSubItem = subItem;
        // Returns the new column's index, or -1 on failure.
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c)));
    }
    BOOL DeleteColumn(int column) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column))); }
    int GetColumnWidth(int column) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column))); }
    // Only the low 16 bits of `width` are packed into lParam.
    BOOL SetColumnWidth(int column, int width) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(static_cast<WORD>(width), 0))); }
    int InsertItem(int index, LPCSTR text, int image = 0)
    {
        LVITEM item;
        // The text and the image are always set together, so an item inserted without an image
        // gets image 0.
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = index;
        item.pszText = const_cast<LPSTR>(text);
        item.iImage = image;
        return InsertItem(&item);
    }
    int InsertItem(const LVITEM* item) { return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItemText(int index, int subItem, LPCSTR text)
    {
        LVITEM item;
        item.iSubItem = subItem;
        item.pszText = const_cast<LPSTR>(text);
        return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    CString GetItemText(int index, int subItem) const
    {
        // The text is read into a zeroed fixed buffer of 1024 characters; longer text comes back
        // cut to that size. The result is a copy of the buffer.
        char buffer[1024] = {};
        LVITEM item;
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return CString(buffer);
    }
    BOOL SetItemData(int index, DWORD_PTR data)
    {
        LVITEM item;
        // Only LVIF_PARAM is in the mask, so the item's text, image and state are left as they
        // are.
        item.mask = LVIF_PARAM;
        item.iItem = index;
        item.lParam = static_cast<LPARAM>(data);
        return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    }
    DWORD_PTR GetItemData(int index) const
    {
        LVITEM item;
        item.mask = LVIF_PARAM;
        item.iItem = index;
        SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        // Returns whatever the LVITEM's lParam slot holds after the send.
        return static_cast<DWORD_PTR>(item.lParam);
    }
    BOOL SetItemState(int index, UINT state, UINT mask)
    {
        LVITEM item;
        item.state = state;
        item.stateMask = mask;
        // Only the bits in `mask` change. SetItemState(i, LVIS_SELECTED, LVIS_SELECTED) selects
        // item i without touching its focus state; an index of -1 applies the change to every
        // item.
        return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    }
    UINT GetItemState(int index, UINT mask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask)); }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    BOOL RedrawItems(int first, int last) { return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last)); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    int GetSelectedCount() const { return static_cast<int>(SendMessage(LVM_GETSELECTEDCOUNT)); }
    // A start of -1 begins before the first item. `flags` such as LVNI_SELECTED choose which item
    // qualifies, and the result is -1 when none does.
    int GetNextItem(int start, int flags) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(static_cast<WORD>(flags), 0))); }
    int FindItem(LVFINDINFO* find, int start = -1) const { return static_cast<int>(SendMessage(LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find))); }
    BOOL GetItemRect(int index, LPRECT rect, UINT code) const
    {
        // LVM_GETITEMRECT reads which part of the item to measure from rect->left on input, so
        // `code` is stored there first and the rect is then overwritten with the result.
        rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int HitTest(CPoint point, UINT* flags = nullptr) const
    {
        LVHITTESTINFO info;
        info.pt = point;
        // Returns the item under the point, or -1. The hit flags are copied out only when a
        // pointer is given.
        const int index = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        if (flags)
            *flags = info.flags;
        return index;
    }
    // The second argument is not sent; only the index reaches the control.
    BOOL EnsureVisible(int index, BOOL) { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index))); }
    HIMAGELIST SetImageList(CImageList* list, int which)
    {
        // Returns the list the control used before. Ownership stays with the CImageList, whose
        // destructor destroys the handle, so it must outlive the control's use of it.
        return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(which),
                                                        reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr)));
    }
    // A wParam of 0 applies every bit of `style`; the previous extended style is returned.
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style))); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
};
