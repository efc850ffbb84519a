// The mouse layer of the map canvas: presses, moves, releases and double clicks drive one drag
// state machine (the mode numbers are the view's stored values). Points arrive in client pixels;
// hit tests on the map work in map pixels, the client point minus the drawing origin of the last
// paint. Every gesture that changes the map commits once when it ends; a click that changes
// nothing commits nothing.
#include "mapview/MapCanvas.h"

#include "mapdoc/MapText.h"
#include "mapview/CanvasText.h"
#include "mapview/ViewCommands.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cmath>

namespace {

// Stand-ins for the program's drag cursors: node drag, handle, pan, picture and free-node placement.
HCURSOR DragCursor(int id)
{
    switch (id) {
    case 166: return LoadCursor(nullptr, IDC_SIZEALL);
    case 167: return LoadCursor(nullptr, IDC_CROSS);
    case 169: return LoadCursor(nullptr, IDC_HAND);
    case 170: return LoadCursor(nullptr, IDC_UPARROW);
    case 171: return LoadCursor(nullptr, IDC_IBEAM);
    default: return LoadCursor(nullptr, IDC_ARROW);
    }
}

void ShowCursorOf(int id) { SetCursor(DragCursor(id)); }

// Grown widens a box by dx on the left and right and by dy on the top and bottom.
// Grown({10,10,50,30}, 20, 10) gives {-10,0,70,40}.
RECT Grown(const RECT& r, int dx, int dy) { return RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }

// Edges included, as a picture's box is hit.
bool Inside(const RECT& r, POINT p) { return HitImageElementBox(r, p.x, p.y); }

// The outer bottom corner of a tree node, where its relation lines are anchored.
POINT Corner(const CBasicNode* n)
{
    const int* l = n->Layout;
    // For Direct 1 the corner is on the right edge, otherwise on the left edge. A node at X 100,
    // width 60, Y 40, height 20 gives (160,60) or (100,60).
    return POINT{n->Direct == 1 ? l[kX] + l[kWidth] : l[kX], l[kY] + l[kHeight]};
}

// The vertical middle of a node's body: where its fold marker and connectors sit.
int MiddleOf(const CTreeNode* n, bool root)
{
    const int* l = n->Layout;
    // The memo block sits above the body and is left out. With Y 100, memo block 20 and height 60,
    // top is 120 and th is 40. The result is 140, or 160 for a non-root node of Type 1, whose
    // marker sits on its bottom line.
    const int top = l[kY] + l[kMemoBlock], th = l[kHeight] - l[kMemoBlock];
    return (n->Type == 1 && !root) ? top + th : top + th / 2;
}

// A folded node with children: they are not drawn.
bool FoldsChildren(const CTreeNode* n) { return n->FirstChild && !n->Open; }

// Modes in which the pointer is followed outside the window.
bool CapturingMode(int mode)
{
    // Modes 4, 14 and 16 are missing from this list. They are hover states set by HoverTests while
    // no button is down, so they never hold the pointer.
    return mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 6 || mode == 8 || mode == 9 || mode == 15 ||
           mode == 17;
}

} // namespace

// ---- helpers ----------------------------------------------------------------------------------------------

POINT MapCanvas::ToMap(POINT client) const
{
    // The origin is the one the last paint stored. With client (250,90) and origin (-100,20), the
    // map point is (350,70).
    return POINT{client.x - m_layout.ScrollOriginX, client.y - m_layout.ScrollOriginY};
}

void MapCanvas::SetDragMode(int mode)
{
    // The old mode is kept so that capture changes only when the mode crosses between capturing
    // and non-capturing. A switch from 8 to 9 keeps the capture it has.
    const int was = m_layout.DragMode;
    m_layout.DragMode = mode;
    // Without a window the mode is still stored, but no capture is taken.
    if (!m_hwnd)
        return;
    // A drag keeps the pointer while it runs, so a release far outside the window still ends it.
    if (CapturingMode(mode) && !CapturingMode(was))
        SetCapture(m_hwnd);
    else if (!CapturingMode(mode) && CapturingMode(was) && GetCapture() == m_hwnd)
        ReleaseCapture();
}

bool MapCanvas::RightHalf(POINT p) const
{
    const CTreeNode* r = m_doc.RightRoot;
    // With no right root every point counts as the left half. Otherwise the split is the right
    // root's horizontal centre in map pixels.
    return r && p.x >= r->Layout[kX] + r->Layout[kWidth] / 2;
}

CFloatNode* MapCanvas::FreeNodeAt(POINT p, const CFloatNode* except) const
{
    // Nodes are tried in registry order and the first match wins. The box is grown by 20 pixels
    // left and right and 10 above and below, so a press just beside a free node still takes it.
    // except lets a caller skip one node.
    for (const NodeRegistryEntry& entry : m_doc.FloatNodes) {
        auto* f = static_cast<CFloatNode*>(entry.Node);
        if (f && f != except && Inside(Grown(MapLayout::BoxOf(f), 20, 10), p))
            return f;
    }
    return nullptr;
}

bool MapCanvas::IsFloatNodeLinkStart(const CFloatNode* node, int* slot) const
{
    // i counts every slot, unused ones too, so the reported slot equals the line's position in
    // RelationLines.
    int i = 0;
    for (const CLinkLine& line : m_doc.RelationLines) {
        if (line.InUse && line.Type == 2 && node && line.Start == node) {
            if (slot)
                *slot = i;
            return true;
        }
        ++i;
    }
    if (slot)
        *slot = 100;
    return false;
}

bool MapCanvas::IsFloatNodeLinkBlocked(const CBasicNode* node) const
{
    // This is true when any in-use type 2 line starts at the currently selected free node, or ends
    // at node. FinishLinkDrag and the mode 17 target search refuse a target in that case.
    for (const CLinkLine& line : m_doc.RelationLines)
        if (line.InUse && line.Type == 2 && (line.Start == m_doc.SelectedFloat || line.End == node))
            return true;
    return false;
}

void MapCanvas::ArmFreeNodePlacement()
{
    // The two placement arms exclude each other. The next left press consumes the arm, and a right
    // press cancels it.
    m_armFree = true;
    m_armImage = false;
}

void MapCanvas::ArmImagePlacement()
{
    m_armImage = true;
    m_armFree = false;
}

void MapCanvas::FlattenBezier(const POINT c[4], int n, POINT* out)
{
    if (n <= 0)
        return;
    // Forward differences of the cubic with step h.
    const double h = 1.0 / (n + 1), h2 = h * h, h3 = h2 * h;
    double x = c[0].x, y = c[0].y;
    // a, b and c are the power-form coefficients of p(t) = a·t³ + b·t² + c·t + c[0]. The first,
    // second and third differences at t = 0 follow from them below.
    const double ax = -c[0].x + 3.0 * c[1].x - 3.0 * c[2].x + c[3].x, ay = -c[0].y + 3.0 * c[1].y - 3.0 * c[2].y + c[3].y;
    const double bx = 3.0 * c[0].x - 6.0 * c[1].x + 3.0 * c[2].x, by = 3.0 * c[0].y - 6.0 * c[1].y + 3.0 * c[2].y;
    const double cx = -3.0 * c[0].x + 3.0 * c[1].x, cy = -3.0 * c[0].y + 3.0 * c[1].y;
    double dx = ax * h3 + bx * h2 + cx * h, dy = ay * h3 + by * h2 + cy * h;
    double ddx = 6 * ax * h3 + 2 * bx * h2, ddy = 6 * ay * h3 + 2 * by * h2;
    const double dddx = 6 * ax * h3, dddy = 6 * ay * h3;
    for (int i = 0; i < n; ++i) {
        x += dx, y += dy;
        dx += ddx, dy += ddy;
        ddx += dddx, ddy += dddy;
        out[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    }
}

int MapCanvas::HitTestLinkLine(POINT p) const
{
    // The index is raised before any continue, so it stays equal to the line's position even when
    // slots are skipped.
    int index = -1;
    for (const CLinkLine& line : m_doc.RelationLines) {
        ++index;
        if (!line.InUse || !line.Start || !line.End)
            continue;
        POINT s, e;
        // A line whose anchors the painter cannot give cannot be hit.
        if (!m_painter.LinkAnchors(line, s, e))
            continue;
        if (line.Type == 1) {
            // The straight connector is hit on its outer vertical segment.
            if (line.Start->Direct != line.End->Direct)
                continue;
            const int* a = line.Start->Layout;
            const int* b = line.End->Layout;
            int column = 0;
            // On the right side the column lies 30 pixels beyond the outer edge of both nodes,
            // counting positive gaps only. Right edges 300 and 280 with SGap 10 and EGap 0 give
            // max(310,280)+30 = 340. The left side mirrors this with negative gaps and subtracts
            // 30.
            if (line.Start->Direct == 1)
                column = std::max(a[kX] + a[kWidth] + std::max(line.SGap, 0), b[kX] + b[kWidth] + std::max(line.EGap, 0)) + 30;
            else
                column = std::min(a[kX] + std::min(line.SGap, 0), b[kX] + std::min(line.EGap, 0)) - 30;
            const int top = std::min(s.y, e.y), bottom = std::max(s.y, e.y);
            // The hit zone is under 4 pixels from the column, strictly between the two anchor
            // heights.
            if (std::abs(p.x - column) < 4 && p.y > top && p.y < bottom)
                return index;
            continue;
        }
        // The control points are each anchor moved by its gap and shift. These are the same points
        // PressOnLineHandle offers as drag handles.
        const POINT curve[4] = {s, POINT{s.x + line.SGap, s.y + line.SSht}, POINT{e.x + line.EGap, e.y + line.ESht}, e};
        POINT points[64];
        // A curve is hit when any of its 64 sample points lies within 10 of the press, as measured
        // by PointDistance.
        FlattenBezier(curve, 64, points);
        for (const POINT& q : points)
            if (PointDistance(q, p) < 10)
                return index;
    }
    return -1;
}

// ---- left press -----------------------------------------------------------------------------------------

void MapCanvas::OnLButtonDown(POINT client, UINT flags)
{
    // Any open editor is ended before the press changes the selection.
    EndEdit(true);
    m_pendingFree = false;
    if (m_hwnd)
        SetFocus(m_hwnd);
    // Each gesture starts as having changed nothing. Release commits only if a move set this flag.
    m_dragChanged = false;
    if (m_armFree) {
        const POINT p = ToMap(client);
        // Free nodes are stored relative to the map centre. Client (500,300) with origin (100,50)
        // gives map (400,250). With centre (400,250) the node is stored at (0,0).
        CFloatNode* f = m_doc.AddFloatNode(p.x - m_layout.CentreX, p.y - m_layout.CentreY, Gbk("新自由思考点"), RGB(0, 0, 128));
        m_doc.ClearSelectionWords();
        m_doc.SelectedFloat = f;
        m_armFree = false;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        Redraw();
        NotifySelectionProperties(0, 1);
        CommitChange();
        return;
    }
    if (m_armImage) {
        // The arm is cleared before the file is asked for. If AddImageNodeFromFile returns null,
        // nothing is selected or committed, and the arm is still gone.
        m_armImage = false;
        const POINT p = ToMap(client);
        if (CImageNode* node = m_doc.AddImageNodeFromFile(p.x - m_layout.CentreX, p.y - m_layout.CentreY)) {
            m_doc.ClearSelectionWords();
            m_doc.SelectedImage = node;
            Redraw();
            NotifySelectionProperties(0, 3);
            CommitChange();
        }
        return;
    }
    // This test must come before SelectedLine is reset below, because it looks at the line already
    // selected.
    if (PressOnLineHandle(client))
        return;
    const POINT p = ToMap(client);
    m_doc.SelectedLine = -1;
    // The priority is: clock panel, then free nodes and pictures, then tree nodes, then relation
    // lines, then empty canvas.
    if (PressOnClock(client) || PressOnFreeOrImage(p, client))
        return;
    const bool right = RightHalf(p);
    CTreeNode* halfRoot = RootOfSide(right ? 1 : 0);
    CTreeNode* sel = Selected();
    // With Ctrl or Shift and a non-root selection, a link is made from the current selection
    // before the press reselects. The press then goes on into PressOnTreeNode as usual.
    if ((flags & (MK_CONTROL | MK_SHIFT)) && sel && sel != halfRoot)
        LinkByClick(p, right, (flags & MK_CONTROL) != 0);
    if (PressOnTreeNode(p, right))
        return;
    // Lines are tested only after every node missed, so a node drawn over a line wins.
    const int line = HitTestLinkLine(p);
    if (line >= 0) {
        m_doc.ClearSelectionWords();
        m_doc.SelectedLine = line;
        Redraw();
        NotifySelectionProperties(0, 2);
        return;
    }
    PressOnEmptyCanvas(client);
}

bool MapCanvas::PressOnLineHandle(POINT client)
{
    const int i = m_doc.SelectedLine;
    if (i < 0 || i >= static_cast<int>(m_doc.RelationLines.size()))
        return false;
    const CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(i)];
    POINT s, e;
    if (!line.InUse || !line.Start || !line.End || !m_painter.LinkAnchors(line, s, e))
        return false;
    // Handles are compared in client pixels: anchor plus origin plus gap and shift. Anchor
    // (100,50), origin (10,20), SGap 80 and SSht 10 put the first handle at (190,80). A press
    // within 3 pixels on both axes grabs it.
    const POINT o{m_layout.ScrollOriginX, m_layout.ScrollOriginY};
    const POINT first{s.x + o.x + line.SGap, s.y + o.y + line.SSht};
    const POINT second{e.x + o.x + line.EGap, e.y + o.y + line.ESht};
    auto near = [&](POINT h) { return std::abs(client.x - h.x) <= 3 && std::abs(client.y - h.y) <= 3; };
    if (near(first))
        SetDragMode(1);
    else if (near(second))
        SetDragMode(2);
    else
        return false;
    // Modes 1 and 2 follow the pointer absolutely. m_last is still set so that every drag mode
    // starts from the press point.
    m_last = client;
    return true;
}

bool MapCanvas::PressOnClock(POINT client)
{
    CanvasClock& clock = m_painter.Clock;
    if (!clock.On || !Inside(clock.Panel, client))
        return false;
    // The button is the strip from 30 to 15 pixels left of the panel's right edge, at client rows
    // 12 to 27. Any other press inside the panel is still consumed.
    clock.ButtonPressed = client.x >= clock.Panel.right - 30 && client.x <= clock.Panel.right - 15 && client.y >= 12 &&
                          client.y <= 27;
    return true;
}

bool MapCanvas::PressOnFreeOrImage(POINT p, POINT client)
{
    // Free nodes are tested before pictures, so a free node lying over a picture takes the press.
    if (CFloatNode* f = FreeNodeAt(p)) {
        m_doc.ClearSelectionWords();
        m_doc.SelectedFloat = f;
        m_last = client;
        // Mode 8 moves SelectedFloat on each move. SetDragMode takes the capture.
        SetDragMode(8);
        ShowCursorOf(167);
        Redraw();
        NotifySelectionProperties(0, 1);
        return true;
    }
    for (const NodeRegistryEntry& entry : m_doc.ImageNodes) {
        auto* image = static_cast<CImageNode*>(entry.Node);
        if (!image || !Inside(MapLayout::BoxOf(image), p))
            continue;
        m_doc.ClearSelectionWords();
        m_doc.SelectedImage = image;
        Redraw();
        m_last = client;
        SetDragMode(9);
        ShowCursorOf(167);
        NotifySelectionProperties(0, 3);
        return true;
    }
    return false;
}

// Ctrl: a curved relation line from the selected node to the node pressed; Shift: a straight
// connector to a node of the same side.
void MapCanvas::LinkByClick(POINT p, bool right, bool curve)
{
    CTreeNode* from = Selected();
    const HitRecord* hit = nullptr;
    // The target is searched only in the half of the map that was pressed.
    for (const HitRecord& r : HalfHits(right).Records())
        if (CTreeNode::IsVisible(r.Node) && r.Contains(p)) {
            hit = &r;
            break;
        }
    if (!hit)
        return;
    CTreeNode* to = hit->Node;
    // Shift, for a straight line, needs a different node on the same side. Ctrl accepts any node
    // that was hit, the selection included.
    if (!curve && (to == from || to->Direct != from->Direct))
        return;
    // The slot may be a reused one, which the next lines reset.
    const int slot = m_doc.TakeLineSlot();
    CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(slot)];
    // A slot given back keeps the last line's words and colours: the new line starts afresh.
    line.InitDefaults();
    line.InUse = 1;
    line.Start = from;
    line.End = to;
    line.Type = curve ? 0 : 1;
    line.LineColor = from->Border;
    line.SGap = line.SSht = line.EGap = line.ESht = 0;
    if (curve) {
        // The curve's handles start out from the nodes' outer bottom corners.
        const POINT a = Corner(from), b = Corner(to);
        const bool sr = from->Direct == 1, er = to->Direct == 1;
        // Both on the right side with the start left of the end gives SGap 120 and EGap 80. One
        // right side and one left side sends the handles 80 pixels outward, away from each other.
        if (sr && er)
            line.SGap = a.x < b.x ? 120 : 80, line.EGap = a.x < b.x ? 80 : 120;
        else if (sr)
            line.SGap = 80, line.EGap = -80;
        else if (er)
            line.SGap = -80, line.EGap = 80;
        else
            line.SGap = a.x < b.x ? -80 : -120, line.EGap = a.x < b.x ? -120 : -80;
        // When the start is above the end, the start handle dips 10 pixels and the end handle
        // rises 10, bending the curve between them.
        line.SSht = a.y < b.y ? 10 : -10;
        line.ESht = a.y < b.y ? -10 : 10;
    }
    // Nothing is drawn here. OnLButtonDown goes on into PressOnTreeNode, which finds the same
    // visible node under the press and redraws.
    CommitChange();
}

bool MapCanvas::PressOnTreeNode(POINT p, bool right)
{
    CTreeNode* halfRoot = RootOfSide(right ? 1 : 0);
    // Each record's fold marker is checked before its box, so a marker just outside a box is not
    // missed.
    for (const HitRecord& r : HalfHits(right).Records()) {
        CTreeNode* n = r.Node;
        if (!CTreeNode::IsVisible(n))
            continue;
        const bool root = m_doc.IsRootNode(n);
        const int mid = MiddleOf(n, root);
        // The marker strip is 11 pixels wide on the outer side. On the right it runs from the
        // box's right edge; on the left it ends at its left edge. It is 11 pixels high around
        // MiddleOf. Roots have no marker here.
        const int x0 = right ? r.X + r.Width : r.X - 11;
        if (!root && p.x >= x0 && p.x <= x0 + 11 && p.y >= mid - 5 && p.y <= mid + 5) {
            // The fold marker: the branch opens or folds.
            n->Open = n->Open ? 0 : 1;
            SelectNode(n);
            Redraw();
            NotifySelectionProperties(0, 0);
            CommitChange();
            return true;
        }
        if (!r.Contains(p))
            continue;
        // A press on either root selects the root of the side pressed. Only non-root nodes start a
        // drag.
        SelectNode(root ? halfRoot : n);
        m_doc.SelectedFloat = nullptr;
        m_doc.SelectedImage = nullptr;
        m_doc.SelectedLine = -1;
        m_doc.SelectedArm = -1;
        CurrentSide = right ? 1 : 0;
        Redraw();
        if (!root) {
            // m_last is turned back into client pixels, because moves compare against client
            // points.
            m_last = POINT{p.x + m_layout.ScrollOriginX, p.y + m_layout.ScrollOriginY};
            SetDragMode(6);
        }
        NotifySelectionProperties(0, 0);
        return true;
    }
    return false;
}

void MapCanvas::PressOnEmptyCanvas(POINT client)
{
    // Modes 4, 14 and 16 are left by HoverTests on the last move. A press turns that hover into
    // its drag: 5, 15 or 17.
    const int mode = m_layout.DragMode;
    if (mode == 4 && m_layout.EdgeHandleNode) {
        SetDragMode(5);
        ShowCursorOf(167);
        return;
    }
    if (mode == 14 && m_layout.InsertTarget) {
        SetDragMode(15);
        m_last = client;  // where the drag-out began: a release here is a click, not a drag
        m_layout.DragPoint = client;
        m_doc.SelectedFloat = nullptr;
        ShowCursorOf(167);
        return;
    }
    if (mode == 16 && m_doc.SelectedFloat && InLinkRing(ToMap(client))) {
        SetDragMode(17);
        m_layout.DragPoint = client;
        ShowCursorOf(167);
        return;
    }
    // With no hover armed, a press on empty canvas starts panning.
    ShowCursorOf(169);
    m_last = client;
    SetDragMode(3);
    Redraw();
}

bool MapCanvas::InLinkRing(POINT p) const
{
    const CFloatNode* f = m_doc.SelectedFloat;
    if (!f || m_layout.GetOffscreenEdge(f) != 0)
        return false;
    const RECT box = MapLayout::BoxOf(f);
    // The ring is a 10-pixel band around a free node. It lies between the 20-by-10 growth that
    // FreeNodeAt uses for a press and a 30-by-20 growth, and it is offered only when
    // GetOffscreenEdge reports 0 for the node.
    return Inside(Grown(box, 30, 20), p) && !Inside(Grown(box, 20, 10), p);
}

// ---- moves ----------------------------------------------------------------------------------------------

void MapCanvas::OnMouseMove(POINT client, UINT)
{
    // While a placement is armed, a move changes only the cursor and runs no hover tests.
    if (m_armFree || m_armImage) {
        ShowCursorOf(m_armFree ? 171 : 170);
        return;
    }
    // While a text editor is open, moves neither drag nor hover.
    if (m_editor)
        return;
    // The deltas are in client pixels since m_last. Incremental modes reset m_last after using
    // them.
    const int dx = client.x - m_last.x, dy = client.y - m_last.y;
    switch (m_layout.DragMode) {
    case 1:
    case 2: {
        const int i = m_doc.SelectedLine;
        if (i < 0 || i >= static_cast<int>(m_doc.RelationLines.size()))
            return;
        CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(i)];
        POINT s, e;
        if (!line.InUse || !line.Start || !line.End || !m_painter.LinkAnchors(line, s, e))
            return;
        const POINT p = ToMap(client);
        // The gap is set, not added: pointer minus anchor in map pixels, so the handle stays under
        // the pointer. An anchor at (100,50) with the pointer at (180,60) gives SGap 80 and SSht
        // 10.
        if (m_layout.DragMode == 1)
            line.SGap = p.x - s.x, line.SSht = p.y - s.y;
        else
            line.EGap = p.x - e.x, line.ESht = p.y - e.y;
        m_dragChanged = true;
        Redraw();
        return;
    }
    case 8:
        if (CFloatNode* f = m_doc.SelectedFloat) {
            // Both the reference and the drawn box move, so the node follows the pointer without a
            // new layout.
            f->XRef += dx, f->YRef += dy;
            f->Layout[kX] += dx, f->Layout[kY] += dy;
            // The flag stays set once any move was non-zero, even if later moves bring the node
            // back.
            m_dragChanged = m_dragChanged || dx != 0 || dy != 0;
        }
        m_last = client;
        AutoScroll(client);
        Redraw();
        return;
    case 9:
        if (CImageNode* image = m_doc.SelectedImage) {
            image->XRef += dx, image->YRef += dy;
            image->Layout[kX] += dx, image->Layout[kY] += dy;
            m_dragChanged = m_dragChanged || dx != 0 || dy != 0;
        }
        m_last = client;
        AutoScroll(client);
        Redraw();
        return;
    case 3: {
        ShowCursorOf(169);
        // The scroll position moves against the pointer. A move 15 pixels right scrolls 15 to the
        // left, so the map follows the pointer. m_last is updated before scrolling.
        const POINT pos = ScrollPosition();
        m_last = client;
        OnScroll(SB_HORZ, SB_THUMBTRACK, pos.x - dx);
        OnScroll(SB_VERT, SB_THUMBTRACK, pos.y - dy);
        // Panning moves no node: the frame draws from the layout it has.
        if (m_hwnd) {
            InvalidateRect(m_hwnd, nullptr, TRUE);
            UpdateWindow(m_hwnd);
        }
        return;
    }
    case 5:
        if (CTreeNode* t = m_layout.EdgeHandleNode) {
            ShowCursorOf(167);
            // Vshift takes dy unrestricted.
            t->Vshift += dy;
            const int was = t->Hgap;
            // A left-side node with Hgap -5 and dx 8 gives gap 3, so Hgap is set to 0. With dx -8
            // it becomes -13.
            const int gap = t->Hgap + dx;
            // A left-side node moves out to the left only (Hgap stays at or below 0), a right-side
            // node out to the right only; the part of a move past 0 is dropped, not kept for later.
            t->Hgap = ((t->Direct == 0 && gap >= 1) || (t->Direct == 1 && gap < 0)) ? 0 : gap;
            m_last = client;
            // A push against the 0 limit leaves Hgap unchanged, so on its own it does not count as
            // a change.
            m_dragChanged = m_dragChanged || t->Hgap != was || dy != 0;
            Redraw();
        }
        return;
    case 15: {
        if (!m_layout.InsertTarget)
            return;
        m_layout.DragPoint = client;
        ShowCursorOf(167);
        CFloatNode* f = FreeNodeAt(ToMap(client));
        // Only a free node that starts no type 2 line can be absorbed. On release its title goes
        // to the new child and the free node is deleted.
        m_absorbed = f && !IsFloatNodeLinkStart(f) ? f : nullptr;
        AutoScroll(client);
        Redraw();
        return;
    }
    case 17: {
        CFloatNode* from = m_doc.SelectedFloat;
        if (!from)
            return;
        m_layout.DragPoint = client;
        ShowCursorOf(167);
        const POINT p = ToMap(client);
        // The target is found again on every move. Blocked free nodes are skipped, free nodes beat
        // tree nodes, and the right half is searched before the left.
        m_linkTarget = nullptr;
        for (const NodeRegistryEntry& entry : m_doc.FloatNodes) {
            auto* f = static_cast<CFloatNode*>(entry.Node);
            if (f && f != from && !IsFloatNodeLinkBlocked(f) && Inside(Grown(MapLayout::BoxOf(f), 20, 10), p)) {
                m_linkTarget = f;
                break;
            }
        }
        for (bool right : {true, false}) {
            if (m_linkTarget)
                break;
            for (const HitRecord& r : HalfHits(right).Records())
                if (CTreeNode::IsVisible(r.Node) && r.Contains(p)) {
                    m_linkTarget = r.Node;
                    break;
                }
        }
        AutoScroll(client);
        Redraw();
        return;
    }
    case 6: {
        ShowCursorOf(166);
        const POINT p = ToMap(client);
        // The drop target is searched in the half under the pointer, in map pixels.
        for (const HitRecord& r : HalfHits(RightHalf(p)).Records())
            if (CTreeNode::IsVisible(r.Node) && r.Contains(p)) {
                m_layout.DropTargetNode = r.Node;
                break;
            }
        m_layout.DragPoint = client;
        AutoScroll(client);
        Redraw();
        return;
    }
    default:
        // With no drag running, hover tests may arm mode 4, 14 or 16 for the next press.
        HoverTests(client);
        return;
    }
}

// While an item is dragged past the window's edge, the view scrolls towards it one line step per move.
void MapCanvas::AutoScroll(POINT client)
{
    if (!m_hwnd)
        return;
    RECT area{};
    GetClientRect(m_hwnd, &area);
    const POINT pos = ScrollPosition();
    // Capture lets the pointer leave the window. A pointer 5 pixels left of the client area
    // scrolls left by one kLineStep on each move until it returns.
    if (client.x < area.left)
        OnScroll(SB_HORZ, SB_THUMBTRACK, pos.x - kLineStep);
    else if (client.x > area.right)
        OnScroll(SB_HORZ, SB_THUMBTRACK, pos.x + kLineStep);
    if (client.y < area.top)
        OnScroll(SB_VERT, SB_THUMBTRACK, pos.y - kLineStep);
    else if (client.y > area.bottom)
        OnScroll(SB_VERT, SB_THUMBTRACK, pos.y + kLineStep);
}

void MapCanvas::HoverTests(POINT client)
{
    const POINT p = ToMap(client);
    const bool right = RightHalf(p);
    const CTreeNode* halfRoot = RootOfSide(right ? 1 : 0);
    bool matched = false;
    for (const HitRecord& r : HalfHits(right).Records()) {
        CTreeNode* n = r.Node;
        if (!CTreeNode::IsVisible(n))
            continue;
        // The hover strips are tested only strictly between the top and bottom of the record's
        // text.
        const bool between = p.y > r.Y && p.y < r.Y + r.TextHeight;
        const bool root = m_doc.IsRootNode(n);
        // The inner edge faces the parent: the right edge of a left-side node, the left of a right-side one.
        const int innerFrom = right ? r.X - 16 : r.X + r.Width;
        // For a right-side node at X 200 with width 80, the inner strip is 184 to 199 and the
        // outer strip is 280 to 295. The left side mirrors this.
        const int outerFrom = right ? r.X + r.Width : r.X - 16;
        // The inner edge is tested before the outer one. Roots get no spacing handle.
        if (!root && between && p.x >= innerFrom && p.x < innerFrom + 16) {
            m_layout.EdgeHandleNode = n;
            m_layout.InsertTarget = nullptr;
            m_last = client;
            // DragMode is written directly. HoverTests runs only in modes without a drag case,
            // none of which capture, and 4, 14 and 16 do not capture either.
            m_layout.DragMode = 4;
            matched = true;
            Redraw();
            break;
        }
        // A folded branch shows none of its children: a child dragged out of its edge would be
        // hidden, so it offers no handle for one.
        if (between && p.x >= outerFrom && p.x < outerFrom + 16 && !FoldsChildren(n)) {
            m_layout.InsertTarget = n;
            m_layout.EdgeHandleNode = nullptr;
            m_layout.DragPoint = client;
            m_last = client;
            m_layout.DragMode = 14;
            matched = true;
            Redraw();
            break;
        }
        // A root's fold marker only sets a hover flag for its side; the painter shows it.
        if (n == halfRoot) {
            const int mid = MiddleOf(n, true);
            const int x0 = right ? r.X + r.Width : r.X - 11;
            if (p.x >= x0 && p.x <= x0 + 11 && p.y >= mid - 5 && p.y <= mid + 5) {
                (right ? m_layout.CentreFoldHover : m_layout.CentreFoldHoverLeft) = 1;
                matched = true;
                Redraw();
                break;
            }
        }
    }
    if (!matched) {
        const bool hover = m_layout.CentreFoldHover || m_layout.CentreFoldHoverLeft;
        const int mode = m_layout.DragMode;
        // State is cleared only when a hover was shown, so plain moves over empty canvas do not
        // redraw.
        if (mode == 4 || mode == 14 || hover) {
            m_layout.DragMode = 0;
            m_layout.EdgeHandleNode = nullptr;
            m_layout.InsertTarget = nullptr;
            m_layout.CentreFoldHover = m_layout.CentreFoldHoverLeft = 0;
            Redraw();
        }
        // Mode 16 is dropped quietly. The ring test below sets it again if the pointer is still in
        // the ring.
        if (mode == 16)
            m_layout.DragMode = 0;
    }
    // The ring is tested only when no node strip matched.
    if (!matched && InLinkRing(p)) {
        m_last = client;
        m_layout.DragPoint = client;
        m_layout.DragMode = 16;
        Redraw();
    }
}

// ---- release --------------------------------------------------------------------------------------------

void MapCanvas::OnLButtonUp(POINT client, UINT)
{
    const int mode = m_layout.DragMode;
    // Hover modes 4, 14 and 16 fall to default. A release after them only clears state.
    if (mode >= 1) {
        switch (mode) {
        case 6: DropNode(client); break;
        case 3:  // the end of panning moves no node either
            if (m_hwnd) {
                InvalidateRect(m_hwnd, nullptr, TRUE);
                UpdateWindow(m_hwnd);
            }
            break;
        case 15: InsertDraggedChild(client); break;
        case 17: FinishLinkDrag(client); break;
        case 1:
        case 2:
        case 5:
        case 8:
        case 9:
            // Handle, spacing and move drags commit once, when they changed something.
            if (m_dragChanged)
                CommitChange();
            Redraw();
            break;
        default: break;
        }
    }
    // Every release, whatever the mode, ends in mode 0, which also releases the capture.
    m_dragChanged = false;
    SetDragMode(0);
    // The drop ends after its redraw: a node still drawn as the target is drawn plain again.
    const bool marked = m_layout.DropTargetNode || m_layout.InsertTarget || m_layout.EdgeHandleNode;
    m_layout.DropTargetNode = nullptr;
    m_layout.InsertTarget = nullptr;
    m_layout.EdgeHandleNode = nullptr;
    m_absorbed = nullptr;
    m_linkTarget = nullptr;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (marked && m_hwnd)
        InvalidateRect(m_hwnd, nullptr, FALSE);
}

void MapCanvas::DropNode(POINT client)
{
    CTreeNode* node = Selected();
    const POINT p = ToMap(client);
    const HitRecord* hit = nullptr;
    // The target is found again at the release point, not taken from DropTargetNode.
    for (const HitRecord& r : HalfHits(RightHalf(p)).Records())
        if (CTreeNode::IsVisible(r.Node) && r.Contains(p)) {
            hit = &r;
            break;
        }
    if (!node || !hit) {
        Redraw();
        return;
    }
    CTreeNode* parent = hit->Node;
    // A drop on either root attaches under the root of the half where it was released.
    if (m_doc.IsRootNode(parent))
        parent = RootOfSide(RightHalf(p) ? 1 : 0);
    // A node dropped on itself or into its own branch stays where it is.
    if (CMapDocument::IsInSubtree(node, parent) || !m_doc.MoveNodeUnder(node, parent, false)) {
        Redraw();
        return;
    }
    // The move may change the node's side, so the current side follows the node.
    CurrentSide = node->Direct;
    if (PropagateFormat) {
        SetNodeBorderColor(parent->Border, true, node);
        SetNodeEdgeColor(parent->Edge, true, node);
    }
    CommitChange();
    Redraw();
}

void MapCanvas::InsertDraggedChild(POINT client)
{
    CTreeNode* t = m_layout.InsertTarget;
    // A click beside a node's edge, without the pointer moving on, makes no node: only a drag
    // out of the edge does. Nor does a drag out of a branch folded meanwhile, whose new child
    // would be hidden.
    const bool moved = std::abs(client.x - m_last.x) > GetSystemMetrics(SM_CXDRAG) ||
                       std::abs(client.y - m_last.y) > GetSystemMetrics(SM_CYDRAG);
    if (!t || !moved || FoldsChildren(t)) {
        Redraw();
        return;
    }
    const int ox = m_layout.ScrollOriginX, oy = m_layout.ScrollOriginY;
    // An absorbed free node lends its title to the new child.
    const CString title = m_absorbed ? m_absorbed->Title.Text : Gbk("新思考点");
    CTreeNode* before = nullptr;
    // The new child goes before the first child whose bottom, in client pixels, lies below the
    // release point. If there is none, it is appended.
    for (CTreeNode* c = t->FirstChild; c; c = c->NextSibling)
        if (c->Layout[kY] + c->Layout[kHeight] + oy > client.y) {
            before = c;
            break;
        }
    CTreeNode* added = nullptr;
    if (!t->FirstChild)
        added = m_doc.InsertFirstChild(t, title, 0, true, false);
    else if (before)
        added = m_doc.InsertSiblingBefore(before, title, 0, true, false);
    else
        added = m_doc.AppendChild(t, title, 0, true, false);
    if (!added) {
        Redraw();
        return;
    }
    // The absorbed free node is deleted only after the child exists. A failed insert leaves it in
    // place. It is first taken out of the selection.
    if (m_absorbed) {
        CFloatNode* absorbed = m_absorbed;
        m_absorbed = nullptr;
        if (m_doc.SelectedFloat == absorbed)
            m_doc.SelectedFloat = nullptr;
        m_doc.DeleteFloatNode(absorbed, false);
    }
    m_doc.ClearSelectionWords();
    SelectNode(added);
    const bool root = m_doc.IsRootNode(t);
    const int* tl = t->Layout;
    // The reference is the parent's top for a root and its bottom otherwise, in client pixels.
    // Siblings between the pointer and the reference add their Vshift to s1 and their height plus
    // gap to s2: added above the reference, subtracted below it.
    const int reference = tl[kY] + oy + (root ? 0 : tl[kHeight]);
    long long s1 = 0, s2 = 0;
    const int gap = m_layout.NodeGap;
    for (CTreeNode* c = t->FirstChild; c; c = c->NextSibling) {
        if (c == added)
            continue;
        const int bottom = c->Layout[kY] + c->Layout[kHeight] + oy;
        if (client.y < reference && bottom > client.y && bottom < reference)
            s1 += c->Vshift, s2 += gap + c->Layout[kHeight];
        else if (client.y >= reference && bottom > reference && bottom < client.y)
            s1 += c->Vshift, s2 -= gap + c->Layout[kHeight];
    }
    // Parent Y 100, height 30 and oy 0 give reference 130. With the pointer at 200 and one sibling
    // of bottom 160, height 20 and Vshift 5, and gap 10: s1 is 5 and s2 is -30, so v = 200 - 130 -
    // 5 - 30 = 35.
    const long long v = static_cast<long long>(client.y) - (root ? 0 : tl[kHeight]) - tl[kY] - oy - s1 + s2;
    // The value is clamped to ±1,048,576 before it is narrowed to int.
    added->Vshift = static_cast<int>(std::clamp<long long>(v, -(1 << 20), 1 << 20));
    const int indent = m_layout.DepthIndent;
    long long h = 0;
    // A right-side parent at X 300 with width 100, ox 0 and indent 40: a pointer at 470 gives Hgap
    // 30, and a pointer at 420 gives -20, raised to 0. The left side keeps Hgap at or below 0.
    if (t->Direct == 0)
        h = std::min<long long>(0, static_cast<long long>(client.x) - tl[kX] - ox + indent);
    else
        h = std::max<long long>(0, static_cast<long long>(client.x) - tl[kWidth] - tl[kX] - ox - indent);
    added->Hgap = static_cast<int>(std::clamp<long long>(h, -(1 << 20), 1 << 20));
    NotifySelectionProperties(0, 0);
    CommitChange();
    Redraw();
}

void MapCanvas::FinishLinkDrag(POINT client)
{
    CFloatNode* from = m_doc.SelectedFloat;
    CBasicNode* to = m_linkTarget;
    m_linkTarget = nullptr;
    // Blocking is tested again at release, since the target comes from the last move.
    if (!from || !to || IsFloatNodeLinkBlocked(to)) {
        Redraw();
        return;
    }
    const int slot = m_doc.TakeLineSlot();
    CLinkLine& line = m_doc.RelationLines[static_cast<size_t>(slot)];
    line.InitDefaults();
    line.InUse = 1;
    line.Type = 2;
    line.Start = from;
    line.End = to;
    // A new type 2 line gets a grey colour, default text with its style codes built from that text
    // and colour, a font and size 100.
    line.LineColor = line.Color = RGB(192, 192, 192);
    line.Text = Gbk("关联线文字");
    line.Style = BuildLineStyleCodes(line.Text, line.Color);
    line.Font = Gbk("新宋体");
    line.Size = 100;
    line.SGap = line.SSht = line.EGap = line.ESht = 0;
    const POINT p = ToMap(client);
    const int* a = from->Layout;
    const int* b = to->Layout;
    // The end handle sits at the pointer's x and halfway between the two centres' y, both relative
    // to the target's centre. From-centre y 100 with a target at Y 280, height 40 gives midY 200
    // and ESht -100.
    const int midY = (a[kY] + a[kHeight] / 2 + b[kY] + b[kHeight] / 2) / 2;
    line.EGap = p.x - b[kWidth] / 2 - b[kX];
    line.ESht = midY - b[kHeight] / 2 - b[kY];
    Redraw();
    CommitChange();
}

// ---- double click and right press ------------------------------------------------------------------------

void MapCanvas::OnLButtonDblClk(POINT client, UINT flags)
{
    m_pendingFree = false;
    const POINT p = ToMap(client);
    CanvasClock& clock = m_painter.Clock;
    // A double click on the clock panel steps the clock to its next mode and restarts it.
    if (clock.On && Inside(clock.Panel, client)) {
        clock.SetMode(clock.Mode() + 1);
        clock.Reset();
        return;
    }
    // The first press of the double click has already selected the free node. This opens its
    // editor.
    if (CFloatNode* f = FreeNodeAt(p)) {
        m_doc.ClearSelectionWords();
        m_doc.SelectedFloat = f;
        Redraw();
        NotifySelectionProperties(0, 1);
        EditFloatNode();
        return;
    }
    if (DoubleClickOnTreeNode(p, RightHalf(p), (flags & MK_SHIFT) != 0))
        return;
    const int line = HitTestLinkLine(p);
    if (line >= 0) {
        m_doc.ClearSelectionWords();
        m_doc.SelectedLine = line;
        CLinkLine& l = m_doc.RelationLines[static_cast<size_t>(line)];
        // The first two Geometry entries receive the map point of the double click before the text
        // editor opens.
        l.Geometry[0] = p.x, l.Geometry[1] = p.y;
        Redraw();
        NotifySelectionProperties(0, 2);
        EditLinkText();
        return;
    }
    // Node arms are hit-tested in client pixels.
    const int arm = m_painter.HitTestNodeArm(client);
    if (arm >= 0) {
        m_doc.ClearSelectionWords();
        m_doc.SelectedArm = arm;
        Redraw();
        EditNodeArm();
        return;
    }
    // A double click on empty canvas leaves a pending free node at the centre-relative map point,
    // with zero size. Any later left press clears it.
    SetPendingFreeNode(POINT{p.x - m_layout.CentreX, p.y - m_layout.CentreY}, SIZE{0, 0});
    m_doc.ClearSelectionWords();
    Redraw();
}

bool MapCanvas::DoubleClickOnTreeNode(POINT p, bool right, bool shift)
{
    for (const HitRecord& r : HalfHits(right).Records()) {
        CTreeNode* n = r.Node;
        if (!CTreeNode::IsVisible(n))
            continue;
        const bool root = m_doc.IsRootNode(n);
        const bool between = p.y > r.Y && p.y < r.Y + r.TextHeight;
        const int innerFrom = right ? r.X - 16 : r.X + r.Width;
        // This is the same inner-edge strip HoverTests offers as a spacing handle.
        if (!root && between && p.x >= innerFrom && p.x < innerFrom + 16) {
            // On a node with children, the double click is consumed and does nothing.
            if (n->FirstChild)
                return true;
            // A leaf pulled off its branch becomes a free node where it stood.
            const CString title = n->Title.Text;
            // The title and position are read before DeleteBranch, so nothing of n is used after
            // the branch is removed.
            const int x = n->Layout[kX] - m_layout.CentreX, y = n->Layout[kY] - m_layout.CentreY;
            m_doc.DeleteBranch(n, false);
            m_doc.ClearSelectionWords();
            m_doc.SelectedFloat = m_doc.AddFloatNode(x, y, title, RGB(0, 0, 128));
            Redraw();
            NotifySelectionProperties(0, 1);
            CommitChange();
            return true;
        }
        if (r.Contains(p)) {
            // The attachment zone is the right end of the box: 16 pixels plus a margin of 30 for
            // the right root and 10 otherwise. A node at X 100 with width 120 and margin 10 opens
            // its attachment for x ≥ 194.
            const int margin = n == m_doc.RightRoot ? 30 : 10;
            if (n->Attachment.Shown && p.x >= r.X + r.Width - 16 - margin) {
                m_shell->OpenAttachment(n->Attachment.Id, n->Title.Text, n->Code, shift);
                return true;
            }
            m_doc.ClearSelectionWords();
            SelectNode(root ? RootOfSide(right ? 1 : 0) : n);
            Redraw();
            NotifySelectionProperties(0, 0);
            EditSelection();
            return true;
        }
        if (n->Memo && n->Memo->Show && n->Layout[kMemoBlock] > 0) {
            // The memo area spans the node's width, from its layout top down to where the record's
            // text begins.
            const RECT memo{n->Layout[kX], n->Layout[kY], n->Layout[kX] + n->Layout[kWidth], r.Y};
            if (Inside(memo, p)) {
                m_doc.ClearSelectionWords();
                SelectNode(n);
                NotifySelectionProperties(0, 0);
                EditMemo();
                return true;
            }
        }
    }
    return false;
}

void MapCanvas::OnRButtonDown(POINT client)
{
    // A right press while a placement is armed only disarms it; no menu opens.
    if (m_armFree) {
        m_armFree = false;
        return;
    }
    if (m_armImage) {
        m_armImage = false;
        return;
    }
    EndEdit(true);
    POINT screen = client;
    if (m_hwnd)
        ClientToScreen(m_hwnd, &screen);
    // The menu is placed in screen coordinates, converted from the client point.
    ShowContextMenu(screen);
}
