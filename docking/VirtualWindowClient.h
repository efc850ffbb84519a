#pragma once
// Double-buffered painting of a window's client area: drawing goes to an off-screen copy of
// the client area (transparent text background), which is copied to the window when the
// object goes. When the copy cannot be made, IsValid() is false and nothing but the paint's
// validation happens.
#include "platform/gdi/CDC.h"
#include "platform/window/WinUser.h"

class CWnd;

class VirtualWindowClient : public CDC {
public:
    explicit VirtualWindowClient(CWnd* wnd);
    ~VirtualWindowClient() override;
    bool IsValid() const { return m_hDC != nullptr; }

private:
    HWND m_hwnd = nullptr;
    PAINTSTRUCT m_ps;
    HDC m_paint = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    RECT m_client{};
};
