#pragma once
// MDI: a frame whose client area is an MDI client window holding child frames, each shown
// maximised. The active child's menu replaces the frame's while it is active; keys try the
// active child's accelerators first, then the frame's; commands go to the active child (its
// view first) before the frame itself. Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab
// go to the next child (with Shift, back to the one before), ahead of any accelerator.
#include "platform/mfc/CFrameWnd.h"

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    HWND m_hWndMDIClient = nullptr;

    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* child);
    void MDINext();
    // Makes the next child active (the previous one when `previous`), for Ctrl+F6 and Ctrl+Tab.
    virtual void ActivateNextChild(bool previous);
    CMDIChildWnd* CreateNewChild(const CRuntimeClass* cls, UINT resource, HMENU menu = nullptr, HACCEL accel = nullptr);
    CFrameWnd* GetActiveFrame() override;
    void OnUpdateFrameMenu(HMENU alternate) override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void RecalcLayout(BOOL notify = TRUE) override;

private:
    bool TranslateChildKeys(const MSG* msg);
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    ~CMDIChildWnd() override;
    HMENU m_hMenuShared = nullptr;  // shown in the frame's bar while this child is active

    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr, CCreateContext* context = nullptr);
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy();
    void MDIMaximize() {}
    void MDIRestore() {}
    void ActivateFrame(int cmdShow = -1) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    void OnClose();
    void OnDestroy();

protected:
    bool m_ownsSharedMenu = false;  // loaded by LoadFrame rather than handed in by the caller
    DECLARE_MESSAGE_MAP()
};
