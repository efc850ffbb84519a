#pragma once
// The floating icon window: a small, half transparent picture that stays above every other
// window near the desktop's top-right corner. Dragging it anywhere moves it; a double click
// switches between the normal mode and the sticky-note mode; its right-click menu offers the
// two modes and "退出".
#include "platform/gdi/CBitmap.h"
#include "platform/mfc/CDialog.h"

class CMainFrame;

class CFloatWnd : public CDialog {
public:
    static constexpr UINT IDD = 248;
    static constexpr int kSize = 42;

    explicit CFloatWnd(CMainFrame* owner = nullptr);
    ~CFloatWnd() override;

    // A modeless window of its own (no parent: it is not hidden with the main window).
    BOOL CreateFloat();
    void SetOwnerFrame(CMainFrame* owner) { m_owner = owner; }
    // The open sticky-notes dialog, or null in the normal mode.
    void SetTarget(CWnd* target) { m_target = target; }
    CWnd* Target() const { return m_target; }

    BOOL OnInitDialog() override;
    // The right-click menu's command, as chosen: it goes to this window's command handlers.
    void OnMenuCommand(UINT command);

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnStickyEntry();
    void OnNormalEntry();
    void OnExitEntry();
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()

private:
    CBitmap m_picture;
    CMainFrame* m_owner = nullptr;
    CWnd* m_target = nullptr;
};
