#include "platform/gdi/FontEngine.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/FontMatchCache.h"
#include "platform/gdi/FontPreparation.h"
#include "platform/gdi/FontconfigScope.h"
#include "platform/gdi/Raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <map>
#include <vector>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

namespace gdi {

namespace {

// FreeType objects are not thread-safe: every use goes through this lock.
std::recursive_mutex& FtLock()
{
    static auto* m = new std::recursive_mutex;
    return *m;
}

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    return library;
}

using MatchKey = std::tuple<std::string, bool, bool>;

// What fontconfig answered in this process (or a remembered answer), by family and style.
struct Matches {
    std::map<MatchKey, FaceFile> answers;
    bool rememberedRead = false;    // the remembered answers were looked for
    bool fontconfigStarted = false;
    bool learned = false;           // fontconfig answered something the file lacks
};

Matches& MatchState()
{
    static auto* state = new Matches;
    return *state;
}

// Takes in the answers remembered by an earlier start, when they are still valid; once, by the
// first caller, under the FreeType lock.
void ReadRememberedMatches(Matches& state)
{
    if (state.rememberedRead)
        return;
    state.rememberedRead = true;
    const std::optional<std::vector<RememberedFace>> remembered = FontMatchCache::Load(FontMatchCache::DefaultPath());
    if (!remembered)
        return;
    for (const RememberedFace& face : *remembered)
        state.answers.emplace(MatchKey{face.family, face.bold, face.italic}, face.face);
}

// A family name and style as fontconfig resolves them to a file.
FaceFile Match(const std::string& family, bool bold, bool italic)
{
    std::lock_guard lock(FtLock());
    Matches& state = MatchState();
    ReadRememberedMatches(state);
    auto key = std::make_tuple(family, bold, italic);
    if (auto it = state.answers.find(key); it != state.answers.end())
        return it->second;
    FaceFile out;
    FontconfigScope::Untracked([] { return FcInit(); });
    state.fontconfigStarted = true;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            out.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            out.family = reinterpret_cast<const char*>(name);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Fontconfig's synthetic-bold rule raises the weight of a face that has no bold
        // and asks for emboldening instead: such a file is regular, so bold is drawn here.
        FcBool embolden = FcFalse;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        out.index = index;
        out.bold = weight >= FC_WEIGHT_DEMIBOLD && !embolden;
        out.italic = slant != FC_SLANT_ROMAN;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    state.answers[key] = out;
    state.learned = true;
    return out;
}

// Writes every answer fontconfig gave in this process, with those remembered before, for the
// next start; nothing when fontconfig gave none.
void RememberMatches()
{
    std::lock_guard lock(FtLock());
    Matches& state = MatchState();
    if (!state.learned)
        return;
    std::vector<RememberedFace> faces;
    for (const auto& [key, face] : state.answers)
        if (!face.path.empty())
            faces.push_back(RememberedFace{std::get<0>(key), std::get<1>(key), std::get<2>(key), face});
    if (FontMatchCache::Save(FontMatchCache::DefaultPath(), faces, FontMatchCache::FontconfigInputs()))
        state.learned = false;
}

// The files of the faces opened so far, by face.
std::map<FT_Face, FaceFile>& FaceFiles()
{
    static auto* files = new std::map<FT_Face, FaceFile>;
    return *files;
}

FT_Face OpenFace(const FaceFile& file)
{
    static std::map<FaceFile, FT_Face> faces;
    std::lock_guard lock(FtLock());
    if (auto it = faces.find(file); it != faces.end())
        return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.path.c_str(), file.index, &face) != 0)
        face = nullptr;
    faces[file] = face;
    if (face)
        FaceFiles().emplace(face, file);
    return face;
}

const char* const kSong = "AR PL UMing CN";
const char* const kHei = "WenQuanYi Micro Hei";
const char* const kSans = "DejaVu Sans";

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// False for the characters that draw nothing: controls and the spaces.
bool Visible(char32_t ch)
{
    if (ch <= 0x20 || (ch >= 0x7F && ch <= 0xA0) || ch == 0x3000 || ch == 0xFEFF)
        return false;
    return !(ch >= 0x2000 && ch <= 0x200F) && !(ch >= 0x2028 && ch <= 0x202F);
}

class FtSizedFont final : public SizedFont {
public:
    // `emX` is the horizontal em when the font is narrowed or widened (0: the same as `em`);
    // `aliased` renders without grey levels.
    // `fallbacks` are asked in order for characters the face lacks.
    // `bold` thickens the face's outlines (it has no bold of its own); `fallbackBold` those of
    // the fallbacks.
    FtSizedFont(FT_Face face, const std::vector<FT_Face>& fallbacks, int em, int emX, bool bold, bool fallbackBold,
                bool italic, bool aliased, std::string family)
        : m_face(face), m_em(std::max(1, em)), m_emX(emX > 0 ? emX : std::max(1, em)), m_bold(bold),
          m_fallbackBold(fallbackBold), m_italic(italic), m_aliased(aliased), m_family(std::move(family))
    {
        FT_New_Size(m_face, &m_size);
        for (FT_Face fallback : fallbacks) {
            FT_Size size = nullptr;
            if (fallback && fallback != m_face && FT_New_Size(fallback, &size) == 0)
                m_fallbacks.emplace_back(fallback, size);
        }
        ComputeMetrics();
    }
    ~FtSizedFont() override
    {
        std::lock_guard lock(FtLock());
        if (m_size)
            FT_Done_Size(m_size);
        for (auto& [face, size] : m_fallbacks)
            FT_Done_Size(size);
    }

    const FontMetrics& Metrics() const override { return m_metrics; }
    const std::string& FamilyName() const override { return m_family; }

    const Glyph& GlyphFor(char32_t ch) override
    {
        if (ch < 128)
            if (const Glyph* cached = m_ascii[ch].load(std::memory_order_acquire))
                return *cached;
        std::lock_guard lock(FtLock());
        auto it = m_glyphs.find(ch);
        if (it == m_glyphs.end())
            it = m_glyphs.emplace(ch, std::make_unique<Glyph>(Render(ch, 0.0, nullptr, nullptr))).first;
        if (ch < 128)
            m_ascii[ch].store(it->second.get(), std::memory_order_release);
        return *it->second;
    }

    int Advance(char32_t ch) override { return GlyphFor(ch).advance; }

    Glyph RotatedGlyph(char32_t ch, double radians, double& advanceX, double& advanceY) override
    {
        std::lock_guard lock(FtLock());
        return Render(ch, radians, &advanceX, &advanceY);
    }

    bool SourceFor(char32_t ch, GlyphSource& out) override
    {
        std::lock_guard lock(FtLock());
        auto it = m_sources.find(ch);
        if (it == m_sources.end())
            it = m_sources.emplace(ch, FindSource(ch)).first;
        out = it->second;
        return !out.path.empty();
    }

private:
    // The face Render takes the character from, by the same rules, without rendering it.
    GlyphSource FindSource(char32_t ch)
    {
        GlyphSource source;
        const auto pick = [&](FT_Face f, bool bold, bool acceptBlank) {
            const FT_UInt index = FT_Get_Char_Index(f, ch);
            if (index == 0 && !acceptBlank)
                return false;
            if (!acceptBlank && Visible(ch)) {
                if (FT_Load_Glyph(f, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
                    return false;
                if (f->glyph->format == FT_GLYPH_FORMAT_OUTLINE && f->glyph->outline.n_points == 0)
                    return false;
            }
            const auto file = FaceFiles().find(f);
            if (file == FaceFiles().end())
                return false;
            source.path = file->second.path;
            source.faceIndex = file->second.index;
            source.glyph = index;
            source.embolden = bold;
            return true;
        };
        bool found = pick(m_face, m_bold, false);
        for (auto it = m_fallbacks.begin(); !found && it != m_fallbacks.end(); ++it)
            found = pick(it->first, m_fallbackBold, false);
        if (!found && !pick(m_face, m_bold, true))
            return GlyphSource{};
        source.em = m_em;
        source.emX = m_emX;
        source.oblique = m_italic;
        return source;
    }

    void ComputeMetrics()
    {
        std::lock_guard lock(FtLock());
        FT_Activate_Size(m_size);
        FT_Set_Pixel_Sizes(m_face, static_cast<FT_UInt>(m_emX), static_cast<FT_UInt>(m_em));
        const double upem = m_face->units_per_EM ? m_face->units_per_EM : 2048;
        const double scale = m_em / upem;
        const double scaleX = m_emX / upem;
        double ascent = m_face->ascender, descent = -m_face->descender;
        double avg = 0;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2))) {
            if (os2->usWinAscent + os2->usWinDescent > 0) {
                ascent = os2->usWinAscent;
                descent = os2->usWinDescent;
            }
            avg = os2->xAvgCharWidth;
        }
        FontMetrics& m = m_metrics;
        m.emPixels = m_em;
        m.ascent = static_cast<int>(std::lround(ascent * scale));
        m.descent = static_cast<int>(std::lround(descent * scale));
        m.height = m.ascent + m.descent;
        m.internalLeading = std::max(0, m.height - m_em);
        m.externalLeading = 0;
        m.fixedPitch = FT_IS_FIXED_WIDTH(m_face);
        m.maxCharWidth = static_cast<int>(std::lround(m_face->max_advance_width * scaleX));
        // The average width of Latin letters: a CJK face's own average would be a full-width one.
        const int x = GlyphFor(U'x').advance;
        m.aveCharWidth = avg > 0 && avg * scale <= m_em * 0.75 ? static_cast<int>(std::lround(avg * scaleX)) : x;
        if (m.aveCharWidth <= 0)
            m.aveCharWidth = std::max(1, m_em / 2);
        if (m_bold)
            m.maxCharWidth += 1;
        m.underlineThickness = std::max(1, static_cast<int>(std::lround(m_face->underline_thickness * scale)));
        m.underlinePosition = std::max(1, static_cast<int>(std::lround(-m_face->underline_position * scale)));
        m.strikeoutPosition = std::max(1, static_cast<int>(std::lround(m_em * 0.3)));
    }

    Glyph Render(char32_t ch, double radians, double* advanceX, double* advanceY)
    {
        Glyph g;
        const bool rotated = radians != 0.0 || advanceX;
        // The glyph comes from the first face that draws the character: the font's own face,
        // then the fallbacks (bold when the font asked for bold, since they are regular faces).
        // A face that maps a visible character to an empty outline only has a blank stand-in.
        FT_Face face = nullptr;
        bool embolden = false;
        const auto load = [&](FT_Face f, FT_Size size, bool bold, bool acceptBlank) {
            const FT_UInt index = FT_Get_Char_Index(f, ch);
            if (index == 0 && !acceptBlank)
                return false;
            FT_Activate_Size(size);
            FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(m_emX), static_cast<FT_UInt>(m_em));
            FT_Int32 flags = FT_LOAD_DEFAULT;
            if (rotated || bold || m_italic)
                flags |= FT_LOAD_NO_BITMAP;
            if (rotated) {
                FT_Matrix matrix;
                matrix.xx = static_cast<FT_Fixed>(std::cos(radians) * 0x10000);
                matrix.xy = static_cast<FT_Fixed>(-std::sin(radians) * 0x10000);
                matrix.yx = static_cast<FT_Fixed>(std::sin(radians) * 0x10000);
                matrix.yy = static_cast<FT_Fixed>(std::cos(radians) * 0x10000);
                FT_Set_Transform(f, &matrix, nullptr);
            }
            const FT_Error error = FT_Load_Glyph(f, index, flags);
            if (rotated)
                FT_Set_Transform(f, nullptr, nullptr);
            if (error)
                return false;
            const FT_GlyphSlot slot = f->glyph;
            if (!acceptBlank && slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points == 0 && Visible(ch))
                return false;
            face = f;
            embolden = bold;
            return true;
        };
        bool found = load(m_face, m_size, m_bold, false);
        for (auto it = m_fallbacks.begin(); !found && it != m_fallbacks.end(); ++it)
            found = load(it->first, it->second, m_fallbackBold, false);
        // No face draws it: the font's own glyph for it (its missing-character box).
        if (!found && !load(m_face, m_size, m_bold, true))
            return g;
        FT_GlyphSlot slot = face->glyph;
        FT_Pos extra = 0;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (m_italic) {
                FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
            if (embolden) {
                extra = std::max<FT_Pos>(32, m_em * 64 / 24);
                FT_Outline_Embolden(&slot->outline, extra);
            }
        }
        // The pen moves by the glyph's own advance. For an outline that is its design advance:
        // the hinted one can come out a pixel wider or narrower for some glyphs than for others
        // of the same design width (the half-width Latin letters of the Song faces), which
        // opens gaps inside words. A bitmap strike's advance is its own already.
        FT_Pos advance = slot->advance.x;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
            advance = (slot->linearHoriAdvance + 0x200) >> 10;  // 16.16 to 26.6
        if (advanceX) {
            const double length = (advance + extra) / 64.0;
            *advanceX = length * std::cos(radians);
            *advanceY = length * std::sin(radians);
        }
        g.advance = static_cast<int>((advance + extra + 32) >> 6);
        if (FT_Render_Glyph(slot, m_aliased ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return g;
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y) {
            const uint8_t* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                uint8_t v = 0;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    v = (row[x / 8] & (0x80 >> (x & 7))) ? 255 : 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    v = row[x];
                g.coverage[static_cast<size_t>(y) * g.width + x] = v;
            }
        }
        return g;
    }

    FT_Face m_face;
    FT_Size m_size = nullptr;
    std::vector<std::pair<FT_Face, FT_Size>> m_fallbacks;
    int m_em;
    int m_emX;
    bool m_bold;
    bool m_fallbackBold;
    bool m_italic;
    bool m_aliased;
    std::string m_family;
    FontMetrics m_metrics;
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> m_glyphs;
    std::array<std::atomic<const Glyph*>, 128> m_ascii{};
    std::unordered_map<char32_t, GlyphSource> m_sources;
};

// The window-control symbol face: its glyphs (caption buttons, arrows, check marks) are drawn
// here on the em square, so no symbol font file is needed.
class SymbolFont final : public SizedFont {
public:
    explicit SymbolFont(int em) : m_em(std::max(4, em))
    {
        m_metrics.emPixels = m_em;
        m_metrics.ascent = m_em;
        m_metrics.descent = 0;
        m_metrics.height = m_em;
        m_metrics.aveCharWidth = m_em;
        m_metrics.maxCharWidth = m_em;
        m_metrics.underlinePosition = 1;
        m_metrics.strikeoutPosition = m_em / 2;
    }
    const FontMetrics& Metrics() const override { return m_metrics; }
    const std::string& FamilyName() const override { return m_family; }
    const Glyph& GlyphFor(char32_t ch) override
    {
        std::lock_guard lock(FtLock());
        auto it = m_glyphs.find(ch);
        if (it == m_glyphs.end())
            it = m_glyphs.emplace(ch, std::make_unique<Glyph>(Draw(ch))).first;
        return *it->second;
    }
    int Advance(char32_t) override { return m_em; }
    Glyph RotatedGlyph(char32_t ch, double, double& advanceX, double& advanceY) override
    {
        advanceX = m_em;
        advanceY = 0;
        return GlyphFor(ch);
    }
    // Its glyphs are drawn here, not taken from a face file: a printer gets their pictures.
    bool SourceFor(char32_t, GlyphSource&) override { return false; }

private:
    Glyph Draw(char32_t ch) const
    {
        const double e = m_em;
        const double t = std::max(1.0, std::round(e / 9));  // stroke thickness
        std::vector<PointList> shapes;
        auto quad = [&](double x0, double y0, double x1, double y1) {  // a thick segment
            const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
            const double nx = -dy / len * t / 2, ny = dx / len * t / 2;
            shapes.push_back({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}});
        };
        auto box = [&](double l, double tp, double r, double b) { shapes.push_back({{l, tp}, {r, tp}, {r, b}, {l, b}}); };
        auto frame = [&](double l, double tp, double r, double b, double top) {
            box(l, tp, r, tp + top);
            box(l, b - t, r, b);
            box(l, tp, l + t, b);
            box(r - t, tp, r, b);
        };
        const double a = e * 0.25, b = e * 0.75, mid = e / 2, half = e * 0.22;
        switch (ch) {
        case U'r': quad(a, a, b, b); quad(b, a, a, b); break;
        case U'8': quad(e * 0.35, e * 0.35, e * 0.65, e * 0.65); quad(e * 0.65, e * 0.35, e * 0.35, e * 0.65); break;
        case U'0': box(a, b - 2 * t, b, b); break;
        case U'1': frame(a, a, b, b, 2 * t); break;
        case U'2': frame(e * 0.38, e * 0.2, e * 0.8, e * 0.6, 2 * t); box(e * 0.2, e * 0.4, e * 0.62, e * 0.8);
                   break;
        case U'3': shapes.push_back({{mid - half / 2, mid}, {mid + half / 2, mid - half}, {mid + half / 2, mid + half}}); break;
        case U'4': shapes.push_back({{mid + half / 2, mid}, {mid - half / 2, mid - half}, {mid - half / 2, mid + half}}); break;
        case U'5': shapes.push_back({{mid, mid - half / 2}, {mid + half, mid + half / 2}, {mid - half, mid + half / 2}}); break;
        case U'6': shapes.push_back({{mid, mid + half / 2}, {mid - half, mid - half / 2}, {mid + half, mid - half / 2}}); break;
        case U'a': quad(e * 0.25, e * 0.5, e * 0.42, e * 0.68); quad(e * 0.42, e * 0.68, e * 0.75, e * 0.3); break;
        case U'h': shapes.push_back(EllipsePoints(mid, mid, e * 0.12, e * 0.12)); break;
        case U'i': shapes.push_back(EllipsePoints(mid, mid, e * 0.25, e * 0.25)); break;
        case U'v': quad(e * 0.3, e * 0.4, mid, e * 0.62); quad(mid, e * 0.62, e * 0.7, e * 0.4); break;  // chevron down
        default: break;
        }
        Glyph g;
        g.advance = m_em;
        g.width = m_em;
        g.height = m_em;
        g.top = m_em;
        g.coverage.assign(static_cast<size_t>(m_em) * m_em, 0);
        const RowSet rows = ScanPolygons(shapes, true);
        for (size_t i = 0; i < rows.rows.size(); ++i) {
            const int y = rows.top + static_cast<int>(i);
            if (y < 0 || y >= m_em)
                continue;
            for (const auto& span : rows.rows[i])
                for (int x = std::max(0, span.first); x < std::min(m_em, span.second); ++x)
                    g.coverage[static_cast<size_t>(y) * m_em + x] = 255;
        }
        return g;
    }

    int m_em;
    FontMetrics m_metrics;
    std::string m_family = "Marlett";
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> m_glyphs;
};

} // namespace

std::string FamilyFor(const LOGFONT& log)
{
    const std::string face = Lower(codepage::GbkToUtf8(std::string_view(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE))));
    if (face == "新宋体" || face == "宋体" || face == "simsun" || face == "nsimsun")
        return kSong;
    if (face == "arial" || face == "arial black" || face == "helvetica" || face == "arial narrow")
        return "Liberation Sans";
    if (face == "times new roman" || face == "times")
        return "Liberation Serif";
    if (face == "courier new" || face == "courier" || face == "fixedsys" || face == "terminal" || face == "consolas")
        return "Liberation Mono";
    if (face == "tahoma" || face == "ms sans serif" || face == "ms shell dlg" || face == "ms shell dlg 2" ||
        face == "system" || face == "verdana" || face == "segoe ui" || face == "microsoft sans serif")
        return kSans;
    const bool chinese = std::any_of(face.begin(), face.end(), [](char c) { return (c & 0x80) != 0; });
    if (chinese || face == "simhei" || face == "microsoft yahei" || face == "kaiti" || face == "fangsong")
        return kHei;
    if (face == "marlett")
        return "Marlett";
    if (!face.empty())
        return face;  // fontconfig chooses its nearest
    if (log.lfCharSet == GB2312_CHARSET)
        return kSong;
    const int family = log.lfPitchAndFamily & 0xF0;
    if (family == FF_ROMAN)
        return "Liberation Serif";
    if (family == FF_MODERN || (log.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        return "Liberation Mono";
    return kSans;
}

std::shared_ptr<SizedFont> FontFor(const LOGFONT& log, double scale)
{
    const std::string family = FamilyFor(log);
    const std::string faceName = Lower(std::string(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE)));
    if (faceName == "marlett") {
        static std::map<int, std::shared_ptr<SizedFont>> symbols;
        std::lock_guard lock(FtLock());
        const double pixels = std::fabs(log.lfHeight * scale);
        const int em = std::clamp(static_cast<int>(std::lround(log.lfHeight ? pixels : 13 * std::fabs(scale))), 4, 512);
        auto& slot = symbols[em];
        if (!slot)
            slot = std::make_shared<SymbolFont>(em);
        return slot;
    }
    const bool bold = log.lfWeight >= FW_SEMIBOLD || faceName == "arial black";
    const bool italic = log.lfItalic != 0;
    const FaceFile file = Match(family, bold, italic);
    // Characters the face lacks come from the CJK face, then from the wide-coverage Latin one.
    const FaceFile fallbackFiles[] = {Match(kHei, false, false), Match(kSans, false, false)};
    std::lock_guard lock(FtLock());
    FT_Face face = OpenFace(file);
    std::vector<FT_Face> fallbacks;
    for (const FaceFile& fallbackFile : fallbackFiles)
        if (FT_Face fallback = OpenFace(fallbackFile))
            fallbacks.push_back(fallback);
    if (!face && !fallbacks.empty())
        face = fallbacks.front();
    if (!face)
        return nullptr;
    // Negative heights are the em size, positive ones the cell (ascent + descent).
    double pixels = std::fabs(log.lfHeight * scale);
    int em = static_cast<int>(std::lround(pixels));
    if (log.lfHeight == 0) {
        em = static_cast<int>(std::lround(12 * std::fabs(scale)));
    } else if (log.lfHeight > 0) {
        double cell = face->ascender - face->descender;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
            if (os2->usWinAscent + os2->usWinDescent > 0)
                cell = os2->usWinAscent + os2->usWinDescent;
        em = static_cast<int>(std::lround(pixels * face->units_per_EM / cell));
    }
    em = std::clamp(em, 1, 2048);
    const bool synthBold = bold && !file.bold;
    const bool synthItalic = italic && !file.italic;
    const bool aliased = log.lfQuality == NONANTIALIASED_QUALITY;
    // A width asks for that average character width: the em is stretched horizontally to match.
    int emX = 0;
    if (log.lfWidth != 0) {
        double average = 0;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
            average = os2->xAvgCharWidth * static_cast<double>(em) / face->units_per_EM;
        if (average <= 0 || average > em * 0.75)
            average = em / 2.0;
        emX = std::clamp(static_cast<int>(std::lround(em * std::fabs(log.lfWidth * scale) / average)), 1, 4096);
    }
    static std::map<std::tuple<FT_Face, int, int, bool, bool, bool, bool>, std::weak_ptr<SizedFont>> cache;
    static std::vector<std::shared_ptr<SizedFont>> recent;  // keeps the latest fonts warm
    const auto key = std::make_tuple(face, em, emX, synthBold, bold, synthItalic, aliased);
    if (auto it = cache.find(key); it != cache.end())
        if (auto live = it->second.lock())
            return live;
    auto font = std::make_shared<FtSizedFont>(face, fallbacks, em, emX, synthBold, bold, synthItalic, aliased, file.family);
    cache[key] = font;
    recent.push_back(font);
    if (recent.size() > 64)
        recent.erase(recent.begin());
    return font;
}

std::string_view TextBytes(const char* text, int count)
{
    if (!text)
        return {};
    if (count < 0)
        return std::string_view(text);
    return std::string_view(text, static_cast<size_t>(count));
}

namespace {

// Double-byte characters of code page 936, a row per lead byte: the row is converted the first
// time one of its characters is needed, in one pass of one converter straight to UTF-32 (each
// pair gives one character; a pair the code page does not define reads as U+FFFD and the pass
// goes on after it).
char32_t DoubleByte(uint8_t lead, uint8_t trail)
{
    constexpr int kTrails = 0x100 - 0x40;
    static std::array<std::unique_ptr<std::array<char32_t, kTrails>>, 127> tables;
    static std::array<std::once_flag, 127> once;
    const int li = lead - 0x81;
    std::call_once(once[static_cast<size_t>(li)], [li] {
        auto table = std::make_unique<std::array<char32_t, kTrails>>();
        table->fill(U'\uFFFD');
        std::array<char, 2 * kTrails> pairs{};
        for (int t = 0; t < kTrails; ++t) {
            pairs[static_cast<size_t>(2 * t)] = static_cast<char>(0x81 + li);
            pairs[static_cast<size_t>(2 * t + 1)] = static_cast<char>(0x40 + t);
        }
        const iconv_t cd = iconv_open("UTF-32LE", "CP936");
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            char* in = pairs.data();
            size_t inLeft = pairs.size();
            char* out = reinterpret_cast<char*>(table->data());
            size_t outLeft = sizeof(char32_t) * kTrails;
            while (inLeft >= 2 && outLeft >= sizeof(char32_t)) {
                if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
                    break;
                // An undefined pair: it keeps U+FFFD and the pass resumes at the next one.
                const size_t pair = static_cast<size_t>(in - pairs.data()) / 2 + 1;
                in = pairs.data() + 2 * pair;
                inLeft = pairs.size() - 2 * std::min(pair, static_cast<size_t>(kTrails));
                out = reinterpret_cast<char*>(table->data() + std::min(pair, static_cast<size_t>(kTrails)));
                outLeft = sizeof(char32_t) * (kTrails - std::min(pair, static_cast<size_t>(kTrails)));
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
            iconv_close(cd);
        }
        tables[static_cast<size_t>(li)] = std::move(table);
    });
    return (*tables[static_cast<size_t>(li)])[static_cast<size_t>(trail - 0x40)];
}

} // namespace

bool FontconfigStarted()
{
    std::lock_guard lock(FtLock());
    return MatchState().fontconfigStarted;
}

void PrepareFonts()
{
    // The Song face, the CJK fallback and the Latin face of the bars and dialogs, in both weights.
    for (const char* family : {kSong, kHei, kSans, "Liberation Sans"}) {
        for (const bool bold : {false, true}) {
            const FaceFile file = Match(family, bold, false);
            std::lock_guard lock(FtLock());
            OpenFace(file);
        }
    }
    // A first start (or one after the fonts or their configuration changed) asked fontconfig:
    // its answers are kept for the next start.
    RememberMatches();
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        DoubleByte(static_cast<uint8_t>(lead), 0x40);
}

std::vector<TextChar> DecodeGbk(std::string_view text)
{
    std::vector<TextChar> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b < 0x80) {
            out.push_back(TextChar{b, 1});
            ++i;
            continue;
        }
        if (b == 0x80 || b == 0xFF) {
            out.push_back(TextChar{b == 0x80 ? U'\u20AC' : U'\uFFFD', 1});
            ++i;
            continue;
        }
        if (i + 1 < text.size()) {
            const auto t = static_cast<uint8_t>(text[i + 1]);
            if (t >= 0x40 && t != 0x7F && t != 0xFF) {
                out.push_back(TextChar{DoubleByte(b, t), 2});
                i += 2;
                continue;
            }
        }
        out.push_back(TextChar{U'\uFFFD', 1});
        ++i;
    }
    return out;
}

} // namespace gdi

// Fontconfig keeps a few bytes of its parsed configuration unreachable for the life of the
// process; the leak checker of sanitizer builds is told to ignore that library's allocations.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
