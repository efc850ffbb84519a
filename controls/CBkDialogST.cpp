/*
 * Paints a background bitmap behind a dialog and can shape the window to that bitmap. SetBitmap
 * takes the bitmap, can build a region that leaves out every pixel of a transparent colour, and
 * gives the window a copy of it either at once or in OnInitDialog. OnEraseBkgnd lays the bitmap
 * out with Placements for the current mode into a memory bitmap and copies that to the screen in
 * one blit. Release drops the bitmap and region before each new bitmap and on destruction.
 */
#include "controls/CBkDialogST.h"

#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"
#include "platform/window/WindowShape.h"

#include <vector>

BEGIN_MESSAGE_MAP(CBkDialogST, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CBkDialogST::CBkDialogST(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CBkDialogST::~CBkDialogST()
{
    Release();
}

void CBkDialogST::Release()
{
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    if (m_region) {
        // The window lets go of (and deletes) its copy before the dialog deletes its own.
        if (GetSafeHwnd())
            ::SetWindowRgn(m_hWnd, nullptr, FALSE);
        ::DeleteObject(m_region);
    }
    m_bitmap = nullptr;
    m_region = nullptr;
    m_width = m_height = 0;
}

DWORD CBkDialogST::SetBitmap(UINT bitmapId, COLORREF transparent)
{
    return SetBitmap(::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(bitmapId)), transparent);
}

DWORD CBkDialogST::SetBitmap(HBITMAP bitmap, COLORREF transparent)
{
    Release();
    // A null handle leaves the dialog without a bitmap and reports BKDLGST_OK.
    if (!bitmap) {
        if (GetSafeHwnd())
            Invalidate();
        return BKDLGST_OK;
    }
    BITMAP info{};
    if (!::GetObject(bitmap, sizeof info, &info)) {
        ::DeleteObject(bitmap);
        return BKDLGST_INVALIDRESOURCE;
    }
    m_bitmap = bitmap;
    m_width = info.bmWidth;
    m_height = info.bmHeight;
    if (transparent != kNoRegion) {
        m_region = RegionFromBitmap(bitmap, transparent);
        if (!m_region) {
            // Release also deletes the bitmap just stored, so a failed region leaves no background
            // at all.
            Release();
            return BKDLGST_FAILEDREGION;
        }
        ApplyRegion();
    }
    if (GetSafeHwnd())
        Invalidate();
    return BKDLGST_OK;
}

// The bitmap's rectangle less every pixel of the transparent colour. Only a width cut to a
// multiple of 4 is looked at (the stored regions were made that way), so columns past it lie
// outside the region.
HRGN CBkDialogST::RegionFromBitmap(HBITMAP bitmap, COLORREF transparent)
{
    BITMAP info{};
    if (!::GetObject(bitmap, sizeof info, &info))
        return nullptr;
    const int width = info.bmWidth / 4 * 4;
    const int height = info.bmHeight;
    if (width <= 0 || height <= 0)
        return nullptr;
    BITMAPINFO header = TopDownInfo32(info.bmWidth, height);
    // Rows are read at full width, so the stride stays bmWidth while only the cut width is
    // scanned.
    const size_t stride = static_cast<size_t>(info.bmWidth);
    std::vector<DWORD> pixels(stride * static_cast<size_t>(height));
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    // A partial read gives no region.
    if (rows != height)
        return nullptr;
    // COLORREF holds red in its low byte; the key puts red in bits 16..23 to compare with the low
    // 24 bits of each pixel word. RGB(255, 0, 128) gives 0xFF0080.
    const DWORD key = (static_cast<DWORD>(GetRValue(transparent)) << 16) |
                      (static_cast<DWORD>(GetGValue(transparent)) << 8) | GetBValue(transparent);
    auto isKey = [&](int x, int y) { return (pixels[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] & 0xFFFFFF) == key; };
    HRGN region = ::CreateRectRgn(0, 0, width, height);
    if (!region)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!isKey(x, y))
                continue;
            // Runs of transparent pixels go out in one piece.
            int end = x + 1;
            while (end < width && isKey(end, y))
                ++end;
            HRGN hole = ::CreateRectRgn(x, y, end, y + 1);
            ::CombineRgn(region, region, hole, RGN_DIFF);
            ::DeleteObject(hole);
            // With transparent pixels at x 3..6, one hole from (3, y) to (7, y+1) is cut and the
            // scan resumes at x 7.
            x = end - 1;
        }
    }
    return region;
}

void CBkDialogST::ApplyRegion()
{
    if (!m_region || !GetSafeHwnd())
        return;
    // On success SetWindowRgn owns the region it is given, so it gets a copy and m_region stays
    // the dialog's; on failure the copy is deleted here.
    HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(copy, m_region, nullptr, RGN_COPY);
    if (!::SetWindowRgn(m_hWnd, copy, FALSE))
        ::DeleteObject(copy);
}

BOOL CBkDialogST::OnInitDialog()
{
    const BOOL result = CDialog::OnInitDialog();
    // SetBitmap may run before the window exists, so the region is applied once it does.
    ApplyRegion();
    return result;
}

void CBkDialogST::SetMode(BYTE mode, BOOL repaint)
{
    m_mode = mode;
    if (repaint && GetSafeHwnd())
        Invalidate();
}

std::vector<RECT> CBkDialogST::Placements(BYTE mode, SIZE client, SIZE bitmap)
{
    std::vector<RECT> out;
    const int W = client.cx, H = client.cy, w = bitmap.cx, h = bitmap.cy;
    if (w <= 0 || h <= 0)
        return out;
    auto at = [&](int x, int y) { out.push_back(RECT{x, y, x + w, y + h}); };
    switch (mode) {
    case BKDLGST_MODE_TILE:
        // Tiles start at 0 and step by the bitmap size, so the last one may run past the client
        // edge. A 250 x 100 client with a 100 x 40 bitmap gets x 0, 100, 200 and y 0, 40, 80,
        // which makes nine tiles.
        for (int y = 0; y < H; y += h)
            for (int x = 0; x < W; x += w)
                at(x, y);
        break;
    // A bitmap larger than the client gets a negative origin and is cut off on both sides.
    case BKDLGST_MODE_CENTER: at((W - w) / 2, (H - h) / 2); break;
    case BKDLGST_MODE_STRETCH: out.push_back(RECT{0, 0, W, H}); break;
    case BKDLGST_MODE_TILETOP:
        for (int x = 0; x < W; x += w)
            at(x, 0);
        break;
    case BKDLGST_MODE_TILEBOTTOM:
        for (int x = 0; x < W; x += w)
            at(x, H - h);
        break;
    case BKDLGST_MODE_TILELEFT:
        for (int y = 0; y < H; y += h)
            at(0, y);
        break;
    case BKDLGST_MODE_TILERIGHT:
        for (int y = 0; y < H; y += h)
            at(W - w, y);
        break;
    case BKDLGST_MODE_TOPLEFT: at(0, 0); break;
    case BKDLGST_MODE_TOPRIGHT: at(W - w, 0); break;
    case BKDLGST_MODE_TOPCENTER: at((W - w) / 2, 0); break;
    case BKDLGST_MODE_BOTTOMLEFT: at(0, H - h); break;
    case BKDLGST_MODE_BOTTOMRIGHT: at(W - w, H - h); break;
    case BKDLGST_MODE_BOTTOMCENTER: at((W - w) / 2, H - h); break;
    default: break;  // no bitmap: the fill colour stays
    }
    return out;
}

BOOL CBkDialogST::OnEraseBkgnd(CDC* dc)
{
    // Default erasing runs first and its result is returned; with a bitmap the area is then
    // painted over.
    const BOOL result = static_cast<BOOL>(Default());
    if (!m_bitmap)
        return result;
    CRect client;
    GetClientRect(&client);
    HDC target = dc->GetSafeHdc();
    HDC memory = ::CreateCompatibleDC(target);
    HBITMAP image = ::CreateCompatibleBitmap(target, client.Width(), client.Height());
    HGDIOBJ oldImage = ::SelectObject(memory, image);
    // Parts no copy covers take the DC's background colour.
    HBRUSH fill = ::CreateSolidBrush(::GetBkColor(target));
    ::FillRect(memory, &client, fill);
    ::DeleteObject(fill);
    HDC source = ::CreateCompatibleDC(target);
    HGDIOBJ oldSource = ::SelectObject(source, m_bitmap);
    for (const RECT& r : Placements(m_mode, SIZE{client.Width(), client.Height()}, SIZE{m_width, m_height})) {
        // Only the stretched mode scales, to its single client-sized rectangle; the others copy
        // the bitmap at its own size.
        if (m_mode == BKDLGST_MODE_STRETCH)
            ::StretchBlt(memory, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, m_width, m_height,
                         SRCCOPY);
        else
            ::BitBlt(memory, r.left, r.top, m_width, m_height, source, 0, 0, SRCCOPY);
    }
    ::SelectObject(source, oldSource);
    ::DeleteDC(source);
    ::BitBlt(target, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    OnPostEraseBackground(CDC::FromHandle(memory));
    ::SelectObject(memory, oldImage);
    ::DeleteObject(image);
    ::DeleteDC(memory);
    return result;
}

void CBkDialogST::OnSize(UINT, int, int)
{
    Default();
    // Placements depend on the client size, so the whole background is repainted.
    if (m_bitmap)
        Invalidate();
}

void CBkDialogST::OnLButtonDown(UINT, CPoint point)
{
    if (m_dragByClient == 1)
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    Default();
}
