#pragma once
// The arithmetic of the sizing control bars, without windows: the client rectangle inside a
// bar's frame, which edges a bar sizes by, the hit code of a point, the row negotiation that
// shares a dock row's length among its bars, the limits and effect of dragging an edge, and
// the size of a floating bar. The bar window (CSizingControlBar) only gathers the numbers and
// forwards here, so every rule is tested as a table.
#include "platform/base/WinTypes.h"
#include "platform/base/Geometry.h"

#include <vector>

// Sizing style bits: the edges a bar sizes by, and how the edges look.
constexpr DWORD SCBS_EDGELEFT = 0x01;
constexpr DWORD SCBS_EDGERIGHT = 0x02;
constexpr DWORD SCBS_EDGETOP = 0x04;
constexpr DWORD SCBS_EDGEBOTTOM = 0x08;
constexpr DWORD SCBS_EDGEALL = 0x0F;
constexpr DWORD SCBS_SHOWEDGES = 0x10;  // raised bands, kept out of the client area
constexpr DWORD SCBS_SIZECHILD = 0x20;  // the first child window fills the client area

class SizingBarLayout {
public:
    enum class Side { Top, Left, Right, Bottom, Floating };

    static constexpr int kEdgeWidth = 5;
    static constexpr int kGripperSize = 12;
    static constexpr int kCloseButtonSize = 11;
    // Profile sizes above this are taken as damaged and cut to it.
    static constexpr int kMaxStoredSize = 8192;

    // The side of a dock bar id (0xE81B..0xE81F); anything else is floating.
    static Side SideOfDockBar(UINT dockBarId);
    static bool Horizontal(Side side) { return side == Side::Top || side == Side::Bottom; }
    static bool Vertical(Side side) { return side == Side::Left || side == Side::Right; }

    // The edge a docked bar always sizes by: the one facing the frame's inside.
    static DWORD DockSideEdge(Side side);
    // The edges of a docked bar: its dock-side edge and one towards each neighbour in its row.
    static DWORD EdgesFor(Side side, bool barBefore, bool barAfter);

    // The client rectangle inside a bar's window rectangle `window` (window coordinates),
    // with the edges of `sizingStyle`. With `gripper` (the bar with a gripper band) a bar
    // docked left or right also gives the top band to the gripper; `closeButton` receives the
    // close button's top-left in window coordinates (meaningful only where it is shown).
    static RECT ClientRect(const RECT& window, Side side, DWORD sizingStyle, bool gripper, POINT* closeButton);
    // Whether the gripper band and its close button show: docked at the left or right.
    static bool ShowsGripperBand(Side side) { return Vertical(side); }

    // The strip of one edge (SCBS_EDGE* bit) in window coordinates. `acrossRow` edges (between
    // bars of one row) are shortened by the edge width at both ends.
    static RECT EdgeRect(const RECT& window, DWORD edge, DWORD sizingStyle, bool acrossRow);
    // Whether an edge lies between bars of the row (not facing the frame's inside).
    static bool EdgeAcrossRow(Side side, DWORD edge);
    // The hit code of a point (window coordinates) of a docked bar: HTLEFT, HTTOP, HTRIGHT or
    // HTBOTTOM on a flagged edge (tried in that order), else HTCLIENT.
    static LRESULT HitTest(const RECT& window, POINT point, Side side, DWORD sizingStyle);
    static DWORD EdgeOfHit(LRESULT hit);

    // ---- rows ---------------------------------------------------------------------------------
    struct RowBar {
        bool sizing = true;     // a sizing bar (else another bar, which keeps its length)
        int length = 0;         // along the row
        int thickness = 0;      // across the row
        int minLength = 0;
        int minThickness = 0;
        bool justShown = false; // takes no share of free space
    };
    struct Negotiation {
        int breakBefore = -1;   // a bar that must move to a new row, or -1
        bool changed = false;   // some length or thickness changed
    };
    // Shares `rowLength` among the row's visible bars (in row order, the first negotiating).
    static Negotiation NegotiateRow(std::vector<RowBar>& row, int rowLength);

    // The bars' offsets along the row: each starts where the one before it ends.
    static std::vector<int> AlignRow(const std::vector<RowBar>& row);

    // ---- dragging an edge ---------------------------------------------------------------------
    // Lengths and minimums of the row's sizing bars in row order, the dragged bar at `own`.
    // The range the edge may move by (negative towards the row's start) when it lies across
    // the row, after (`edgeAfter`) or before the bar.
    static void RowEdgeLimits(const std::vector<int>& lengths, const std::vector<int>& mins, int own, bool edgeAfter,
                              int& lowest, int& highest);
    // Moves the edge by `delta`: the bar grows or shrinks and the bars beyond the edge give or
    // take the same amount, the nearest first down to its minimum, then the next.
    static void DragRowEdge(std::vector<int>& lengths, const std::vector<int>& mins, int own, bool edgeAfter,
                            int delta);
    // The range (relative moves) of an edge facing the frame's inside: into the free area
    // less 2 pixels, back to the largest minimum thickness of the row.
    static void InsideEdgeLimits(int thickness, int largestMinThickness, int freeSpace, bool edgeAfter,
                                 int& lowest, int& highest);

    // ---- floating -----------------------------------------------------------------------------
    // The floating size after a request of `length` (-1: none) in `mode` (LM_ flags); with a
    // corner drag, the size the cursor asks for. Each dimension is raised to its minimum.
    static SIZE FloatingSize(SIZE current, SIZE minimum, int length, DWORD mode, const SIZE* cornerDrag);

    // A stored size read back: raised to the minimum and cut to `maximum` (the screen's extent
    // that way, and never beyond kMaxStoredSize).
    static int ClampStored(int value, int minimum, int maximum = kMaxStoredSize);
};
