#pragma once
// Faces and glyphs for text: fontconfig picks the file for a LOGFONT, FreeType renders, and every
// glyph is cached per face and pixel size. Measuring and drawing use the same advances.
// Internal to platform/gdi, but shared with the anti-aliased canvas helpers.
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {

struct Glyph {
    int advance = 0;  // whole pixels
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap top above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width * height grey levels
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int emPixels = 0;
    int underlinePosition = 0;   // pixels below the baseline
    int underlineThickness = 1;
    int strikeoutPosition = 0;   // pixels above the baseline
    bool fixedPitch = false;
};

// Where a character's outline comes from: the face file, the glyph in it, the size and the
// style the font adds; what a printer that keeps text as text writes for the character.
struct GlyphSource {
    std::string path;
    int faceIndex = 0;
    unsigned glyph = 0;
    int em = 0;       // pixels
    int emX = 0;      // horizontal em (the same as em unless narrowed or widened)
    bool embolden = false;
    bool oblique = false;
};

// One face at one pixel size (with synthetic bold or slant when the file has no such style).
class SizedFont {
public:
    virtual ~SizedFont() = default;
    virtual const FontMetrics& Metrics() const = 0;
    // The glyph for a character (from the fallback face when this face lacks it). The reference
    // stays valid for the life of the font.
    virtual const Glyph& GlyphFor(char32_t ch) = 0;
    virtual int Advance(char32_t ch) = 0;
    // A glyph turned by `radians` counter-clockwise; not cached.
    virtual Glyph RotatedGlyph(char32_t ch, double radians, double& advanceX, double& advanceY) = 0;
    virtual const std::string& FamilyName() const = 0;
    // The outline the character is drawn from (the face the glyph comes from, as GlyphFor
    // chooses it); false when it is drawn from no face file (the drawn symbol face).
    virtual bool SourceFor(char32_t ch, GlyphSource& out) = 0;
};

// The font for a LOGFONT at a device scale (pixels per logical unit vertically).
std::shared_ptr<SizedFont> FontFor(const LOGFONT& log, double scale = 1.0);

// The fontconfig family a LOGFONT face name stands for ("宋体" -> the Song face, "Arial" -> Liberation Sans, ...).
std::string FamilyFor(const LOGFONT& log);

// Code page 936 text as characters, each with the number of bytes it came from.
struct TextChar {
    char32_t ch = 0;
    int bytes = 1;
};
std::vector<TextChar> DecodeGbk(std::string_view text);

// The text of `count` bytes (-1: up to the terminating zero).
std::string_view TextBytes(const char* text, int count);

} // namespace gdi
