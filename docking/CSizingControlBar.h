#pragma once
// A control bar the user docks at any side of the frame (or floats) and resizes by dragging
// its inner edge; bars docked in one row share the row's length. The numbers come from
// SizingBarLayout; this class gathers them from the dock bar and the frame and moves windows.
#include "docking/SizingBarLayout.h"
#include "platform/mfc/CControlBar.h"

#include <algorithm>
#include <vector>

class CSizingControlBar : public CControlBar {
    DECLARE_DYNAMIC(CSizingControlBar)
public:
    using Side = SizingBarLayout::Side;

    CSizingControlBar();

    // Registers the bar's window class and creates it with `title`; the low word of `style`
    // (and CBRS_GRIPPER) is the bar style, the rest the window style. 1 on success.
    virtual BOOL Create(LPCSTR title, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    // The same with all three sizes (docked either way and floating) set to `size` first.
    virtual BOOL CreateSized(LPCSTR title, CWnd* parent, CSize size, UINT id,
                             DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    // Sizes in the application profile, section "<prefix>-SCBar-<control id>". Reading keeps
    // the current sizes as defaults and clamps what it reads (minimums, damaged values).
    virtual BOOL ReadSizesFromProfile(LPCSTR prefix);
    virtual BOOL WriteSizesToProfile(LPCSTR prefix);

    BOOL IsHorzDocked() const;
    BOOL IsVertDocked() const;
    Side DockSide() const;
    // The dock bar id the bar sits in (0xE81F while floating).
    UINT DockBarId() const;
    DWORD SizingStyle() const { return m_dwSCBStyle; }
    void SetSizingStyle(DWORD style) { m_dwSCBStyle = style; }
    bool IsTracking() const { return m_bTracking; }

    CSize m_szHorz{200, 200};
    CSize m_szVert{300, 200};
    CSize m_szFloat{200, 200};
    CSize m_szMinHorz{33, 32};
    CSize m_szMinVert{33, 32};
    CSize m_szMinFloat{37, 32};

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    // Docked, a sizing bar takes its stored thickness and the whole length of its row.
    CSize DockedSize(BOOL horizontal) override
    {
        return horizontal ? CSize(32767, std::max(m_szHorz.cy, m_szMinHorz.cy))
                          : CSize(std::max(m_szVert.cx, m_szMinVert.cx), 32767);
    }
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}

protected:
    virtual void BeginResize(LRESULT hit, POINT screen);
    virtual void EndResize();
    virtual void ResizeToPoint(POINT screen);
    virtual void DrawResizeTracker();
    virtual void DrawGripperArea(HDC, const RECT&) {}
    // The client rectangle of window rectangle `r` (window coordinates) docked in `dockBarId`.
    virtual RECT CalcClientRect(const RECT& r, UINT dockBarId);
    // Asks for a layout when the row's bars are not where their lengths put them.
    virtual void AlignRowBars();

    // The visible sizing bars of the bar's row, in row order.
    std::vector<CSizingControlBar*> RowSizingBars() const;
    // The lengths and least lengths along the row of the bars in `row`; returns where this bar
    // stands among them.
    int RowLengths(const std::vector<CSizingControlBar*>& row, bool horizontal, std::vector<int>& lengths,
                   std::vector<int>& mins) const;
    RECT WindowRectOfSelf() const;  // (0, 0, width, height)
    // Length and thickness of the docked size for the bar's dock direction.
    int& LengthRef(bool horizontal) { return horizontal ? m_szHorz.cx : m_szVert.cy; }
    int& ThicknessRef(bool horizontal) { return horizontal ? m_szHorz.cy : m_szVert.cx; }
    CSize MinFor(bool horizontal) const { return horizontal ? m_szMinHorz : m_szMinVert; }
    void NegotiateRow(bool horizontal);
    void LayoutFrameNow();

    LRESULT OnNcCalcSizeMsg(WPARAM, LPARAM lParam);
    LRESULT OnNcHitTestMsg(WPARAM, LPARAM lParam);
    LRESULT OnNcPaintMsg(WPARAM, LPARAM);
    LRESULT OnNcLButtonDownMsg(WPARAM hit, LPARAM lParam);
    LRESULT OnMouseMoveMsg(WPARAM, LPARAM lParam);
    LRESULT OnEndDragMsg(WPARAM, LPARAM);
    LRESULT OnSwallow(WPARAM, LPARAM) { return 0; }
    LRESULT OnCaptureChangedMsg(WPARAM, LPARAM lParam);
    LRESULT OnWindowPosChangingMsg(WPARAM, LPARAM lParam);
    LRESULT OnSizeMsg(WPARAM, LPARAM lParam);
    LRESULT OnSettingChangeMsg(WPARAM, LPARAM);
    LRESULT OnSetTextMsg(WPARAM, LPARAM);
    LRESULT OnPaintMsg(WPARAM, LPARAM);

    DWORD m_dwSCBStyle = 0;
    DWORD m_trackedEdge = 0;  // SCBS_EDGE* bit of the edge being dragged
    LRESULT m_htEdge = 0;
    int m_nTrackPosMin = 0;
    int m_nTrackPosMax = 0;
    int m_nTrackPosOld = 0;
    int m_nTrackPosStart = 0;
    bool m_bTracking = false;
    bool m_bKeepSize = false;   // just shown while docked: no share of the row's free space
    bool m_bDragShowContent = true;
    static constexpr int m_cxEdge = SizingBarLayout::kEdgeWidth;

    DECLARE_MESSAGE_MAP()
};
