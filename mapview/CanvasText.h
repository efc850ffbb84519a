#pragma once
// Measuring and drawing the canvas's texts: node titles, memos, relation-line texts and free
// texts, each in a font of the item's face at the zoomed point size. Texts are code page 936
// bytes split into lines at "\n"; an empty line is measured as "A".
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CBasicNode;
class CDC;
#include "platform/gdi/CFont.h"

// Display flags of a text (a node's Password field).
constexpr int kMaskCharacters = 1;  // every character drawn as "*"
constexpr int kFirstLineOnly = 2;   // only the first line, then "..."

// Tenths of a point for an item of `size` percent at `zoom` percent: (zoom*110/100)*size/100.
int ZoomedPointSize(int zoom, int size);

// Measures one line of text in a face at a point size; the layout sees text only through this.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual SIZE MeasureLine(const char* text, int length, const CString& face, int pointTenths) = 0;
    // True when a line is as wide as its characters measured one by one put together, and as high
    // as any one of them: its size then follows from the widths of its characters.
    virtual bool AddsUp() const { return false; }
};

// Measures through a device context, with the fonts it makes kept for the next call.
class DcTextMeasurer : public TextMeasurer {
public:
    explicit DcTextMeasurer(CDC& dc) : m_dc(dc) {}
    ~DcTextMeasurer() override;
    SIZE MeasureLine(const char* text, int length, const CString& face, int pointTenths) override;
    // Without a mapping mode that scales, a line's width is the sum of its characters' advances.
    bool AddsUp() const override;
    // The font for a face and point size, made once and kept.
    CFont* FontFor(const CString& face, int pointTenths);

private:
    CDC& m_dc;
    std::map<std::pair<std::string, int>, std::unique_ptr<CFont>> m_fonts;
};

// Keeps what it measured, so that a frame measures only texts it has not seen before (or sees at
// a new zoom): sizes depend on nothing but the bytes, the face and the point size. Over an inner
// measurer whose lines add up it keeps the width of every character per face and point size and
// adds them up, asking the inner measurer only for characters it has not met: a map of a hundred
// thousand titles is then measured in a few walks over their bytes. Over any other it keeps the
// size of every line.
class CachedTextMeasurer : public TextMeasurer {
public:
    CachedTextMeasurer();
    ~CachedTextMeasurer() override;
    // Whether the inner measurer's lines add up is asked here, once: it stays so while the inner
    // measurer is in use (a device context's mapping is set before it measures).
    void SetInner(TextMeasurer* inner)
    {
        m_inner = inner;
        m_addsUp = inner && inner->AddsUp();
    }
    SIZE MeasureLine(const char* text, int length, const CString& face, int pointTenths) override;
    bool AddsUp() const override { return m_addsUp; }
    // The number of lines kept whole (not those measured through character widths).
    size_t size() const { return m_sizes.size(); }

private:
    struct Advances;
    Advances* AdvancesFor(const CString& face, int pointTenths);
    int Advance(Advances& font, const char* bytes, int count);
    SIZE SumAdvances(const char* text, int length, const CString& face, int pointTenths);

    TextMeasurer* m_inner = nullptr;
    bool m_addsUp = false;
    std::unordered_map<std::string, SIZE> m_sizes;
    std::string m_key;
    std::vector<std::unique_ptr<Advances>> m_fonts;
    Advances* m_lastFont = nullptr;
};

// The size of a text's lines: the widest line and the sum of the line heights; 0 x 0 for an
// empty text. With `firstLineOnly` the walk ends after the first line; `ellipsis` then adds a
// line "...".
SIZE MeasureLines(TextMeasurer& m, const CString& text, const CString& face, int pointTenths, bool firstLineOnly,
                  bool ellipsis);

// A node's title box: its lines (an empty title as one "A" line; display flag 2 as the first
// line and "..."), room for the symbol and the attachment marker, and the padding (60 x 40 for
// the central topic, 20 x 12 for any other node). 0 x 0 for no node.
SIZE MeasureNodeText(TextMeasurer& m, const CBasicNode* node, int zoom, bool centralTopic);
// A relation line's text box: its lines plus 20 x 12; 0 x 0 for an empty text.
SIZE MeasureLinkText(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom);
// A bare text (no padding); flag 2 measures the first line only.
SIZE MeasureText(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom, int flags);
// A node's memo text (width of the widest line, sum of the heights); 0 x 0 without a shown memo.
SIZE MeasureMemo(TextMeasurer& m, const CBasicNode* node, int zoom);
// Widths of the first two lines into `first` and `second`; the height of the last line measured.
int MeasureTextLines(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom, int& first,
                     int& second);
// Every line's width in order (one only with flag 2); returns the widest.
int MeasureTextLineWidths(TextMeasurer& m, const CString& text, const CString& face, int size, int zoom,
                          std::vector<int>& widths, int flags);

// Draws a block of text character by character at (x, y) in the DC: with the colour the
// line-style string gives each character (`fallback` where it gives none), display flags as
// above, and alignment 2 centring every line on the widest.
void DrawTextBlock(CDC& dc, int x, int y, const CString& text, const CString& style, const CString& face, int size,
                   int flags, int zoom, COLORREF fallback, int alignment);
// The same in one colour; with flag 2 nothing follows the first line.
void DrawLinkTextBlock(CDC& dc, int x, int y, const CString& text, COLORREF color, const CString& face, int size,
                       int flags, int zoom, int alignment);

// The distance between two points, without overflow for far-apart ones.
double PointDistance(POINT a, POINT b);
