#pragma once
// An MDI frame that shows one tab per open child in a tab strip and keeps, for the derived
// main frame, two parallel lists mapping library item ids to child frames. Choosing a tab
// activates its child; the strip's close button or a double click on a tab closes a child (by
// posting WM_CLOSE, so the child's own prompts run). The derived class learns of every tab that
// becomes current through OnTabActivate, and creates the strip (control id 100) itself.
#include "docking/CCustomTabCtrl.h"
#include "platform/mfc/CMDIFrameWnd.h"

#include <vector>

constexpr UINT kTabStripId = 100;

class CTabMDIFrameWnd : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CTabMDIFrameWnd)
public:
    CTabMDIFrameWnd() = default;
    ~CTabMDIFrameWnd() override;

    // Adds a tab at the end for `view` (the child's view window; may be null) titled `title`,
    // makes it current, activates the view's frame and calls OnTabActivate(view, 1). FALSE when
    // the strip refused the tab. `extra` is not used.
    BOOL AddTab(CString title, CWnd* view, CString extra);
    int FindTab(CWnd* view) const;
    BOOL ActivateTabByIndex(int index);
    BOOL ActivateTab(CWnd* view);
    BOOL RemoveTab(CWnd* view);
    void RemoveFrameEntries(CMDIChildWnd* frame);
    // A tab became current: isNew is 1 from AddTab, 0 when the user chose it in the strip.
    virtual void OnTabActivate(CWnd* view, int isNew) = 0;

    // The strip lies along the frame's client area ahead of the MDI client.
    void RecalcLayout(BOOL notify = TRUE) override;
    // Ctrl+F6 and Ctrl+Tab go along the strip: the tab after the current one (before it when
    // `previous`), round from the last to the first.
    void ActivateNextChild(bool previous) override;

    void OnTabClick(NMHDR* header, LRESULT* result);
    void OnTabDblClk(NMHDR* header, LRESULT* result);
    void OnTabSelChange(NMHDR* header, LRESULT* result);

protected:
    CWnd* ViewOfTab(int index) const;
    void ActivateFrameOf(CWnd* view);

    std::vector<int> m_itemIds;            // the item id of each open entry
    std::vector<CMDIChildWnd*> m_frames;   // its child frame, parallel to m_itemIds
    CCustomTabCtrl m_tabCtrl;              // control id 100, created by the derived frame

    DECLARE_MESSAGE_MAP()
};
