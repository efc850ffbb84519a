/*
 * Renders a laid-out mind map onto a 32-bit pixel buffer or onto a vector DC. PaintBuffer owns an
 * off-screen DIB section selected into a memory DC and hands it out as a PaintTarget. MapPainter
 * draws into such a target. Every paint runs Begin, which attaches the AGG wrapper and a DC text
 * measurer; then MapLayout::Update and LayoutFreeNodes; then DrawElements; then End, which undoes
 * Begin. Whole-map pictures temporarily set RenderWholeMap, and in bands also CullToBand and
 * Client, on the shared MapLayout, and put the flags back afterwards. The painter also caches
 * decoded pictures per node, flips blink phases and records each drawn node's body in the layout's
 * hit maps.
 */
#include "mapview/MapPainter.h"

#include "controls/CGradient.h"

#include "imaging/CxImage.h"
#include "mapdoc/CMapDocument.h"
#include "mapview/CanvasText.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/Surface.h"
#include "platform/gdi/VectorCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kSelectedFill = 0xC8FFFF;
constexpr COLORREF kDropFill = 0xDEFFFF;
constexpr COLORREF kGrey = 0xC0C0C0;
constexpr COLORREF kMarkerFill = 0xD8DFDF;
constexpr COLORREF kHandle = 0x62B0FF;
constexpr COLORREF kClockPanel = 0x004080;
constexpr COLORREF kHoverOutline = 0x0000FF;
// The central topic's body gradient is bent by this power curve.
constexpr double kBodyGradientPower = 1.4;
constexpr int kMaxSymbol = 1 << 16;  // symbol indexes beyond any palette draw nothing

// Each 8-bit channel is passed through CAggWrapper::Channel, because the wrapper's drawing calls
// take the three channels as separate ints rather than a COLORREF.
int R(COLORREF c) { return CAggWrapper::Channel(GetRValue(c)); }
int G(COLORREF c) { return CAggWrapper::Channel(GetGValue(c)); }
int B(COLORREF c) { return CAggWrapper::Channel(GetBValue(c)); }

// A node's Layout box has its memo block on top, so the body starts below that block and is
// shorter by its height. Example: Y 100, memo block 30, height 80 give a body top of 130 and a
// body height of 50.
int BodyTop(const CBasicNode* n) { return n->Layout[kY] + n->Layout[kMemoBlock]; }
int BodyHeight(const CBasicNode* n) { return n->Layout[kHeight] - n->Layout[kMemoBlock]; }

// Both ends off-screen on the same side.
bool BothOff(int a, int b) { return a != 0 && a == b; }

CPoint BezierAt(const CurvePoints& p, double t);

// True when text of the given width can follow the curve: the curve is long enough for it and
// never turns back on itself (no two successive pieces point more than a right angle apart).
bool CurveCarriesText(const CurvePoints& p, int textWidth)
{
    // The curve is sampled at 33 points (t = 0, 1/32 … 1). The polyline through them stands in for
    // the curve, both for its length and for its turns.
    constexpr int kPieces = 32;
    double length = 0, px = p.x0, py = p.y0, dx0 = 0, dy0 = 0;
    for (int i = 1; i <= kPieces; ++i) {
        const double t = double(i) / kPieces, u = 1 - t;
        // Cubic Bezier in Bernstein form, the same formula BezierAt uses, kept inline so the loop
        // carries the previous sample.
        const double x = u * u * u * p.x0 + 3 * u * u * t * p.x1 + 3 * u * t * t * p.x2 + t * t * t * p.x3;
        const double y = u * u * u * p.y0 + 3 * u * u * t * p.y1 + 3 * u * t * t * p.y2 + t * t * t * p.y3;
        const double dx = x - px, dy = y - py;
        // A negative dot product between this step and the last non-zero step means they point
        // more than 90 degrees apart. Zero-length steps are neither tested nor remembered as the
        // direction, so a stall at a cusp can neither trigger the check nor reset it.
        if ((dx0 != 0 || dy0 != 0) && (dx != 0 || dy != 0) && dx * dx0 + dy * dy0 < 0)
            return false;
        if (dx != 0 || dy != 0)
            dx0 = dx, dy0 = dy;
        length += std::hypot(dx, dy);
        px = x, py = y;
    }
    // This leaves a 10% margin: text 100 pixels wide needs at least 110 pixels of curve.
    return length >= textWidth * 1.1;
}

// Rounds each coordinate to the nearest pixel. At t = 0.5 the point is (P0 + 3·P1 + 3·P2 + P3) /
// 8, which DrawLinkLines uses as the curve's middle.
CPoint BezierAt(const CurvePoints& p, double t)
{
    const double u = 1 - t;
    const double x = u * u * u * p.x0 + 3 * u * u * t * p.x1 + 3 * u * t * t * p.x2 + t * t * t * p.x3;
    const double y = u * u * u * p.y0 + 3 * u * u * t * p.y1 + 3 * u * t * t * p.y2 + t * t * t * p.y3;
    return CPoint(static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y)));
}

} // namespace

// ---- the off-screen bitmap -----------------------------------------------------------------

struct PaintBuffer::Impl {
    // The memory DC the DIB section is selected into. The DC text measurer and the GDI calls draw
    // through it, while the AGG wrapper writes the same memory through the pixel pointer.
    CDC dc;
    HBITMAP bitmap = nullptr;
    // The bitmap the DC held before ours. The destructor selects it back before deleting the DIB,
    // because GDI will not delete a bitmap that is still selected into a DC.
    HGDIOBJ old = nullptr;
};

// The width and height are stored as requested, even though the DIB is made at least 1×1. If
// CreateDIBSection fails, the constructor returns without selecting anything.
PaintBuffer::PaintBuffer(int width, int height) : m_impl(std::make_unique<Impl>()), m_width(width), m_height(height)
{
    m_impl->dc.CreateCompatibleDC(nullptr);
    // CreateDIBSection refuses a zero dimension, hence the minimum of 1. Target() still reports
    // the requested size, so a 0-wide buffer yields a 0-wide target.
    BITMAPINFO info = TopDownInfo32(std::max(1, width), std::max(1, height));  // top-down rows
    void* bits = nullptr;
    m_impl->bitmap = CreateDIBSection(m_impl->dc.m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_impl->bitmap)
        return;
    m_impl->old = ::SelectObject(m_impl->dc.m_hDC, m_impl->bitmap);
    // The bits belong to the DIB section and are freed with it, so the pointer is valid only while
    // this buffer lives.
    m_pixels = static_cast<uint32_t*>(bits);
}

PaintBuffer::~PaintBuffer()
{
    if (m_impl->old)
        ::SelectObject(m_impl->dc.m_hDC, m_impl->old);
    if (m_impl->bitmap)
        DeleteObject(m_impl->bitmap);
}

// The target borrows this buffer's DC and pixel memory, so it must not be used after the buffer is
// destroyed.
PaintTarget PaintBuffer::Target()
{
    return PaintTarget{&m_impl->dc, m_pixels, m_width, m_height};
}

HBITMAP PaintBuffer::Bitmap() const
{
    return m_impl->bitmap;
}

CDC& PaintBuffer::Dc()
{
    return m_impl->dc;
}

// Looks up the gdi Surface behind the memory DC. It returns false when there is no such surface or
// the PNG cannot be written.
bool PaintBuffer::SavePng(const std::string& utf8Path) const
{
    const gdi::Surface* surface = gdi::SurfaceOf(m_impl->dc.m_hDC);
    return surface && gdi::SaveSurfacePng(*surface, utf8Path);
}

// ---- the paint -------------------------------------------------------------------------------

MapPainter::MapPainter(MapLayout& layout) : m_layout(layout) {}

MapPainter::~MapPainter() = default;

// A window paint: the client size is the target's own size, and no origin replaces the layout's
// scroll origin.
void MapPainter::Paint(const PaintTarget& target, POINT scrollPos, COLORREF background, std::uint64_t nowMs,
                       const int localTime[3])
{
    PaintLaidOut(target, SIZE{target.Width, target.Height}, scrollPos, nullptr, background, nowMs, localTime);
}

// Lays the map out without drawing, measuring text through the caller's DC. The measurer lives on
// this stack frame, so it is detached from m_sizes before returning, leaving no pointer to it
// behind.
void MapPainter::LayOut(CDC& dc, SIZE client, POINT scrollPos)
{
    DcTextMeasurer measurer(dc);
    m_sizes.SetInner(&measurer);
    m_layout.Update(m_sizes, client, scrollPos);
    m_layout.LayoutFreeNodes(m_sizes);
    m_sizes.SetInner(nullptr);
}

void MapPainter::PaintWholeMap(const PaintTarget& target, SIZE client, POINT scrollPos, POINT origin,
                               std::uint64_t nowMs, const int localTime[3])
{
    // Saved and restored, so a picture of the whole map leaves the window's own setting as it was.
    // Pictures always get a white background.
    const int whole = m_layout.RenderWholeMap;
    m_layout.RenderWholeMap = 1;
    PaintLaidOut(target, client, scrollPos, &origin, kWhite, nowMs, localTime);
    m_layout.RenderWholeMap = whole;
}

// Draws the picture in strips, each band.Height rows, into the same band target. deliver gets the
// strip's top row and how many of its rows belong to the picture, and a false return stops the
// loop. The map is laid out once, then only the scroll origin moves per strip. Example: band
// height 256 and picture height 600 give tops 0, 256 and 512 with 256, 256 and 88 rows.
bool MapPainter::PaintWholeMapInBands(const PaintTarget& band, SIZE client, POINT scrollPos, POINT origin,
                                      int pictureHeight, std::uint64_t nowMs, const int localTime[3],
                                      const std::function<bool(int top, int rows)>& deliver)
{
    // If the band has no DC, or has neither pixels nor a vector canvas, nothing is laid out and
    // deliver is never called.
    if (!Begin(band))
        return false;
    m_layout.Update(m_sizes, client, scrollPos);
    m_layout.LayoutFreeNodes(m_sizes);
    const int whole = m_layout.RenderWholeMap;
    const SIZE windowClient = m_layout.Client;
    m_layout.RenderWholeMap = 1;
    // With CullToBand set and Client at the band's size, VerticallyOff culls against the band
    // (plus its margin) instead of the window. Whole-map pictures otherwise cull nothing.
    m_layout.CullToBand = true;
    m_layout.Client = SIZE{band.Width, band.Height};
    bool delivered = true;
    for (int top = 0; top < pictureHeight && delivered; top += band.Height) {
        // The band shows the picture's rows from `top` on: the map moves up by as much.
        m_bandTop = top;
        m_layout.ScrollOriginX = origin.x;
        m_layout.ScrollOriginY = origin.y - top;
        // The same buffer is reused for every strip, so each strip starts from a cleared white
        // background.
        band.Dc->FillSolidRect(0, 0, band.Width, band.Height, kWhite);
        DrawElements(nowMs, localTime);
        delivered = deliver(top, std::min(band.Height, pictureHeight - top));
    }
    // Cleared, so later window paints do not shift the clock or suppress link text by a band's
    // offset.
    m_bandTop = 0;
    m_layout.CullToBand = false;
    m_layout.RenderWholeMap = whole;
    m_layout.Client = windowClient;
    End();
    return delivered;
}

// Begin needs a DC and either pixels or a vector canvas. AGG is attached to the HDC for vector
// output, or to the pixel memory otherwise. The transparent background mode keeps DC text from
// filling boxes behind its glyphs. The measurer made here feeds m_sizes until End, so every
// successful Begin must be followed by End.
bool MapPainter::Begin(const PaintTarget& target)
{
    if (!target.Dc || (!target.Pixels && !target.Vector))
        return false;
    m_target = target;
    if (target.Vector)
        m_agg.AttachVector(target.Dc->GetSafeHdc(), target.Width, target.Height);
    else
        m_agg.Attach(target.Pixels, target.Width, target.Height);
    m_oldBkMode = target.Dc->SetBkMode(TRANSPARENT);
    m_measurer = std::make_unique<DcTextMeasurer>(*target.Dc);
    m_sizes.SetInner(m_measurer.get());
    return true;
}

// Undoes Begin step by step. It uses m_target.Dc, so it may only follow a Begin that returned
// true.
void MapPainter::End()
{
    m_target.Dc->SetBkMode(m_oldBkMode);
    m_sizes.SetInner(nullptr);
    m_measurer.reset();
    m_agg.Detach();
}

void MapPainter::PaintLaidOut(const PaintTarget& target, SIZE client, POINT scrollPos, const POINT* origin,
                              COLORREF background, std::uint64_t nowMs, const int localTime[3])
{
    if (!Begin(target))
        return;
    // The whole target is cleared before layout, because the elements below draw only their own
    // shapes.
    target.Dc->FillSolidRect(0, 0, target.Width, target.Height, background);
    m_layout.Update(m_sizes, client, scrollPos);
    if (origin) {
        // The layout is the window's; only where it is drawn moves.
        m_layout.ScrollOriginX = origin->x;
        m_layout.ScrollOriginY = origin->y;
    }
    m_layout.LayoutFreeNodes(m_sizes);
    DrawElements(nowMs, localTime);
    End();
}

// Call order is stacking order: each group is drawn over the ones before it. Relation lines and
// node-arm words come last and therefore lie on top of nodes, pictures and the clock.
void MapPainter::DrawElements(std::uint64_t nowMs, const int localTime[3])
{
    DrawRubberBands();
    DrawSelectedLinkHandles();

    CMapDocument& doc = m_layout.Document();
    if (doc.RightRoot)
        DrawBranch(doc.RightRoot, true);
    if (doc.LeftRoot)
        DrawBranch(doc.LeftRoot, false);
    // The connectors of both sides may still be kept (see DrawBranch).
    m_agg.Flush();

    // Image nodes come after the flush, so the batched connectors lie beneath pictures.
    DrawImageNodes();
    DrawFreeNodes();
    DrawClock(nowMs, localTime);
    if (!m_layout.RenderWholeMap)
        DrawInputMarker();
    if (doc.LeftRoot)
        DrawBoundaries(doc.LeftRoot, false);
    if (doc.RightRoot)
        DrawBoundaries(doc.RightRoot, true);
    DrawNodeArms();
    DrawLinkLines();
}

// ---- branches and nodes ------------------------------------------------------------------------

CurvePoints MapPainter::ConnectorTo(const CTreeNode* n, const CTreeNode* k, bool right) const
{
    const bool root = m_layout.Document().IsRootNode(n);
    const int* l = n->Layout;
    const int bodyTop = BodyTop(n), th = BodyHeight(n);
    const int cy = (n->Type == 1 && !root) ? bodyTop + th : bodyTop + th / 2;
    POINT start = root ? POINT{l[kX] + l[kWidth] / 2, bodyTop + th / 2}
                       : POINT{right ? l[kX] + l[kWidth] + 11 : l[kX] - 11, cy};
    const int* kl = k->Layout;
    const int my = kl[kY] + kl[kMemoBlock] + (kl[kHeight] - kl[kMemoBlock]) / 2;
    const int ex = right ? kl[kX] : kl[kX] + kl[kWidth];
    const double mx = (start.x + ex) / 2.0;
    CurvePoints p;
    p.x0 = start.x, p.y0 = start.y;
    // From the root, the first control point sits on the start, so the curve bends away from the
    // centre at once instead of running flat.
    p.x1 = root ? p.x0 : mx, p.y1 = p.y0;
    p.x2 = mx, p.y2 = my;
    p.x3 = ex, p.y3 = my;
    // A Type 1 child is met at its bottom edge, where DrawBranch draws its underline, rather than
    // at its body's middle.
    if (k->Type == 1)
        p.y2 = p.y3 = kl[kY] + kl[kHeight];
    // Draw(0,0) yields the offset Draw adds to map coordinates. It is applied to all eight
    // coordinates, because the control points are doubles and never go through Draw themselves.
    const POINT o = Draw(0, 0);
    p.x0 += o.x, p.x1 += o.x, p.x2 += o.x, p.x3 += o.x;
    p.y0 += o.y, p.y1 += o.y, p.y2 += o.y, p.y3 += o.y;
    return p;
}

// The corners go through Draw separately. The frame has corner radius 10 and line width 2.
void MapPainter::DrawFrame(const RECT& box, COLORREF color)
{
    const POINT a = Draw(box.left, box.top), b = Draw(box.right, box.bottom);
    m_agg.DrawRoundRect(a.x, a.y, b.x, b.y, 10, 2, R(color), G(color), B(color));
}

// Draws depth first. Open children come first (a subtree wholly off screen is skipped), then the
// connectors and outlines to this node's children, then the fold marker, then the node's own body.
// So the parent's body covers the start of its connectors. A leaf only draws its body, and only
// when it is on screen.
void MapPainter::DrawBranch(CTreeNode* n, bool right)
{
    const int edge = m_layout.GetOffscreenEdge(n);
    if (!n->FirstChild) {
        if (!edge)
            DrawNode(n, right);
        return;
    }
    const bool root = m_layout.Document().IsRootNode(n);
    if (n->Open) {
        for (CTreeNode* c = n->FirstChild; c; c = c->NextSibling)
            if (!m_layout.SubtreeOffscreen(c))
                DrawBranch(c, right);
        // The connectors and the children's outlines are shapes only: kept as one batch, and
        // painted once something else is drawn over them or both sides are drawn. A large fan of
        // them (a parent with hundreds of children crossing the view) is shared out among threads
        // by rows, and the fans on either side of the map are painted at once.
        m_agg.BeginBatch();
        for (CTreeNode* k = n->FirstChild; k; k = k->NextSibling) {
            // A child off the same edge as its parent is skipped: the curve between them cannot
            // cross the view.
            if (BothOff(edge, m_layout.GetOffscreenEdge(k)))
                continue;
            const CurvePoints p = ConnectorTo(n, k, right);
            const COLORREF c = k->Border;
            const int* kl = k->Layout;
            // A Type 1 child is marked by a line along its bottom edge, as wide as its box,
            // instead of a framed body.
            if (k->Type == 1) {
                const POINT a = Draw(kl[kX], kl[kY] + kl[kHeight]);
                m_agg.DrawLine(a.x, a.y, a.x + kl[kWidth], a.y, 2, R(c), G(c), B(c), 1.0);
            } else {
                DrawFrame(RECT{kl[kX], BodyTop(k), kl[kX] + kl[kWidth], kl[kY] + kl[kHeight]}, c);
            }
            m_agg.DrawCurve(p, 2, R(c), G(c), B(c), 1.0);
            // Root connectors to Type 1 children also get a tapered stroke on top of the plain
            // curve.
            if (root && k->Type == 1)
                m_agg.DrawTaperedCurve(p, 2, R(c), G(c), B(c), 1.0);
            if (k == m_layout.HoverNode)
                DrawFrame(MapLayout::BoxOf(k), kGrey);
        }
        m_agg.CloseBatch();
    }
    // Fold marker just beyond the outer edge; the central topic's only while the mouse is over it.
    const bool markerShown = !root || (right ? m_layout.CentreFoldHover : m_layout.CentreFoldHoverLeft);
    if (!edge && markerShown) {
        const int* l = n->Layout;
        const int bodyTop = BodyTop(n), th = BodyHeight(n);
        const int cy = (n->Type == 1 && !root) ? bodyTop + th : bodyTop + th / 2;
        // The circle of radius 5.5 spans the 11 pixels between the node's outer edge and where its
        // connectors start, centred half a pixel below cy. An inner dot of radius 3 marks a folded
        // node.
        const int left = right ? l[kX] + l[kWidth] : l[kX] - 11;
        const POINT a = Draw(left, cy - 5);
        const COLORREF c = n->Border;
        m_agg.DrawEllipse(a.x + 5.5, a.y + 5.5, 5.5, 5.5, 0, 1, R(c), G(c), B(c), 1.0);
        if (!n->Open)
            m_agg.FillEllipse(a.x + 5.5, a.y + 5.5, 3, 3, 0, R(c), G(c), B(c), 1.0);
    }
    if (!edge)
        DrawNode(n, right);
}

// The box a node's body or a memo at `a`, `w` by `h` pixels, draws in, with room for glyphs
// that reach beyond the measured text.
RECT MapPainter::TextRoom(POINT a, int w, int h)
{
    // Example: a = (100,50), w = 80, h = 20 give the room (36,-14)–(244,134).
    constexpr int kRoom = 64;
    return RECT{a.x - kRoom, a.y - kRoom, a.x + w + kRoom, a.y + h + kRoom};
}

// The memo bubble sits with its bottom 10 pixels above the body: the root's body is at CentreY,
// other bodies at BodyTop. It is centred on the node's width, but on the right side never starts
// left of the node. Example: node x 100, width 80, memo width 120 give x = 80, which becomes 100
// on the right. The bubble pads the text by 4 pixels horizontally and 2 vertically, and its tail
// points at the node's centre x.
void MapPainter::DrawMemo(CTreeNode* n, bool right)
{
    if (!n->Memo || !n->Memo->Show)
        return;
    const SIZE size = MeasureMemo(m_sizes, n, m_layout.Zoom);
    const int* l = n->Layout;
    const bool root = m_layout.Document().IsRootNode(n);
    const int bodyTop = root ? m_layout.CentreY : BodyTop(n);
    int x = l[kX] + (l[kWidth] - size.cx) / 2;
    if (right)
        x = std::max(x, l[kX]);
    const int y = bodyTop - 10 - size.cy;
    const POINT a = Draw(x, y);
    m_agg.FillBubbleColor(a.x - 4, a.y - 2, a.x + size.cx + 4, a.y + size.cy + 2, 4, Draw(l[kX] + l[kWidth] / 2, 0).x,
                          kGrey);
    // Shapes still batched in the wrapper under the memo text are painted now. Otherwise they
    // would be painted later, over text drawn directly through the DC.
    m_agg.PaintKeptWithin(TextRoom(a, size.cx, size.cy));
    DrawTextBlock(*m_target.Dc, a.x, a.y, n->Memo->Text, n->Memo->Style, n->Font, n->Size, 0, m_layout.Zoom, 0x0000FF,
                  0);
}

// Only indexes 1..kMaxSymbol are drawn. With a SymbolIcon callback that fills the 16×16 icon, a
// vector target gets it as an image. A pixel target gets a clipped copy in which fully transparent
// pixels are skipped and every other pixel is written opaque, without blending. Without a usable
// icon, a two-disc marker takes the symbol's place.
void MapPainter::DrawSymbol(int index, int x, int y)
{
    if (index < 1 || index > kMaxSymbol)
        return;
    uint32_t icon[16 * 16];
    if (SymbolIcon && SymbolIcon(index, icon)) {
        if (m_target.Vector) {
            gdi::DrawImageF(m_target.Dc->GetSafeHdc(), x, y, 16, 16, icon, 16, 16);
            return;
        }
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                const int px = x + i, py = y + j;
                const uint32_t v = icon[j * 16 + i];
                // Clipped pixel by pixel, so a symbol partly outside the target never writes
                // beyond its rows.
                if (px < 0 || py < 0 || px >= m_target.Width || py >= m_target.Height || (v >> 24) == 0)
                    continue;
                m_target.Pixels[static_cast<size_t>(py) * m_target.Width + px] = v | 0xFF000000u;
            }
        return;
    }
    // Without a palette: a marker in the symbol's place, so the node still shows that it has one.
    m_agg.FillEllipse(x + 8, y + 8, 7, 7, 0, 0, 0x80, 256, 1.0);
    m_agg.FillEllipse(x + 8, y + 8, 3, 3, 0, 256, 256, 256, 1.0);
}

void MapPainter::DrawAttachmentIcon(int x, int y)
{
    // A small sheet with a folded corner.
    m_agg.FillRoundRect(x + 2, y + 1, x + 14, y + 15, 1, 256, 256, 256, 1.0);
    m_agg.DrawRoundRect(x + 2.5, y + 1.5, x + 13.5, y + 14.5, 1, 1, 0x40, 0x60, 0xA0);
    m_agg.DrawLine(x + 5, y + 6, x + 11, y + 6, 1, 0x40, 0x60, 0xA0, 1.0);
    m_agg.DrawLine(x + 5, y + 9, x + 11, y + 9, 1, 0x40, 0x60, 0xA0, 1.0);
    m_agg.DrawLine(x + 5, y + 12, x + 9, y + 12, 1, 0x40, 0x60, 0xA0, 1.0);
}

// Draws the memo, then hands the root to DrawCentralTopic. For other nodes it fills the body,
// draws the edge-handle ellipse on the outer side, the symbol and the title. Text starts 10 pixels
// in and 6 down, and 26 further right when a symbol is shown. The title is drawn only while
// BlinkShown is non-zero, which is how blinking hides it. The attachment icon is drawn only for
// the listed Ids.
void MapPainter::DrawNode(CTreeNode* n, bool right)
{
    CMapDocument& doc = m_layout.Document();
    DrawMemo(n, right);
    if (doc.IsRootNode(n)) {
        DrawCentralTopic(n, right);
        return;
    }
    const int* l = n->Layout;
    const int bodyTop = BodyTop(n), th = BodyHeight(n), w = l[kWidth];
    const POINT a = Draw(l[kX], bodyTop);
    // The body, its symbol and its title are drawn on the bitmap and through the DC, beside the
    // wrapper: shapes it still keeps there are painted first.
    m_agg.PaintKeptWithin(TextRoom(a, w, th));
    // Fill priority: a whole-map picture is always white, then the selected node, then the drop
    // target.
    COLORREF fill = kWhite;
    if (m_layout.RenderWholeMap)
        fill = kWhite;  // a picture of the map shows no selection
    else if (n == doc.SelectedNode)
        fill = kSelectedFill;
    else if (n == m_layout.DropTargetNode)
        fill = kDropFill;
    m_target.Dc->FillSolidRect(a.x, a.y, w, th, fill);
    if (n == m_layout.EdgeHandleNode) {
        // The ellipse is 8 pixels wide on each side of its centre and as tall as the body. It is
        // centred 8 pixels outside the body's inner edge: left of it on the right side, right of
        // it on the left side.
        const double cx = right ? a.x - 8 : a.x + w + 8;
        m_agg.DrawEllipse(cx, a.y + th / 2.0, 8, th / 2.0, 0, 1, R(n->Border), G(n->Border), B(n->Border), 1.0);
    }
    int textX = a.x + 10;
    if (n->Symbol.Shown) {
        DrawSymbol(n->Symbol.Id, a.x + 10, a.y + 6);
        textX += 26;
    }
    if (n->BlinkShown)
        DrawTextBlock(*m_target.Dc, textX, a.y + 6, n->Title.Text, n->Title.Style, n->Font, n->Size, n->Password,
                      m_layout.Zoom, n->Color, 0);
    if (n->Attachment.Shown && (n->Attachment.Id == 4 || n->Attachment.Id == 8 || n->Attachment.Id == 16 ||
                                n->Attachment.Id == 32 || n->Attachment.Id == 64))
        DrawAttachmentIcon(a.x + w - 26, a.y + 6);
    // The hit record holds the body in map coordinates, not drawing coordinates. OnBlinkTick
    // offsets it by the scroll origin to get window rectangles.
    HitMap& hits = n->Direct == 1 ? m_layout.RightHitMap : m_layout.LeftHitMap;
    hits.Add(HitRecord{n, l[kX], bodyTop, w, th});
}

// The central topic sits at CentreX/CentreY. It is drawn once per side, because DrawBranch reaches
// it from both roots. The hit record goes to the map of the side being drawn.
void MapPainter::DrawCentralTopic(CTreeNode* n, bool right)
{
    CMapDocument& doc = m_layout.Document();
    const int w = n->Layout[kWidth], th = BodyHeight(n);
    const POINT a = Draw(m_layout.CentreX, m_layout.CentreY);
    CDC& dc = *m_target.Dc;
    // Flushed first, because connectors kept in the batch start at the topic's centre and must be
    // painted before the body covers them.
    m_agg.Flush();

    // Body: a gradient from left to right over the rounded rectangle (an ellipse for Type 1),
    // bent by the gradient painter's power curve.
    CRgn region;
    if (n->Type == 1)
        region.CreateEllipticRgn(a.x, a.y, a.x + w + 1, a.y + th + 1);
    else
        region.CreateRoundRectRgn(a.x, a.y, a.x + w + 1, a.y + th + 1, 10, 10);
    // With a relation line or free node selected, the topic is plain white. Otherwise doc.State
    // decides which end of the gradient is tinted.
    const bool plain = doc.SelectedLine >= 0 || doc.SelectedFloat != nullptr;
    const COLORREF from = plain ? kWhite : (doc.State == 1 ? kWhite : kSelectedFill);
    const COLORREF to = plain ? kWhite : (doc.State == 1 ? kSelectedFill : kWhite);
    CGradient::FillRegion(&dc, static_cast<HRGN>(region.m_hObject), from, to, TRUE, kBodyGradientPower);

    const COLORREF outline = n == m_layout.HoverNode ? kHoverOutline : n->Border;
    if (n->Type == 1)
        m_agg.DrawEllipse(a.x + w / 2.0, a.y + th / 2.0, w / 2.0, th / 2.0, 0, 2, R(outline), G(outline), B(outline), 1.0);
    else
        m_agg.DrawRoundRect(a.x, a.y, a.x + w, a.y + th, 10, 2, R(outline), G(outline), B(outline));

    // Inside the central topic, text starts 30 pixels in and 20 down, further than in ordinary
    // nodes. The title's Password value is masked with kMaskCharacters.
    int textX = a.x + 30;
    if (n->Symbol.Shown) {
        DrawSymbol(n->Symbol.Id, a.x + 30, a.y + 20);
        textX += 26;
    }
    if (n->BlinkShown)
        DrawTextBlock(dc, textX, a.y + 20, n->Title.Text, n->Title.Style, n->Font, n->Size, n->Password & kMaskCharacters,
                      m_layout.Zoom, n->Color, 2);
    if (n->Attachment.Shown)
        DrawAttachmentIcon(a.x + w - 46, a.y + 20);
    HitMap& hits = right ? m_layout.RightHitMap : m_layout.LeftHitMap;
    hits.Add(HitRecord{n, m_layout.CentreX, m_layout.CentreY, w, th});
}

// ---- boundary frames ------------------------------------------------------------------------------

void MapPainter::DrawBoundaries(CTreeNode* node, bool right)
{
    if (!m_layout.AnyRoundNode)
        return;
    if (node->Open)
        for (CTreeNode* c = node->FirstChild; c; c = c->NextSibling)
            DrawBoundaries(c, right);
    if (m_layout.Document().IsRootNode(node) || !node->Round)
        return;
    if (m_layout.GetOffscreenEdge(node) == (right ? 1 : 3))
        return;
    const CTreeNode* first = CMapDocument::GetDeepestOpenFirst(node);
    const CTreeNode* last = CMapDocument::GetDeepestOpenLast(node);
    const int* l = node->Layout;
    // The frame spans from the node, or the first deepest open descendant if higher, down to the
    // last deepest open descendant, with 5 pixels above and 10 below.
    const int top = std::min(l[kY], first ? first->Layout[kY] : l[kY]);
    const int bottom = std::max(l[kY] + l[kHeight], last ? last->Layout[kY] + last->Layout[kHeight] : 0);
    if (VerticallyOff(top - 5, bottom + 10, true))
        return;  // nothing of the frame would show
    int x1 = 0, x2 = 0;
    if (right) {
        // The reach is cleared before each measurement, so another node's reach does not carry
        // over. On the right the frame runs from 5 pixels left of the node to 5 past the reach. On
        // the left it mirrors this from 5 pixels past the node's right edge.
        m_layout.RightReach = 0;
        m_layout.MeasureBranchWidth(node, node, 0);
        x1 = l[kX] - 5;
        x2 = l[kX] + m_layout.RightReach + 5;
    } else {
        m_layout.LeftReach = 0;
        m_layout.MeasureLeftReach(node, node, 0);
        x2 = l[kX] + l[kWidth] + 5;
        x1 = l[kX] + l[kWidth] - m_layout.LeftReach - 5;
    }
    const POINT a = Draw(x1, top - 5), b = Draw(x2, bottom + 10);
    m_agg.DrawDashedRoundRectColor(a.x, a.y, b.x, b.y, 10, 1, kGrey, 0.5);
}

// Whole-map pictures drawn in one piece cull nothing. With mapPixels set, ScrollOriginY moves map
// rows into drawing rows; callers passing drawing coordinates clear it. The sum is done in long
// long so huge coordinates cannot overflow. Example: with Client.cy 256 and margin m, a span with
// top 300 is off when 300 > 256 + m.
bool MapPainter::VerticallyOff(int top, int bottom, bool mapPixels) const
{
    if (m_layout.RenderWholeMap && !m_layout.CullToBand)
        return false;
    const int m = m_layout.CullToBand ? MapLayout::kBandMargin : 0;
    const long long oy = mapPixels ? m_layout.ScrollOriginY : 0;
    return bottom + oy < -m || top + oy > m_layout.Client.cy + m;
}

// ---- relation lines and connection words -----------------------------------------------------------

namespace {

// The same 20 × 10 margin DrawFreeNodes paints around a free node's text, so link ends meet the
// drawn frame.
RECT Widened(const CBasicNode* n)
{
    RECT r = MapLayout::BoxOf(n);
    return RECT{r.left - 20, r.top - 10, r.right + 20, r.bottom + 10};
}

} // namespace

// Intersects the line through both box centres with each box's sides and keeps the nearest pair of
// crossings, one on each box. It returns false when no pair is found. Example: boxes ±10 around
// (0,0) and (100,0) have slope 0, giving crossings (-10,0), (10,0) and (90,0), (110,0); the
// nearest pair is (10,0)–(90,0).
bool MapPainter::ConnectBoxes(const RECT& a, const RECT& b, POINT& onA, POINT& onB)
{
    const double ax = (a.left + a.right) / 2.0, ay = (a.top + a.bottom) / 2.0;
    const double bx = (b.left + b.right) / 2.0, by = (b.top + b.bottom) / 2.0;
    // Slope 9999 marks a vertical line: the side test is skipped, and the top and bottom crossings
    // use the centre x. Slope 0 pushes x to 1e18, so a horizontal line never crosses top or
    // bottom.
    const double slope = bx == ax ? 9999.0 : (by - ay) / (bx - ax);
    auto crossings = [&](const RECT& r) {
        std::vector<POINT> points;
        for (LONG x : {r.left, r.right}) {
            const double y = ay + slope * (x - ax);
            if (slope != 9999.0 && y >= r.top && y <= r.bottom)
                points.push_back(POINT{x, static_cast<LONG>(std::lround(y))});
        }
        for (LONG y : {r.top, r.bottom}) {
            const double x = slope == 0 ? 1e18 : (slope == 9999.0 ? ax : ax + (y - ay) / slope);
            if (x >= r.left && x <= r.right)
                points.push_back(POINT{static_cast<LONG>(std::lround(x)), y});
        }
        return points;
    };
    // Pairs 9999 or more pixels apart are never taken.
    double best = 9999;
    bool found = false;
    for (POINT p : crossings(a))
        for (POINT q : crossings(b)) {
            const double d = PointDistance(p, q);
            if (d < best) {
                best = d;
                onA = p;
                onB = q;
                found = true;
            }
        }
    return found;
}

bool MapPainter::LinkAnchors(const CLinkLine& line, POINT& s, POINT& e) const
{
    // Lines other than Type 2 attach at a node's bottom corner on its outer side: the right corner
    // for Direct 1, the left corner otherwise.
    auto corner = [](const CBasicNode* n) {
        const int* l = n->Layout;
        return POINT{n->Direct == 1 ? l[kX] + l[kWidth] : l[kX], l[kY] + l[kHeight]};
    };
    if (line.Type == 2) {
        // Type 2 joins the widened start box to the end's box. That box is widened too when the
        // end is a free node.
        const RECT endBox = line.End->Kind == kFloatNode ? Widened(line.End) : MapLayout::BoxOf(line.End);
        return ConnectBoxes(Widened(line.Start), endBox, s, e);
    }
    s = corner(line.Start);
    e = corner(line.End);
    return true;
}

// For every line in use with both ends set: the anchors go to drawing coordinates, and the control
// points are the anchors plus SGap/SSht and EGap/ESht. Type 1 draws a polyline through the four
// points, with its text centred on the middle segment. Other types draw a Bezier whose text
// follows the curve, or sits at its middle when the curve cannot carry it. Lines other than Type 2
// are skipped when a tree-node end is not visible.
void MapPainter::DrawLinkLines()
{
    CMapDocument& doc = m_layout.Document();
    for (CLinkLine& line : doc.RelationLines) {
        if (!line.InUse || !line.Start || !line.End)
            continue;
        if (line.Type != 2) {
            if (line.Start->Kind == kTreeNode && !CTreeNode::IsVisible(static_cast<CTreeNode*>(line.Start)))
                continue;
            if (line.End->Kind == kTreeNode && !CTreeNode::IsVisible(static_cast<CTreeNode*>(line.End)))
                continue;
        }
        // A window passes by lines whose two ends lie beyond the same edge. A band of a picture
        // keeps every line that can reach into it: the curve stays inside the box of its four
        // points, its text within the text's height of the curve.
        if (!m_layout.CullToBand &&
            BothOff(m_layout.GetOffscreenEdge(line.Start), m_layout.GetOffscreenEdge(line.End)))
            continue;
        POINT s, e;
        if (!LinkAnchors(line, s, e))
            continue;
        s = Draw(s.x, s.y);
        e = Draw(e.x, e.y);
        const CurvePoints p{double(s.x), double(s.y), double(s.x) + line.SGap, double(s.y) + line.SSht,
                            double(e.x) + line.EGap, double(e.y) + line.ESht, double(e.x), double(e.y)};
        if (m_layout.CullToBand) {
            // Handles come from map files: the box is kept within what an int holds.
            constexpr double kBound = 1 << 30;
            const double low = std::clamp(std::min({p.y0, p.y1, p.y2, p.y3}), -kBound, kBound);
            const double high = std::clamp(std::max({p.y0, p.y1, p.y2, p.y3}), -kBound, kBound);
            // The text's height widens the range on both sides, because text along the curve can
            // stand that far from it.
            const SIZE text = MeasureLinkText(m_sizes, line.Text, line.Font, line.Size, m_layout.Zoom);
            if (VerticallyOff(static_cast<int>(low) - text.cy, static_cast<int>(high) + text.cy, false))
                continue;
        }
        const COLORREF c = line.LineColor;
        const bool dashed = line.LineType == 1;
        if (line.Type == 1) {
            if (dashed)
                m_agg.DrawDashedPolyline(p, 2, R(c), G(c), B(c));
            else
                m_agg.DrawPolyline(p, 2, R(c), G(c), B(c));
            const SIZE box = MeasureLinkText(m_sizes, line.Text, line.Font, line.Size, m_layout.Zoom);
            const int top = static_cast<int>((p.y1 + p.y2) / 2) - box.cy / 2;
            const int left = static_cast<int>((p.x1 + p.x2) / 2) - box.cx / 2;
            // The text box is stored in map coordinates, with the scroll origin taken off, so it
            // stays valid when the view scrolls.
            line.Geometry[0] = left - m_layout.ScrollOriginX;
            line.Geometry[1] = top - m_layout.ScrollOriginY;
            line.Geometry[2] = box.cx;
            line.Geometry[3] = box.cy;
            if (top + m_bandTop > 0 && !line.Text.IsEmpty())
                DrawTextBlock(*m_target.Dc, left + 10, top + 6, line.Text, line.Style, line.Font, line.Size, 0,
                              m_layout.Zoom, line.Color, 0);
            continue;
        }
        if (dashed)
            m_agg.DrawDashedBezier(p, 2, R(c), G(c), B(c), 1.0);
        else
            m_agg.DrawCurve(p, 2, R(c), G(c), B(c), 1.0);
        // Reversed when the curve runs right to left, so text along it reads left to right instead
        // of upside down. The length test below gives the same answer either way.
        const CurvePoints textPath = s.x > e.x ? p.Reversed() : p;
        const SIZE box = MeasureLinkText(m_sizes, line.Text, line.Font, line.Size, m_layout.Zoom);
        if (!line.Text.IsEmpty() && !CurveCarriesText(p, box.cx)) {
            // Too short or doubled back: glyphs along it would pile up, so the text is a plain label
            // at the curve's middle.
            const CPoint mid = BezierAt(p, 0.5);
            DrawTextBlock(*m_target.Dc, mid.x - box.cx / 2 + 10, mid.y - box.cy / 2 + 6, line.Text, line.Style,
                          line.Font, line.Size, 0, m_layout.Zoom, line.Color, 0);
            continue;
        }
        m_agg.DrawText(textPath, 2, R(line.Color), G(line.Color), B(line.Color), 1.0, line.Text, line.Style, line.Font,
                       ZoomedPointSize(m_layout.Zoom, line.Size));
    }
}

// While a new child is dragged out of a node's outer edge, a curve in the node's colour runs from
// where its connectors start to the pointer; while a link is dragged out of the selected free
// node, a grey one runs from the free node's centre. Each ends in a dot at the pointer.
void MapPainter::DrawRubberBands()
{
    if (m_layout.RenderWholeMap)
        return;
    const int mode = m_layout.DragMode;
    const POINT m = m_layout.DragPoint;
    POINT from{0, 0};
    COLORREF color = kGrey;
    CMapDocument& doc = m_layout.Document();
    if (mode == 15 && m_layout.InsertTarget) {
        const CTreeNode* n = m_layout.InsertTarget;
        const int* l = n->Layout;
        const int bodyTop = BodyTop(n), th = BodyHeight(n);
        const bool right = n->Direct == 1;
        if (doc.IsRootNode(n))
            from = POINT{l[kX] + l[kWidth] / 2, bodyTop + th / 2};
        else
            from = POINT{right ? l[kX] + l[kWidth] + 11 : l[kX] - 11, n->Type == 1 ? bodyTop + th : bodyTop + th / 2};
        color = n->Border;
    } else if ((mode == 16 || mode == 17) && doc.SelectedFloat) {
        const int* l = doc.SelectedFloat->Layout;
        from = POINT{l[kX] + l[kWidth] / 2, l[kY] + l[kHeight] / 2};
    } else {
        return;
    }
    from = Draw(from.x, from.y);
    const double mx = (from.x + m.x) / 2.0;
    const CurvePoints p{double(from.x), double(from.y), mx, double(from.y), mx, double(m.y), double(m.x), double(m.y)};
    m_agg.DrawCurve(p, 2, R(color), G(color), B(color), 1.0);
    m_agg.FillEllipse(m.x, m.y, 3, 3, 0, R(color), G(color), B(color), 1.0);
}

// Shows the selected line's two control handles as dashed lines from each anchor to anchor plus
// gap and shift, with a dot at the end. These are the same offsets DrawLinkLines uses as control
// points. An out-of-range index or an unusable line draws nothing.
void MapPainter::DrawSelectedLinkHandles()
{
    CMapDocument& doc = m_layout.Document();
    if (m_layout.RenderWholeMap)
        return;
    if (doc.SelectedLine < 0 || doc.SelectedLine >= static_cast<int>(doc.RelationLines.size()))
        return;
    const CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.SelectedLine)];
    if (!line.InUse || !line.Start || !line.End)
        return;
    POINT s, e;
    if (!LinkAnchors(line, s, e))
        return;
    s = Draw(s.x, s.y);
    e = Draw(e.x, e.y);
    const COLORREF c = line.LineColor;
    const POINT hs{s.x + line.SGap, s.y + line.SSht}, he{e.x + line.EGap, e.y + line.ESht};
    m_agg.DrawDashedLine(s.x, s.y, hs.x, hs.y, 1, R(c), G(c), B(c));
    m_agg.DrawDashedLine(e.x, e.y, he.x, he.y, 1, R(c), G(c), B(c));
    m_agg.FillEllipse(hs.x, hs.y, 3, 3, 0, R(c), G(c), B(c), 1.0);
    m_agg.FillEllipse(he.x, he.y, 3, 3, 0, R(c), G(c), B(c), 1.0);
}

// Writes each arm's text along the connector from the target's parent to the target, in the
// target's colour and zoomed size. The path is reversed when it runs right to left. Arms on free
// nodes, roots, hidden nodes and connectors off one edge are passed by.
void MapPainter::DrawNodeArms()
{
    CMapDocument& doc = m_layout.Document();
    for (CNodeArm& arm : doc.NodeArms) {
        if (!arm.InUse || !arm.Target || arm.Target->Kind != kTreeNode)
            continue;
        auto* target = static_cast<CTreeNode*>(arm.Target);
        if (!target->Parent || !CTreeNode::IsVisible(target))
            continue;
        if (BothOff(m_layout.GetOffscreenEdge(target->Parent), m_layout.GetOffscreenEdge(target)))
            continue;
        const CurvePoints p = ConnectorTo(target->Parent, target, target->Direct == 1);
        const CurvePoints path = p.x0 > p.x3 ? p.Reversed() : p;
        m_agg.DrawText(path, 2, R(target->Border), G(target->Border), B(target->Border), 1.0, arm.Text, arm.Style,
                       target->Font, ZoomedPointSize(m_layout.Zoom, target->Size));
    }
}

// The index counts every entry in NodeArms, including skipped ones, so it matches the arm's
// position in the vector. Each usable arm's connector is sampled at 65 points, and the first arm
// with a sample closer than 10 pixels to the point wins. It returns -1 when none is that close.
// ConnectorTo gives drawing coordinates, so the point must be a window point.
int MapPainter::HitTestNodeArm(POINT client) const
{
    const CMapDocument& doc = m_layout.Document();
    int index = 0;
    for (const CNodeArm& arm : doc.NodeArms) {
        if (arm.InUse && arm.Target && arm.Target->Kind == kTreeNode) {
            auto* target = static_cast<const CTreeNode*>(arm.Target);
            if (target->Parent && CTreeNode::IsVisible(target)) {
                const CurvePoints p = ConnectorTo(target->Parent, target, target->Direct == 1);
                for (int i = 0; i <= 64; ++i)
                    if (PointDistance(BezierAt(p, i / 64.0), client) < 10)
                        return index;
            }
        }
        ++index;
    }
    return -1;
}

// ---- free nodes, pictures, clock and input marker -------------------------------------------------------

void MapPainter::DrawFreeNodes()
{
    CMapDocument& doc = m_layout.Document();
    for (NodeRegistryEntry& entry : doc.FloatNodes) {
        auto* n = static_cast<CFloatNode*>(entry.Node);
        if (!n || m_layout.GetOffscreenEdge(n))
            continue;
        const int* l = n->Layout;
        const POINT a = Draw(l[kX], l[kY]);
        m_target.Dc->FillSolidRect(a.x - 20, a.y - 10, l[kWidth] + 40, l[kHeight] + 20, kWhite);
        if (n->BorderType == 1)
            m_agg.DrawRoundRect(a.x - 20, a.y - 10, a.x + l[kWidth] + 20, a.y + l[kHeight] + 10, 10, 2, R(n->Border),
                                G(n->Border), B(n->Border));
        if (n == doc.SelectedFloat && !m_layout.RenderWholeMap)
            m_agg.FillRoundRectColor(a.x - 20, a.y - 10, a.x + l[kWidth] + 20, a.y + l[kHeight] + 10, 10, kSelectedFill,
                                     0.5);
        DrawTextBlock(*m_target.Dc, a.x + 10, a.y + 6, n->Title.Text, n->Title.Style, n->Font, n->Size, n->Password,
                      m_layout.Zoom, n->Color, 0);
    }
}

// Limits the longer side to 200 pixels, keeping the aspect ratio, with 64-bit products so large
// sizes cannot overflow. Examples: 400×300 gives 200×150, 150×600 gives 50×200, and 200×200 is
// kept, since only 201 and above is shrunk.
SIZE MapPainter::FitPicture(int width, int height)
{
    if (width >= height && width >= 201)
        return SIZE{200, static_cast<LONG>(static_cast<long long>(height) * 200 / width)};
    if (height >= 201 && height >= width)
        return SIZE{static_cast<LONG>(static_cast<long long>(width) * 200 / height), 200};
    return SIZE{width, height};
}

// Decoded pictures are cached per node and reused while the node's byte count matches the cached
// SourceSize. A failed decode is cached too, with no pixels, so it is not retried every paint and
// returns nullptr. Empty bytes return nullptr without touching the cache.
const MapPainter::Decoded* MapPainter::Picture(const CImageNode* node)
{
    const std::string& bytes = node->Image.Bytes;
    if (bytes.empty())
        return nullptr;
    auto found = m_pictures.find(node);
    if (found != m_pictures.end() && found->second.SourceSize == bytes.size())
        return found->second.Pixels.empty() ? nullptr : &found->second;
    Decoded decoded;
    decoded.SourceSize = bytes.size();
    // CxImage is handed a non-const buffer, so it gets a copy instead of the node's own bytes.
    std::string copy = bytes;
    CxImage image(reinterpret_cast<BYTE*>(copy.data()), static_cast<DWORD>(copy.size()), 0);
    if (image.IsValid()) {
        decoded.Width = static_cast<int>(image.GetWidth());
        decoded.Height = static_cast<int>(image.GetHeight());
        decoded.Pixels.resize(static_cast<size_t>(decoded.Width) * decoded.Height);
        // Transparency comes from the alpha plane, palette alpha or the transparent colour index.
        const bool alpha = image.AlphaIsValid() || image.AlphaPaletteIsValid();
        const bool keyed = !alpha && image.IsTransparent();
        const RGBQUAD key = keyed ? image.GetTransColor() : RGBQUAD{};
        for (int y = 0; y < decoded.Height; ++y)
            for (int x = 0; x < decoded.Width; ++x) {
                // Source row Height-1-y is read, turning CxImage's bottom-up rows into the
                // top-down rows of the target DIB. Each pixel is packed as alpha, red, green, blue
                // from the high byte down, the layout both blit paths expect.
                const RGBQUAD q = image.GetPixelColor(x, decoded.Height - 1 - y, alpha);
                uint32_t a = alpha ? q.rgbReserved : 255u;
                // With a colour key, an exact RGB match becomes fully transparent and every other
                // pixel opaque.
                if (keyed && q.rgbRed == key.rgbRed && q.rgbGreen == key.rgbGreen && q.rgbBlue == key.rgbBlue)
                    a = 0;
                decoded.Pixels[static_cast<size_t>(y) * decoded.Width + x] =
                    (a << 24) | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
            }
    }
    auto& slot = m_pictures[node] = std::move(decoded);
    return slot.Pixels.empty() ? nullptr : &slot;
}

// The picture at the drawn size: each drawn pixel is the average of the source pixels it covers
// (colours weighted by their alpha), so shrinking keeps thin lines and soft edges. Made once per size.
const std::vector<uint32_t>& MapPainter::Scaled(const Decoded& picture, int w, int h)
{
    const Decoded& cache = picture;
    if (cache.ScaledWidth == w && cache.ScaledHeight == h)
        return cache.Scaled;
    cache.ScaledWidth = w;
    cache.ScaledHeight = h;
    cache.Scaled.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const int sy0 = static_cast<int>(static_cast<long long>(y) * picture.Height / h);
        const int sy1 = std::max(sy0 + 1, static_cast<int>(static_cast<long long>(y + 1) * picture.Height / h));
        for (int x = 0; x < w; ++x) {
            const int sx0 = static_cast<int>(static_cast<long long>(x) * picture.Width / w);
            const int sx1 = std::max(sx0 + 1, static_cast<int>(static_cast<long long>(x + 1) * picture.Width / w));
            uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
            for (int sy = sy0; sy < sy1 && sy < picture.Height; ++sy)
                for (int sx = sx0; sx < sx1 && sx < picture.Width; ++sx) {
                    const uint32_t p = picture.Pixels[static_cast<size_t>(sy) * picture.Width + sx];
                    const uint32_t pa = p >> 24;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                    a += pa;
                    ++n;
                }
            if (n == 0 || a == 0)
                continue;
            // Alpha is the rounded mean over the cell. Colour is the alpha-weighted mean, so
            // transparent pixels do not darken edges. Example: opaque red beside transparent black
            // gives alpha 128 and pure red. A cell with no alpha stays 0.
            const uint32_t out = (uint32_t((a + n / 2) / n) << 24) | (uint32_t(r / a) << 16) | (uint32_t(g / a) << 8) |
                                 uint32_t(b / a);
            cache.Scaled[static_cast<size_t>(y) * w + x] = out;
        }
    }
    return cache.Scaled;
}

// A vector target is given the source pixels and scales them itself. A pixel target draws the
// cached scaled copy, clipped to the target: opaque pixels are copied, transparent ones skipped,
// and the rest blended with rounding to an opaque result. Example: alpha 128, source 255 over
// destination 0 gives (32640 + 127) / 255 = 128.
void MapPainter::BlitPicture(const Decoded& picture, const RECT& box)
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0)
        return;
    if (m_target.Vector) {
        // On paper the picture keeps its own pixels.
        gdi::DrawImageF(m_target.Dc->GetSafeHdc(), box.left, box.top, w, h, picture.Pixels.data(), picture.Width,
                        picture.Height);
        return;
    }
    const std::vector<uint32_t>& scaled = Scaled(picture, w, h);
    const int x0 = std::max<int>(0, box.left), x1 = std::min<int>(m_target.Width, box.right);
    const int y0 = std::max<int>(0, box.top), y1 = std::min<int>(m_target.Height, box.bottom);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = scaled[static_cast<size_t>(y - box.top) * w + (x - box.left)];
            const uint32_t a = p >> 24;
            uint32_t& dst = m_target.Pixels[static_cast<size_t>(y) * m_target.Width + x];
            if (a == 255) {
                dst = p;
                continue;
            }
            if (a == 0)
                continue;
            // Blended over what is already drawn.
            auto mix = [&](int shift) {
                const uint32_t s = (p >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                return ((s * a + d * (255 - a) + 127) / 255) << shift;
            };
            dst = 0xFF000000u | mix(16) | mix(8) | mix(0);
        }
    }
}

// Image nodes are placed here at paint time. Their box is set from XRef/YRef relative to the
// centre, clamped to ±2^20, and from the fitted size, or 32×32 with a grey fill when there is no
// picture. Extend runs before the offscreen check, so the layout's extent includes pictures that
// are not drawn. A selected image gets 4×4 handles on its corners in window paints.
void MapPainter::DrawImageNodes()
{
    CMapDocument& doc = m_layout.Document();
    for (NodeRegistryEntry& entry : doc.ImageNodes) {
        auto* n = static_cast<CImageNode*>(entry.Node);
        if (!n)
            continue;
        const Decoded* picture = Picture(n);
        const SIZE size = picture ? FitPicture(picture->Width, picture->Height) : SIZE{32, 32};
        int* l = n->Layout;
        l[kX] = m_layout.CentreX + std::clamp(n->XRef, -(1 << 20), 1 << 20);
        l[kY] = m_layout.CentreY + std::clamp(n->YRef, -(1 << 20), 1 << 20);
        l[kWidth] = size.cx;
        l[kHeight] = size.cy;
        l[kMemoBlock] = 0;
        m_layout.Extend(MapLayout::BoxOf(n));
        if (m_layout.GetOffscreenEdge(n))
            continue;
        const POINT a = Draw(l[kX], l[kY]);
        const RECT box{a.x, a.y, a.x + size.cx, a.y + size.cy};
        if (picture)
            BlitPicture(*picture, box);
        else
            m_target.Dc->FillSolidRect(&box, kGrey);
        if (n->BorderType == 1)
            m_agg.DrawRoundRect(box.left, box.top, box.right, box.bottom, 10, 2, R(n->Border), G(n->Border), B(n->Border));
        if (n == doc.SelectedImage && !m_layout.RenderWholeMap)
            for (POINT c : {POINT{box.left, box.top}, POINT{box.right, box.top}, POINT{box.left, box.bottom},
                            POINT{box.right, box.bottom}})
                m_target.Dc->FillSolidRect(c.x - 2, c.y - 2, 4, 4, kHandle);
    }
}

// The panel is in window pixels, not map coordinates, so it is only moved up by the band's top. It
// is skipped once the band lies wholly below it.
void MapPainter::DrawClock(std::uint64_t nowMs, const int localTime[3])
{
    if (!Clock.On)
        return;
    // The panel sits at the top-left corner of the window (and of a picture of the map).
    const int dy = -m_bandTop;
    const CRect& p = Clock.Panel;
    if (p.bottom + dy < 0)
        return;
    m_agg.FillRoundRect(p.left, p.top + dy, p.right, p.bottom + dy, 5, R(kClockPanel), G(kClockPanel), B(kClockPanel),
                        0.5);
    const CString text = Clock.Text(nowMs, localTime[0], localTime[1], localTime[2]);
    DrawLinkTextBlock(*m_target.Dc, 8, 4 + dy, text, kWhite, "Arial Black", 150, 0, 100, 0);
    // ((Mode % 3) + 3) % 3 keeps the result in 0..2 even for a negative mode. Example: Mode -2
    // gives -2, then 1, then 1, so no arrow is drawn.
    if (((Clock.Mode() % 3) + 3) % 3 != 1)
        DrawLinkTextBlock(*m_target.Dc, p.right - 30, 10 + dy, "v", kWhite, "Marlett", 150, 0, 100, 0);
}

// The label is measured again on every paint, and its size is kept in InputMarkerSize. The panel
// around it has the 20 × 10 margins free nodes use, and it is placed relative to the map centre.
void MapPainter::DrawInputMarker()
{
    if (!InputMarkerShown)
        return;
    // The label and the face name are converted with Gbk before measuring and drawing.
    const CString label = Gbk("思考点输入位置");
    const CString face = Gbk("新宋体");
    InputMarkerSize = MeasureText(m_sizes, label, face, 100, 100, 0);
    const POINT a = Draw(m_layout.CentreX + InputMarkerX, m_layout.CentreY + InputMarkerY);
    m_target.Dc->FillSolidRect(a.x - 20, a.y - 10, InputMarkerSize.cx + 40, InputMarkerSize.cy + 20, kMarkerFill);
    // The marker's small picture: a pointer towards the label.
    m_agg.FillEllipse(a.x - 8, a.y + 6, 6, 6, 0, R(kHandle), G(kHandle), B(kHandle), 1.0);
    DrawLinkTextBlock(*m_target.Dc, a.x, a.y, label, 0, face, 100, 0, 100, 0);
}

// ---- blinking and forgetting ----------------------------------------------------------------------------

int MapPainter::OnBlinkTick(std::vector<RECT>& invalid)
{
    if (Clock.On)
        invalid.push_back(Clock.Panel);
    if (!BlinkingOn)
        return 0;
    const int shown = BlinkPhase == 0 ? 1 : 0;
    BlinkPhase = BlinkPhase == 0 ? 1 : 0;
    CMapDocument& doc = m_layout.Document();
    // A map without a blinking node is walked again only once it has changed: on a large map
    // the walk would hold every tick's input for a while.
    if (doc.LayoutStamp() == m_noBlinkerStamp)
        return 1;
    bool blinker = false;
    for (NodeRegistry* registry : {&doc.RightNodes, &doc.LeftNodes}) {
        for (NodeRegistryEntry& entry : *registry) {
            auto* n = static_cast<CTreeNode*>(entry.Node);
            if (!n || !n->Blink)
                continue;
            blinker = true;
            if (!CTreeNode::IsVisible(n))
                continue;
            n->BlinkShown = shown;
            const HitMap& hits = n->Direct == 1 ? m_layout.RightHitMap : m_layout.LeftHitMap;
            if (const HitRecord* r = hits.Find(n)) {
                RECT box{r->X, r->Y, r->X + r->Width, r->Y + r->TextHeight};
                OffsetRect(&box, m_layout.ScrollOriginX, m_layout.ScrollOriginY);
                invalid.push_back(box);
            }
        }
    }
    // The roots are handled apart from the node lists, each with the hit map of its own side.
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        if (root && root->Blink) {
            blinker = true;
            root->BlinkShown = shown;
            const HitMap& hits = root == doc.RightRoot ? m_layout.RightHitMap : m_layout.LeftHitMap;
            if (const HitRecord* r = hits.Find(root)) {
                RECT box{r->X, r->Y, r->X + r->Width, r->Y + r->TextHeight};
                OffsetRect(&box, m_layout.ScrollOriginX, m_layout.ScrollOriginY);
                invalid.push_back(box);
            }
        }
    // The stamp is remembered only when the walk found no blinker. Any blinker clears it, so the
    // next tick walks the map again.
    m_noBlinkerStamp = blinker ? 0 : doc.LayoutStamp();
    return 1;
}

// Turning blinking off resets the phase and shows every title in both node lists and both roots,
// so no title stays hidden at the phase it was in.
void MapPainter::SetBlinking(bool on)
{
    BlinkingOn = on;
    if (on)
        return;
    BlinkPhase = 0;
    CMapDocument& doc = m_layout.Document();
    for (NodeRegistry* registry : {&doc.RightNodes, &doc.LeftNodes})
        for (NodeRegistryEntry& entry : *registry)
            if (entry.Node)
                entry.Node->BlinkShown = 1;
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        if (root)
            root->BlinkShown = 1;
}

// The cached picture is keyed by the node's address, so it is dropped here. A later node at the
// same address then does not reuse it.
void MapPainter::ForgetNode(const CBasicNode* node)
{
    m_pictures.erase(node);
    m_layout.ForgetNode(node);
}
