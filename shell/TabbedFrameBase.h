#pragma once
// The tabbed MDI frame the main frame is built on: an MDI frame with a strip of item tabs
// (one per open child; each tab's data is the child's view) and two parallel lists that map
// library item ids to child frames. Choosing a tab activates its child and tells the derived
// frame through OnTabActivate; a double click on a tab, or the strip's close button, asks the
// child to close.
//
// The strip here is a plain one of the frame's own (a bar across the top, tabs left to right,
// a close button at the right end); the frame's interface is the one the main frame uses, so
// the strip can be exchanged without touching the main frame.
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CMDIFrameWnd.h"

#include <vector>

class TabbedFrameBase;

class ItemTabStrip : public CControlBar {
public:
    struct Tab {
        CString text;
        CWnd* view = nullptr;
    };
    static constexpr int kCloseButtonWidth = 20;
    static constexpr int kMaxLabelBytes = 59;

    BOOL Create(TabbedFrameBase* frame, UINT id);

    int GetItemCount() const { return static_cast<int>(m_tabs.size()); }
    int GetCurSel() const { return m_current; }
    // Inserts at `index` (the end when out of range); the label is cut to 59 bytes at a whole
    // character. Returns the index.
    int InsertItem(int index, const CString& text, CWnd* view);
    BOOL DeleteItem(int index);
    void SetCurSel(int index);
    CWnd* GetItemData(int index) const;
    CString GetItemText(int index) const;
    void SetItemText(int index, const CString& text);
    void SetHeight(int height);
    int Height() const { return m_height; }
    RECT ItemRect(int index) const;
    RECT CloseButtonRect() const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    int HitTest(CPoint point) const;
    DECLARE_MESSAGE_MAP()

private:
    TabbedFrameBase* m_frame = nullptr;
    std::vector<Tab> m_tabs;
    int m_current = -1;
    int m_height = 0;
};

class TabbedFrameBase : public CMDIFrameWnd {
    DECLARE_DYNAMIC(TabbedFrameBase)
public:
    // Appends a tab for `view`, makes it current, activates the view's frame and calls
    // OnTabActivate(view, 1). FALSE when the strip refused it.
    BOOL AddTab(CString title, CWnd* view, CString extra);
    int FindTab(CWnd* view) const;
    BOOL ActivateTabByIndex(int index);
    BOOL ActivateTab(CWnd* view);
    // Removes the tab of `view` and every list entry of the view's frame.
    BOOL RemoveTab(CWnd* view);
    void RemoveFrameEntries(CMDIChildWnd* frame);
    virtual void OnTabActivate(CWnd* view, int isNew) = 0;

    // What the strip reports: a tab chosen, the close button, a double click on a tab.
    void OnStripSelect(int index);
    void OnStripClose();
    void OnStripDoubleClick(int index);

    ItemTabStrip& TabStrip() { return m_wndTab; }
    // Lays the bars out, then the strip across the top of what is left and the MDI client below.
    void RecalcLayout(BOOL notify = TRUE) override;

protected:
    // Makes the frame of `view` the active child.
    void ActivateFrameOf(CWnd* view);

    std::vector<int> m_itemIds;              // parallel to m_frames
    std::vector<CMDIChildWnd*> m_frames;
    ItemTabStrip m_wndTab;
};
