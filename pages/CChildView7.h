#pragma once
// The view of a table document: reports the grid's first change (WM_TABLE_MODIFIED) to the main
// frame so the tab gets its "*", sends the save commands to the main frame, and accepts undo and
// redo without doing anything (a table has neither). The grid itself joins the view with the
// grid window.
#include "pages/CPageView.h"

namespace pages {
class PageHost;
constexpr UINT WM_TABLE_MODIFIED = 1943;  // from the grid to its parent: a user changed the table
} // namespace pages

class CChildView7 : public CPageView {
    DECLARE_DYNAMIC(CChildView7)
public:
    int modified = 0;
    pages::PageHost* mainFrame = nullptr;

    // The grid's change report: marks the document modified; 1.
    LRESULT OnTableModified(WPARAM, LPARAM);

protected:
    void OnPaint();
    void OnSave();
    void OnSaveAs();
    void OnIgnored() {}
    DECLARE_MESSAGE_MAP()
};
