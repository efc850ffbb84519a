// The device-context side of images: drawing and stretching on a DC, packed DIBs in
// global memory blocks (the clipboard's form) and reading GDI bitmaps.
#include "imaging/CxImage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

namespace {

// Deletes a memory DC and the bitmap selected into it, putting the DC's first bitmap back.
class MemoryDC {
public:
    MemoryDC(HDC reference, HBITMAP bitmap) : m_dc(CreateCompatibleDC(reference)), m_bitmap(bitmap)
    {
        if (m_dc && m_bitmap)
            m_old = SelectObject(m_dc, m_bitmap);
    }
    ~MemoryDC()
    {
        if (m_dc && m_old)
            SelectObject(m_dc, m_old);
        if (m_dc)
            DeleteDC(m_dc);
        if (m_bitmap)
            DeleteObject(m_bitmap);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    bool Ok() const { return m_dc && m_bitmap && m_old; }
    HDC Dc() const { return m_dc; }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old = nullptr;
};

// Restores a DC's saved state on every way out.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : m_dc(dc), m_level(SaveDC(dc)) {}
    ~SavedDC()
    {
        if (m_level)
            RestoreDC(m_dc, m_level);
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    bool Ok() const { return m_level != 0; }

private:
    HDC m_dc;
    int m_level;
};

} // namespace

LONG CxImage::Draw(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, RECT* clipRect, bool smooth)
{
    if (!hdc || !DrawnSize(cx, cy))
        return 0;
    LONG width = m_header.biWidth;
    LONG height = m_header.biHeight;

    SavedDC saved(hdc);
    if (!saved.Ok())
        return 0;
    // The clip rectangle narrows the DC's clip region; RestoreDC puts the old one back.
    if (clipRect)
        IntersectClipRect(hdc, clipRect->left, clipRect->top, clipRect->right, clipRect->bottom);
    RECT clipBox{};
    GetClipBox(hdc, &clipBox);
    RECT paint{std::max(x, clipBox.left), std::max(y, clipBox.top), std::min(x + cx, clipBox.right),
               std::min(y + cy, clipBox.bottom)};
    if (paint.right <= paint.left || paint.bottom <= paint.top)
        return 1;

    bool blended = m_info.transIndex >= 0 || m_alpha || m_info.paletteAlphaEnabled;
    auto* info = reinterpret_cast<const BITMAPINFO*>(m_dib);
    if (!blended && cx == width && cy == height) {
        SetStretchBltMode(hdc, COLORONCOLOR);
        SetDIBitsToDevice(hdc, x, y, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), GetBits(), info,
                          DIB_RGB_COLORS);
        return 1;
    }

    LONG paintWidth = paint.right - paint.left;
    LONG paintHeight = paint.bottom - paint.top;
    BITMAPINFO box{};
    box.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    box.bmiHeader.biWidth = paintWidth;
    box.bmiHeader.biHeight = paintHeight;
    box.bmiHeader.biPlanes = 1;
    box.bmiHeader.biBitCount = 24;
    box.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    MemoryDC section(hdc, CreateDIBSection(hdc, &box, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section.Ok() || !bits)
        return 0;
    // Blended pixels mix with what the DC already shows there.
    if (blended)
        BitBlt(section.Dc(), 0, 0, paintWidth, paintHeight, hdc, paint.left, paint.top, SRCCOPY);
    DrawTarget target{static_cast<BYTE*>(bits), ((paintWidth * 3) + 3) & ~3, paint.left, paint.top, paintWidth,
                      paintHeight};
    DrawToBuffer(target, x, y, cx, cy, smooth);
    SetDIBitsToDevice(hdc, paint.left, paint.top, DWORD(paintWidth), DWORD(paintHeight), 0, 0, 0, UINT(paintHeight),
                      bits, &box, DIB_RGB_COLORS);
    return 1;
}

LONG CxImage::DrawRect(HDC hdc, const RECT& rect, RECT* clipRect, bool smooth)
{
    return Draw(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, clipRect, smooth);
}

LONG CxImage::Stretch(HDC hdc, LONG x, LONG y, LONG cx, LONG cy)
{
    if (!hdc || !DrawnSize(cx, cy))
        return 0;
    LONG width = m_header.biWidth;
    LONG height = m_header.biHeight;
    auto* info = reinterpret_cast<const BITMAPINFO*>(m_dib);

    SavedDC saved(hdc);
    if (!saved.Ok())
        return 0;
    if (m_info.transIndex < 0) {
        SetStretchBltMode(hdc, COLORONCOLOR);
        StretchDIBits(hdc, x, y, cx, cy, 0, 0, width, height, GetBits(), info, DIB_RGB_COLORS, SRCCOPY);
        return 1;
    }
    RECT target{x, y, x + cx, y + cy};
    if (!RectVisible(hdc, &target))
        return 1;

    // The picture 1:1 in a compatible bitmap, and a mask that is 1 where it shows the
    // transparent colour.
    MemoryDC picture(hdc, CreateCompatibleBitmap(hdc, width, height));
    MemoryDC mask(hdc, CreateBitmap(width, height, 1, 1, nullptr));
    if (!picture.Ok() || !mask.Ok())
        return 0;
    SetDIBitsToDevice(picture.Dc(), 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), GetBits(), info,
                      DIB_RGB_COLORS);
    RGBQUAD trans = GetTransColor();
    SetBkColor(picture.Dc(), RGB(trans.rgbRed, trans.rgbGreen, trans.rgbBlue));
    BitBlt(mask.Dc(), 0, 0, width, height, picture.Dc(), 0, 0, SRCCOPY);

    // XOR the picture in, clear the opaque part through the mask (1 -> white keeps the
    // destination, 0 -> black clears it) and XOR the picture again: transparent pixels
    // end up as they were, opaque ones as the picture.
    SetStretchBltMode(hdc, COLORONCOLOR);
    SetBkColor(hdc, RGB(255, 255, 255));
    SetTextColor(hdc, RGB(0, 0, 0));
    StretchBlt(hdc, x, y, cx, cy, picture.Dc(), 0, 0, width, height, SRCINVERT);
    StretchBlt(hdc, x, y, cx, cy, mask.Dc(), 0, 0, width, height, SRCAND);
    StretchBlt(hdc, x, y, cx, cy, picture.Dc(), 0, 0, width, height, SRCINVERT);
    return 1;
}

HGLOBAL CxImage::CopyToHandle() const
{
    if (!m_dib)
        return nullptr;
    std::vector<BYTE> block = CopyToMemory();
    if (block.empty())
        return nullptr;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block.size());
    if (!handle)
        return nullptr;
    void* dest = GlobalLock(handle);
    if (!dest) {
        GlobalFree(handle);
        return nullptr;
    }
    std::memcpy(dest, block.data(), block.size());
    GlobalUnlock(handle);
    return handle;
}

bool CxImage::CreateFromHANDLE(HGLOBAL hMem)
{
    std::size_t size = hMem ? GlobalSize(hMem) : 0;
    if (size == 0)
        return false;
    auto* data = static_cast<const BYTE*>(GlobalLock(hMem));
    if (!data)
        return false;
    // The block may come from another program: the DIB reader checks every size in the
    // header against the block's real size.
    bool ok = CreateFromDibMemory(data, size);
    GlobalUnlock(hMem);
    return ok;
}

bool CxImage::CreateFromHBITMAP(HBITMAP hbitmap, HPALETTE hpal)
{
    if (!Destroy() || !hbitmap)
        return false;
    BITMAP bm{};
    if (!GetObject(hbitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    if (!Create(DWORD(bm.bmWidth), DWORD(bm.bmHeight), bm.bmBitsPixel, 0))
        return false;
    HDC screen = gdi::CreateScreenDC();
    if (!screen)
        return false;
    HPALETTE oldPalette = nullptr;
    if (hpal) {
        oldPalette = SelectPalette(screen, hpal, FALSE);
        RealizePalette(screen);
    }
    int lines = GetDIBits(screen, hbitmap, 0, UINT(m_header.biHeight), GetBits(), static_cast<BITMAPINFO*>(m_dib),
                          DIB_RGB_COLORS);
    if (hpal)
        SelectPalette(screen, oldPalette, FALSE);
    DeleteDC(screen);
    if (lines == 0) {
        SetLastError("GetDIBits failed");
        return false;
    }
    return true;
}
