/*
 * Implements a dockable control bar that the user resizes by dragging its edges, keeping one size
 * for horizontal docking, one for vertical docking and one for floating, and saving all three to
 * the application profile. The dock bar's layout queries arrive in CalcFixedLayout and
 * CalcDynamicLayout. When the bar is docked, the first visible bar of a row runs NegotiateRow,
 * which collects each visible bar's length and minimums, lets SizingBarLayout share out the row,
 * and writes the results back into every sizing bar. The non-client handlers work out which edges
 * can be dragged from the bar's place in its row, then paint those edges and hit-test them. An
 * edge drag runs BeginResize, then ResizeToPoint on each mouse move, then EndResize on button up,
 * right click or lost capture. The mouse stays captured throughout, and each move shows either a
 * live relayout or an inverted tracker, depending on the system drag setting.
 */
#include "docking/CSizingControlBar.h"

#include "platform/controls/ClassicLook.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CDockBar.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"

#include <algorithm>

// The message map below sends WM_LBUTTONDOWN, WM_LBUTTONDBLCLK and WM_CLOSE to OnSwallow, which
// returns 0 without default handling, so the base class never acts on them.
IMPLEMENT_DYNAMIC(CSizingControlBar, CControlBar)

BEGIN_MESSAGE_MAP(CSizingControlBar, CControlBar)
    ON_MESSAGE(WM_NCCALCSIZE, &CSizingControlBar::OnNcCalcSizeMsg)
    ON_MESSAGE(WM_NCHITTEST, &CSizingControlBar::OnNcHitTestMsg)
    ON_MESSAGE(WM_NCPAINT, &CSizingControlBar::OnNcPaintMsg)
    ON_MESSAGE(WM_NCLBUTTONDOWN, &CSizingControlBar::OnNcLButtonDownMsg)
    ON_MESSAGE(WM_MOUSEMOVE, &CSizingControlBar::OnMouseMoveMsg)
    ON_MESSAGE(WM_LBUTTONUP, &CSizingControlBar::OnEndDragMsg)
    ON_MESSAGE(WM_RBUTTONDOWN, &CSizingControlBar::OnEndDragMsg)
    ON_MESSAGE(WM_LBUTTONDOWN, &CSizingControlBar::OnSwallow)
    ON_MESSAGE(WM_LBUTTONDBLCLK, &CSizingControlBar::OnSwallow)
    ON_MESSAGE(WM_CLOSE, &CSizingControlBar::OnSwallow)
    ON_MESSAGE(WM_CAPTURECHANGED, &CSizingControlBar::OnCaptureChangedMsg)
    ON_MESSAGE(WM_WINDOWPOSCHANGING, &CSizingControlBar::OnWindowPosChangingMsg)
    ON_MESSAGE(WM_SIZE, &CSizingControlBar::OnSizeMsg)
    ON_MESSAGE(WM_SETTINGCHANGE, &CSizingControlBar::OnSettingChangeMsg)
    ON_MESSAGE(WM_SETTEXT, &CSizingControlBar::OnSetTextMsg)
    ON_MESSAGE(WM_PAINT, &CSizingControlBar::OnPaintMsg)
END_MESSAGE_MAP()

namespace {

// The value starts as TRUE, so if the call writes nothing the bar uses live dragging.
bool DragShowsContent()
{
    BOOL full = TRUE;
    ::SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    return full != 0;
}

// The short casts keep coordinates signed, so a low word of 0xFFF6 becomes -10 and not 65526,
// which matters for points left of or above the primary screen.
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace

CSizingControlBar::CSizingControlBar() = default;

// The window is created with WS_CLIPCHILDREN so the bar's painting leaves out the child covering
// its client area. m_dwStyle then keeps only the bits of `style` inside the mask. The drag setting
// is read once here and again on each WM_SETTINGCHANGE.
BOOL CSizingControlBar::Create(LPCSTR title, CWnd* parent, UINT id, DWORD style)
{
    if (!parent)
        return FALSE;
    if (!CreateBar(style | WS_CLIPCHILDREN, parent, id))
        return FALSE;
    m_dwStyle = style & 0x40FFFF;
    if (title)
        ::SetWindowText(m_hWnd, title);
    m_bDragShowContent = DragShowsContent();
    return TRUE;
}

// All three stored sizes are set before Create, so the first layout query already sees them.
BOOL CSizingControlBar::CreateSized(LPCSTR title, CWnd* parent, CSize size, UINT id, DWORD style)
{
    m_szHorz = size;
    m_szVert = size;
    m_szFloat = size;
    return Create(title, parent, id, style);
}

BOOL CSizingControlBar::ReadSizesFromProfile(LPCSTR prefix)
{
    CWinApp* app = AfxGetApp();
    // A window must exist because the section name includes its control id.
    if (!app || !m_hWnd)
        return FALSE;
    CString section;
    // For prefix "Main" and control id 5 the section is "Main-SCBar-5"; a null prefix gives
    // "-SCBar-5".
    section.Format("%s-SCBar-%d", prefix ? prefix : "", ::GetDlgCtrlID(m_hWnd));
    // A damaged profile (negative, zero or huge values) gives sizes between the minimum and the
    // screen.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // The current value is passed as the default, so a missing entry keeps the size set by
    // CreateSized or the member initializer, and ClampStored then bounds it by the matching
    // minimum and screen dimension.
    auto read = [&](const char* entry, LONG& value, LONG minimum, int maximum) {
        const int stored = static_cast<int>(app->GetProfileInt(section, entry, static_cast<int>(value)));
        value = SizingBarLayout::ClampStored(stored, static_cast<int>(minimum), maximum);
    };
    read("sizeHorzCX", m_szHorz.cx, m_szMinHorz.cx, screenWidth);
    read("sizeHorzCY", m_szHorz.cy, m_szMinHorz.cy, screenHeight);
    read("sizeVertCX", m_szVert.cx, m_szMinVert.cx, screenWidth);
    read("sizeVertCY", m_szVert.cy, m_szMinVert.cy, screenHeight);
    read("sizeFloatCX", m_szFloat.cx, m_szMinFloat.cx, screenWidth);
    read("sizeFloatCY", m_szFloat.cy, m_szMinFloat.cy, screenHeight);
    return TRUE;
}

BOOL CSizingControlBar::WriteSizesToProfile(LPCSTR prefix)
{
    CWinApp* app = AfxGetApp();
    if (!app || !m_hWnd)
        return FALSE;
    CString section;
    section.Format("%s-SCBar-%d", prefix ? prefix : "", ::GetDlgCtrlID(m_hWnd));
    // Each write runs even after an earlier one fails, because the call sits before `&& ok`. The
    // result is TRUE only if all six writes succeeded.
    bool ok = app->WriteProfileInt(section, "sizeHorzCX", m_szHorz.cx);
    ok = app->WriteProfileInt(section, "sizeHorzCY", m_szHorz.cy) && ok;
    ok = app->WriteProfileInt(section, "sizeVertCX", m_szVert.cx) && ok;
    ok = app->WriteProfileInt(section, "sizeVertCY", m_szVert.cy) && ok;
    ok = app->WriteProfileInt(section, "sizeFloatCX", m_szFloat.cx) && ok;
    ok = app->WriteProfileInt(section, "sizeFloatCY", m_szFloat.cy) && ok;
    return ok ? TRUE : FALSE;
}

// ---- where the bar is -------------------------------------------------------------------------

UINT CSizingControlBar::DockBarId() const
{
    // A bar with no dock bar window counts as floating too, so DockSide reports it as Floating.
    if (IsFloating() || !m_pDockBar || !m_pDockBar->m_hWnd)
        return AFX_IDW_DOCKBAR_FLOAT;
    return static_cast<UINT>(::GetDlgCtrlID(m_pDockBar->m_hWnd));
}

CSizingControlBar::Side CSizingControlBar::DockSide() const { return SizingBarLayout::SideOfDockBar(DockBarId()); }
BOOL CSizingControlBar::IsHorzDocked() const { return SizingBarLayout::Horizontal(DockSide()) ? TRUE : FALSE; }
BOOL CSizingControlBar::IsVertDocked() const { return SizingBarLayout::Vertical(DockSide()) ? TRUE : FALSE; }

// The result is empty when floating or undocked. Hidden bars and plain control bars are dropped,
// so an index here can differ from the same bar's index in RowBars.
std::vector<CSizingControlBar*> CSizingControlBar::RowSizingBars() const
{
    std::vector<CSizingControlBar*> bars;
    if (!m_pDockBar || IsFloating())
        return bars;
    for (CControlBar* bar : m_pDockBar->RowBars(this)) {
        auto* sizing = dynamic_cast<CSizingControlBar*>(bar);
        if (sizing && sizing->IsVisible())
            bars.push_back(sizing);
    }
    return bars;
}

RECT CSizingControlBar::WindowRectOfSelf() const
{
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // The window rectangle is moved to the origin, which is the space used by hit testing, edge
    // rectangles and non-client painting.
    return RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

// ---- sizes ------------------------------------------------------------------------------------

CSize CSizingControlBar::CalcDynamicLayout(int length, DWORD mode)
{
    // Docked modes get the fixed layout. Otherwise FloatingSize adjusts the floating size for
    // `length` and `mode`, and the result is stored so later queries and the profile see it.
    if (mode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZDOCK) != 0);
    const SIZE size = SizingBarLayout::FloatingSize(m_szFloat, m_szMinFloat, length, mode, nullptr);
    m_szFloat = CSize(size.cx, size.cy);
    return m_szFloat;
}

CSize CSizingControlBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    const bool horz = horizontal != 0;
    // A stretch request returns the stored thickness with 32767 along the row, with no minimums
    // applied and no negotiation.
    if (stretch)
        return horz ? CSize(32767, m_szHorz.cy) : CSize(m_szVert.cx, 32767);
    // The negotiation runs only from the first visible bar, so it happens once per layout pass;
    // later bars of the row just return the sizes it wrote.
    if (IsVisible() && !IsFloating() && m_pDockBar) {
        // The first visible bar of the row negotiates for the whole row.
        const std::vector<CControlBar*> all = m_pDockBar->RowBars(this);
        CControlBar* first = nullptr;
        for (CControlBar* bar : all)
            if (bar->IsVisible()) {
                first = bar;
                break;
            }
        if (first == this)
            NegotiateRow(horz);
    }
    // The stored size is raised to the minimum in each dimension, but only in the returned value.
    // For example, m_szHorz (200, 20) with minimum (33, 32) returns (200, 32) and leaves m_szHorz
    // unchanged.
    const CSize minimum = MinFor(horz);
    const CSize size = horz ? m_szHorz : m_szVert;
    return CSize(std::max(size.cx, minimum.cx), std::max(size.cy, minimum.cy));
}

void CSizingControlBar::NegotiateRow(bool horizontal)
{
    // If the dock bar reports no length, the docking frame's client width (horizontal) or height
    // (vertical) is used, or 0 if there is no frame.
    int length = m_pDockBar->LayoutLength();
    if (length <= 0) {
        RECT client{};
        if (CFrameWnd* frame = GetDockingFrame())
            ::GetClientRect(frame->m_hWnd, &client);
        length = horizontal ? client.right - client.left : client.bottom - client.top;
    }
    std::vector<CControlBar*> bars;
    std::vector<SizingBarLayout::RowBar> row;
    for (CControlBar* bar : m_pDockBar->RowBars(this)) {
        if (!bar->IsVisible())
            continue;
        SizingBarLayout::RowBar entry;
        // A sizing bar contributes its stored length and thickness, its minimums and its
        // just-shown flag. Any other bar counts as a fixed length taken from its current window.
        if (auto* sizing = dynamic_cast<CSizingControlBar*>(bar)) {
            entry.length = sizing->LengthRef(horizontal);
            entry.thickness = sizing->ThicknessRef(horizontal);
            const CSize minimum = sizing->MinFor(horizontal);
            entry.minLength = horizontal ? minimum.cx : minimum.cy;
            entry.minThickness = horizontal ? minimum.cy : minimum.cx;
            entry.justShown = sizing->m_bKeepSize;
        } else {
            RECT r{};
            ::GetWindowRect(bar->m_hWnd, &r);
            entry.sizing = false;
            entry.length = horizontal ? r.right - r.left : r.bottom - r.top;
        }
        bars.push_back(bar);
        row.push_back(entry);
    }
    const SizingBarLayout::Negotiation result = SizingBarLayout::NegotiateRow(row, length);
    // If a break is requested, the row is split before that bar and no sizes are applied; the
    // delayed layout then queries the rows again.
    if (result.breakBefore > 0) {
        m_pDockBar->BreakRowBefore(bars[static_cast<size_t>(result.breakBefore)]);
        if (CFrameWnd* frame = GetDockingFrame())
            frame->DelayRecalcLayout();
        return;
    }
    // `bars` and `row` were filled together, so index i pairs each bar with its negotiated entry.
    for (size_t i = 0; i < bars.size(); ++i) {
        auto* sizing = dynamic_cast<CSizingControlBar*>(bars[i]);
        if (!sizing)
            continue;
        sizing->LengthRef(horizontal) = row[i].length;
        sizing->ThicknessRef(horizontal) = row[i].thickness;
        sizing->m_bKeepSize = false;  // its one layout without a share is over
    }
    // Positions are checked only when the negotiation changed some size.
    if (result.changed)
        AlignRowBars();
}

// Builds the row's lengths (the stored length for sizing bars, the window length for others), asks
// AlignRow for each bar's expected offset, and requests one delayed frame layout at the first bar
// that is not at its offset. It moves no window itself.
void CSizingControlBar::AlignRowBars()
{
    if (!m_pDockBar || IsFloating())
        return;
    const bool horizontal = IsHorzDocked() != 0;
    std::vector<SizingBarLayout::RowBar> row;
    std::vector<CControlBar*> bars;
    for (CControlBar* bar : m_pDockBar->RowBars(this)) {
        if (!bar->IsVisible())
            continue;
        SizingBarLayout::RowBar entry;
        RECT r{};
        ::GetWindowRect(bar->m_hWnd, &r);
        auto* sizing = dynamic_cast<CSizingControlBar*>(bar);
        entry.length = sizing ? sizing->LengthRef(horizontal) : (horizontal ? r.right - r.left : r.bottom - r.top);
        row.push_back(entry);
        bars.push_back(bar);
    }
    const std::vector<int> offsets = SizingBarLayout::AlignRow(row);
    for (size_t i = 0; i < bars.size(); ++i) {
        RECT r{};
        ::GetWindowRect(bars[i]->m_hWnd, &r);
        ::ScreenToClient(m_pDockBar->m_hWnd, reinterpret_cast<POINT*>(&r.left));
        const int at = horizontal ? r.left : r.top;
        if (at != offsets[i]) {
            if (CFrameWnd* frame = GetDockingFrame())
                frame->DelayRecalcLayout();
            return;
        }
    }
}

// ---- non-client area --------------------------------------------------------------------------

RECT CSizingControlBar::CalcClientRect(const RECT& r, UINT dockBarId)
{
    // No gripper is reserved and no close-button position is returned here; CSizingControlBarG
    // overrides this to reserve both.
    return SizingBarLayout::ClientRect(r, SizingBarLayout::SideOfDockBar(dockBarId), m_dwSCBStyle, false, nullptr);
}

LRESULT CSizingControlBar::OnNcCalcSizeMsg(WPARAM, LPARAM lParam)
{
    auto* r = reinterpret_cast<RECT*>(lParam);  // rgrc[0] comes first in either form
    if (!r)
        return 0;
    // The edge bits are cleared first, so a bar that goes from docked to floating keeps no old
    // edges.
    m_dwSCBStyle &= ~SCBS_EDGEALL;
    const Side side = DockSide();
    if (side != Side::Floating) {
        const std::vector<CSizingControlBar*> row = RowSizingBars();
        const auto at = std::find(row.begin(), row.end(), this);
        // `before` and `after` say whether another visible sizing bar comes before or after this
        // one; a bar not found in the row gets neither.
        const bool before = at != row.end() && at != row.begin();
        const bool after = at != row.end() && at + 1 != row.end();
        m_dwSCBStyle |= SizingBarLayout::EdgesFor(side, before, after);
    }
    // The proposed rectangle is moved to the origin, shrunk by CalcClientRect, then moved back.
    // For example, window (100,50)-(300,250) with client (4,4)-(196,196) becomes
    // (104,54)-(296,246).
    const RECT window{0, 0, r->right - r->left, r->bottom - r->top};
    const RECT client = CalcClientRect(window, DockBarId());
    const int left = r->left;
    const int top = r->top;
    *r = RECT{left + client.left, top + client.top, left + client.right, top + client.bottom};
    return 0;
}

LRESULT CSizingControlBar::OnNcHitTestMsg(WPARAM, LPARAM lParam)
{
    POINT p = PointOf(lParam);
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    // The screen point is made window-relative to match the origin of WindowRectOfSelf.
    p.x -= w.left;
    p.y -= w.top;
    return SizingBarLayout::HitTest(WindowRectOfSelf(), p, DockSide(), m_dwSCBStyle);
}

LRESULT CSizingControlBar::OnNcPaintMsg(WPARAM, LPARAM)
{
    CWindowDC dc(this);
    const RECT all = WindowRectOfSelf();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    // The client origin in screen coordinates minus the window origin gives the client rectangle
    // in window space. For example, a client origin at (104,54) in a window at (100,50) starts the
    // client at (4,4).
    const RECT inside{origin.x - w.left, origin.y - w.top, origin.x - w.left + client.right,
                      origin.y - w.top + client.bottom};
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // The four fills cover only the bands around the client rectangle, so this paint never touches
    // the client area.
    classic::Fill(dc.m_hDC, RECT{all.left, all.top, all.right, inside.top}, face);
    classic::Fill(dc.m_hDC, RECT{all.left, inside.bottom, all.right, all.bottom}, face);
    classic::Fill(dc.m_hDC, RECT{all.left, inside.top, inside.left, inside.bottom}, face);
    classic::Fill(dc.m_hDC, RECT{inside.right, inside.top, all.right, inside.bottom}, face);
    if (m_dwSCBStyle & SCBS_SHOWEDGES) {
        const Side side = DockSide();
        for (DWORD edge : {SCBS_EDGELEFT, SCBS_EDGETOP, SCBS_EDGERIGHT, SCBS_EDGEBOTTOM}) {
            if (!(m_dwSCBStyle & edge))
                continue;
            RECT band = SizingBarLayout::EdgeRect(all, edge, m_dwSCBStyle, SizingBarLayout::EdgeAcrossRow(side, edge));
            ::DrawEdge(dc.m_hDC, &band, EDGE_RAISED, BF_RECT);
        }
    }
    // The gripper is drawn last, over the filled bands; this class draws nothing there.
    DrawGripperArea(dc.m_hDC, all);
    return 0;
}

LRESULT CSizingControlBar::OnPaintMsg(WPARAM, LPARAM)
{
    // The bar itself shows nothing: its child covers the client area.
    PaintFace();
    return 0;
}

// ---- resizing ---------------------------------------------------------------------------------

LRESULT CSizingControlBar::OnNcLButtonDownMsg(WPARAM hit, LPARAM lParam)
{
    const auto code = static_cast<LRESULT>(hit);
    // Only edge hit codes from HTLEFT to HTBOTTOMRIGHT start a resize, and never while floating or
    // already resizing. Every other non-client press returns 0 with no default handling.
    if (!m_bTracking && !IsFloating() && code >= HTLEFT && code <= HTBOTTOMRIGHT)
        BeginResize(code, PointOf(lParam));
    return 0;
}

// Records the dragged edge and the starting pointer coordinate on the axis that edge moves along.
// An edge between row neighbours is limited by the lengths and minimums of the row's sizing bars.
// An edge facing the frame's inside is limited by the row's largest thickness minimum and the size
// of the frame's first pane window, or 0 if there is none.
void CSizingControlBar::BeginResize(LRESULT hit, POINT screen)
{
    const DWORD edge = SizingBarLayout::EdgeOfHit(hit);
    CFrameWnd* frame = GetDockingFrame();
    if (!edge || !frame || !m_pDockBar)
        return;
    m_htEdge = hit;
    m_trackedEdge = edge;
    const Side side = DockSide();
    const bool horizontal = SizingBarLayout::Horizontal(side);
    const bool edgeAfter = edge == SCBS_EDGERIGHT || edge == SCBS_EDGEBOTTOM;
    const bool alongX = edge == SCBS_EDGELEFT || edge == SCBS_EDGERIGHT;
    m_nTrackPosOld = alongX ? screen.x : screen.y;
    m_nTrackPosStart = m_nTrackPosOld;
    int lowest = 0;
    int highest = 0;
    const std::vector<CSizingControlBar*> row = RowSizingBars();
    if (SizingBarLayout::EdgeAcrossRow(side, edge)) {
        std::vector<int> lengths;
        std::vector<int> mins;
        const int own = RowLengths(row, horizontal, lengths, mins);
        SizingBarLayout::RowEdgeLimits(lengths, mins, own, edgeAfter, lowest, highest);
    } else {
        int largestMin = 0;
        for (CSizingControlBar* bar : row) {
            const CSize minimum = bar->MinFor(horizontal);
            largestMin = std::max(largestMin, static_cast<int>(horizontal ? minimum.cy : minimum.cx));
        }
        RECT free{};
        if (HWND pane = ::GetDlgItem(frame->m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST)))
            ::GetWindowRect(pane, &free);
        const int freeSpace = alongX ? free.right - free.left : free.bottom - free.top;
        SizingBarLayout::InsideEdgeLimits(ThicknessRef(horizontal), largestMin, freeSpace, edgeAfter, lowest, highest);
    }
    // The relative limits become absolute: starting at x 400 with lowest -150 and highest 80, the
    // pointer is later held between 250 and 480.
    m_nTrackPosMin = m_nTrackPosOld + lowest;
    m_nTrackPosMax = m_nTrackPosOld + highest;
    m_bTracking = true;
    ::SetCapture(m_hWnd);
    // Without live dragging, pending paints are flushed first so none of them overwrites the
    // inverted tracker, which is then drawn once.
    if (!m_bDragShowContent) {
        ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
        DrawResizeTracker();
    }
}

// The vectors are appended to in row order, so callers pass empty ones. The result is this bar's
// index, or 0 if it is not in the row.
int CSizingControlBar::RowLengths(const std::vector<CSizingControlBar*>& row, bool horizontal,
                                  std::vector<int>& lengths, std::vector<int>& mins) const
{
    int own = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i] == this)
            own = static_cast<int>(i);
        lengths.push_back(row[i]->LengthRef(horizontal));
        const CSize minimum = row[i]->MinFor(horizontal);
        mins.push_back(horizontal ? minimum.cx : minimum.cy);
    }
    return own;
}

LRESULT CSizingControlBar::OnMouseMoveMsg(WPARAM, LPARAM lParam)
{
    if (!m_bTracking)
        return Default();
    // The client point becomes a screen point, the space in which the track limits are kept.
    POINT p = PointOf(lParam);
    ::ClientToScreen(m_hWnd, &p);
    ResizeToPoint(p);
    return 0;
}

void CSizingControlBar::ResizeToPoint(POINT screen)
{
    const bool alongX = m_trackedEdge == SCBS_EDGELEFT || m_trackedEdge == SCBS_EDGERIGHT;
    // Taking the max with m_nTrackPosMin keeps the range valid if the limits have crossed. A move
    // that does not change the clamped position does nothing.
    const int pos = std::clamp(static_cast<int>(alongX ? screen.x : screen.y), m_nTrackPosMin,
                               std::max(m_nTrackPosMin, m_nTrackPosMax));
    const int delta = pos - m_nTrackPosOld;
    if (delta == 0)
        return;
    if (!m_bDragShowContent)
        DrawResizeTracker();  // erases the old one
    const Side side = DockSide();
    const bool horizontal = SizingBarLayout::Horizontal(side);
    const bool edgeAfter = m_trackedEdge == SCBS_EDGERIGHT || m_trackedEdge == SCBS_EDGEBOTTOM;
    const std::vector<CSizingControlBar*> row = RowSizingBars();
    if (SizingBarLayout::EdgeAcrossRow(side, m_trackedEdge)) {
        std::vector<int> lengths;
        std::vector<int> mins;
        const int own = RowLengths(row, horizontal, lengths, mins);
        // DragRowEdge moves `delta` between this bar and its neighbours, within their minimums,
        // and the new lengths are copied back into every row bar.
        SizingBarLayout::DragRowEdge(lengths, mins, own, edgeAfter, delta);
        for (size_t i = 0; i < row.size(); ++i)
            row[i]->LengthRef(horizontal) = lengths[i];
    } else {
        // For an inner edge the sign depends on its side: moving a right or bottom edge by +10
        // thickens by 10, moving a left or top edge by +10 thins by 10. The whole row gets the
        // same thickness.
        const int thickness = ThicknessRef(horizontal) + (edgeAfter ? delta : -delta);
        for (CSizingControlBar* bar : row)
            bar->ThicknessRef(horizontal) = thickness;
        // This bar is set as well, in case it is not among the visible row bars.
        ThicknessRef(horizontal) = thickness;
    }
    // The position is stored before the tracker is drawn, because DrawResizeTracker places it from
    // m_nTrackPosOld.
    m_nTrackPosOld = pos;
    if (m_bDragShowContent)
        LayoutFrameNow();
    else
        DrawResizeTracker();
}

// Lays the frame out at once so a live drag shows each move immediately; the end of a drag uses
// the delayed form.
void CSizingControlBar::LayoutFrameNow()
{
    if (CFrameWnd* frame = GetDockingFrame())
        frame->RecalcLayout();
}

LRESULT CSizingControlBar::OnEndDragMsg(WPARAM, LPARAM)
{
    if (m_bTracking)
        EndResize();
    return 0;
}

LRESULT CSizingControlBar::OnCaptureChangedMsg(WPARAM, LPARAM lParam)
{
    // Losing capture to another window ends the resize as a release would.
    if (m_bTracking && reinterpret_cast<HWND>(lParam) != m_hWnd)
        EndResize();
    return Default();
}

void CSizingControlBar::EndResize()
{
    // The tracker is drawn with PATINVERT, so drawing it again at the same position erases it.
    if (!m_bDragShowContent)
        DrawResizeTracker();
    // Tracking is cleared before ReleaseCapture because releasing sends WM_CAPTURECHANGED, which
    // would otherwise call EndResize again.
    m_bTracking = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (CFrameWnd* frame = GetDockingFrame())
        frame->DelayRecalcLayout();
}

void CSizingControlBar::DrawResizeTracker()
{
    CFrameWnd* frame = GetDockingFrame();
    if (!frame)
        return;
    // The edge band is moved from the bar's window space into the frame's window space. For
    // example, a bar at screen x 300 in a frame at x 100, with its right edge dragged by 15, is
    // drawn at edge.left + 215.
    RECT edge = SizingBarLayout::EdgeRect(WindowRectOfSelf(), m_trackedEdge, m_dwSCBStyle, false);
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    RECT f{};
    ::GetWindowRect(frame->m_hWnd, &f);
    // The windows stay put while the tracker moves: the edge is shown moved by the drag so far.
    const int moved = m_nTrackPosOld - m_nTrackPosStart;
    const bool alongX = m_trackedEdge == SCBS_EDGELEFT || m_trackedEdge == SCBS_EDGERIGHT;
    const int dx = w.left - f.left + (alongX ? moved : 0);
    const int dy = w.top - f.top + (alongX ? 0 : moved);
    HDC dc = ::GetDCEx(frame->m_hWnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    if (!dc)
        return;
    HGDIOBJ old = ::SelectObject(dc, CDC::GetHalftoneBrush()->GetSafeHandle());
    ::PatBlt(dc, dx + edge.left, dy + edge.top, edge.right - edge.left, edge.bottom - edge.top, PATINVERT);
    ::SelectObject(dc, old);
    ::ReleaseDC(frame->m_hWnd, dc);
}

// ---- other messages ---------------------------------------------------------------------------

LRESULT CSizingControlBar::OnWindowPosChangingMsg(WPARAM, LPARAM lParam)
{
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (pos) {
        // Its edges depend on its neighbours: the frame is measured again at every move.
        pos->flags |= SWP_FRAMECHANGED;
        // A docked bar that is still hidden and is now being shown gets marked, so the next
        // negotiation treats it as just shown; NegotiateRow clears the mark.
        if ((pos->flags & SWP_SHOWWINDOW) && !IsFloating() && !(GetStyle() & WS_VISIBLE))
            m_bKeepSize = true;
    }
    return Default();
}

LRESULT CSizingControlBar::OnSizeMsg(WPARAM, LPARAM lParam)
{
    // With SCBS_SIZECHILD, the first child window is stretched over the new client size from
    // lParam. The frame is always invalidated because its painted edges depend on the size.
    if (m_dwSCBStyle & SCBS_SIZECHILD) {
        if (HWND child = ::GetWindow(m_hWnd, GW_CHILD))
            ::MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return Default();
}

LRESULT CSizingControlBar::OnSettingChangeMsg(WPARAM, LPARAM)
{
    m_bDragShowContent = DragShowsContent();
    return Default();
}

LRESULT CSizingControlBar::OnSetTextMsg(WPARAM, LPARAM lParam)
{
    // Default handling stores the title first. A floating bar then copies it to its dock bar's
    // parent window and asks for a delayed layout.
    const LRESULT result = Default();
    if (IsFloating() && m_pDockBar) {
        if (HWND mini = ::GetParent(m_pDockBar->m_hWnd)) {
            ::SetWindowText(mini, reinterpret_cast<LPCSTR>(lParam));
            ::InvalidateRect(mini, nullptr, FALSE);  // the caption shows the title
        }
        if (CFrameWnd* frame = GetDockingFrame())
            frame->DelayRecalcLayout();
    }
    return result;
}
