/*
 * Plays 16-bit Windows metafiles and enhanced metafiles onto a DC by walking their records and
 * issuing the matching GDI calls, with every coordinate remapped into a destination rectangle.
 * SetWinMetaFileBits and SetEnhMetaFileBits check a header and copy the bytes into a heap
 * HENHMETAFILE__. PlayEnhMetaFile then builds a MetafilePlayer, which saves the DC, resets its
 * mapping, clips it to the rectangle and plays the record stream. On destruction the player
 * restores the DC and deletes every object left in its slot table. Fields are read through
 * RecordView, so a short record yields zeros for the fields it lacks.
 */
#include "platform/gdi/MetafilePlayer.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Each handle owns a private copy of the file bytes. For a Windows metafile the header is built in
// code, and of its fields only nBytes and nHandles come from the file.
struct HENHMETAFILE__ {
    bool windowsMetafile = false;
    std::vector<BYTE> bytes;
    ENHMETAHEADER header{};
    std::vector<PALETTEENTRY> palette;
};

namespace {

// Little-endian fields of one record; reads past its end give 0.
class RecordView {
public:
    RecordView(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    size_t Size() const { return m_size; }
    // Written as bytes <= size - offset so that no offset + bytes sum can overflow; a zero-byte
    // read at offset == size is allowed.
    bool Has(size_t offset, size_t bytes) const { return offset <= m_size && bytes <= m_size - offset; }
    uint16_t U16(size_t offset) const
    {
        // Little-endian: the bytes 0x34 0x12 read as 0x1234.
        return Has(offset, 2) ? uint16_t(m_data[offset] | (m_data[offset + 1] << 8)) : 0;
    }
    int16_t I16(size_t offset) const { return int16_t(U16(offset)); }
    uint32_t U32(size_t offset) const
    {
        return Has(offset, 4) ? uint32_t(m_data[offset]) | (uint32_t(m_data[offset + 1]) << 8) |
                                    (uint32_t(m_data[offset + 2]) << 16) | (uint32_t(m_data[offset + 3]) << 24)
                              : 0;
    }
    int32_t I32(size_t offset) const { return int32_t(U32(offset)); }
    // Ptr does no bounds check of its own; the callers test the range with Has or Size first.
    const BYTE* Ptr(size_t offset) const { return m_data + offset; }

private:
    const BYTE* m_data;
    size_t m_size;
};

// A brush record's brush; the patterns the player does not draw are drawn solid.
HBRUSH MakeBrush(UINT style, COLORREF color, ULONG_PTR hatch)
{
    LOGBRUSH brush;
    // Styles other than solid, null and hatched become solid in the same colour; the colour's top
    // byte is dropped.
    brush.lbStyle = style == BS_SOLID || style == BS_NULL || style == BS_HATCHED ? style : BS_SOLID;
    brush.lbColor = color & 0xFFFFFF;
    brush.lbHatch = hatch;
    return CreateBrushIndirect(&brush);
}

// The head of a font record: height, width, escapement, orientation and weight, each `step`
// bytes wide from `at` on and read by `field`, then the style bytes (italic, underline,
// strike-out, character set) when the record holds them.
template <typename Field>
LOGFONT FontHead(const RecordView& r, size_t at, size_t step, Field field)
{
    LOGFONT font;
    font.lfHeight = field(at);
    font.lfWidth = field(at + step);
    font.lfEscapement = field(at + 2 * step);
    font.lfOrientation = field(at + 3 * step);
    font.lfWeight = field(at + 4 * step);
    const size_t flags = at + 5 * step;
    if (r.Has(flags, 8)) {
        font.lfItalic = r.Ptr(flags)[0];
        font.lfUnderline = r.Ptr(flags)[1];
        font.lfStrikeOut = r.Ptr(flags)[2];
        font.lfCharSet = r.Ptr(flags)[3];
    }
    return font;
}

// The largest number of points one record may hold (bounded again by the record size).
constexpr size_t kMaxPoints = 1u << 20;

class MetafilePlayer {
public:
    // The slot table is capped at 65535 entries, however many handles the header asks for.
    MetafilePlayer(HDC hdc, const RECT& dest, bool wmf, const RECTL& bounds, size_t objectSlots)
        : m_hdc(hdc), m_dest(dest), m_wmf(wmf), m_bounds(bounds), m_objects(std::min<size_t>(objectSlots, 65535))
    {
        // The DC is saved first, so every later change, including the clip, is undone by the
        // single RestoreDC in the destructor.
        m_saved = SaveDC(hdc);
        // The DC stays in MM_TEXT at origin 0 because Map converts every coordinate to device
        // pixels itself; the pen, brush, background mode and alignment start from fixed values.
        SetMapMode(hdc, MM_TEXT);
        SetWindowOrgEx(hdc, 0, 0, nullptr);
        SetViewportOrgEx(hdc, 0, 0, nullptr);
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        SelectObject(hdc, GetStockObject(WHITE_BRUSH));
        SetBkMode(hdc, OPAQUE);
        SetTextAlign(hdc, TA_LEFT | TA_TOP);
        IntersectClipRect(hdc, dest.left, dest.top, dest.right, dest.bottom);
        // A Windows metafile's window extent starts as the destination size, so until a record
        // sets an extent, coordinates map 1:1 from the window origin.
        if (wmf)
            m_winExt = {double(dest.right - dest.left), double(dest.bottom - dest.top)};
    }

    ~MetafilePlayer()
    {
        // RestoreDC runs before the deletions, so no slot object is still selected when it is
        // deleted.
        RestoreDC(m_hdc, m_saved);
        for (HGDIOBJ object : m_objects)
            if (object)
                DeleteObject(object);
    }

    MetafilePlayer(const MetafilePlayer&) = delete;
    MetafilePlayer& operator=(const MetafilePlayer&) = delete;

    void PlayWmf(const std::vector<BYTE>& bytes);
    void PlayEmf(const std::vector<BYTE>& bytes);

private:
    struct Pair {
        double x;
        double y;
    };

    POINT Map(double x, double y) const;
    int MapLengthX(double w) const;
    int MapLengthY(double h) const;
    void WmfRecord(uint16_t function, const RecordView& r);
    void EmfRecord(uint32_t type, const RecordView& r);
    void Store(size_t slot, HGDIOBJ object);
    void StoreFirstFree(HGDIOBJ object);
    void Select(HGDIOBJ object);
    void DeleteSlot(size_t slot);
    HFONT MakeFont(LOGFONT font);
    void Text(int x, int y, UINT options, const RECT* rect, const std::string& text);
    void StretchDib(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const BYTE* dib,
                    size_t dibSize, size_t bitsOffset, DWORD rop);
    template <class ReadPoint>
    std::vector<POINT> Points(size_t count, ReadPoint read) const;

    // m_saved is the SaveDC level the destructor returns to. m_objects is the metafile's object
    // table, indexed as the records index it, with null marking a free slot.
    HDC m_hdc;
    RECT m_dest;
    bool m_wmf;
    RECTL m_bounds;
    int m_saved = 0;
    std::vector<HGDIOBJ> m_objects;
    // This stock brush fills the slots of objects the player does not create, so later slot
    // numbers still line up. Select and DeleteSlot skip it.
    HGDIOBJ m_placeholder = nullptr;

    // This mapping state is set by records and read only by Map; the DC's own mapping stays
    // MM_TEXT.
    int m_mapMode = MM_TEXT;
    Pair m_winOrg{0, 0};
    Pair m_winExt{1, 1};
    Pair m_vpOrg{0, 0};
    Pair m_vpExt{1, 1};
};

// A Windows metafile maps its window straight onto the destination. An enhanced one applies the
// window and viewport, then maps rclBounds onto the destination. For example, bounds 0..1000 into
// 500 pixels at left 10 sends x 400 to 10 + 400*500/1000 = 210.
POINT MetafilePlayer::Map(double x, double y) const
{
    double dw = m_dest.right - m_dest.left;
    double dh = m_dest.bottom - m_dest.top;
    double px, py;
    if (m_wmf) {
        double ex = m_winExt.x == 0 ? 1 : m_winExt.x;
        double ey = m_winExt.y == 0 ? 1 : m_winExt.y;
        px = m_dest.left + (x - m_winOrg.x) * dw / ex;
        py = m_dest.top + (y - m_winOrg.y) * dh / ey;
    } else {
        double rx = x - m_winOrg.x, ry = y - m_winOrg.y;
        if (m_mapMode == MM_ANISOTROPIC || m_mapMode == MM_ISOTROPIC) {
            rx = m_winExt.x ? rx * m_vpExt.x / m_winExt.x : rx;
            ry = m_winExt.y ? ry * m_vpExt.y / m_winExt.y : ry;
        }
        rx += m_vpOrg.x;
        ry += m_vpOrg.y;
        double bw = std::max<double>(1, double(m_bounds.right) - m_bounds.left);
        double bh = std::max<double>(1, double(m_bounds.bottom) - m_bounds.top);
        px = m_dest.left + (rx - m_bounds.left) * dw / bw;
        py = m_dest.top + (ry - m_bounds.top) * dh / bh;
    }
    // Clamping to ±1e8 keeps the rounded value within LONG even for extreme extents.
    px = std::clamp(px, -1e8, 1e8);
    py = std::clamp(py, -1e8, 1e8);
    return POINT{LONG(std::lround(px)), LONG(std::lround(py))};
}

// A length is the distance between the mapped images of 0 and w, so origins cancel and the sign is
// dropped. With a window extent of 400 onto 200 pixels, 40 units become 20 pixels.
int MetafilePlayer::MapLengthX(double w) const
{
    POINT a = Map(0, 0), b = Map(w, 0);
    return std::abs(int(b.x - a.x));
}

int MetafilePlayer::MapLengthY(double h) const
{
    POINT a = Map(0, 0), b = Map(0, h);
    return std::abs(int(b.y - a.y));
}

// Callers bound `count` against the record before calling, so `read` stays inside it.
template <class ReadPoint>
std::vector<POINT> MetafilePlayer::Points(size_t count, ReadPoint read) const
{
    std::vector<POINT> points;
    points.reserve(count);
    for (size_t i = 0; i < count; i++) {
        Pair p = read(i);
        points.push_back(Map(p.x, p.y));
    }
    return points;
}

// An index past the table deletes the new object at once instead of keeping it. Otherwise the
// slot's previous object is deleted first.
void MetafilePlayer::Store(size_t slot, HGDIOBJ object)
{
    if (slot >= m_objects.size()) {
        if (object)
            DeleteObject(object);
        return;
    }
    DeleteSlot(slot);
    m_objects[slot] = object;
}

void MetafilePlayer::StoreFirstFree(HGDIOBJ object)
{
    // a slot is taken even by objects that are not drawn with, so later indexes match
    if (!object) {
        if (!m_placeholder)
            m_placeholder = GetStockObject(NULL_BRUSH);
        object = m_placeholder;
    }
    // The lowest free slot is taken. With no free slot left, the object is deleted, unless it is
    // the stock placeholder.
    for (HGDIOBJ& slot : m_objects) {
        if (!slot) {
            slot = object;
            return;
        }
    }
    if (object != m_placeholder)
        DeleteObject(object);
}

// A null or placeholder slot selects nothing, so the DC keeps its current object of that kind.
void MetafilePlayer::Select(HGDIOBJ object)
{
    if (object && object != m_placeholder)
        SelectObject(m_hdc, object);
}

void MetafilePlayer::DeleteSlot(size_t slot)
{
    if (slot >= m_objects.size() || !m_objects[slot])
        return;
    HGDIOBJ object = m_objects[slot];
    // The slot is freed before anything else; the placeholder is only unlinked, never deleted.
    m_objects[slot] = nullptr;
    if (object == m_placeholder)
        return;
    // an object still selected is replaced by a stock one first
    if (GetCurrentObject(m_hdc, GetObjectType(object)) == object) {
        // Only pens, brushes and fonts get a stock replacement; objects of other types are deleted
        // as they are.
        switch (GetObjectType(object)) {
        case OBJ_PEN: SelectObject(m_hdc, GetStockObject(BLACK_PEN)); break;
        case OBJ_BRUSH: SelectObject(m_hdc, GetStockObject(WHITE_BRUSH)); break;
        case OBJ_FONT: SelectObject(m_hdc, GetStockObject(SYSTEM_FONT)); break;
        default: break;
        }
    }
    DeleteObject(object);
}

HFONT MetafilePlayer::MakeFont(LOGFONT font)
{
    // Only the magnitude of the height is mapped. Its sign is kept because CreateFontIndirect
    // reads negative and positive heights differently. A width of 0 stays 0.
    int height = MapLengthY(font.lfHeight);
    font.lfHeight = font.lfHeight < 0 ? -height : height;
    font.lfWidth = MapLengthX(font.lfWidth);
    return CreateFontIndirect(&font);
}

void MetafilePlayer::Text(int x, int y, UINT options, const RECT* rect, const std::string& text)
{
    POINT p = Map(x, y);
    RECT mapped{};
    if (rect) {
        // Both corners are mapped and then reordered, because a flipped mapping can swap them.
        POINT a = Map(rect->left, rect->top), b = Map(rect->right, rect->bottom);
        mapped = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    ExtTextOut(m_hdc, p.x, p.y, options, rect ? &mapped : nullptr, text.data(), UINT(text.size()), nullptr);
}

void MetafilePlayer::StretchDib(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const BYTE* dib,
                                size_t dibSize, size_t bitsOffset, DWORD rop)
{
    // Only uncompressed 1-, 4-, 8-, 24- and 32-bit DIBs with at most 256 palette entries are
    // drawn, and only when every row lies inside the buffer.
    if (dibSize < sizeof(BITMAPINFOHEADER))
        return;
    BITMAPINFOHEADER bih;
    std::memcpy(&bih, dib, sizeof bih);
    if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biSize > dibSize || bih.biWidth <= 0 || bih.biHeight == 0 ||
        bih.biWidth > 65535 || std::abs(int64_t(bih.biHeight)) > 65535 || bih.biPlanes != 1 ||
        bih.biCompression != BI_RGB)
        return;
    switch (bih.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32: break;
    default: return;
    }
    // The palette size is biClrUsed when set, otherwise 2^bitcount; images above 8 bits have no
    // palette.
    uint64_t colours = bih.biBitCount <= 8 ? (bih.biClrUsed ? bih.biClrUsed : (1u << bih.biBitCount)) : 0;
    if (colours > 256)
        return;
    // Rows are padded to 4 bytes; a 10-pixel 24-bit row takes (240+31)/32*4 = 32 bytes.
    uint64_t stride = ((uint64_t(bih.biWidth) * bih.biBitCount + 31) / 32) * 4;
    uint64_t header = bih.biSize + colours * 4;
    // A bits offset of 0 means the pixels directly follow the palette, which is how the Windows
    // metafile records pass them.
    if (bitsOffset == 0)
        bitsOffset = size_t(header);
    if (header > dibSize || bitsOffset > dibSize ||
        stride * uint64_t(std::abs(int64_t(bih.biHeight))) > dibSize - bitsOffset)
        return;
    // the player copies header and palette into a 40-byte form for the blit
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + size_t(colours) * 4);
    bih.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data(), &bih, sizeof bih);
    // The palette is taken from just after the file's own header, which may be longer than 40
    // bytes, so a larger header is dropped but its palette kept.
    std::memcpy(info.data() + sizeof bih, dib + (header - colours * 4), size_t(colours) * 4);
    // The corners are mapped separately, so a mirrored mapping yields a negative width or height.
    POINT a = Map(dx, dy), b = Map(double(dx) + dw, double(dy) + dh);
    StretchDIBits(m_hdc, a.x, a.y, b.x - a.x, b.y - a.y, sx, sy, sw, sh, dib + bitsOffset,
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, rop);
}

////////////////////////////////////////////////////////////////////////////////
// Windows metafile records: size in words (u32), function (u16), parameters in
// reverse order of the call's arguments.

void MetafilePlayer::PlayWmf(const std::vector<BYTE>& bytes)
{
    RecordView file(bytes.data(), bytes.size());
    size_t headerWords = file.U16(2);
    // The header's second word is its size in words, and records start right after it, never
    // before byte 18.
    size_t offset = std::max<size_t>(headerWords * 2, 18);
    while (file.Has(offset, 6)) {
        uint32_t words = file.U32(offset);
        uint16_t function = file.U16(offset + 4);
        // A record shorter than 3 words or running past the file ends playback, and so does a
        // function of 0.
        if (words < 3 || !file.Has(offset, size_t(words) * 2))
            break;
        if (function == 0)
            break;
        // The view starts after the 6-byte size and function, so parameter offsets count from 0.
        RecordView record(bytes.data() + offset + 6, size_t(words) * 2 - 6);
        WmfRecord(function, record);
        offset += size_t(words) * 2;
    }
}

enum class ArcShape { Arc, Chord, Pie };

// Draws an arc, chord or pie of the ellipse in the box a-b, from the ray towards s to the ray
// towards e.
void DrawArc(HDC hdc, ArcShape shape, POINT a, POINT b, POINT s, POINT e)
{
    switch (shape) {
    case ArcShape::Arc: Arc(hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y); break;
    case ArcShape::Chord: Chord(hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y); break;
    case ArcShape::Pie: Pie(hdc, a.x, a.y, b.x, b.y, s.x, s.y, e.x, e.y); break;
    }
}

void MetafilePlayer::WmfRecord(uint16_t function, const RecordView& r)
{
    auto point = [&](size_t i) { return Pair{double(r.I16(2 + 4 * i + 2)), double(r.I16(2 + 4 * i))}; };
    switch (function) {
    case 0x0201: SetBkColor(m_hdc, r.U32(0) & 0xFFFFFF); break;
    case 0x0102: SetBkMode(m_hdc, r.U16(0)); break;
    // The map mode is only stored; for Windows metafiles, Map uses the window origin and extent
    // alone.
    case 0x0103: m_mapMode = r.U16(0); break;
    case 0x0104: SetROP2(m_hdc, r.U16(0)); break;
    case 0x0106: SetPolyFillMode(m_hdc, r.U16(0)); break;
    case 0x0209: SetTextColor(m_hdc, r.U32(0) & 0xFFFFFF); break;
    case 0x012E: SetTextAlign(m_hdc, r.U16(0)); break;
    // The parameters are reversed, so x is at 2 and y at 0.
    case 0x020B: m_winOrg = Pair{double(r.I16(2)), double(r.I16(0))}; break;
    case 0x020C: m_winExt = Pair{double(r.I16(2)), double(r.I16(0))}; break;
    case 0x0214: {
        POINT p = Map(r.I16(2), r.I16(0));
        MoveToEx(m_hdc, p.x, p.y, nullptr);
        break;
    }
    case 0x0213: {
        POINT p = Map(r.I16(2), r.I16(0));
        LineTo(m_hdc, p.x, p.y);
        break;
    }
    case 0x041B:
    case 0x0418:
    case 0x061C: {
        // Boxes come as bottom, right, top, left. RoundRect's corner height and width come first,
        // which moves its box 4 bytes further on.
        POINT a = Map(r.I16(6), r.I16(4)), b = Map(r.I16(2), r.I16(0));
        if (function == 0x041B)
            Rectangle(m_hdc, a.x, a.y, b.x, b.y);
        else if (function == 0x0418)
            Ellipse(m_hdc, a.x, a.y, b.x, b.y);
        else {
            a = Map(r.I16(10), r.I16(8));
            b = Map(r.I16(6), r.I16(4));
            RoundRect(m_hdc, a.x, a.y, b.x, b.y, MapLengthX(r.I16(2)), MapLengthY(r.I16(0)));
        }
        break;
    }
    case 0x0817:
    case 0x081A:
    case 0x0830: {
        POINT a = Map(r.I16(14), r.I16(12)), b = Map(r.I16(10), r.I16(8));
        POINT s = Map(r.I16(6), r.I16(4)), e = Map(r.I16(2), r.I16(0));
        // 0x0817 draws an arc, 0x081A a pie and 0x0830 a chord.
        const ArcShape shape = function == 0x0817 ? ArcShape::Arc : function == 0x081A ? ArcShape::Pie : ArcShape::Chord;
        DrawArc(m_hdc, shape, a, b, s, e);
        break;
    }
    case 0x0324:
    case 0x0325: {
        // The count is limited to the points that fit after the 2-byte count. Here points are
        // stored x before y.
        size_t count = std::min<size_t>(r.U16(0), (r.Size() - std::min<size_t>(r.Size(), 2)) / 4);
        auto pts = Points(count, [&](size_t i) { return Pair{double(r.I16(2 + 4 * i)), double(r.I16(4 + 4 * i))}; });
        if (function == 0x0324)
            Polygon(m_hdc, pts.data(), int(pts.size()));
        else
            Polyline(m_hdc, pts.data(), int(pts.size()));
        break;
    }
    case 0x0538: {
        // The polygon counts come first, then all the points. The total is checked against
        // kMaxPoints and the record before any point is read.
        size_t polys = r.U16(0);
        if (!r.Has(2, polys * 2))
            break;
        std::vector<INT> counts;
        size_t total = 0;
        for (size_t i = 0; i < polys; i++) {
            counts.push_back(r.U16(2 + 2 * i));
            total += size_t(counts.back());
        }
        size_t base = 2 + polys * 2;
        if (total > kMaxPoints || !r.Has(base, total * 4))
            break;
        auto pts = Points(total, [&](size_t i) {
            return Pair{double(r.I16(base + 4 * i)), double(r.I16(base + 4 * i + 2))};
        });
        PolyPolygon(m_hdc, pts.data(), counts.data(), int(counts.size()));
        break;
    }
    case 0x041F: {
        // Colour is at 0, then y at 4 and x at 6.
        POINT p = Map(r.I16(6), r.I16(4));
        SetPixel(m_hdc, p.x, p.y, r.U32(0) & 0xFFFFFF);
        break;
    }
    case 0x0416:
    case 0x0415: {
        POINT a = Map(r.I16(6), r.I16(4)), b = Map(r.I16(2), r.I16(0));
        if (function == 0x0416)
            IntersectClipRect(m_hdc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        else
            ExcludeClipRect(m_hdc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        break;
    }
    case 0x001E: SaveDC(m_hdc); break;
    case 0x0127: {
        // never below the state the player started from
        int depth = r.I16(0);
        // Whatever the negative depth, only one level is restored; non-negative depths do nothing.
        if (depth < 0)
            RestoreDC(m_hdc, -1);
        break;
    }
    case 0x0521: {
        size_t count = r.U16(0);
        // The string is padded to an even length, so y and x follow at 2 + padded; a 5-byte string
        // puts y at 8 and x at 10.
        size_t padded = (count + 1) & ~size_t{1};
        if (!r.Has(2, padded + 4))
            break;
        std::string text(reinterpret_cast<const char*>(r.Ptr(2)), count);
        Text(r.I16(2 + padded + 2), r.I16(2 + padded), 0, nullptr, text);
        break;
    }
    case 0x0A32: {
        int y = r.I16(0), x = r.I16(2);
        size_t count = r.U16(4);
        UINT options = r.U16(6);
        size_t at = 8;
        RECT rect{};
        // The rectangle is present only when the options ask for opaquing or clipping, and the
        // text starts after it; all other option bits are dropped.
        bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (hasRect) {
            rect = RECT{r.I16(8), r.I16(10), r.I16(12), r.I16(14)};
            at = 16;
        }
        if (!r.Has(at, count))
            break;
        std::string text(reinterpret_cast<const char*>(r.Ptr(at)), count);
        Text(x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr, text);
        break;
    }
    case 0x012D: {
        // An index past the table selects nothing.
        size_t slot = r.U16(0);
        if (slot < m_objects.size())
            Select(m_objects[slot]);
        break;
    }
    case 0x01F0: DeleteSlot(r.U16(0)); break;
    case 0x02FA: {
        LOGPEN pen;
        // The style is at 0 and the width at 2, mapped as a length; the colour is read from 6.
        pen.lopnStyle = r.U16(0);
        pen.lopnWidth.x = MapLengthX(r.I16(2));
        pen.lopnColor = r.U32(6) & 0xFFFFFF;
        StoreFirstFree(CreatePenIndirect(&pen));
        break;
    }
    case 0x02FC:
        StoreFirstFree(MakeBrush(r.U16(0), r.U32(2), r.U16(6)));
        break;
    case 0x02FB: {
        LOGFONT font = FontHead(r, 0, 2, [&r](size_t at) { return LONG(r.I16(at)); });
        // The face runs from byte 18 to the record's end but keeps at most LF_FACESIZE-1 bytes;
        // reassigning c_str() then cuts it at the first zero byte.
        size_t faceBytes = r.Size() > 18 ? std::min<size_t>(r.Size() - 18, LF_FACESIZE - 1) : 0;
        std::string face(reinterpret_cast<const char*>(r.Ptr(18)), faceBytes);
        face = face.c_str();
        std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", face.c_str());
        StoreFirstFree(MakeFont(font));
        break;
    }
    case 0x00F7:  // palette
    case 0x01F9:  // pattern brush
    case 0x0142:  // DIB pattern brush
    case 0x06FF:  // region
        // An object the player does not make still takes a slot, through the placeholder.
        StoreFirstFree(nullptr);
        break;
    case 0x0F43: {  // StretchDIB
        DWORD rop = r.U32(0);
        int sh = r.I16(6), sw = r.I16(8), sy = r.I16(10), sx = r.I16(12);
        int dh = r.I16(14), dw = r.I16(16), dy = r.I16(18), dx = r.I16(20);
        // The DIB starts at byte 22, and its pixels follow its palette.
        if (r.Size() > 22)
            StretchDib(dx, dy, dw, dh, sx, sy, sw, sh, r.Ptr(22), r.Size() - 22, 0, rop);
        break;
    }
    case 0x0B41: {  // DIBStretchBlt with a bitmap
        DWORD rop = r.U32(0);
        int sh = r.I16(4), sw = r.I16(6), sy = r.I16(8), sx = r.I16(10);
        int dh = r.I16(12), dw = r.I16(14), dy = r.I16(16), dx = r.I16(18);
        if (r.Size() > 20 + sizeof(BITMAPINFOHEADER))
            StretchDib(dx, dy, dw, dh, sx, sy, sw, sh, r.Ptr(20), r.Size() - 20, 0, rop);
        break;
    }
    case 0x0940: {  // DIBBitBlt with a bitmap
        DWORD rop = r.U32(0);
        int sy = r.I16(4), sx = r.I16(6);
        int dh = r.I16(8), dw = r.I16(10), dy = r.I16(12), dx = r.I16(14);
        // Without stretching, the source size is the destination size.
        if (r.Size() > 16 + sizeof(BITMAPINFOHEADER))
            StretchDib(dx, dy, dw, dh, sx, sy, dw, dh, r.Ptr(16), r.Size() - 16, 0, rop);
        break;
    }
    case 0x061D: {  // PatBlt
        POINT a = Map(r.I16(10), r.I16(8));
        // The width and height are added in metafile units before mapping, so the mapped size
        // follows any scaling.
        POINT b = Map(double(r.I16(10)) + r.I16(6), double(r.I16(8)) + r.I16(4));
        PatBlt(m_hdc, a.x, a.y, b.x - a.x, b.y - a.y, r.U32(0));
        break;
    }
    default: break;
    }
    (void)point;
}

////////////////////////////////////////////////////////////////////////////////
// Enhanced metafile records: type (u32), size in bytes (u32), parameters.

void MetafilePlayer::PlayEmf(const std::vector<BYTE>& bytes)
{
    RecordView file(bytes.data(), bytes.size());
    size_t offset = 0;
    while (file.Has(offset, 8)) {
        uint32_t type = file.U32(offset);
        uint32_t size = file.U32(offset + 4);
        // A size must be at least 8, a multiple of 4 and inside the file. Because playback starts
        // at offset 0, the header record reaches EmfRecord too.
        if (size < 8 || (size & 3) || !file.Has(offset, size))
            break;
        RecordView record(bytes.data() + offset + 8, size - 8);
        // The EOF record stops playback before it is handled.
        if (type == EMR_EOF)
            break;
        EmfRecord(type, record);
        offset += size;
    }
}

// Draws a polygon, polyline or Bezier record of 32-bit type `type` (2 to 6); a Bezier whose point
// count does not make whole segments is skipped.
void DrawPointRecord(HDC hdc, uint32_t type, const std::vector<POINT>& pts)
{
    // PolyBezier starts at its first point, so 7 points make 2 segments (7 % 3 == 1). PolyBezierTo
    // continues from the current position, so 6 points make 2.
    if (type == 3)
        Polygon(hdc, pts.data(), int(pts.size()));
    else if (type == 4)
        Polyline(hdc, pts.data(), int(pts.size()));
    else if (type == 6)
        PolylineTo(hdc, pts.data(), DWORD(pts.size()));
    else if (type == 2 && pts.size() % 3 == 1)
        PolyBezier(hdc, pts.data(), DWORD(pts.size()));
    else if (type == 5 && pts.size() % 3 == 0)
        PolyBezierTo(hdc, pts.data(), DWORD(pts.size()));
}

void MetafilePlayer::EmfRecord(uint32_t type, const RecordView& r)
{
    // Reads a 16-byte rectangle as two mapped corners.
    auto rectl = [&](size_t at, POINT& a, POINT& b) {
        a = Map(r.I32(at), r.I32(at + 4));
        b = Map(r.I32(at + 8), r.I32(at + 12));
    };
    // The points of a point record: their count at `countAt`, then from `pointsAt` each point
    // as two numbers of `numberSize` bytes (2 or 4); none when they do not all fit.
    auto poly = [&](size_t countAt, size_t pointsAt, size_t numberSize) {
        size_t count = r.U32(countAt);
        // Once count is at most kMaxPoints, count*2*numberSize cannot overflow.
        if (count > kMaxPoints || !r.Has(pointsAt, count * 2 * numberSize))
            count = 0;
        return Points(count, [&](size_t i) {
            const size_t at = pointsAt + 2 * numberSize * i;
            if (numberSize == 2)
                return Pair{double(r.I16(at)), double(r.I16(at + 2))};
            return Pair{double(r.I32(at)), double(r.I32(at + 4))};
        });
    };
    auto object = [&](uint32_t index) -> HGDIOBJ {
        // A set top bit selects a stock object by the low bits; other indexes read the slot table,
        // giving null past its end.
        if (index & 0x80000000u)
            return GetStockObject(int(index & 0x7FFFFFFF));
        return index < m_objects.size() ? m_objects[index] : nullptr;
    };

    switch (type) {
    // Extents and origins are only stored; Map applies them to every coordinate.
    case 9: m_winExt = Pair{double(r.I32(0)), double(r.I32(4))}; break;
    case 10: m_winOrg = Pair{double(r.I32(0)), double(r.I32(4))}; break;
    case 11: m_vpExt = Pair{double(r.I32(0)), double(r.I32(4))}; break;
    case 12: m_vpOrg = Pair{double(r.I32(0)), double(r.I32(4))}; break;
    case 17: m_mapMode = int(r.U32(0)); break;
    case 18: SetBkMode(m_hdc, int(r.U32(0))); break;
    case 19: SetPolyFillMode(m_hdc, int(r.U32(0))); break;
    case 20: SetROP2(m_hdc, int(r.U32(0))); break;
    case 22: SetTextAlign(m_hdc, r.U32(0)); break;
    case 24: SetTextColor(m_hdc, r.U32(0) & 0xFFFFFF); break;
    case 25: SetBkColor(m_hdc, r.U32(0) & 0xFFFFFF); break;
    case 27: {
        POINT p = Map(r.I32(0), r.I32(4));
        MoveToEx(m_hdc, p.x, p.y, nullptr);
        break;
    }
    case 54: {
        POINT p = Map(r.I32(0), r.I32(4));
        LineTo(m_hdc, p.x, p.y);
        break;
    }
    case 15: {
        POINT p = Map(r.I32(0), r.I32(4));
        SetPixelV(m_hdc, p.x, p.y, r.U32(8) & 0xFFFFFF);
        break;
    }
    case 30: {
        POINT a, b;
        rectl(0, a, b);
        IntersectClipRect(m_hdc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        break;
    }
    case 33: SaveDC(m_hdc); break;
    case 34:
        // As with Windows metafiles, one level is restored for any negative value.
        if (r.I32(0) < 0)
            RestoreDC(m_hdc, -1);
        break;
    case 42:
    case 43: {
        POINT a, b;
        rectl(0, a, b);
        if (type == 42)
            Ellipse(m_hdc, a.x, a.y, b.x, b.y);
        else
            Rectangle(m_hdc, a.x, a.y, b.x, b.y);
        break;
    }
    case 44: {
        POINT a, b;
        rectl(0, a, b);
        RoundRect(m_hdc, a.x, a.y, b.x, b.y, MapLengthX(r.I32(16)), MapLengthY(r.I32(20)));
        break;
    }
    case 45:
    case 46:
    case 47: {
        POINT a, b;
        rectl(0, a, b);
        POINT s = Map(r.I32(16), r.I32(20)), e = Map(r.I32(24), r.I32(28));
        const ArcShape shape = type == 45 ? ArcShape::Arc : type == 46 ? ArcShape::Chord : ArcShape::Pie;
        DrawArc(m_hdc, shape, a, b, s, e);
        break;
    }
    case 3:
    case 4:
    case 6:
    case 2:
    case 5: {
        // The bounds come first, in 16 bytes, then the count at 16 and the 32-bit points at 20.
        DrawPointRecord(m_hdc, type, poly(16, 20, 4));
        break;
    }
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: {
        // The 16-bit point records are the 32-bit ones 83 type numbers further on.
        DrawPointRecord(m_hdc, type - 83, poly(16, 20, 2));
        break;
    }
    case 90:
    case 91: {
        // The polygon counts start at 24, followed by 16-bit points, and they must add up to the
        // stated total or nothing is drawn.
        size_t polys = r.U32(16);
        size_t total = r.U32(20);
        if (polys > kMaxPoints || total > kMaxPoints || !r.Has(24, polys * 4))
            break;
        size_t base = 24 + polys * 4;
        if (!r.Has(base, total * 4))
            break;
        std::vector<INT> counts;
        size_t sum = 0;
        for (size_t i = 0; i < polys; i++) {
            counts.push_back(INT(r.U32(24 + 4 * i)));
            sum += r.U32(24 + 4 * i);
        }
        if (sum != total)
            break;
        auto pts = Points(total, [&](size_t i) {
            return Pair{double(r.I16(base + 4 * i)), double(r.I16(base + 4 * i + 2))};
        });
        // Type 91 fills polygons. Type 90 draws polylines, which take DWORD counts.
        if (type == 91) {
            PolyPolygon(m_hdc, pts.data(), counts.data(), int(counts.size()));
        } else {
            std::vector<DWORD> lines(counts.begin(), counts.end());
            PolyPolyline(m_hdc, pts.data(), lines.data(), DWORD(lines.size()));
        }
        break;
    }
    case 37: Select(object(r.U32(0))); break;
    case 40: DeleteSlot(r.U32(0)); break;
    case 38: {
        LOGPEN pen;
        // The slot index is at 0, the style at 4, the width at 8 (mapped as a length) and the
        // colour at 16.
        pen.lopnStyle = r.U32(4);
        pen.lopnWidth.x = MapLengthX(r.I32(8));
        pen.lopnColor = r.U32(16) & 0xFFFFFF;
        Store(r.U32(0), CreatePenIndirect(&pen));
        break;
    }
    case 95: {
        LOGPEN pen;
        // Only the style bits are kept, and a pen whose brush style is BS_NULL becomes PS_NULL.
        pen.lopnStyle = r.U32(20) & (PS_STYLE_MASK);
        pen.lopnWidth.x = MapLengthX(r.I32(24));
        pen.lopnColor = r.U32(32) & 0xFFFFFF;
        if (r.U32(28) == BS_NULL)
            pen.lopnStyle = PS_NULL;
        Store(r.U32(0), CreatePenIndirect(&pen));
        break;
    }
    case 39:
        Store(r.U32(0), MakeBrush(r.U32(4), r.U32(8), r.U32(12)));
        break;
    case 82: {
        // The font fields start after the slot index at 4. The face is UTF-16 at 32, stopped at a
        // zero or at LF_FACESIZE characters, and converted for the narrow LOGFONT.
        LOGFONT font = FontHead(r, 4, 4, [&r](size_t at) { return LONG(r.I32(at)); });
        std::u16string face;
        for (size_t i = 0; i < LF_FACESIZE && r.Has(32 + 2 * i, 2); i++) {
            char16_t c = char16_t(r.U16(32 + 2 * i));
            if (!c)
                break;
            face.push_back(c);
        }
        std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", codepage::FromUtf16(face).c_str());
        Store(r.U32(0), MakeFont(font));
        break;
    }
    case 84: {
        // bounds (16), graphics mode, scales (12), then the text record
        const size_t at = 28;
        int x = r.I32(at), y = r.I32(at + 4);
        size_t chars = r.U32(at + 8);
        size_t offString = r.U32(at + 12);
        UINT options = r.U32(at + 16);
        RECT rect{r.I32(at + 20), r.I32(at + 24), r.I32(at + 28), r.I32(at + 32)};
        if (offString < 8)
            break;
        offString -= 8;  // offsets count from the record's start
        // At most 65,536 UTF-16 units, all inside the record.
        if (chars > 65536 || !r.Has(offString, chars * 2))
            break;
        std::u16string text;
        for (size_t i = 0; i < chars; i++)
            text.push_back(char16_t(r.U16(offString + 2 * i)));
        bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        // The record's rectangle is used only when opaquing or clipping is set; other option bits
        // are dropped.
        Text(x, y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr, codepage::FromUtf16(text));
        break;
    }
    case 81: {  // StretchDIBits
        int dx = r.I32(16), dy = r.I32(20), sx = r.I32(24), sy = r.I32(28), sw = r.I32(32), sh = r.I32(36);
        // The offsets count from the record's start, 8 bytes before this view, hence the -8
        // wherever they are used.
        size_t offBmi = r.U32(40), cbBmi = r.U32(44), offBits = r.U32(48), cbBits = r.U32(52);
        DWORD rop = r.U32(60);
        int dw = r.I32(64), dh = r.I32(68);
        // The bits must start at or after the end of the header and palette and lie wholly within
        // the record.
        if (offBmi < 8 || offBits < offBmi + cbBmi || !r.Has(offBits - 8, cbBits))
            break;
        // The DIB passed spans from its header to the end of the bits, and its bits offset is
        // relative to that header.
        StretchDib(dx, dy, dw, dh, sx, sy, sw, sh, r.Ptr(offBmi - 8), (offBits - offBmi) + cbBits,
                   offBits - offBmi, rop);
        break;
    }
    default: break;
    }
}

HENHMETAFILE NewMetafile(bool wmf, const BYTE* bits, size_t size)
{
    auto metafile = std::make_unique<HENHMETAFILE__>();
    metafile->windowsMetafile = wmf;
    // The bytes are copied, and the raw handle is owned by the caller until DeleteEnhMetaFile.
    metafile->bytes.assign(bits, bits + size);
    return metafile.release();
}

} // namespace

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC, const METAFILEPICT* pict)
{
    if (!bits || size < 18)
        return nullptr;
    RecordView header(bits, size);
    uint16_t type = header.U16(0);
    // Only a type 1 or 2 header whose size field is 9 words is accepted, and a METAFILEPICT in any
    // mode but anisotropic or text is refused.
    if ((type != 1 && type != 2) || header.U16(2) != 9)
        return nullptr;
    if (pict && pict->mm != MM_ANISOTROPIC && pict->mm != MM_TEXT_PICT)
        return nullptr;
    HENHMETAFILE metafile = NewMetafile(true, bits, size);
    metafile->header.iType = EMR_HEADER;
    metafile->header.nSize = sizeof(ENHMETAHEADER);
    metafile->header.dSignature = ENHMETA_SIGNATURE;
    metafile->header.nBytes = size;
    // nHandles comes from the file header at byte 10 and sizes the player's slot table.
    metafile->header.nHandles = WORD(std::min<uint32_t>(header.U16(10), 65535));
    return metafile;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bits)
{
    if (!bits || size < sizeof(ENHMETAHEADER))
        return nullptr;
    ENHMETAHEADER header;
    std::memcpy(&header, bits, sizeof header);
    // The smallest header accepted is 88 bytes, and it must fit in the given size.
    if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE || header.nSize < 88 ||
        header.nSize > size)
        return nullptr;
    // A non-zero nBytes limits how many bytes are kept.
    HENHMETAFILE metafile = NewMetafile(false, bits, std::min<size_t>(size, header.nBytes ? header.nBytes : size));
    metafile->header = header;

    // the palette sits in the EOF record
    RecordView file(metafile->bytes.data(), metafile->bytes.size());
    size_t offset = 0;
    while (file.Has(offset, 8)) {
        uint32_t type = file.U32(offset), recordSize = file.U32(offset + 4);
        if (recordSize < 8 || !file.Has(offset, recordSize))
            break;
        if (type == EMR_EOF) {
            size_t entries = file.U32(offset + 8);
            // The palette offset at +12 counts from the EOF record's start and must be at least
            // 20. At most 256 entries are read.
            size_t at = offset + file.U32(offset + 12);
            if (entries <= 256 && file.U32(offset + 12) >= 20 && file.Has(at, entries * 4)) {
                for (size_t i = 0; i < entries; i++) {
                    const BYTE* e = metafile->bytes.data() + at + 4 * i;
                    metafile->palette.push_back(PALETTEENTRY{e[0], e[1], e[2], e[3]});
                }
            }
            break;
        }
        offset += recordSize;
    }
    return metafile;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header)
{
    if (!metafile)
        return 0;
    if (header)
        std::memcpy(header, &metafile->header, std::min<size_t>(size, sizeof(ENHMETAHEADER)));
    // The full header size is returned whatever `size` is; only min(size, header size) bytes are
    // copied.
    return sizeof(ENHMETAHEADER);
}

UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE metafile, UINT count, PALETTEENTRY* entries)
{
    if (!metafile)
        return 0;
    // With no buffer, the entry count is returned. Otherwise at most `count` entries are copied
    // and their number returned.
    if (!entries)
        return UINT(metafile->palette.size());
    UINT n = std::min<UINT>(count, UINT(metafile->palette.size()));
    std::copy(metafile->palette.begin(), metafile->palette.begin() + n, entries);
    return n;
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE metafile, const RECT* rect)
{
    if (!hdc || !metafile || !rect)
        return FALSE;
    const ENHMETAHEADER& h = metafile->header;
    RECTL bounds = h.rclBounds;
    // A Windows metafile uses its nHandles as it is, even 0; an enhanced one gets at least one
    // slot.
    size_t slots = metafile->windowsMetafile ? h.nHandles : std::max<size_t>(h.nHandles, 1);
    // When this function returns, the player's destructor restores the DC and deletes its objects.
    MetafilePlayer player(hdc, *rect, metafile->windowsMetafile, bounds, slots);
    if (metafile->windowsMetafile)
        player.PlayWmf(metafile->bytes);
    else
        player.PlayEmf(metafile->bytes);
    // TRUE whenever playback ran, whatever the records drew.
    return TRUE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    if (!metafile)
        return FALSE;
    delete metafile;
    return TRUE;
}
