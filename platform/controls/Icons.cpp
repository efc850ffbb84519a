/*
 * Icons are kept in a process-wide map from id to an owned Icon, and every live Icon pointer is
 * also recorded in a set so that an HICON, which is that pointer cast, can be checked before use.
 * RegisterIconResource stores program pixels, and LoadIcon returns either a registered entry or a
 * lazily created system entry. DrawIconEx, IconSize and IconPixels resolve the handle through Find
 * first. Registered icons are drawn by premultiplying their ARGB into a DIB and alpha-blending it.
 * System icons are painted with GDI shapes and a text mark, and IconPixels renders them into a
 * colour-keyed DIB to recover their pixels.
 */
#include "platform/controls/Icons.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

// A non-zero system holds the message-box id and selects the GDI drawing path; otherwise argb
// holds width*height pixels.
struct Icon {
    int width = 32;
    int height = 32;
    std::vector<std::uint32_t> argb;  // empty for a system icon
    UINT system = 0;
};

// Owns every Icon; replacing or erasing an entry frees it, so a handle to the old object becomes
// unknown to Find.
std::map<UINT, std::unique_ptr<Icon>>& Icons()
{
    static std::map<UINT, std::unique_ptr<Icon>> icons;
    return icons;
}

std::set<const Icon*>& Known()
{
    static std::set<const Icon*> known;
    return known;
}

// A handle not in Known, including null, yields nullptr, so callers never dereference a pointer
// that this file did not create.
const Icon* Find(HICON handle)
{
    auto* icon = reinterpret_cast<const Icon*>(handle);
    return Known().count(icon) ? icon : nullptr;
}

// The four message-box icons: a red disc with a cross, a blue disc with '?' or 'i', a yellow
// triangle with '!'.
void DrawSystem(HDC dc, int x, int y, int w, int h, UINT id)
{
    // Red for 32513 (IDI_HAND), yellow for 32515 (IDI_EXCLAMATION), blue for the rest, including
    // IDI_APPLICATION and IDI_QUESTION.
    COLORREF fill = id == 32513 ? RGB(220, 0, 0) : id == 32515 ? RGB(255, 210, 0) : RGB(0, 80, 220);
    HBRUSH brush = ::CreateSolidBrush(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 1, id == 32515 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    // The shape outline comes from the stock black pen.
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    if (id == 32515) {
        POINT triangle[3] = {{x + w / 2, y + 1}, {x + w - 1, y + h - 2}, {x + 1, y + h - 2}};
        ::Polygon(dc, triangle, 3);
    } else {
        ::Ellipse(dc, x + 1, y + 1, x + w - 1, y + h - 1);
    }
    ::SelectObject(dc, pen);
    int mode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF text = ::SetTextColor(dc, id == 32515 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    const char* mark = id == 32513 ? "X" : id == 32514 ? "?" : id == 32515 ? "!" : "i";
    // For the triangle the text box is pushed down by h/6 (5 pixels at h=32), so the '!' sits in
    // the wider lower part.
    RECT r{x, y + (id == 32515 ? h / 6 : 0), x + w, y + h};
    // IDI_APPLICATION (32512) draws a plain blue disc with no mark.
    if (id == 32512)
        mark = "";
    ::DrawText(dc, mark, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetTextColor(dc, text);
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

void DrawPixels(HDC dc, int x, int y, int w, int h, const Icon& icon)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = icon.width;
    // A negative height makes the DIB top-down, matching argb's top-row-first order.
    info.bmiHeader.biHeight = -icon.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return;
    // Premultiplied BGRA, as the blend expects.
    auto* out = static_cast<std::uint32_t*>(bits);
    // Example: 0x80FF0000 has a=128 and r=255*128/255=128, giving 0x80800000.
    for (size_t i = 0; i < icon.argb.size(); ++i) {
        std::uint32_t p = icon.argb[i];
        std::uint32_t a = p >> 24;
        std::uint32_t r = ((p >> 16) & 0xFF) * a / 255;
        std::uint32_t g = ((p >> 8) & 0xFF) * a / 255;
        std::uint32_t b = (p & 0xFF) * a / 255;
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    BLENDFUNCTION blend;
    blend.AlphaFormat = AC_SRC_ALPHA;
    ::AlphaBlend(dc, x, y, w, h, memory, 0, 0, icon.width, icon.height, blend);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
}

} // namespace

// Re-registering an id replaces the previous Icon, and handles to the old one stop resolving.
void RegisterIconResource(UINT id, int width, int height, std::vector<std::uint32_t> argb)
{
    auto icon = std::make_unique<Icon>();
    icon->width = width;
    icon->height = height;
    icon->argb = std::move(argb);
    // Pads with zeros (transparent) or truncates to exactly width*height pixels; negative sizes
    // give an empty buffer. Example: 16x16 with 200 pixels gets 56 zero pixels appended.
    icon->argb.resize(static_cast<size_t>(std::max(width, 0) * std::max(height, 0)));
    // operator[] inserts a null entry for a new id; erasing null from Known is then a no-op.
    Known().erase(Icons()[id].get());
    Known().insert(icon.get());
    Icons()[id] = std::move(icon);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    if (!IS_INTRESOURCE(name))
        return nullptr;
    auto id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
    // Keyed at 0x10000+id, so a system icon never shares a slot with a program icon registered
    // under 32512..32516. It is created once and shared by every caller.
    if (!instance && id >= 32512 && id <= 32516) {
        auto& slot = Icons()[0x10000 + id];
        if (!slot) {
            slot = std::make_unique<Icon>();
            slot->system = id;
            Known().insert(slot.get());
        }
        return reinterpret_cast<HICON>(slot.get());
    }
    auto it = Icons().find(id);
    return it == Icons().end() ? nullptr : reinterpret_cast<HICON>(it->second.get());
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH, UINT)
{
    const Icon* icon = Find(handle);
    if (!icon)
        return FALSE;
    // A width or height of zero or less falls back to the icon's own size; the step, brush and
    // flags arguments are ignored.
    int w = width > 0 ? width : icon->width;
    int h = height > 0 ? height : icon->height;
    if (icon->system)
        DrawSystem(dc, x, y, w, h, icon->system);
    else
        DrawPixels(dc, x, y, w, h, *icon);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DestroyIcon(HICON icon)
{
    // Nothing is freed; this only reports whether the handle is known.
    return Find(icon) ? TRUE : FALSE;
}

SIZE IconSize(HICON handle)
{
    const Icon* icon = Find(handle);
    return icon ? SIZE{icon->width, icon->height} : SIZE{0, 0};
}

std::vector<std::uint32_t> IconPixels(HICON handle, SIZE* size)
{
    const Icon* icon = Find(handle);
    if (size)
        *size = icon ? SIZE{icon->width, icon->height} : SIZE{0, 0};
    if (!icon)
        return {};
    // Registered icons are returned as stored, i.e. not premultiplied.
    if (!icon->system)
        return icon->argb;
    // Drawn on a colour the drawing never uses; what keeps it is transparent.
    constexpr std::uint32_t key = 0x00FF00FF;
    const std::size_t count = static_cast<std::size_t>(icon->width * icon->height);
    std::vector<std::uint32_t> pixels(count, 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = icon->width;
    info.bmiHeader.biHeight = -icon->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memory = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        ::DeleteDC(memory);
        // If the DIB cannot be made, the all-zero (fully transparent) buffer is returned at the
        // reported size.
        return pixels;
    }
    auto* out = static_cast<std::uint32_t*>(bits);
    std::fill(out, out + count, key);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    DrawSystem(memory, 0, 0, icon->width, icon->height, icon->system);
    // Every non-key pixel is made fully opaque, so system icons have no partial alpha.
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = (out[i] & 0xFFFFFF) == key ? 0 : (0xFF000000u | (out[i] & 0xFFFFFF));
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return pixels;
}
