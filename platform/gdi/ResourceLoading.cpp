/*
 * Serves icon, cursor, bitmap and raw resource requests from entries that Find looks up, rendering
 * pictures through Render and returning icon handles, bitmaps, packed DIBs or PNG bytes. A single
 * mutex-guarded Caches instance holds shared icons, generated system icon entries and loaded
 * resource blocks. Nothing here removes anything from it, so pointers into it stay valid. An HRSRC
 * is an Entry pointer and an HGLOBAL is the address of a cached byte vector, so the call order is
 * FindResource, then LoadResource, then LockResource or SizeofResource.
 */
#include "platform/gdi/ResourceLoading.h"

#include "platform/base/DibTypes.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace resources {
namespace {

// All four containers are read and written only while holding mutex.
struct Caches {
    std::mutex mutex;
    std::map<std::tuple<const Entry*, int, int>, HICON> shared;  // LR_SHARED icons and cursors
    // Entries are created on the first request for each system icon id. Map nodes never move, so
    // pointers to these entries stay valid.
    std::map<UINT_PTR, Entry> systemIcons;
    // Each block lives in its own heap vector, so its address, which is handed out as an HGLOBAL,
    // survives map growth.
    std::map<const Entry*, std::unique_ptr<std::vector<BYTE>>> blocks;  // LoadResource
    // Records the addresses handed out as HGLOBALs, so LockResource can reject any other value.
    std::set<const void*> blockHandles;
};

Caches& TheCaches()
{
    // Created on first use; C++ function-local static initialisation is thread-safe.
    static Caches caches;
    return caches;
}

const Entry* SystemIconEntry(UINT_PTR id)
{
    Caches& c = TheCaches();
    std::lock_guard lock(c.mutex);
    // try_emplace creates the entry once per id, and later or concurrent calls get that same
    // entry.
    auto [it, added] = c.systemIcons.try_emplace(id);
    if (added) {
        it->second.type = RT_GROUP_ICON;
        it->second.name = static_cast<UINT>(id);
        it->second.sources.push_back(SystemIconPicture(static_cast<UINT>(id)));
    }
    return &it->second;
}

// The picture to draw at w x h: one of exactly that size, else the smallest larger one, else the
// largest.
const Source& Pick(const Entry& entry, int w, int h)
{
    // Requires at least one source. An exact size wins at once. Otherwise a fitting picture beats
    // a non-fitting one, the smaller area wins among fitting pictures, and a larger or equal area
    // wins among pictures that are too small. For example, asked for 32x32 among 16, 48 and 64
    // squares it picks 48; asked for 128 it picks 64.
    const Source* best = &entry.sources.front();
    SIZE bestSize = NaturalSize(*best);
    for (const Source& source : entry.sources) {
        const SIZE size = NaturalSize(source);
        if (size.cx == w && size.cy == h)
            return source;
        const bool fits = size.cx >= w && size.cy >= h;
        const bool bestFits = bestSize.cx >= w && bestSize.cy >= h;
        const bool smaller = size.cx * size.cy < bestSize.cx * bestSize.cy;
        if ((fits && (!bestFits || smaller)) || (!fits && !bestFits && !smaller)) {
            best = &source;
            bestSize = size;
        }
    }
    return *best;
}

HICON LoadIconOrCursor(HINSTANCE instance, LPCSTR name, bool cursor, int cx, int cy, UINT flags)
{
    const auto raw = reinterpret_cast<UINT_PTR>(name);
    const Entry* entry = nullptr;
    // A null instance with a name value of at most 0xFFFF is treated as a system id rather than a
    // string.
    if (!instance && raw <= 0xFFFF) {
        if (cursor && IsSystemCursorId(raw))
            return reinterpret_cast<HICON>(raw);
        if (!cursor && IsSystemIconId(raw)) {
            entry = SystemIconEntry(raw);
            // System icons are always shared, so each size is rendered only once.
            flags |= LR_SHARED;
        }
    }
    if (!entry)
        entry = Find(instance, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, name);
    // Negative sizes fail; a size of zero is resolved below.
    if (!entry || entry->sources.empty() || cx < 0 || cy < 0)
        return nullptr;
    const bool system = flags & LR_DEFAULTSIZE;
    // The first picture's own size is read only when it decides the size.
    const SIZE natural = (cx && cy) || system ? SIZE{0, 0} : NaturalSize(entry->sources.front());
    // Each side resolves independently. For example, cx 48 and cy 0 without LR_DEFAULTSIZE give a
    // width of 48 and the first picture's natural height.
    const int w = cx ? cx : system ? ::GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON) : natural.cx;
    const int h = cy ? cy : system ? ::GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON) : natural.cy;
    if (w <= 0 || h <= 0)
        return nullptr;
    const bool shared = flags & LR_SHARED;
    const auto key = std::make_tuple(entry, w, h);
    // The lock is released before rendering and taken again to store the result, so rendering
    // doesn't block other cache users. emplace keeps any entry already stored under the key.
    if (shared) {
        Caches& c = TheCaches();
        std::lock_guard lock(c.mutex);
        if (auto it = c.shared.find(key); it != c.shared.end())
            return it->second;
    }
    const Source& source = Pick(*entry, w, h);
    auto pixels = Render(source, w, h);
    if (!pixels)
        return nullptr;
    // The hot spot is given in pixels of the picture's own size; it moves with the scaling.
    const SIZE own = NaturalSize(source);
    POINT hotSpot{0, 0};
    // The hot spot is scaled with integer division. For example, (16, 16) on a 32x32 picture drawn
    // at 48x48 becomes (24, 24), while a picture with no size keeps (0, 0).
    if (own.cx > 0 && own.cy > 0)
        hotSpot = {entry->hotSpot.x * w / own.cx, entry->hotSpot.y * h / own.cy};
    HICON icon = NewIcon(std::move(*pixels), hotSpot, cursor, shared);
    if (shared) {
        Caches& c = TheCaches();
        std::lock_guard lock(c.mutex);
        c.shared.emplace(key, icon);
    }
    return icon;
}

// A packed DIB of the pixels: header and bottom-up rows, 24-bit when opaque, else 32-bit.
std::vector<BYTE> PackedDib(const Pixels& pixels)
{
    const bool opaque = pixels.Opaque();
    const int bpp = opaque ? 24 : 32;
    // Rows are padded to 4 bytes. For example, width 5 at 24 bits takes (120 + 31) / 32 * 4 = 16
    // bytes.
    const int rowBytes = ((pixels.width * bpp + 31) / 32) * 4;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = pixels.width;
    header.biHeight = pixels.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bpp);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes) * pixels.height;
    std::vector<BYTE> out(sizeof header + header.biSizeImage, 0);
    std::memcpy(out.data(), &header, sizeof header);
    BYTE* bits = out.data() + sizeof header;
    for (int y = 0; y < pixels.height; ++y) {
        // Row y of the picture goes to row height - 1 - y, because a positive biHeight means the
        // rows are stored bottom-up.
        BYTE* row = bits + static_cast<size_t>(pixels.height - 1 - y) * rowBytes;
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.At(x, y);
            BYTE* px = row + x * (bpp / 8);
            // Writes the bytes of the pixel value from the lowest up, with the fourth byte only at
            // 32 bits.
            px[0] = static_cast<BYTE>(p);
            px[1] = static_cast<BYTE>(p >> 8);
            px[2] = static_cast<BYTE>(p >> 16);
            if (bpp == 32)
                px[3] = static_cast<BYTE>(p >> 24);
        }
    }
    return out;
}

HBITMAP SectionFromDib(const std::vector<BYTE>& dib)
{
    // Reads the header as a BITMAPINFO. With 24 or 32 bits and BI_RGB there is no colour table, so
    // the pixel bytes start right after the header.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits)
        std::memcpy(bits, dib.data() + sizeof(BITMAPINFOHEADER), dib.size() - sizeof(BITMAPINFOHEADER));
    return bitmap;
}

HBITMAP LoadBitmapResource(HINSTANCE instance, LPCSTR name, int cx, int cy, UINT flags)
{
    const Entry* entry = Find(instance, RT_BITMAP, name);
    if (!entry || entry->sources.empty() || cx < 0 || cy < 0)
        return nullptr;
    // Only the first picture is used, and the requested size is passed to Render as given, zero
    // included.
    const auto pixels = Render(entry->sources.front(), cx, cy);
    if (!pixels)
        return nullptr;
    // LR_CREATEDIBSECTION gives a DIB section filled from the packed DIB; otherwise the result is
    // a 32-bit bitmap built directly from the pixel values.
    if (flags & LR_CREATEDIBSECTION)
        return SectionFromDib(PackedDib(*pixels));
    return ::CreateBitmap(pixels->width, pixels->height, 1, 32, pixels->argb.data());
}

std::optional<std::vector<BYTE>> BlockOf(const Entry& entry)
{
    if (entry.sources.empty())
        return std::nullopt;
    const Source& source = entry.sources.front();
    // Picture types and drawn sources are rendered; any other entry returns its stored bytes.
    const bool picture = entry.type == Name(RT_BITMAP) || entry.type == Name(RT_GROUP_ICON) ||
                         entry.type == Name(RT_GROUP_CURSOR);
    if (!picture && !source.draw)
        return ReadBytes(source);
    const auto pixels = Render(source);
    if (!pixels)
        return std::nullopt;
    // Bitmaps become a packed DIB and icons and cursors become PNG bytes; an empty encoding counts
    // as failure.
    if (entry.type == Name(RT_BITMAP))
        return PackedDib(*pixels);
    auto png = EncodePng(*pixels);
    if (png.empty())
        return std::nullopt;
    return png;
}

const std::vector<BYTE>* LoadBlock(HMODULE module, HRSRC resource)
{
    // resource is the Entry pointer that FindResource returned, and only program modules are
    // served.
    if (!resource || !IsProgramModule(module))
        return nullptr;
    const auto* entry = reinterpret_cast<const Entry*>(resource);
    Caches& c = TheCaches();
    {
        std::lock_guard lock(c.mutex);
        if (auto it = c.blocks.find(entry); it != c.blocks.end())
            return it->second.get();
    }
    // The block is built outside the lock, so two threads can build the same one. The slot check
    // after relocking keeps the first block, and both threads return the same pointer.
    auto bytes = BlockOf(*entry);
    if (!bytes)
        return nullptr;
    std::lock_guard lock(c.mutex);
    auto& slot = c.blocks[entry];
    if (!slot) {
        slot = std::make_unique<std::vector<BYTE>>(std::move(*bytes));
        c.blockHandles.insert(slot.get());
    }
    return slot.get();
}

} // namespace
} // namespace resources

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    // Any other image type gives null.
    switch (type) {
    case IMAGE_BITMAP:
        return resources::LoadBitmapResource(instance, name, cx, cy, flags);
    case IMAGE_ICON:
    case IMAGE_CURSOR:
        return resources::LoadIconOrCursor(instance, name, type == IMAGE_CURSOR, cx, cy, flags);
    default:
        return nullptr;
    }
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    // Uses the default size and shares the result, so repeated calls with the same arguments
    // return the same handle.
    return resources::LoadIconOrCursor(instance, name, false, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}

HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name)
{
    // Passes size 0 and no flags, so the result is a plain 32-bit bitmap rather than a DIB
    // section.
    return resources::LoadBitmapResource(instance, name, 0, 0, 0);
}

HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type)
{
    const resources::Entry* entry = resources::Find(module, type, name);
    // The entry pointer itself is the handle, and it is null when Find finds nothing.
    return reinterpret_cast<HRSRC>(const_cast<resources::Entry*>(entry));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    const std::vector<BYTE>* block = resources::LoadBlock(module, resource);
    // The handle is the cached vector's address, or null on failure; repeated calls return the
    // same address.
    return reinterpret_cast<HGLOBAL>(const_cast<std::vector<BYTE>*>(block));
}

LPVOID LockResource(HGLOBAL block)
{
    auto& c = resources::TheCaches();
    std::lock_guard lock(c.mutex);
    // Only addresses that LoadResource handed out are accepted; any other value gives null.
    if (!block || !c.blockHandles.count(block))
        return nullptr;
    return reinterpret_cast<std::vector<BYTE>*>(block)->data();
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    // Loads and caches the block in order to learn its size, returning 0 when that fails.
    const std::vector<BYTE>* block = resources::LoadBlock(module, resource);
    return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL FreeResource(HGLOBAL)
{
    // Freeing is refused, and blocks stay cached.
    return FALSE;
}

void RegisterIconResource(UINT id, int width, int height, std::vector<std::uint32_t> argb)
{
    resources::Pixels pixels;
    // Negative sizes become 0, and argb is cut or zero-filled to width x height before it is
    // PNG-encoded and registered under id.
    pixels.width = std::max(width, 0);
    pixels.height = std::max(height, 0);
    pixels.argb = std::move(argb);
    pixels.argb.resize(static_cast<size_t>(pixels.width) * pixels.height);
    resources::RegisterIcon(id, {resources::Bytes(resources::EncodePng(pixels))});
}
