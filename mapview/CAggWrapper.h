#pragma once
// Anti-aliased vector drawing for the map canvas over the pixels of a 32-bit BGRA bitmap:
// lines, polylines, cubic curves, dashed variants, a tapered band, rounded rectangles,
// ellipses, a speech-bubble fill and text laid along a curve; or the same shapes as outlines
// for a printer page that keeps drawing as drawing.
//
// Colours are three channels on a scale where 256 is full intensity (callers pass a COLORREF
// channel of 255 as 256) and an opacity from 0 to 1. Coordinates are bitmap pixels. The
// wrapper does not own the pixels; an unattached wrapper draws nothing.
#include "platform/base/CString.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"
#include "platform/base/Geometry.h"

#include <memory>

class KeptOutline;

// The four points of a cubic curve (or of a three-segment polyline).
struct CurvePoints {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    CurvePoints Reversed() const { return {x3, y3, x2, y2, x1, y1, x0, y0}; }
};

class CAggWrapper {
public:
    CAggWrapper();
    virtual ~CAggWrapper();
    CAggWrapper(const CAggWrapper&) = delete;
    CAggWrapper& operator=(const CAggWrapper&) = delete;

    // Points the renderer at `pixels` (top row first, `strideBytes` apart; 0 means width * 4).
    void Attach(void* pixels, int width, int height, int strideBytes = 0);
    // Points the renderer at a printer DC whose page keeps drawing as drawing: every shape
    // goes to it as filled outlines in its logical units (the picture's pixels, `width` x
    // `height`), painted as drawn.
    void AttachVector(HDC dc, int width, int height);
    void Detach();
    bool IsAttached() const;

    void DrawLine(double x1, double y1, double x2, double y2, double width, int r, int g, int b, double opacity);
    void DrawDashedLine(double x1, double y1, double x2, double y2, double width, int r, int g, int b);
    void DrawPolyline(const CurvePoints& p, double width, int r, int g, int b);
    void DrawDashedPolyline(const CurvePoints& p, double width, int r, int g, int b);
    void DrawCurve(const CurvePoints& p, double width, int r, int g, int b, double opacity);
    void DrawDashedBezier(const CurvePoints& p, double width, int r, int g, int b, double opacity);
    // A filled band along the curve, widest at P0 and tapering to a point at P3.
    void DrawTaperedCurve(const CurvePoints& p, double width, int r, int g, int b, double opacity);
    void DrawRoundRect(double x1, double y1, double x2, double y2, double radius, double width, int r, int g, int b);
    // Channels on the 0..255 scale here.
    void DrawDashedRoundRect(double x1, double y1, double x2, double y2, double radius, double width, int r, int g, int b,
                             double opacity);
    void FillRoundRect(double x1, double y1, double x2, double y2, double radius, int r, int g, int b, double opacity);
    void DrawEllipse(double cx, double cy, double rx, double ry, double unused, double width, int r, int g, int b,
                     double opacity);
    void FillEllipse(double cx, double cy, double rx, double ry, double unused, int r, int g, int b, double opacity);
    // A speech bubble over the box with 4-pixel corners and a 5-pixel pointer on its bottom
    // edge at `pointerX` (clamped into the edge), at opacity 0.5.
    void FillBubble(double x1, double y1, double x2, double y2, double corner, double pointerX, int r, int g, int b);
    // Text (code page 936, at most 64 characters) whose glyphs follow the curve, in the face
    // at `pointTenths` tenths of a point; `style` is the text's line-style string (colour runs),
    // characters it does not cover take (r, g, b).
    void DrawText(const CurvePoints& p, double width, int r, int g, int b, double opacity, const CString& text,
                  const CString& style, const CString& face, int pointTenths);

    void DrawDashedRoundRectColor(double x1, double y1, double x2, double y2, double radius, double width,
                                  COLORREF color, double opacity);
    void FillRoundRectColor(double x1, double y1, double x2, double y2, double radius, COLORREF color, double opacity);
    void FillBubbleColor(double x1, double y1, double x2, double y2, double corner, double pointerX, COLORREF color);

    // ---- batches -------------------------------------------------------------------------------
    // Between BeginBatch and EndBatch, lines, curves, tapered curves and rounded-rectangle outlines
    // are kept (each outline is built once, when the shape is drawn), and EndBatch paints them
    // (any other drawing call that may reach a kept shape's pixels paints the kept shapes first).
    // CloseBatch ends a batch without painting it: its shapes stay kept, with those of batches
    // closed before, until such a drawing call, Flush, Attach or Detach; a caller drawing by other
    // means first hands the box it draws in to PaintKeptWithin.
    //
    // Many kept shapes are painted by several threads (see BatchPlan): groups of shapes whose
    // columns never meet (the fans of connectors on either side of a map) each by one thread, and
    // a large group in bands of rows, each thread blending only the rows of its band. The pixels
    // are exactly those of painting the shapes one by one in the order drawn.
    void BeginBatch();
    void EndBatch();
    void CloseBatch();
    void Flush();
    // Paints the kept shapes first when any of them may reach a pixel of `box`.
    void PaintKeptWithin(const RECT& box);
    // How many threads may paint a batch: 1 paints on the calling thread only; 0 (the default)
    // chooses from the CPUs the process may run on, at most two.
    static void SetBatchThreads(int threads);
    static int BatchThreads();
    // Whether CloseBatch leaves the shapes kept (the default) or paints them as EndBatch does,
    // to compare the two.
    static void SetKeepClosedBatches(bool keep);

    // The channel a COLORREF byte becomes at the interface: 255 -> 256, others unchanged.
    static int Channel(int byte) { return byte == 255 ? 256 : byte; }

    int DefaultFontHeight = 14;
    int DefaultSize = 100;

private:
    struct KeptShape;
    // Keeps a shape while a batch is open; false when the caller is to paint it now.
    bool Keep(const KeptShape& shape);
    // Keeps a shape while a batch is open, or else paints it at once over what the batch kept
    // beneath it.
    void KeepOrPaint(const KeptShape& shape);
    // Paints the kept shapes; the batch stays open.
    void PaintKept();
    // Paints the kept shapes when any may reach the box (drawing coordinates, ends included).
    void PaintKeptOver(double left, double top, double right, double bottom);
    void PaintKeptOverCurve(const CurvePoints& p, double width);
    void PaintKeptUnder(const KeptOutline& shape);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A 15-bit colour (red in bits 0-4, green 5-9, blue 10-14) as a COLORREF: each 5-bit value v
// becomes 0 for 0, 8 * (v + 1) for 1 to 30 and 255 for 31.
COLORREF Rgb555ToColor(WORD color);
