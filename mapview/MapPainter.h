#pragma once
// Painting of the map view: lays the map out and draws every element into an off-screen
// 32-bit bitmap through a device context (texts, pictures) and the anti-aliasing wrapper
// (curves, frames, bands, bubbles): connectors, node bodies, fold markers, memos, symbols and
// attachments, the central topic, boundary frames, free and picture nodes, relation lines with
// their texts, connection words, the clock panel, the input marker and the hover, selection
// and drop-target feedback. Drawn nodes get their hit records in the layout's hit maps.
#include "mapview/CanvasClock.h"
#include "mapview/CanvasText.h"
#include "mapview/CAggWrapper.h"
#include "mapview/MapLayout.h"
#include "platform/base/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CDC;
class CImageNode;
class CLinkLine;
class CTreeNode;
class DcTextMeasurer;

// Where one paint draws: a device context over a top-down 32-bit bitmap and its pixels, or
// (Vector) a printer DC whose page keeps drawing as drawing, with no pixels, whose logical units
// are the picture's pixels.
struct PaintTarget {
    CDC* Dc = nullptr;
    uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;
    bool Vector = false;
};

// An off-screen bitmap with a memory device context, the size of a client area.
class PaintBuffer {
public:
    PaintBuffer(int width, int height);
    ~PaintBuffer();
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;

    bool IsValid() const { return m_pixels != nullptr; }
    PaintTarget Target();
    CDC& Dc();
    uint32_t Pixel(int x, int y) const { return m_pixels[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF; }
    bool SavePng(const std::string& utf8Path) const;
    HBITMAP Bitmap() const;
    const uint32_t* Pixels() const { return m_pixels; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint32_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
};

class MapPainter {
public:
    explicit MapPainter(MapLayout& layout);
    ~MapPainter();

    // The whole paint: background, layout, then every element in its order. `nowMs` is the
    // tick count (for the clock), `localTime` the hour, minute and second shown in clock mode 1.
    void Paint(const PaintTarget& target, POINT scrollPos, COLORREF background, std::uint64_t nowMs,
               const int localTime[3]);
    // Lays the map out for a frame of `client` size scrolled to `scrollPos` as Paint does, measuring
    // through `dc`: the extents then set the scroll bars before the frame is drawn.
    void LayOut(CDC& dc, SIZE client, POINT scrollPos);
    // The picture of the whole map for exports and printing: laid out as in a window of `client`
    // size scrolled to `scrollPos`, drawn on white at `origin` with nothing culled and without
    // the selection, the line handles and the input marker.
    void PaintWholeMap(const PaintTarget& target, SIZE client, POINT scrollPos, POINT origin, std::uint64_t nowMs,
                       const int localTime[3]);

    // The same picture, `pictureHeight` rows high, drawn band by band into `band` (as wide as the
    // picture): after each band, `deliver(top, rows)` takes its first `rows` rows, which are the
    // picture's rows from `top` on. Every band shows exactly the pixels of the whole picture there.
    // False when `deliver` refused a band (nothing more is drawn) or there is nothing to draw into.
    bool PaintWholeMapInBands(const PaintTarget& band, SIZE client, POINT scrollPos, POINT origin, int pictureHeight,
                              std::uint64_t nowMs, const int localTime[3],
                              const std::function<bool(int top, int rows)>& deliver);

    // A blink tick: toggles the titles of blinking nodes and lists the client rectangles to
    // repaint (the clock panel while the clock is on). Returns 1 while blinking is on, else 0.
    int OnBlinkTick(std::vector<RECT>& invalid);
    // Switches blinking on or off. Off, every title is shown again (also one a tick had just
    // hidden) and the next start begins with the titles shown.
    void SetBlinking(bool on);

    // A node is about to be destroyed: nothing here keeps it.
    void ForgetNode(const class CBasicNode* node);

    // The size a picture is drawn at: fitted into 200 pixels on its larger side.
    static SIZE FitPicture(int width, int height);
    // The nearest pair of points where the line through two boxes' centres crosses their edges.
    static bool ConnectBoxes(const RECT& a, const RECT& b, POINT& onA, POINT& onB);
    // Index of the first connection word whose connector passes within 10 pixels of a client
    // point, -1 for none.
    int HitTestNodeArm(POINT client) const;
    // The two ends a relation line is drawn between, in map pixels; false when it has no shape.
    bool LinkAnchors(const CLinkLine& line, POINT& s, POINT& e) const;

    // The symbol palette: fills 16 x 16 BGRA pixels for a symbol index, false when there is none.
    std::function<bool(int index, uint32_t* pixels)> SymbolIcon;

    CanvasClock Clock;
    int InputMarkerShown = 0;
    int InputMarkerX = 0;
    int InputMarkerY = 0;
    SIZE InputMarkerSize{0, 0};
    int BlinkPhase = 0;
    bool BlinkingOn = false;

private:
    // The document's layout stamp when a blink tick last found no blinking node (0: it found one).
    std::uint64_t m_noBlinkerStamp = 0;
    struct Decoded {
        int Width = 0;
        int Height = 0;
        std::vector<uint32_t> Pixels;  // alpha in the top byte
        size_t SourceSize = 0;
        // The picture at its last drawn size.
        mutable int ScaledWidth = 0;
        mutable int ScaledHeight = 0;
        mutable std::vector<uint32_t> Scaled;
    };

    void PaintLaidOut(const PaintTarget& target, SIZE client, POINT scrollPos, const POINT* origin,
                      COLORREF background, std::uint64_t nowMs, const int localTime[3]);
    bool Begin(const PaintTarget& target);
    void End();
    void DrawElements(std::uint64_t nowMs, const int localTime[3]);
    // True when the rows from `top` to `bottom` (map pixels, or drawing coordinates) lie wholly
    // above or below what is being drawn; never while the whole map is drawn in one piece.
    bool VerticallyOff(int top, int bottom, bool mapPixels) const;
    POINT Draw(int x, int y) const { return POINT{x + m_layout.ScrollOriginX, y + m_layout.ScrollOriginY}; }
    void DrawBranch(CTreeNode* node, bool right);
    void DrawNode(CTreeNode* node, bool right);
    void DrawCentralTopic(CTreeNode* node, bool right);
    static RECT TextRoom(POINT a, int w, int h);
    void DrawMemo(CTreeNode* node, bool right);
    void DrawSymbol(int index, int x, int y);
    void DrawAttachmentIcon(int x, int y);
    CurvePoints ConnectorTo(const CTreeNode* parent, const CTreeNode* child, bool right) const;
    void DrawBoundaries(CTreeNode* root, bool right);
    void DrawLinkLines();
    void DrawSelectedLinkHandles();
    void DrawRubberBands();
    void DrawNodeArms();
    void DrawFreeNodes();
    void DrawImageNodes();
    void DrawClock(std::uint64_t nowMs, const int localTime[3]);
    void DrawInputMarker();
    void DrawFrame(const RECT& box, COLORREF color);
    const Decoded* Picture(const CImageNode* node);
    void BlitPicture(const Decoded& picture, const RECT& box);
    static const std::vector<uint32_t>& Scaled(const Decoded& picture, int w, int h);

    MapLayout& m_layout;
    PaintTarget m_target;
    CAggWrapper m_agg;
    std::unique_ptr<DcTextMeasurer> m_measurer;
    // Line sizes kept from one frame to the next.
    CachedTextMeasurer m_sizes;
    std::unordered_map<const CBasicNode*, Decoded> m_pictures;
    int m_oldBkMode = 0;
    // The picture row at the top of the band being drawn (0 outside band drawing): what sits at
    // fixed places of the picture (the clock panel) moves up by it.
    int m_bandTop = 0;
};
