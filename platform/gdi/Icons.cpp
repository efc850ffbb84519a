/*
 * Keeps icon and cursor pictures in one process-wide table keyed by the address of each heap-held
 * IconObject. That address is the HICON handed out, so a handle is found by comparing pointers,
 * and anything not in the table, such as a system cursor number or a freed handle, simply misses.
 * NewIcon inserts an entry, DestroyIcon erases it unless it is shared, and Lookup hands back a
 * copy of the picture so drawing runs outside the lock. Each draw turns the straight-alpha pixels
 * into a fresh 32-bit DIB section and blits or alpha-blends it through a temporary memory DC.
 */
#include "platform/gdi/Icons.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace resources {
namespace {

// One table entry; a shared entry survives DestroyIcon.
struct IconObject {
    IconImage image;
    bool shared = false;
};

// The mutex guards every read and change of `icons`. The map owns each object, and each key equals
// its owned pointer, so a handle cast back to a pointer finds its entry.
struct IconTable {
    std::mutex mutex;
    std::map<const IconObject*, std::unique_ptr<IconObject>> icons;
};

IconTable& Table()
{
    // A function-local static is built on first use, thread-safely by the language rules, so the
    // order in which statics in different files are initialised does not matter.
    static IconTable table;
    return table;
}

// A pixel counts as part of the icon's shape (mask bit 0) when it is at least half opaque.
bool Solid(std::uint32_t argb)
{
    // Alpha 0x80 (128) and above is solid; 0x7F is not.
    return (argb >> 24) >= 0x80;
}

std::optional<IconImage> Lookup(HICON handle)
{
    IconTable& t = Table();
    std::lock_guard lock(t.mutex);
    // The handle is only compared as a key and is not dereferenced, so a value that was never an
    // icon just misses.
    auto it = t.icons.find(reinterpret_cast<const IconObject*>(handle));
    if (it == t.icons.end())
        return std::nullopt;
    // The picture is copied while the lock is held, because the entry may be erased once the lock
    // is released.
    return it->second->image;
}

// A 32-bit top-down DIB section holding `pixels` as given.
HBITMAP SectionOf(const std::vector<std::uint32_t>& argb, int width, int height)
{
    BITMAPINFO info = TopDownInfo32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The copy writes argb.size() pixels, so argb must not hold more than width*height. A failed
    // creation returns null, which callers treat as failure.
    if (bitmap && bits)
        std::copy(argb.begin(), argb.end(), static_cast<std::uint32_t*>(bits));
    return bitmap;
}

// The mask as a monochrome bitmap: 1 (white) where the picture is transparent.
HBITMAP MaskOf(const Pixels& pixels)
{
    // Each monochrome row is padded to a multiple of 16 bits, as CreateBitmap expects. For
    // example, a 20-pixel row needs 3 bytes of bits but takes 4.
    const int rowBytes = ((pixels.width + 15) / 16) * 2;
    std::vector<BYTE> bits(static_cast<size_t>(rowBytes) * pixels.height, 0);
    // Bits are set most significant first. For example, pixel x=10 sets bit 0x80>>2 = 0x20 of byte
    // 1.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (!Solid(pixels.At(x, y)))
                bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return ::CreateBitmap(pixels.width, pixels.height, 1, 1, bits.data());
}

// Puts prepared 32-bit pixels on the DC with one raster operation or a per-pixel blend.
bool Put(HDC dc, int x, int y, const std::vector<std::uint32_t>& argb, int width, int height, bool blend, DWORD rop)
{
    // A new section is made and deleted on every call; nothing is cached.
    HBITMAP bitmap = SectionOf(argb, width, height);
    if (!bitmap)
        return false;
    // A bitmap must be selected into a memory DC to serve as a blit source. It is deselected again
    // before both are deleted, because GDI does not delete a bitmap that is still selected.
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    BOOL ok;
    if (blend) {
        BLENDFUNCTION function;
        // AC_SRC_ALPHA makes AlphaBlend use each source pixel's own alpha, which is why DrawIconEx
        // premultiplies the pixels first.
        function.AlphaFormat = AC_SRC_ALPHA;
        ok = ::AlphaBlend(dc, x, y, width, height, memory, 0, 0, width, height, function);
    } else {
        ok = ::BitBlt(dc, x, y, width, height, memory, 0, 0, rop);
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
    return ok != FALSE;
}

// The message-box icons: a red disc with a cross, a blue disc with '?' or 'i', a yellow
// triangle with '!'; the application icon is a plain window.
void DrawSystemIcon(HDC dc, int w, int h, UINT id)
{
    // 32512 (IDI_APPLICATION) draws a white framed window with a dark blue title bar h/6 tall, but
    // at least 2. At 32×32 the bar runs from row 2 to row 7.
    if (id == 32512) {
        RECT frame{1, 1, w - 1, h - 1};
        ::FillRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ::FrameRect(dc, &frame, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        HBRUSH title = ::CreateSolidBrush(RGB(0, 0, 128));
        RECT bar{2, 2, w - 2, 2 + std::max(2, h / 6)};
        ::FillRect(dc, &bar, title);
        ::DeleteObject(title);
        return;
    }
    // 32513 draws red, 32515 yellow with a triangle, and any other id blue. The mark is X, ?, !
    // or, for the rest, i.
    const bool warning = id == 32515;
    HBRUSH brush = ::CreateSolidBrush(id == 32513 ? RGB(220, 0, 0) : warning ? RGB(255, 210, 0) : RGB(0, 80, 220));
    // The previous pen and brush are put back at the end, so the DC is returned as it came and the
    // created brush is no longer selected when it is deleted.
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    if (warning) {
        POINT triangle[3] = {{w / 2, 1}, {w - 1, h - 2}, {1, h - 2}};
        ::Polygon(dc, triangle, 3);
    } else {
        ::Ellipse(dc, 1, 1, w - 1, h - 1);
    }
    // A transparent background keeps the text cell from painting over the shape; the old mode is
    // restored afterwards.
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
    const char* mark = id == 32513 ? "X" : id == 32514 ? "?" : warning ? "!" : "i";
    // In the triangle the mark is pushed down by h/6 into the wider lower part; at 32 pixels its
    // box starts at row 5.
    RECT r{0, warning ? h / 6 : 0, w, h};
    ::DrawText(dc, mark, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(brush);
}

} // namespace

std::optional<IconImage> ImageOf(HICON icon)
{
    return Lookup(icon);
}

// The object is built outside the lock, and only the insert is guarded. The handle stays valid
// until DestroyIcon erases a non-shared entry.
HICON NewIcon(Pixels pixels, POINT hotSpot, bool cursor, bool shared)
{
    auto object = std::make_unique<IconObject>();
    object->image.pixels = std::move(pixels);
    object->image.hotSpot = hotSpot;
    object->image.cursor = cursor;
    object->shared = shared;
    IconTable& t = Table();
    std::lock_guard lock(t.mutex);
    const IconObject* key = object.get();
    t.icons.emplace(key, std::move(object));
    // The const_cast only removes the key's const; the handle must be exactly the address the map
    // uses as its key.
    return reinterpret_cast<HICON>(const_cast<IconObject*>(key));
}

// These fourteen numbers count as system cursors. The first five are the same numbers as the
// system icon ids 32512..32516.
bool IsSystemCursorId(UINT_PTR id)
{
    switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: case 32642: case 32643:
    case 32644: case 32645: case 32646: case 32648: case 32649: case 32650: case 32651:
        return true;
    default:
        return false;
    }
}

bool IsSystemIconId(UINT_PTR id)
{
    return id >= 32512 && id <= 32516;
}

Source SystemIconPicture(UINT id)
{
    // A 32×32 picture drawn by DrawSystemIcon, with the id captured by value into the lambda.
    return Drawn({32, 32}, [id](HDC dc, int w, int h) { DrawSystemIcon(dc, w, h, id); });
}

} // namespace resources

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH flicker, UINT flags)
{
    const auto icon = resources::Lookup(handle);
    // Unknown handles and negative sizes fail before anything is drawn.
    if (!icon || !dc || width < 0 || height < 0)
        return FALSE;
    const resources::Pixels& own = icon->pixels;
    const int metricX = icon->cursor ? SM_CXCURSOR : SM_CXICON;
    const int metricY = icon->cursor ? SM_CYCURSOR : SM_CYICON;
    // A non-zero size wins; a zero one takes the system metric under DI_DEFAULTSIZE, otherwise the
    // icon's own size. For example, width 0 and height 24 with DI_DEFAULTSIZE gives the system
    // icon width by 24.
    const int w = width ? width : (flags & DI_DEFAULTSIZE) ? ::GetSystemMetrics(metricX) : own.width;
    const int h = height ? height : (flags & DI_DEFAULTSIZE) ? ::GetSystemMetrics(metricY) : own.height;
    if (w <= 0 || h <= 0)
        return FALSE;
    // The flicker brush fills the whole target first, and the icon is then drawn over it.
    if (flicker) {
        RECT area{x, y, x + w, y + h};
        ::FillRect(dc, &area, flicker);
    }
    // Pixels are scaled only when the target size differs from the icon's own size.
    const resources::Pixels pixels = (w == own.width && h == own.height) ? own : resources::Scale(own, w, h);
    std::vector<std::uint32_t> out(pixels.argb.size());
    // DI_NORMAL is both bits, so this branch needs both; with only one bit set, a later branch
    // handles it.
    if ((flags & DI_NORMAL) == DI_NORMAL) {
        // Premultiplied, as the per-pixel blend expects.
        for (size_t i = 0; i < out.size(); ++i) {
            const std::uint32_t p = pixels.argb[i], a = p >> 24;
            // Each colour is rounded to the nearest value; for example, red 200 at alpha 128
            // becomes (200*128+127)/255 = 100.
            out[i] = (a << 24) | ((((p >> 16) & 0xFF) * a + 127) / 255 << 16) |
                     ((((p >> 8) & 0xFF) * a + 127) / 255 << 8) | (((p & 0xFF) * a + 127) / 255);
        }
        return resources::Put(dc, x, y, out, w, h, true, 0) ? TRUE : FALSE;
    }
    // The colours are copied with alpha forced opaque, so transparent pixels show their stored
    // colour.
    if (flags & DI_IMAGE) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = pixels.argb[i] | 0xFF000000u;
        return resources::Put(dc, x, y, out, w, h, false, SRCCOPY) ? TRUE : FALSE;
    }
    // ANDing black where the pixel is solid and white elsewhere blacks out the icon's shape and
    // leaves the rest of the DC unchanged.
    if (flags & DI_MASK) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = resources::Solid(pixels.argb[i]) ? 0xFF000000u : 0xFFFFFFFFu;
        return resources::Put(dc, x, y, out, w, h, false, SRCAND) ? TRUE : FALSE;
    }
    return TRUE;  // neither part asked for: nothing to draw
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    // Zero sizes with DI_DEFAULTSIZE make DrawIcon always draw at the system icon size, scaling if
    // needed.
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}

BOOL DestroyIcon(HICON handle)
{
    // System cursor numbers are not in the table, yet destroying one still reports success.
    if (resources::IsSystemCursorId(reinterpret_cast<UINT_PTR>(handle)))
        return TRUE;
    auto& t = resources::Table();
    std::lock_guard lock(t.mutex);
    auto it = t.icons.find(reinterpret_cast<const resources::IconObject*>(handle));
    if (it == t.icons.end())
        return FALSE;
    // A shared entry stays and the call still succeeds. Erasing a non-shared entry destroys its
    // object, and the handle goes stale.
    if (!it->second->shared)
        t.icons.erase(it);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    return DestroyIcon(cursor);
}

BOOL GetIconInfo(HICON handle, PICONINFO info)
{
    const auto icon = resources::Lookup(handle);
    if (!icon || !info)
        return FALSE;
    const resources::Pixels& pixels = icon->pixels;
    info->fIcon = icon->cursor ? FALSE : TRUE;
    // An icon reports its centre as the hot spot (7 for a width of 15); a cursor reports its
    // stored hot spot.
    info->xHotspot = static_cast<DWORD>(icon->cursor ? icon->hotSpot.x : pixels.width / 2);
    info->yHotspot = static_cast<DWORD>(icon->cursor ? icon->hotSpot.y : pixels.height / 2);
    // Both bitmaps are new objects owned by the caller. If either fails, both are deleted and the
    // fields cleared, so the caller is left nothing to free.
    info->hbmColor = resources::SectionOf(pixels.argb, pixels.width, pixels.height);
    info->hbmMask = resources::MaskOf(pixels);
    if (!info->hbmColor || !info->hbmMask) {
        ::DeleteObject(info->hbmColor);
        ::DeleteObject(info->hbmMask);
        info->hbmColor = info->hbmMask = nullptr;
        return FALSE;
    }
    return TRUE;
}

SIZE IconSize(HICON handle)
{
    const auto icon = resources::Lookup(handle);
    return icon ? SIZE{icon->pixels.width, icon->pixels.height} : SIZE{0, 0};
}
