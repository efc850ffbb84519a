#pragma once
// The sticky-note pane of the left bar ("记事贴纸"): a tree of the notes of table snote under
// "所有贴纸", grouped into "归档" (archived) and "当前" (current), above the lines of the chosen
// note. Dragging a note into the other group archives it or makes it current again; a deleted
// note takes its lines along; a double click opens a new map made of the note.
#include "controls/CListBoxST.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CImageList.h"
#include "sidebars/CTreeCtrlDrag2.h"
#include "sidebars/DeferredFill.h"
#include "sidebars/PaneSplitter.h"

class CTextNote : public CWnd {
public:
    // Whether creating the pane fills it from the store (the default). A holder that fills it
    // once the store is up turns this off, so the store is not read twice.
    void SetFillOnCreate(bool fill) { m_fillOnCreate = fill; }
    static constexpr UINT kSplitterId = 1157;
    static constexpr UINT kTreeId = 23389;
    static constexpr UINT kLinesId = 6551;
    static constexpr DWORD kTreeStyle = 0x50000027;   // child, visible, buttons, lines, lines at root, selection kept
    static constexpr DWORD kLinesStyle = 0x50000061;  // child, visible, notify, owner-drawn rows with strings
    // The data words of the group items.
    static constexpr int kAllNotes = -1;
    static constexpr int kArchived = -2;
    static constexpr int kCurrent = -3;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Where a double-clicked note is opened (WM_OPEN_ITEM 1 with its sid); the application's
    // main window unless set.
    void SetFrameWindow(HWND frame);

    // Rebuilds the tree from the store and empties the line list.
    void Refresh();
    // Builds the tree when the pane is first shown or its content is first read; a pane shown
    // already builds it at once.
    void FillWhenShown() { m_fill.Defer(*this); }
    void FillNow() { m_fill.Run(); }
    bool FillPending() const { return m_fill.Pending(); }

    CTreeCtrlDrag2& Tree()
    {
        FillNow();
        return m_tree;
    }
    CListBoxST& Lines()
    {
        FillNow();
        return m_lines;
    }
    HTREEITEM ArchivedGroup()
    {
        FillNow();
        return m_archived;
    }
    HTREEITEM CurrentGroup()
    {
        FillNow();
        return m_current;
    }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    LRESULT OnTreeSelected(WPARAM wParam, LPARAM lParam);
    LRESULT OnTreeItemMoved(WPARAM parent, LPARAM item);
    LRESULT OnTreeItemDeleted(WPARAM item, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void ShowLines(int sid);

    PaneSplitter m_splitter;
    CTreeCtrlDrag2 m_tree;
    CListBoxST m_lines;
    CFont m_font;
    CImageList m_images;
    HTREEITEM m_archived = nullptr;
    HTREEITEM m_current = nullptr;
    bool m_fillOnCreate = true;
    DeferredFill m_fill{[this] { Refresh(); }};
};
