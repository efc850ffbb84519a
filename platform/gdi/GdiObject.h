#pragma once
// The objects behind pen, brush, font, bitmap, region and palette handles, and the handle table.
// A handle stays valid until DeleteObject; a DC that still has the object selected keeps it
// alive through its own reference, so deleting a selected object is harmless.
#include "platform/base/LargeArrayAllocator.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/Surface.h"

#include <memory>
#include <vector>

namespace gdi {

enum class ObjectKind { Pen = 1, Brush, Font, Bitmap, Region, Palette };

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    ObjectKind kind;
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(ObjectKind::Pen) {}
    UINT style = PS_SOLID;  // with the end-cap, join and geometric bits
    int width = 0;          // logical units; 0 means one pixel whatever the mapping
    COLORREF color = 0;
    UINT Kind() const { return style & PS_STYLE_MASK; }
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(ObjectKind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    // Pattern brushes: the tile as opaque pixels, or (mono) as 0/1 bits in `monoBits`.
    int patternWidth = 0;
    int patternHeight = 0;
    std::vector<uint32_t> pattern;
    bool monoPattern = false;      // 0 bits take the text colour, 1 bits the background colour
    bool ownColors = false;        // a mono DIB pattern with its own two colours
    uint32_t ownColor0 = 0, ownColor1 = 0;
    std::vector<uint8_t> monoBits;
};

class SizedFont;

struct FontObject : GdiObject {
    FontObject() : GdiObject(ObjectKind::Font) {}
    LOGFONT log;
    // The last face resolved for this font and the device scale it was resolved at.
    std::shared_ptr<SizedFont> resolved;
    double resolvedScale = 0;
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(ObjectKind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // 1 (mono), 24 or 32; drawing always happens on the 32-bit `surface`
    bool dibSection = false;
    bool bottomUp = false;
    // DIB sections whose bits are not 32-bit keep the caller-visible bits here and mirror them.
    std::vector<uint8_t> bits;
    std::vector<RGBQUAD> colorTable;
    // 32-bit DIB section memory the surface is a view over (a large one on huge pages: it is filled
    // whole as soon as it is drawn on).
    std::vector<uint8_t, LargeArrayAllocator<uint8_t>> ownedSurfaceBits;
    std::unique_ptr<Surface> surface;
    int selectedCount = 0;  // memory DCs this bitmap is selected into

    int RowBytes() const { return ((width * bitsPerPixel + 31) / 32) * 4; }
    bool Mirrored() const { return dibSection && bitsPerPixel != 32; }
    // Copies the caller-visible bits into the 32-bit surface, or back.
    void PullBits();
    void PushBits();
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(ObjectKind::Region) {}
    Region region;
};

struct PaletteObject : GdiObject {
    PaletteObject() : GdiObject(ObjectKind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

// Handle table
HGDIOBJ RegisterObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle);
bool UnregisterObject(HGDIOBJ handle);  // false for unknown and stock handles
bool IsStockObject(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> FindAs(HGDIOBJ handle, ObjectKind kind)
{
    auto object = FindObject(handle);
    if (!object || object->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}
inline std::shared_ptr<PenObject> FindPen(HGDIOBJ h) { return FindAs<PenObject>(h, ObjectKind::Pen); }
inline std::shared_ptr<BrushObject> FindBrush(HGDIOBJ h) { return FindAs<BrushObject>(h, ObjectKind::Brush); }
inline std::shared_ptr<FontObject> FindFont(HGDIOBJ h) { return FindAs<FontObject>(h, ObjectKind::Font); }
inline std::shared_ptr<BitmapObject> FindBitmap(HGDIOBJ h) { return FindAs<BitmapObject>(h, ObjectKind::Bitmap); }
inline std::shared_ptr<RegionObject> FindRegion(HGDIOBJ h) { return FindAs<RegionObject>(h, ObjectKind::Region); }

// The 1x1 monochrome bitmap every new memory DC starts with.
HBITMAP DefaultBitmap();

// Pixel helpers: COLORREF (0x00BBGGRR) <-> surface pixel (0xAARRGGBB).
constexpr uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF ToColorRef(uint32_t p)
{
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}
// The nearer of black and white, as a colour lands on a monochrome bitmap.
constexpr uint32_t ToMonoPixel(uint32_t p)
{
    const unsigned sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
    return sum >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
}

} // namespace gdi
