#pragma once
// The caption strip of the bottom bar: a button-face band with the caption text at the left
// ("图: 无, 节点: 无") and a small close cross at the right.
#include "platform/mfc/CStatic.h"
#include "platform/gdi/CFont.h"

class CTitleInfoWnd : public CStatic {
public:
    static constexpr int kHeight = 20;

    void SetTitleText(const CString& text);
    const CString& TitleText() const { return m_text; }

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    CFont m_font;
    CString m_text;
};
