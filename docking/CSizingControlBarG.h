#pragma once
// A sizing control bar with a gripper band and a close button while it is docked at the left
// or right. The band also carries the bar away: dragged, the bar docks where it is dropped or
// floats there; double-clicked, it floats.
#include "docking/CSizingControlBar.h"

class CSizingControlBarG : public CSizingControlBar {
    DECLARE_DYNAMIC(CSizingControlBarG)
public:
    // The gripper band shows while the bar is docked at all; its lines and the close button
    // only at the left or right.
    virtual BOOL ShowsGripper() const { return IsFloating() ? FALSE : TRUE; }
    bool CloseButtonShown() const { return ShowsGripper() && IsVertDocked(); }
    // The close button in window coordinates (empty while it is not shown).
    RECT CloseButtonRect() const;
    bool CloseHot() const { return m_biHideHot; }
    bool ClosePushed() const { return m_biHidePushed; }

    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

protected:
    RECT CalcClientRect(const RECT& r, UINT dockBarId) override;
    void DrawGripperArea(HDC dc, const RECT& window) override;

    LRESULT OnGripNcHitTest(WPARAM, LPARAM lParam);
    LRESULT OnGripNcLButtonDown(WPARAM hit, LPARAM lParam);
    LRESULT OnGripNcLButtonUp(WPARAM hit, LPARAM lParam);
    LRESULT OnGripNcLButtonDblClk(WPARAM hit, LPARAM lParam);
    LRESULT OnGripMouseMove(WPARAM, LPARAM lParam);
    LRESULT OnGripLButtonUp(WPARAM, LPARAM lParam);
    LRESULT OnGripCaptureChanged(WPARAM, LPARAM lParam);

    static constexpr int m_cyGripper = SizingBarLayout::kGripperSize;

private:
    void SetCloseState(bool hot, bool pushed);

    POINT m_closeAt{};  // the close button's top-left in window coordinates
    bool m_biHidePushed = false;
    bool m_biHideHot = false;

    DECLARE_MESSAGE_MAP()
};
