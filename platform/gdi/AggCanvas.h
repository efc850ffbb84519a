#pragma once
// Anti-aliased drawing on a DC's pixels through AGG, for the canvas: paths made of lines and
// Bezier curves, rectangles, rounded rectangles and ellipses, filled or stroked with a colour
// and an opacity. Coordinates are logical units of the DC (its mapping mode applies) and may be
// fractional; drawing keeps to the DC's clip. Everything else on a DC stays aliased.
//
// Fills and strokes are recorded and painted in a batch: when the canvas is destroyed, at
// Flush(), or as soon as anything else draws on or reads the DC, swaps its bitmap or deletes it.
// Plain text drawn on the DC (TextOut and the like, transparent, without a clip rectangle,
// underline or turn) while drawing is recorded joins the batch in its place, within the same clip.
// A large batch is painted by several threads, each owning a band of rows and painting every
// shape that reaches its band in the order drawn, so the pixels are exactly those of painting the
// shapes one by one. The bands are cut where the batch's estimated work divides evenly, not into
// equal heights. When the thread drew a large batch before on a target of the same height, as a
// view repainting frame after frame does, the next batch is shared out as soon as it has a few
// commands: helper threads paint their bands while the rest is still being recorded, cut by the
// previous batch's work, and the recording thread paints the first band when the batch ends.
// The target's pixels may then change while the canvas records: read them through the DC
// (which waits for the batch), not from the surface or bitmap behind it.
#include "platform/gdi/GdiTypes.h"

#include <memory>
#include <vector>

namespace gdi {

class AggCanvas {
public:
    enum class Cap { Butt, Square, Round };
    enum class Join { Miter, Round, Bevel };

    struct StrokeStyle {
        double width = 1.0;
        Cap cap = Cap::Round;
        Join join = Join::Round;
        std::vector<double> dashes;  // on, off, on, off ... (logical units); empty for solid
    };

    explicit AggCanvas(HDC hdc);
    ~AggCanvas();
    AggCanvas(const AggCanvas&) = delete;
    AggCanvas& operator=(const AggCanvas&) = delete;

    bool IsValid() const;

    // The current path.
    void ClearPath();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x, double y);  // cubic
    void QuadTo(double x1, double y1, double x, double y);
    void ClosePath();
    void AddRect(double left, double top, double right, double bottom);
    void AddRoundRect(double left, double top, double right, double bottom, double rx, double ry);
    void AddEllipse(double cx, double cy, double rx, double ry);
    void AddPolygon(const POINT* points, int count);

    // Paint the current path (non-zero winding); alpha 255 is opaque.
    void Fill(COLORREF color, BYTE alpha = 255);
    void Stroke(COLORREF color, const StrokeStyle& style, BYTE alpha = 255);
    // Fills the current path with a linear gradient from (x1, y1) in c1 to (x2, y2) in c2.
    void FillLinearGradient(double x1, double y1, COLORREF c1, double x2, double y2, COLORREF c2, BYTE alpha = 255);

    // Paints what has been recorded so far.
    void Flush();

    // How many threads may paint a batch (1 paints on the calling thread only; 0, the default,
    // two fewer than the machine has cores, at most 6, and at least 4 or all of them).
    static void SetMaxThreads(int threads);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace gdi
