#pragma once
// Frames: a window with a menu bar (drawn by the frame's bar window), control bars laid out
// along its edges (WM_SIZEPARENT) and a view filling the rest. Commands go to the active view
// first, then to the frame, and from the outermost frame to the application.
#include "platform/mfc/CWnd.h"

#include <vector>

class CControlBar;

// Posted by DelayRecalcLayout: the layout runs when the queue reaches it (or at idle, sooner).
constexpr UINT WM_DELAYEDLAYOUT = 0x036E;

constexpr DWORD FWS_ADDTOTITLE = 0x8000;
constexpr UINT reposDefault = 0;
constexpr UINT reposQuery = 1;
constexpr UINT reposExtra = 2;

// What WM_SIZEPARENT carries: the space left so far; each bar takes its part from it.
struct AFX_SIZEPARENTPARAMS {
    void* hDWP = nullptr;
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch = TRUE;
};

// What a frame needs to create its view.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
};

extern const RECT rectDefault;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    HACCEL m_hAccelTable = nullptr;
    HMENU m_hMenuDefault = nullptr;
    UINT m_nIDHelp = 0;

    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
                CWnd* parent = nullptr, LPCSTR menuName = nullptr, DWORD exStyle = 0,
                CCreateContext* context = nullptr);
    // Creates the frame with the menu, accelerators, icon and title registered under `resourceId`.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);

    // Lays the bars and the view out. Asked for again while it runs, it runs once more after,
    // so that a request made during a layout is never lost.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // Asks for a layout later: one layout for any number of requests before it.
    void DelayRecalcLayout(BOOL notify = TRUE);
    bool LayoutPending() const { return m_recalcPending; }

    // Docking: dock bars along the sides named (CBRS_ALIGN_ bits), bars docked to them in rows,
    // floating in small windows of their own, shown and hidden now or at the next layout.
    void EnableDocking(DWORD dockStyle);
    // Docks `bar` to the dock bar `dockBarId` (0: the first side the bar allows), in the row
    // under `screenRect` when one is given. A side the bar does not allow, or one without a dock
    // bar, gives the first side it allows; a bar that allows none floats.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT screenRect = nullptr);
    void FloatControlBar(CControlBar* bar, CPoint screenPoint, DWORD style = 0x2000);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    CControlBar* GetControlBar(UINT id) const;
    // The dock bar a bar dropped at `screen` would join, among the sides `allowed`; 0: none.
    UINT DockSideAt(POINT screen, DWORD allowed) const;
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    std::vector<CControlBar*> m_listControlBars;
    void RepositionBars(UINT first, UINT last, UINT leftOver, UINT flags = reposDefault, LPRECT param = nullptr,
                        LPCRECT client = nullptr, BOOL stretch = TRUE);
    virtual void ActivateFrame(int cmdShow = -1);

    CWnd* GetActiveView() const;
    void SetActiveView(CWnd* view, BOOL notify = TRUE);
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CWnd* GetMenuBar() const { return FromHandle(m_hWndMenuBar); }

    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCSTR title) { m_strTitle = title; }
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    virtual void OnUpdateFrameMenu(HMENU alternate);

    CMenu* GetMenu() const override;
    BOOL SetMenu(CMenu* menu) override;
    BOOL SetMenu(HMENU menu);

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // A toolbar button's tip (TTN_GETDISPINFO): the part after the line feed of the command's
    // string ("prompt\ntip"); no string or no tip part shows no tip.
    virtual BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* old);
    void OnClose();
    void OnDestroy();
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL system);
    LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
    LRESULT OnDelayedLayout(WPARAM, LPARAM);

protected:
    CWnd* m_pViewActive = nullptr;
    HWND m_hWndMenuBar = nullptr;
    CString m_strTitle;
    CCreateContext* m_pendingContext = nullptr;
    bool m_inRecalc = false;
    bool m_recalcAgain = false;    // asked for during a layout
    bool m_recalcPending = false;  // asked for by DelayRecalcLayout
    bool m_recalcPosted = false;
    void LayoutOnce();

    DECLARE_MESSAGE_MAP()
};
