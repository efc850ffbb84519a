#pragma once
// The library's folder tree: items are moved by dragging them (with an insertion line,
// scrolling near the edges and opening folders on hover), folders are made with Insert,
// renamed with F2 and deleted with Delete. The tree never writes the store: every change is
// made on the tree and announced to the owner window, which updates the rows.
#include "platform/mfc/CTreeCtrl.h"
#include "sidebars/MapTreeItemData.h"

#include <memory>

class CTreeCtrlDrag : public CTreeCtrl {
public:
    // Where a drop would put the dragged item: before or after `item` (or inside it, for an
    // empty folder dropped on below its middle).
    struct DropTarget {
        HTREEITEM item = nullptr;
        bool before = false;
    };

    CTreeCtrlDrag();
    ~CTreeCtrlDrag() override;

    void SetOwnerWindow(HWND owner) { m_owner = owner; }
    void SetLabelCheckWindow(HWND window) { m_labelCheck = window; }
    void SetUniqueNames(bool unique) { m_uniqueNames = unique; }

    // The item's record; an item without one reads as a folder.
    MapTreeItemData DataOf(HTREEITEM item) const;
    // Depth first from `from` (the item, its children in order, then its later siblings'
    // subtrees when `from` is a top-level item): the first item whose sid is `sid`.
    HTREEITEM FindItemByData(HTREEITEM from, int sid) const;

    DropTarget TargetAt(CPoint point) const;
    // Tries the drop; false when it is refused (nothing changes).
    bool Drop(HTREEITEM dragged, const DropTarget& target);
    // A new folder by the selection, with its label opened for editing.
    HTREEITEM AddFolder();
    // Deletes the selected item (asking first when it has children); false when nothing was
    // deleted (the user said no, or the owner could not delete the rows).
    bool DeleteSelected();

    // The tree's label-edit notifications, passed here by the host window from its own
    // notification handler so that the reply set in `result` reaches the tree: non-zero at
    // the beginning refuses the edit; the end always answers 0 (the text is set here).
    void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    void OnEndLabelEdit(NMHDR* header, LRESULT* result);

    bool IsDragging() const { return m_dragging; }
    const DropTarget& CurrentTarget() const { return m_target; }

protected:
    // A drop refused for what the dragged item and the target are (the other refusals are
    // the same for every tree): the root as target or the default folder dragged.
    virtual bool RefusesDrop(HTREEITEM dragged, HTREEITEM target) const;
    // True when the item's key (its record's sid here) is `value`.
    virtual bool ItemHasKey(HTREEITEM item, int value) const;
    // Where moves are announced.
    HWND OwnerWindow() const { return m_owner; }
    void EndDragging();

    void OnBeginDrag(NMHDR* header, LRESULT* result);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnTimer(UINT_PTR id);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    LRESULT OnReopenEdit(WPARAM item, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    bool IsFolder(HTREEITEM item) const;
    bool IsEmptyFolder(HTREEITEM item) const;
    bool HasChildNamed(HTREEITEM parent, const CString& name, HTREEITEM except) const;
    HTREEITEM CopySubtree(HTREEITEM source, HTREEITEM parent, HTREEITEM after);
    void SendDeleted(HTREEITEM item);
    void UpdateTarget(CPoint point);
    void AutoScroll();
    void DrawDragOverlay(CDC& dc, const CRect& client);
    int LevelIndent() const;

    HWND m_owner = nullptr;
    HWND m_labelCheck = nullptr;
    bool m_uniqueNames = false;
    bool m_editLabelsAdded = false;
    bool m_dragging = false;
    UINT_PTR m_scrollTimer = 0;
    UINT_PTR m_hoverTimer = 0;
    CPoint m_hoverPoint;
    HTREEITEM m_dragged = nullptr;
    DropTarget m_target;
    std::unique_ptr<CImageList> m_dragImage;
};
