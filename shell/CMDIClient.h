#pragma once
// The main frame's MDI client, subclassed so that the area behind the children is painted in
// one solid colour.
#include "platform/gdi/CBrush.h"
#include "platform/mfc/CWnd.h"

class CMDIClient : public CWnd {
public:
    CMDIClient();
    ~CMDIClient() override;

    void SetBackgroundColor(COLORREF colour);
    COLORREF BackgroundColor() const { return m_background; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CBrush m_brush;
    COLORREF m_background;
};
