#pragma once
// The caption strip of the bottom bar: a button-face band with the caption text at the left
// ("图: 无, 节点: 无") and a small close cross at the right. A click on the cross (pressed and
// released on it) tells the parent by WM_COMMAND with the code kCloseClicked; the rest of the
// strip lets the mouse through to the parent, as a plain label does.
#include "platform/mfc/CStatic.h"
#include "platform/gdi/CFont.h"

class CTitleInfoWnd : public CStatic {
public:
    static constexpr int kHeight = 20;
    static constexpr UINT kCloseClicked = 0x0C01;

    // The close cross, in client coordinates.
    CRect CloseCrossRect() const;

    void SetTitleText(const CString& text);
    const CString& TitleText() const { return m_text; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    LRESULT OnNcHitTest(CPoint screen);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* gaining);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    CFont m_font;
    CString m_text;
    bool m_crossPressed = false;
};
