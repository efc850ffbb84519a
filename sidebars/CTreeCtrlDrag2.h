#pragma once
// The folder tree of the outline and notes panes. Items carry their owner's integer as the
// data word (a note's or map's sid, a negative number for a group item). Items are moved by
// dragging, but only into groups other than the top one (-1), and group items themselves
// stay put; labels are never edited. The selection and the "刷新 ..." menu entry are reported
// to the owner with WM_TREE_SELECTED, a double click to the open window with WM_OPEN_ITEM.
#include "sidebars/CTreeCtrlDrag.h"

class CTreeCtrlDrag2 : public CTreeCtrlDrag {
public:
    // The owner (SetOwnerWindow) hears moves and selections; the open window double clicks.
    void SetOpenWindow(HWND window) { m_open = window; }
    // Inserts an item whose data word is `value`.
    HTREEITEM InsertWithData(const char* text, int value, int image, HTREEITEM parent, HTREEITEM after = TVI_LAST);
    int DataWord(HTREEITEM item) const;

protected:
    bool RefusesDrop(HTREEITEM dragged, HTREEITEM target) const override;
    bool ItemHasKey(HTREEITEM item, int value) const override;
    // The menu entry chosen at the point (screen coordinates): 1 for "刷新 ...", 0 for none.
    virtual UINT ChooseFromMenu(CPoint screen);

    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnBeginLabelEdit2(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    HWND m_open = nullptr;
};
