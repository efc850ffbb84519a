/*
 * Draws a horizontal slider from a channel bitmap and an optional active bitmap, each with a mask
 * for its transparent colour when asked. Pos2Pixel and Pixel2Pos link position and pixel, and
 * painting and mouse handling share them. A drag runs from OnLButtonDown (capture, grab offset)
 * through OnMouseMove to OnLButtonUp, while keys change the position directly. SetPos clamps to
 * the range and repaints, and the bitmaps are freed both on destroy and in the destructor.
 */
#include "controls/CBitmapSlider.h"

#include "controls/ColourMask.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CBitmapSlider, CStatic)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBitmapSlider::~CBitmapSlider()
{
    FreeBitmaps();
}

void CBitmapSlider::FreeBitmaps()
{
    // Each handle is nulled after deletion, so the later call from OnDestroy or the destructor
    // deletes nothing twice.
    for (HBITMAP* b : {&m_channel, &m_channelMask, &m_active, &m_activeMask}) {
        if (*b)
            ::DeleteObject(*b);
        *b = nullptr;
    }
    m_hasChannel = m_hasActiveChannel = FALSE;
}

BOOL CBitmapSlider::SetBitmapChannel(UINT channelId, UINT activeId, BOOL transparent, COLORREF transparentColour,
                                     int sampleX, int sampleY)
{
    if (!channelId) {
        FreeBitmaps();
        return TRUE;
    }
    // New bitmaps are loaded before the old ones are freed, so a failed load returns FALSE and
    // leaves the current channel in place.
    HBITMAP channel = ::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(channelId));
    if (!channel)
        return FALSE;
    const POINT sample{sampleX, sampleY};
    HBITMAP channelMask = transparent ? CreateColourMask(channel, transparentColour, &sample) : nullptr;
    HBITMAP active = nullptr;
    HBITMAP activeMask = nullptr;
    if (activeId) {
        active = ::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(activeId));
        // Without the active bitmap nothing new is kept: the channel and the mask just made are
        // deleted.
        if (!active) {
            ::DeleteObject(channel);
            if (channelMask)
                ::DeleteObject(channelMask);
            return FALSE;
        }
        if (transparent)
            activeMask = CreateColourMask(active, transparentColour, &sample);
    }
    FreeBitmaps();
    m_channel = channel;
    m_channelMask = channelMask;
    m_active = active;
    m_activeMask = activeMask;
    m_hasActiveChannel = active != nullptr;
    BITMAP info{};
    ::GetObject(channel, sizeof info, &info);
    m_channelWidth = info.bmWidth;
    m_channelHeight = info.bmHeight;
    // The window is resized to the bitmap, and the client rectangle is refreshed, only once the
    // window exists.
    if (GetSafeHwnd()) {
        ::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, m_channelWidth, m_channelHeight,
                       SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        GetClientRect(&m_client);
    }
    m_channelTransparent = transparent;
    m_hasChannel = TRUE;
    return TRUE;
}

void CBitmapSlider::Redraw()
{
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CBitmapSlider::SetRange(int minimum, int maximum, BOOL redraw)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (redraw)
        Redraw();
}

void CBitmapSlider::SetRangeMin(int minimum, BOOL redraw)
{
    m_minimum = minimum;
    if (redraw)
        Redraw();
}

void CBitmapSlider::SetRangeMax(int maximum, BOOL redraw)
{
    m_maximum = maximum;
    if (redraw)
        Redraw();
}

void CBitmapSlider::SetPos(int position)
{
    // Clamps into [minimum, maximum]: with 0..100, 130 becomes 100 and -5 becomes 0.
    m_position = std::max(std::min(position, m_maximum), m_minimum);
    Redraw();
}

int CBitmapSlider::SetPageSize(int size)
{
    const int previous = m_pageSize;
    m_pageSize = size;
    return previous;
}

void CBitmapSlider::SetDrawFocusRect(BOOL draw, BOOL redraw)
{
    m_drawFocusRect = draw;
    if (redraw)
        Redraw();
}

int CBitmapSlider::Pos2Pixel(int position) const
{
    // The thumb centre travels over the channel width less the margins and the thumb. With width
    // 200, no margins or thumb and range 0..100, position 50 maps to pixel 100.
    const int span = m_channelWidth - m_marginRight - m_thumbWidth - m_marginLeft;
    if (m_maximum == m_minimum)
        return m_thumbWidth / 2 + m_marginLeft;
    const double fraction = static_cast<double>(position - m_minimum) / (m_maximum - m_minimum);
    return m_thumbWidth / 2 + m_marginLeft + static_cast<int>(fraction * span);
}

int CBitmapSlider::Pixel2Pos(int pixel) const
{
    const int span = m_channelWidth - m_marginRight - m_marginLeft - m_thumbWidth;
    // Inverse of Pos2Pixel, truncated toward zero: with the same numbers pixel 100 gives 50, and
    // pixel 101 gives 50.5, which truncates to 50.
    if (span == 0)
        return m_minimum;
    const double fraction = static_cast<double>(pixel - m_thumbWidth / 2 - m_marginLeft) / span;
    return static_cast<int>(fraction * (m_maximum - m_minimum) + m_minimum);
}

void CBitmapSlider::PostToParent(UINT message)
{
    HWND parent = ::GetParent(GetSafeHwnd());
    if (parent)
        ::PostMessage(parent, message, static_cast<WPARAM>(GetDlgCtrlID()), m_position);
}

BOOL CBitmapSlider::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, so nothing is cleared before OnPaint, which fills the
    // whole client itself.
    return TRUE;
}

void CBitmapSlider::DrawPart(HDC target, int x, int width, int height, HBITMAP bitmap, HBITMAP mask, int sourceX)
{
    if (width <= 0)
        return;
    HDC source = ::CreateCompatibleDC(target);
    HGDIOBJ old = ::SelectObject(source, mask ? mask : bitmap);
    // A white background and black text colour make white mask bits keep the target under SRCAND
    // and black bits clear it; the bitmap is then ORed over the same area.
    if (mask) {
        ::SetBkColor(target, RGB(255, 255, 255));
        ::SetTextColor(target, RGB(0, 0, 0));
        ::BitBlt(target, x, 0, width, height, source, sourceX, 0, SRCAND);
        ::SelectObject(source, bitmap);
        ::BitBlt(target, x, 0, width, height, source, sourceX, 0, SRCPAINT);
    } else {
        ::BitBlt(target, x, 0, width, height, source, sourceX, 0, SRCCOPY);
    }
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

void CBitmapSlider::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    HDC screen = paint.GetSafeHdc();
    // Everything is composed in a memory bitmap and copied to the screen in one blit.
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP image = ::CreateCompatibleBitmap(screen, client.Width(), client.Height());
    HGDIOBJ oldImage = ::SelectObject(memory, image);
    if (m_channelTransparent || !m_hasChannel) {
        // Start from what is already on the screen, so the parent's background shows through.
        ::BitBlt(memory, 0, 0, client.Width(), client.Height(), screen, 0, 0, SRCCOPY);
    } else {
        ::FillRect(memory, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    if (m_hasChannel) {
        const bool enabled = m_enabled && IsWindowEnabled();
        if (m_hasActiveChannel && enabled) {
            // Left of the thumb centre comes from the active bitmap, the rest from the normal
            // channel at the same columns. Split 120 on a 200-wide channel draws channel columns
            // 120..199 and active columns 0..119.
            const int split = std::clamp(Pos2Pixel(m_position), 0, m_channelWidth);
            DrawPart(memory, split, m_channelWidth - split, m_channelHeight, m_channel, m_channelMask, split);
            DrawPart(memory, 0, split, m_channelHeight, m_active, m_activeMask, 0);
        } else {
            DrawPart(memory, 0, m_channelWidth, m_channelHeight, m_channel, m_channelMask, 0);
        }
    }
    if (m_drawFocusRect && m_hasFocus && m_enabled) {
        CRect focus = client;
        ::DrawFocusRect(memory, &focus);
    }
    ::BitBlt(screen, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, oldImage);
    ::DeleteObject(image);
    ::DeleteDC(memory);
}

void CBitmapSlider::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_enabled)
        return;
    SetCapture();
    SetFocus();
    m_buttonDown = TRUE;
    const int centre = Pos2Pixel(m_position);
    // A press on the thumb keeps its offset from the centre so the thumb does not jump; a press
    // elsewhere moves the centre to the cursor.
    m_grabOffset = std::abs(point.x - centre) <= m_thumbWidth / 2 ? point.x - centre : 0;
    OnMouseMove(flags, point);
    Redraw();
}

void CBitmapSlider::OnMouseMove(UINT, CPoint point)
{
    if (!m_buttonDown || !m_enabled)
        return;
    int target = point.x - m_grabOffset;
    target = std::max(target, m_marginLeft + m_thumbWidth / 2);
    target = std::min(target, m_channelWidth - m_marginRight - m_thumbWidth / 2);
    // An unchanged pixel sets no new position and posts nothing to the parent.
    if (target == Pos2Pixel(m_position))
        return;
    SetPos(Pixel2Pos(target));
    PostToParent(WM_SLIDER_MOVING);
}

void CBitmapSlider::OnLButtonUp(UINT, CPoint)
{
    if (!m_enabled)
        return;
    ::ReleaseCapture();
    m_buttonDown = FALSE;
    Redraw();
    PostToParent(WM_SLIDER_MOVED);
}

UINT CBitmapSlider::OnGetDlgCode()
{
    // The high bit means Tab is held; default handling then lets the dialog move focus, while
    // every other key comes to OnKeyDown.
    if (::GetKeyState(VK_TAB) & 0x8000)
        return static_cast<UINT>(Default());
    return DLGC_WANTALLKEYS;
}

void CBitmapSlider::OnKeyDown(UINT key, UINT, UINT)
{
    if (!m_enabled) {
        Default();
        return;
    }
    int position = m_position;
    switch (key) {
    case VK_PRIOR: position -= m_pageSize; break;
    case VK_NEXT: position += m_pageSize; break;
    case VK_END: position = m_maximum; break;
    case VK_HOME: position = m_minimum; break;
    case VK_LEFT:
    case VK_UP: position -= 1; break;
    case VK_RIGHT:
    case VK_DOWN: position += 1; break;
    default: Default(); return;
    }
    // SetPos clamps, and the message is posted even when the position did not change, such as Home
    // at the minimum.
    SetPos(position);
    PostToParent(WM_SLIDER_MOVED);
}

void CBitmapSlider::OnKillFocus(CWnd*)
{
    m_hasFocus = FALSE;
    Redraw();
}

void CBitmapSlider::OnSetFocus(CWnd*)
{
    m_hasFocus = TRUE;
    Redraw();
}

void CBitmapSlider::OnDestroy()
{
    FreeBitmaps();
    Default();
}
