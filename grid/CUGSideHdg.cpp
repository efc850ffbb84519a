/*
 * Draws the row heading and lets the mouse size rows. One walk over the shown rows (the locked
 * rows first, then from the top row on while they fit) feeds border hits, cell lookup and
 * painting, so all three agree on where a row sits. Sizing comes from the CUGAxisHeading base as a
 * Start, Drag, End sequence. Start records the row, its height and the press y. Each Drag writes a
 * live height into the sheet and redraws. End commits the final height through the grid's
 * SetRowHeight.
 */
#include "grid/CUGSideHdg.h"

#include "grid/CUGCtrl.h"
#include "grid/HeadingWalk.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace {

// The shown rows: the locked ones, then from the top row on, while they fit in `height`.
auto ShownRows(CUGCtrl* ctrl, const CUGGridInfo& gi, int height)
{
    return headingwalk::ShownWalk(gi.m_numberRows, gi.m_numLockRows, gi.m_topRow, height,
                                  [ctrl](long row) { return ctrl->GetRowHeight(row); });
}

} // namespace

CUGSideHdg::CUGSideHdg()
    : CUGAxisHeading(Axis{&headingwalk::kSideHeadingCols, &headingwalk::kSideHeadingNotices, true})
{
}

long CUGSideHdg::BorderAt(int y) const
{
    return headingwalk::ShownBorderAt<long>(ShownRows(m_ctrl, *m_GI, m_GI->m_gridHeight), y);
}

int CUGSideHdg::HeadingColBorderAt(int x) const
{
    return headingwalk::DepthBorderAt(*m_GI, headingwalk::kSideHeadingCols, x);
}

int CUGSideHdg::GetCellRect(POINT point, int* col, long* row, RECT* rect)
{
    return headingwalk::HeadingCellRect(ShownRows(m_ctrl, *m_GI, m_GI->m_gridHeight), *m_GI,
                                        headingwalk::kSideHeadingCols, true, point, col, row, rect);
}

void CUGSideHdg::Paint()
{
    PaintHeading(UG_SIDEHEADING, [this](CDC& dc, const RECT& client) {
        const CUGGridInfo& gi = *m_GI;
        LONG bottom = 0;
        LONG x = 0;
        // The heading columns share the row heading's width; the last one takes what is left.
        for (int k = gi.m_numberSideHdgCols - 1; k >= 0; --k) {
            int w = gi.m_sideHdgWidths[static_cast<size_t>(k)];
            // The innermost column takes the rest of the window. For example, with a client 60
            // wide and column -2 at 25, column -1 gets 35. It gets 0 when the others already
            // overflow.
            if (k == 0)
                w = std::max(0, static_cast<int>(client.right - x));
            // Heading column k is numbered -1-k. The loop runs k downward, so column -1 is drawn
            // last, at the right, beside the cells.
            const int col = -1 - k;
            if (w > 0) {
                // The walk is bounded by this window's bottom, not by the grid height.
                ShownRows(m_ctrl, gi, client.bottom)([&](long row, LONG y, int h) {
                    if (h > 0)
                        DrawCell(dc, col, row, RECT{x, y, x + w, y + h});
                    // Zero-height rows still move `bottom`, so the fill below starts right after
                    // the last row walked.
                    bottom = std::max(bottom, y + h);
                    return true;
                });
            }
            x += w;
        }
        if (bottom < client.bottom) {
            RECT blank{0, bottom, client.right, client.bottom};
            dc.FillSolidRect(&blank, m_ctrl->GetDefaultBackColor(UG_SIDEHEADING));
        }
    });
}

void CUGSideHdg::FitHeadingCols()
{
    if (headingwalk::FitOutermost(*m_ctrl, *m_GI, headingwalk::kSideHeadingCols))
        RedrawNow();
}

void CUGSideHdg::Moved()
{
    RedrawNow();
}

long CUGSideHdg::PlaceBorderAt(POINT point) const
{
    return BorderAt(point.y);
}

bool CUGSideHdg::CanSizePlace(long row)
{
    return m_ctrl->OnCanSizeRow(row) != 0;
}

bool CUGSideHdg::CanSizeDepth()
{
    return m_ctrl->OnCanSizeSideHdg() != 0;
}

int CUGSideHdg::DraggedHeight(POINT point) const
{
    // Start height plus pointer travel. Started at 20 with the press at y=100, a pointer at y=112
    // gives 32; any pointer above y=80 gives 0.
    return std::max(0, m_sizingStartHeight + static_cast<int>(point.y) - m_sizingStartY);
}

void CUGSideHdg::StartPlaceSizing(long row, POINT point)
{
    m_sizingRow = row;
    m_sizingStartHeight = m_ctrl->GetRowHeight(row);
    m_sizingStartY = point.y;
}

void CUGSideHdg::DragPlaceSizing(POINT point)
{
    int height = DraggedHeight(point);
    // The grid's OnRowSizing may change the height through the pointer before it is stored.
    m_ctrl->OnRowSizing(m_sizingRow, &height);
    CUGGridInfo& gi = *m_GI;
    // With uniform row heights every row reads m_defRowHeight, so a drag changes the default, kept
    // at 1 or more. Otherwise only this row's entry changes.
    if (!gi.m_uniformRowHeightFlag)
        gi.m_rowHeights[static_cast<size_t>(m_sizingRow)] = height;
    else
        gi.m_defRowHeight = std::max(1, height);
    // The locked rows' total height is recomputed before the redraw, because the sized row may be
    // one of them.
    m_ctrl->CalcLockRowHeight();
    m_ctrl->RedrawAll();
}

void CUGSideHdg::EndPlaceSizing(POINT point)
{
    m_ctrl->SetRowHeight(m_sizingRow, DraggedHeight(point));
    m_ctrl->AdjustComponentSizes();
}
