#pragma once
// The outline pane of the left bar ("大纲视图"): the library tree above the outline of the map
// chosen in it, built from the map's tab-indented text (sinfo stag).
#include "platform/mfc/CImageList.h"
#include "sidebars/CTreeCtrlDrag2.h"
#include "sidebars/DeferredFill.h"
#include "sidebars/MapTreeItemData.h"
#include "sidebars/PaneSplitter.h"

#include <vector>

// WM_TREE_SELECTED (MapTreeItemData.h), from the library tree: wParam 1 its menu's "刷新 ...",
// which reads both trees again; 0 the map lParam was chosen.

class CTextOutline : public CWnd {
public:
    // A line of an outline the pane shows.
    struct Line {
        int level = 0;  // relative to the outline's top level
        CString text;
    };

    // Whether creating the pane fills it from the store (the default). A holder that fills it
    // once the store is up turns this off, so the store is not read twice.
    void SetFillOnCreate(bool fill) { m_fillOnCreate = fill; }
    static constexpr UINT kSplitterId = 1158;
    static constexpr UINT kLibraryTreeId = 23390;
    static constexpr UINT kOutlineTreeId = 23391;
    // Outlines deeper than this are cut there: the tree control cannot show them usefully.
    static constexpr int kMaxDepth = 1000;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    void LoadTree();
    // Loads the tree when the pane is first shown or its trees are first read; a pane shown
    // already loads it at once.
    void FillWhenShown() { m_fill.Defer(*this); }
    void FillNow() { m_fill.Run(); }
    bool FillPending() const { return m_fill.Pending(); }
    // The lines of a tab-indented outline the pane shows, in order. The first line's tabs are
    // the top level; a line more than one level deeper than the line before it ends the
    // outline; a line above the top level counts as top level.
    static std::vector<Line> ParseOutline(const CString& text);
    // Shows the outline of map `sid` (nothing for a map without one).
    void ShowOutline(int sid);

    CTreeCtrlDrag2& LibraryTree()
    {
        FillNow();
        return m_library;
    }
    CTreeCtrlDrag2& OutlineTree()
    {
        FillNow();
        return m_outline;
    }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    LRESULT OnTreeSelected(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    PaneSplitter m_splitter;
    CTreeCtrlDrag2 m_library;
    CTreeCtrlDrag2 m_outline;
    CImageList m_libraryImages;  // a folder, a map
    CImageList m_outlineImages;  // image 2: an outline entry
    bool m_fillOnCreate = true;
    DeferredFill m_fill{[this] { LoadTree(); }};
};
