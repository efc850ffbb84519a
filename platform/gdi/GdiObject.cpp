/*
 * Keeps one process-wide table that maps opaque handle values to shared drawing objects. It builds
 * the stock objects, the default bitmap and the halftone brush on demand, and converts a mirrored
 * DIB section's packed bits to and from its 32-bit drawing surface. RegisterObject hands out a
 * handle whose low four bits carry the object kind, FindObject looks it up, and UnregisterObject
 * drops the table's reference unless the handle is marked stock. Every table access goes through
 * one mutex. PullBits refreshes the surface from the bits and PushBits writes the surface back, so
 * the two copies agree only after the matching call.
 */
#include "platform/gdi/GdiObject.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace gdi {

namespace {

// One lock guards both maps and the counter. Every RegisterStock caller here passes a non-null
// object, RegisterStock registers a handle before marking it, and stock handles are refused by
// UnregisterObject, so each stock key also names a live entry in objects.
struct Table {
    std::mutex mutex;
    // Holds one strong reference per live handle; an object outlives its handle while any other
    // shared_ptr to it remains.
    std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
    // Only membership matters: true is the only value ever stored, and count() is what tests it.
    std::unordered_map<uintptr_t, bool> stock;
    // Keys start above 31, so no handle is mistaken for a (HBRUSH)(COLOR_x + 1) system brush.
    uintptr_t next = 2;
};

// A function-local static, so the table is built on first use whatever the static initialisation
// order across files.
Table& TheTable()
{
    static Table* table = new Table;  // lives for the whole run; objects may be freed during exit
    return *table;
}

} // namespace

// An empty pointer gets a null handle and consumes no key.
HGDIOBJ RegisterObject(std::shared_ptr<GdiObject> object)
{
    if (!object)
        return nullptr;
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    // The counter shifted left by four leaves the low nibble for the kind. The first object, a
    // bitmap (kind 4), gets (2 << 4) | 4 = 0x24, and the next object of any kind uses counter 3,
    // giving 0x30 plus its kind.
    const uintptr_t key = (t.next++ << 4) | static_cast<uintptr_t>(object->kind);
    t.objects.emplace(key, std::move(object));
    return reinterpret_cast<HGDIOBJ>(key);
}

// Returns a new shared reference, so the object stays alive for the caller even if its handle is
// deleted right after.
std::shared_ptr<GdiObject> FindObject(HGDIOBJ handle)
{
    if (!handle)
        return nullptr;
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool UnregisterObject(HGDIOBJ handle)
{
    Table& t = TheTable();
    // Declared before the lock because locals are destroyed in reverse order. The lock is released
    // first, and the object's destructor then runs unlocked instead of inside the non-recursive
    // mutex.
    std::shared_ptr<GdiObject> doomed;  // released outside the lock
    std::lock_guard lock(t.mutex);
    const auto key = reinterpret_cast<uintptr_t>(handle);
    // Stock handles are refused with false and stay usable.
    if (t.stock.count(key))
        return false;
    auto it = t.objects.find(key);
    if (it == t.objects.end())
        return false;
    doomed = std::move(it->second);
    t.objects.erase(it);
    return true;
}

bool IsStockObject(HGDIOBJ handle)
{
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    return t.stock.count(reinterpret_cast<uintptr_t>(handle)) != 0;
}

namespace {

// RegisterObject takes the mutex itself, so this locks again only after it returns; in between,
// the handle is registered but not yet marked stock.
HGDIOBJ RegisterStock(std::shared_ptr<GdiObject> object)
{
    HGDIOBJ h = RegisterObject(std::move(object));
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    t.stock[reinterpret_cast<uintptr_t>(h)] = true;
    return h;
}

} // namespace

HBITMAP DefaultBitmap()
{
    // The lambda runs once, on the first call, with initialisation made thread-safe by the
    // language; later calls return the same handle.
    static HBITMAP bitmap = [] {
        auto b = std::make_shared<BitmapObject>();
        b->width = 1;
        b->height = 1;
        b->bitsPerPixel = 1;
        b->surface = std::make_unique<Surface>(1, 1);
        // The single pixel is opaque black in the surface's 0xAARRGGBB layout.
        b->surface->Fill(0xFF000000u);
        return static_cast<HBITMAP>(RegisterStock(b));
    }();
    return bitmap;
}

HBRUSH HalftoneBrush()
{
    // An 8 x 8 checkerboard of single pixels: 0 bits take the DC's text colour, 1 bits its
    // background colour.
    static HBRUSH brush = [] {
        auto b = std::make_shared<BrushObject>();
        b->style = BS_PATTERN;
        b->patternWidth = 8;
        b->patternHeight = 8;
        b->monoPattern = true;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // An odd x + y gives a 1 bit: row 0 reads 0,1,0,1…, row 1 starts with 1, so
                // neighbours always differ. The colour tile holds white for each 1 bit and black
                // for each 0.
                const bool one = ((x + y) & 1) != 0;
                b->pattern.push_back(one ? 0xFFFFFFFFu : 0xFF000000u);
                b->monoBits.push_back(one ? 1 : 0);
            }
        return static_cast<HBRUSH>(RegisterStock(b));
    }();
    return brush;
}

HGDIOBJ MakeStockObject(int index);

// Builds and registers a fresh stock object on every call with nothing cached here, so two calls
// with the same index return two different handles.
HGDIOBJ MakeStockObject(int index)
{
    auto solidBrush = [](COLORREF c) {
        auto b = std::make_shared<BrushObject>();
        b->color = c;
        return RegisterStock(b);
    };
    auto pen = [](UINT style, COLORREF c) {
        auto p = std::make_shared<PenObject>();
        p->style = style;
        p->color = c;
        return RegisterStock(p);
    };
    auto font = [](LONG height, LONG weight, BYTE charset, BYTE pitch, const char* face) {
        auto f = std::make_shared<FontObject>();
        f->log.lfHeight = height;
        f->log.lfWeight = weight;
        f->log.lfCharSet = charset;
        f->log.lfPitchAndFamily = pitch;
        // Copies at most LF_FACESIZE - 1 bytes, so the last byte keeps the zero from LOGFONT's
        // initialiser and the name stays terminated.
        std::strncpy(f->log.lfFaceName, face, LF_FACESIZE - 1);
        return RegisterStock(f);
    };
    switch (index) {
    case WHITE_BRUSH: return solidBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return solidBrush(RGB(192, 192, 192));
    case GRAY_BRUSH: return solidBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return solidBrush(RGB(64, 64, 64));
    case BLACK_BRUSH: return solidBrush(RGB(0, 0, 0));
    case NULL_BRUSH: {
        auto b = std::make_shared<BrushObject>();
        b->style = BS_NULL;
        return RegisterStock(b);
    }
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, RGB(0, 0, 0));
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    // The three fixed-pitch indices share one description, yet each call makes its own object.
    case SYSTEM_FIXED_FONT: return font(-13, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier New");
    case ANSI_VAR_FONT: return font(-11, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(16, FW_BOLD, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "System");
    case DEFAULT_GUI_FONT: return font(-12, FW_NORMAL, GB2312_CHARSET, VARIABLE_PITCH | FF_SWISS, "\xcb\xce\xcc\xe5");
    case DEFAULT_PALETTE: {
        auto p = std::make_shared<PaletteObject>();
        // Sixteen RGB triples become palette entries in order, each with flags 0.
        const BYTE base[][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
                                {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
                                {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (const auto& c : base)
            p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        return RegisterStock(p);
    }
    // Indices with no case, such as 9 or any negative value, yield a null handle.
    default: return nullptr;
    }
}

// ---- mirrored DIB sections

void BitmapObject::PullBits()
{
    // Bitmaps that are not mirrored have no separate bits to copy from.
    if (!Mirrored() || !surface)
        return;
    // Rows are padded to whole 32-bit words: width 10 at 1 bit per pixel gives ((10 + 31) / 32) *
    // 4 = 4 bytes.
    const int rowBytes = RowBytes();
    for (int y = 0; y < height; ++y) {
        // A bottom-up bitmap stores its bottom row first: with height 4, surface row 0 reads
        // stored row 3.
        const int srcRow = bottomUp ? height - 1 - y : y;
        const uint8_t* src = bits.data() + static_cast<size_t>(srcRow) * rowBytes;
        uint32_t* dst = surface->Row(y);
        for (int x = 0; x < width; ++x) {
            if (bitsPerPixel == 24) {
                // Stored 24-bit pixels are blue, green, red in byte order; the result is made
                // opaque.
                dst[x] = 0xFF000000u | (src[x * 3 + 2] << 16) | (src[x * 3 + 1] << 8) | src[x * 3];
                continue;
            }
            int index = 0;
            // Any depth other than 24, 8 and 4 is read as 1 bit per pixel. At 4 bits an even x
            // takes the high nibble of byte x / 2; at 1 bit, x = 10 reads bit 7 - 2 = 5 of byte 1.
            if (bitsPerPixel == 8) index = src[x];
            else if (bitsPerPixel == 4) index = (src[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F;
            else index = (src[x / 8] >> (7 - (x & 7))) & 1;
            // An index past the end of the colour table, including any index into an empty table,
            // becomes opaque black.
            const RGBQUAD q = static_cast<size_t>(index) < colorTable.size() ? colorTable[index] : RGBQUAD{};
            dst[x] = 0xFF000000u | (q.rgbRed << 16) | (q.rgbGreen << 8) | q.rgbBlue;
        }
    }
}

void BitmapObject::PushBits()
{
    if (!Mirrored() || !surface)
        return;
    const int rowBytes = RowBytes();
    // Picks the entry with the smallest squared RGB distance. Ties keep the lower index because
    // only a strictly smaller distance replaces the best, and an empty table yields 0.
    auto nearest = [this](uint32_t p) {
        int best = 0;
        long bestDistance = -1;
        for (size_t i = 0; i < colorTable.size(); ++i) {
            const RGBQUAD& q = colorTable[i];
            const long dr = static_cast<long>((p >> 16) & 0xFF) - q.rgbRed;
            const long dg = static_cast<long>((p >> 8) & 0xFF) - q.rgbGreen;
            const long db = static_cast<long>(p & 0xFF) - q.rgbBlue;
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        return best;
    };
    for (int y = 0; y < height; ++y) {
        const int dstRow = bottomUp ? height - 1 - y : y;
        uint8_t* dst = bits.data() + static_cast<size_t>(dstRow) * rowBytes;
        const uint32_t* src = surface->Row(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = src[x];
            if (bitsPerPixel == 24) {
                // The alpha byte is dropped; only blue, green and red are stored.
                dst[x * 3] = p & 0xFF;
                dst[x * 3 + 1] = (p >> 8) & 0xFF;
                dst[x * 3 + 2] = (p >> 16) & 0xFF;
                continue;
            }
            // Each pixel scans the whole colour table, so cost grows with width × height × table
            // size.
            const int index = nearest(p);
            if (bitsPerPixel == 8) {
                dst[x] = static_cast<uint8_t>(index);
            } else if (bitsPerPixel == 4) {
                const int shift = (x & 1) ? 0 : 4;
                // Read-modify-write keeps the neighbouring pixel's nibble; index 0x1A would store
                // only 0xA.
                dst[x / 2] = static_cast<uint8_t>((dst[x / 2] & ~(0x0F << shift)) | ((index & 0x0F) << shift));
            } else {
                const int bit = 7 - (x & 7);
                // Only the index's low bit is stored, so index 3 writes 1.
                dst[x / 8] = static_cast<uint8_t>((dst[x / 8] & ~(1 << bit)) | ((index & 1) << bit));
            }
        }
    }
}

} // namespace gdi
