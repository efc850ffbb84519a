#pragma once
// A static control that shows a position on a horizontal bitmap channel: the part up to the
// position in the active bitmap, the rest in the normal one. The mouse and the keyboard move
// it, and every change is posted to the parent window (WM_SLIDER_MOVING during a drag,
// WM_SLIDER_MOVED on release and after each key).
#include "platform/mfc/CStatic.h"

constexpr UINT WM_SLIDER_MOVING = 0x28D1;  // wParam the control id, lParam the position
constexpr UINT WM_SLIDER_MOVED = 0x28D2;

class CBitmapSlider : public CStatic {
public:
    CBitmapSlider() = default;
    ~CBitmapSlider() override;

    // Channel and active-channel bitmaps by resource id; id 0 unloads them. A transparent
    // colour of 0xFF000000 is taken from the bitmap at the sample point.
    BOOL SetBitmapChannel(UINT channelId, UINT activeId = 0, BOOL transparent = FALSE,
                          COLORREF transparentColour = 0xFF000000, int sampleX = 0, int sampleY = 0);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    void SetPos(int position);
    int GetPos() const { return m_position; }
    int GetRangeMin() const { return m_minimum; }
    int GetRangeMax() const { return m_maximum; }
    int SetPageSize(int size);
    void SetDrawFocusRect(BOOL draw, BOOL redraw = FALSE);

    // The thumb centre's pixel for a position, and back (a zero range maps to the channel's
    // start and to the minimum).
    int Pos2Pixel(int position) const;
    int Pixel2Pos(int pixel) const;

protected:
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    UINT OnGetDlgCode();
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* next);
    void OnSetFocus(CWnd* old);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FreeBitmaps();
    void Redraw();
    void PostToParent(UINT message);
    static void DrawPart(HDC target, int x, int width, int height, HBITMAP bitmap, HBITMAP mask, int sourceX);

    int m_maximum = 100;
    int m_minimum = 0;
    int m_position = 0;
    int m_pageSize = 20;
    CRect m_client;
    int m_channelWidth = 0, m_channelHeight = 0;
    int m_thumbWidth = 0, m_thumbHeight = 0;
    int m_marginLeft = 0, m_marginRight = 0, m_marginTop = 0, m_marginBottom = 0;
    int m_grabOffset = 0;
    BOOL m_hasActiveChannel = FALSE;
    BOOL m_channelTransparent = FALSE;
    BOOL m_hasChannel = FALSE;
    BOOL m_buttonDown = FALSE;
    BOOL m_hasFocus = FALSE;
    BOOL m_drawFocusRect = TRUE;
    BOOL m_enabled = TRUE;
    HBITMAP m_channel = nullptr, m_channelMask = nullptr, m_active = nullptr, m_activeMask = nullptr;
};
