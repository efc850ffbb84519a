/*
 * Wraps a tree-view control as a CWnd whose methods send TVM_ messages, with items named by
 * HTREEITEM handles. The short InsertItem forms fill a TVINSERTSTRUCT through the nine-argument
 * form. The per-field getters and setters build a TVITEM whose mask names the one field they read
 * or write. Navigation goes through GetNextItem with a TVGN_ code, and selection through Select.
 * The label editor is handed out as a CEdit: the window's own object when one is attached,
 * otherwise one member object repointed on each call, so that pointer follows whichever editor the
 * latest call found.
 */
#pragma once
// The framework's tree control over the tree view's messages.
#include "platform/controls/TreeView.h"
#include "platform/mfc/CEdit.h"
#include "platform/mfc/CImageList.h"

#include <cstring>

class CTreeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        InitCommonControls();
        return CWnd::CreateEx(0, WC_TREEVIEW, "", style | WS_CHILD, rect, parent, id);
    }

    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST)
    {
        // Only TVIF_TEXT is in the mask, so the control does not read the zero image, state and
        // data values.
        return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
    }
    HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST)
    {
        // The mask adds both image fields, so `image` and `selectedImage` are read while state and
        // data stay ignored.
        return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent,
                          after);
    }
    HTREEITEM InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                         LPARAM data, HTREEITEM parent, HTREEITEM after)
    {
        TVINSERTSTRUCT in;
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = mask;
        in.item.pszText = const_cast<LPSTR>(text);
        in.item.iImage = image;
        in.item.iSelectedImage = selectedImage;
        in.item.state = state;
        in.item.stateMask = stateMask;
        in.item.lParam = data;
        return InsertItem(&in);
    }
    HTREEITEM InsertItem(TVINSERTSTRUCT* in) { return Item(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(in))); }
    BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
    // TVI_ROOT as the item deletes every item in the tree.
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT))); }
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }

    // `code` picks the relation (a TVGN_ value); the ROOT, FIRSTVISIBLE, LASTVISIBLE, CARET and
    // DROPHILITE codes ignore the item, which is why the wrappers below pass null. A null result
    // means no item has that relation.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const { return Item(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item))); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
    HTREEITEM GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
    BOOL ItemHasChildren(HTREEITEM item) const
    {
        TVITEM it;
        it.mask = TVIF_CHILDREN;
        it.hItem = item;
        // && binds before ?:, so the answer is TRUE only when TVM_GETITEM succeeds and cChildren
        // is nonzero; a failed read counts as no children.
        return GetItem(&it) && it.cChildren ? TRUE : FALSE;
    }

    BOOL Select(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item))); }
    BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
    BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
    BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
    BOOL EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }

    BOOL GetItem(TVITEM* item) const { return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItem(TVITEM* item) { return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(item))); }
    UINT GetItemState(HTREEITEM item, UINT mask) const { return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask)); }
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask)
    {
        TVITEM it;
        it.mask = TVIF_STATE;
        it.hItem = item;
        it.state = state;
        it.stateMask = mask;
        return SetItem(&it);
    }
    // Bits 12 to 15 of the state hold the state image index, and only index 2 counts as checked:
    // state 0x2000 gives 2 and TRUE, while 0x1000 gives 1 and FALSE, as does 0 (no state image).
    BOOL GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }
    // INDEXTOSTATEIMAGEMASK moves the index into bits 12 to 15 (2 becomes 0x2000); the mask limits
    // the change to those bits, so selection and expansion state are left alone.
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE) { return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK); }
    CString GetItemText(HTREEITEM item) const
    {
        // The buffer is zeroed so that a failed read gives an empty string; longer labels come
        // back cut to 1023 characters plus the terminator.
        char buffer[1024] = {};
        TVITEM it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = sizeof buffer;
        GetItem(&it);
        return CString(buffer);
    }
    BOOL SetItemText(HTREEITEM item, LPCSTR text)
    {
        TVITEM it;
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = const_cast<LPSTR>(text);
        return SetItem(&it);
    }
    DWORD_PTR GetItemData(HTREEITEM item) const
    {
        TVITEM it;
        it.mask = TVIF_PARAM;
        it.hItem = item;
        GetItem(&it);
        return static_cast<DWORD_PTR>(it.lParam);
    }
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data)
    {
        TVITEM it;
        it.mask = TVIF_PARAM;
        it.hItem = item;
        it.lParam = static_cast<LPARAM>(data);
        return SetItem(&it);
    }
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
    {
        TVITEM it;
        it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        it.hItem = item;
        const BOOL ok = GetItem(&it);
        image = it.iImage;
        selectedImage = it.iSelectedImage;
        return ok;
    }
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage)
    {
        TVITEM it;
        it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        it.hItem = item;
        it.iImage = image;
        it.iSelectedImage = selectedImage;
        return SetItem(&it);
    }
    // The label's rectangle with `textOnly`, else the whole row.
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
    {
        // TVM_GETITEMRECT takes the item handle in the first bytes of the RECT it then overwrites,
        // so the handle is copied there before sending; `rect` has to point to a whole RECT.
        std::memcpy(static_cast<void*>(rect), &item, sizeof item);
        return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
    }
    HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const
    {
        TVHITTESTINFO info;
        info.pt = point;
        // `point` is in the tree's client coordinates, and the flags tell where on or around a row
        // it fell (TVHT_ values).
        HTREEITEM item = HitTest(&info);
        if (flags)
            *flags = info.flags;
        return item;
    }
    HTREEITEM HitTest(TVHITTESTINFO* info) const { return Item(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
    UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
    void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
    // Returns the previous height; a value below 1 puts the control back on its default height.
    SHORT SetItemHeight(SHORT height) { return static_cast<SHORT>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height))); }
    SHORT GetItemHeight() const { return static_cast<SHORT>(SendMessage(TVM_GETITEMHEIGHT)); }
    UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
    HIMAGELIST SetImageList(CImageList* list, int which)
    {
        // `which` is TVSIL_NORMAL or TVSIL_STATE; a null list sends a null handle, and the
        // previous list's handle comes back.
        return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which),
                                                        reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr)));
    }
    HIMAGELIST GetImageList(int which) const { return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which))); }

    // TVM_EDITLABEL starts editing `item` and returns the editor's handle, or null when editing
    // does not start.
    HWND EditLabelHandle(HTREEITEM item) { return reinterpret_cast<HWND>(SendMessage(TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item))); }
    CEdit* EditLabel(HTREEITEM item) { return EditObject(EditLabelHandle(item)); }
    CEdit* GetEditControl() const { return EditObject(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))); }
    BOOL EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }
    // The caller owns the returned list (delete it when the drag ends).
    CImageList* CreateDragImage(HTREEITEM item)
    {
        // When the control makes no image, null comes back rather than an empty object.
        HIMAGELIST list = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
        if (!list)
            return nullptr;
        auto* image = new CImageList;
        image->Attach(list);
        return image;
    }

private:
    static HTREEITEM Item(LRESULT r) { return reinterpret_cast<HTREEITEM>(r); }

    // The label editor seen as an edit control. The tree view makes and destroys the editor
    // window; this object only names it (it is never attached and never destroys the window).
    class LabelEdit : public CEdit {
    public:
        LabelEdit() { m_temporary = true; }
    };
    // The object of the editor window `editor`: its own when the window has an edit control
    // object attached, else the tree's LabelEdit pointed at it; null without an editor.
    CEdit* EditObject(HWND editor) const
    {
        // The view is repointed before the null check, so once the editor is gone the shared
        // object no longer names the old window.
        m_labelEdit.m_hWnd = editor;
        if (!editor)
            return nullptr;
        // FromHandlePermanent finds only objects attached to the window, so a CEdit the program
        // attached is returned as itself instead of the shared view.
        if (auto* attached = dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(editor)))
            return attached;
        return &m_labelEdit;
    }
    // Kept mutable so the const GetEditControl can repoint it.
    mutable LabelEdit m_labelEdit;
};
