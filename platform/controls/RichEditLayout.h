#pragma once
// Layout and drawing of a rich edit document on one device: fonts per character format,
// paragraphs broken into lines, and lines drawn with the selection and links shown.
//
// A Device measures with one DC at one resolution. The window's device lays out for the
// screen and keeps its results in each paragraph's layout cache; printing makes a device of
// its own for the printer DC and lays out without touching that cache.
#include "platform/controls/RichText.h"
#include "platform/gdi/Gdi.h"

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace richtext {

constexpr int kNoWrap = INT_MAX;

class Device {
public:
    // `dc` stays owned by the caller; `dpi` converts twips to device pixels.
    Device(HDC dc, int dpiX, int dpiY);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    HDC Dc() const { return m_dc; }
    int PixelsX(int twips) const { return MulDiv(twips, m_dpiX, 1440); }
    int PixelsY(int twips) const { return MulDiv(twips, m_dpiY, 1440); }
    void SetDefaultFace(const std::string& face);
    const std::string& DefaultFace() const { return m_defaultFace; }
    void Forget();  // fonts made for formats that may have changed meaning

    struct Font {
        HFONT font = nullptr;
        int ascent = 0;
        int descent = 0;
        std::array<int, 128> ascii{};
        std::unordered_map<char16_t, int> others;
    };
    Font& FontFor(const CharFormat& format, int index);
    int Advance(Font& font, char16_t ch);

private:
    HDC m_dc;
    int m_dpiX;
    int m_dpiY;
    std::string m_defaultFace;
    std::unordered_map<int, std::unique_ptr<Font>> m_fonts;
};

// Lays `para` out for `width` device pixels (kNoWrap: no wrapping).
ParaLayout LayoutParagraph(const Paragraph& para, const FormatTable& formats, Device& device, int width,
                           bool detectUrls);
// The left edge of line `line`, relative to the text area, including alignment.
int LineLeft(const Paragraph& para, const ParaLayout& layout, int line, Device& device, int width);

struct DrawColours {
    COLORREF text = 0;
    COLORREF background = RGB(255, 255, 255);
    COLORREF selectionText = RGB(255, 255, 255);
    COLORREF selection = RGB(0, 0, 128);
    COLORREF link = RGB(0, 0, 255);
};

// Draws line `line` of `para` with its top-left at (x, y); characters [selFrom, selTo) of the
// paragraph show selected.
void DrawLine(const Paragraph& para, const ParaLayout& layout, int line, const FormatTable& formats,
              Device& device, int x, int y, int selFrom, int selTo, const DrawColours& colours);

bool IsUrlStart(std::u16string_view text, size_t at);

} // namespace richtext
