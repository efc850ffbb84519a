#pragma once
// Control bars: windows a frame lays out along its edges (WM_SIZEPARENT) and brings up to date
// at idle time through CCmdUI. The status bar shows panes of text.
#include "platform/mfc/BarDrag.h"
#include "platform/mfc/CFrameWnd.h"

#include <vector>

constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;  // a 2-pixel etched edge on that side
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_GRIPPER = 0x00400000;

// What CalcDynamicLayout is asked for.
constexpr DWORD LM_STRETCH = 0x01;   // take the whole length of the dock
constexpr DWORD LM_HORZ = 0x02;      // horizontal
constexpr DWORD LM_MRUWIDTH = 0x04;  // the width it had floating last
constexpr DWORD LM_HORZDOCK = 0x08;  // docked along a horizontal edge
constexpr DWORD LM_VERTDOCK = 0x10;  // docked along a vertical edge
constexpr DWORD LM_LENGTHY = 0x20;   // the length given is a height
constexpr DWORD LM_COMMIT = 0x40;    // remember the size as the floating one

// The dock bars a frame's EnableDocking creates, and the one inside a floating window.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;

class CDockBar;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar() = default;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    // The size the bar wants; `stretch` asks it to take the whole length of its edge.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
    // The size for a docked or floating place: `length` is a width (or with LM_LENGTHY a
    // height) to fit, -1 for none; `mode` is made of LM_ flags. By default the fixed layout.
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    // The size the bar takes docked along a horizontal or a vertical side, asked without
    // laying anything out (the outline of a drag shows it); 32767 along the side for a bar
    // that takes the side's whole length. By default the fixed layout's answer.
    virtual CSize DockedSize(BOOL horizontal) { return CalcFixedLayout(FALSE, horizontal); }
    CFrameWnd* GetDockingFrame() const;

    // The sides (CBRS_ALIGN_ bits) the bar may be docked to; 0 keeps it where it is.
    void EnableDocking(DWORD style);
    BOOL IsFloating() const { return (m_dwStyle & CBRS_FLOATING) != 0; }
    BOOL IsVisible() const;
    // Shows or hides the bar at the frame's next layout.
    void DelayShow(BOOL show);

    LRESULT OnSizeParent(WPARAM, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* gaining);
    void OnDestroy();

    // Docking state, kept by the frame and the dock bars.
    DWORD m_dwDockStyle = 0;
    CDockBar* m_pDockBar = nullptr;
    CFrameWnd* m_pDockSite = nullptr;
    UINT m_lastDockSide = AFX_IDW_DOCKBAR_TOP;  // where a double click docks a floating bar
    CSize m_floatSize{-1, -1};
    enum class Delay { None, Show, Hide };
    Delay m_delay = Delay::None;
    // Applies a delayed show or hide; true when it changed something.
    bool ApplyDelay();

protected:
    // Takes a strip `size` deep from the side of `space` the bar is aligned to, moves the bar
    // into it and leaves the rest in `space`.
    void PlaceAlongEdge(RECT& space, CSize size);
    DWORD m_dwStyle = 0;
    BOOL CreateBar(DWORD style, CWnd* parent, UINT id, DWORD exStyle = 0);
    // The strip a drag starts from: the gripper, along the bar's leading edge.
    RECT GripperRect() const;
    void DrawGripper(HDC dc) const;
    // Paints the client area in the face colour and nothing else: the paint of a bar whose
    // children cover it.
    void PaintFace();

    // A drag of the bar to another place, from its gripper.
    BarDrag m_drag;

private:
    DECLARE_MESSAGE_MAP()
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT id = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    void OnPaint();

private:
    struct Pane {
        UINT id = 0;
        CString text;
    };
    std::vector<Pane> m_panes;
    RECT PaneRect(int index) const;

    DECLARE_MESSAGE_MAP()
};
