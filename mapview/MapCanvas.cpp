/*
 * Hosts the map view in a window. A static window procedure routes messages to member handlers,
 * and painting goes through an off-screen buffer that is kept while the size stays. Before each
 * paint the scroll bars are settled against the layout, and the document calls back through the
 * host methods to ask for repaints and to report nodes that are going away. The object pointer is
 * stored at WM_NCCREATE and cleared at WM_NCDESTROY, so messages outside that span reach only the
 * default procedure. A blink thread started at creation posts ticks that invalidate the rectangles
 * the painter returns, and it is stopped in OnDestroy.
 */
#include "mapview/MapCanvas.h"

#include "mapview/CBasicEdit.h"
#include "mapdoc/MapPictureCodec.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CMenu.h"
#include "platform/base/Clock.h"
#include "platform/gdi/CDC.h"

#include <algorithm>

namespace {

constexpr DWORD kBlinkPause = 300;

} // namespace

int MapCanvas::TrackPosition(HWND hwnd, int bar)
{
    // The 32-bit track position: the message's 16-bit thumb field wraps on tall maps.
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    // A bar whose information can't be read gives position 0.
    return GetScrollInfo(hwnd, bar, &info) ? info.nTrackPos : 0;
}

MapCanvas::MapCanvas(MapViewShell& shell) : m_shell(&shell)
{
    m_doc.SetHost(this);
}

// One buffer for the whole process, built on the first call and shared by every canvas.
CString& SharedCopyBuffer()
{
    static CString buffer;
    return buffer;
}

MapCanvas::~MapCanvas()
{
    // The editors go first, while the window still exists. Destroying the window runs OnDestroy,
    // which already stops the blink thread, so the later reset matters only when there was no
    // window. The host is cleared last, after WM_NCDESTROY has told the document.
    m_editor.reset();
    m_retiredEditors.clear();
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    m_blink.reset();
    m_doc.SetHost(nullptr);
}

const char* MapCanvas::WindowClass()
{
    // Registered once, on the first call, through a function-local static; the same class name is
    // returned whether or not registration succeeded.
    static const ATOM atom = [] {
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &MapCanvas::Proc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "BrellixMapCanvas";
        return RegisterClass(&wc);
    }();
    (void)atom;
    return "BrellixMapCanvas";
}

HWND MapCanvas::Create(HWND parent, const RECT& rect, UINT id)
{
    // Without a parent the window is top-level; with a parent it is a child whose id travels in
    // the menu argument. `this` is passed as the creation parameter that Proc reads.
    const DWORD style = (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL;
    return CreateWindowEx(0, WindowClass(), "", style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                          this);
}

LRESULT MapCanvas::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE is the first message that carries the creation parameter; storing the pointer
    // here lets WM_CREATE and every later message reach the object.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto* self = static_cast<MapCanvas*>(create->lpCreateParams);
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self)
            self->m_hwnd = hwnd;
    }
    auto* self = reinterpret_cast<MapCanvas*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        return self->OnCreate();
    case WM_DESTROY:
        self->OnDestroy();
        return 0;
    case WM_NCDESTROY:
        // The pointer and the handle are cleared before the document is told, and the message
        // still goes on to the default procedure.
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        self->m_hwnd = nullptr;
        self->m_doc.OnNcDestroy();
        break;
    case WM_PAINT:
        self->OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_BLINK_TICK:
        return self->OnBlinkTick();
    case WM_MOUSEWHEEL:
        return self->OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
    case WM_HSCROLL:
        self->OnScroll(SB_HORZ, LOWORD(wParam), TrackPosition(hwnd, SB_HORZ));
        return 0;
    case WM_VSCROLL:
        self->OnScroll(SB_VERT, LOWORD(wParam), TrackPosition(hwnd, SB_VERT));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        self->OnKeyDown(static_cast<UINT>(wParam));
        break;  // every key goes on to the default procedure as well
    case WM_CHAR:
        self->OnChar(static_cast<UINT>(wParam));
        return 0;
    case WM_IME_CHAR:
        self->OnImeChar(static_cast<UINT>(wParam));
        return 0;
    case WM_EDITOR_DONE:
        return self->OnEditorDone(wParam);
    case WM_RELEASE_EDITOR:
        // Editors kept in m_retiredEditors are freed only when this message arrives.
        self->m_retiredEditors.clear();
        return 0;
    case WM_CHECK_SELECTION:
        // Answers the check that Invalidate posts, and Invalidate posts no new one while
        // m_selectionCheckPosted is set.
        self->CheckSelectionReport();
        return 0;
    case WM_LBUTTONDOWN:
        self->OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<UINT>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        self->OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONUP:
        self->OnLButtonUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        self->OnLButtonDblClk(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<UINT>(wParam));
        return 0;
    case WM_RBUTTONDOWN:
        self->OnRButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
        if (CMenu::DispatchOwnerDraw(message, lParam))
            return TRUE;
        break;
    case WM_COMMAND:
        // Only menu commands (notification code 0) in the context range are handled, but every
        // WM_COMMAND returns 0 without reaching the default procedure.
        if (HIWORD(wParam) == 0 && LOWORD(wParam) >= kFirstContextCommand && LOWORD(wParam) <= kLastContextCommand)
            self->OnContextCommand(LOWORD(wParam));
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- creation and destruction -------------------------------------------------------------

int MapCanvas::OnCreate()
{
    // A large map's commit goes on apart from the key that made it: whatever may change a map
    // next waits until it has read the map (CMapDocument::CommitChangeApart). Set here, where
    // every canvas window passes, whether its own class or a view holding the canvas made it.
    window::SetInputGate(&CMapDocument::FinishMapReads);
    m_shell->SetCurrentMapView(this);
    m_blink = std::make_unique<CBlinkThread>(m_hwnd, kBlinkPause);
    try {
        m_blink->Start();
    } catch (const CThreadException&) {
        // Returning -1 from WM_CREATE makes creation of the window fail when the blink thread
        // can't start.
        m_blink.reset();
        return -1;
    }
    // The rhythm runs: blinking nodes blink from the start.
    m_painter.SetBlinking(true);
    return 0;
}

void MapCanvas::OnDestroy()
{
    // The rhythm stops before the window goes: no tick is posted to a handle that may be reused.
    m_blink.reset();
    m_shell->HideTabBarIfSingle();
    m_shell->RemoveTab(this);
    m_shell->HideSideBarsIfNoMap();
}

// ---- painting ---------------------------------------------------------------------------------

void MapCanvas::PaintInto(HDC target, const RECT& client)
{
    // A client area narrower or shorter than one pixel is taken as one pixel, so the buffer always
    // has a size.
    const int w = std::max<int>(1, client.right - client.left), h = std::max<int>(1, client.bottom - client.top);
    // The off-screen bitmap is kept from one paint to the next while the size stays.
    if (!m_buffer || m_buffer->Width() != w || m_buffer->Height() != h)
        m_buffer = std::make_unique<PaintBuffer>(w, h);
    PaintBuffer& buffer = *m_buffer;
    if (!buffer.IsValid())
        return;
    // The window's font, when it has one, is selected into the buffer's DC so that text drawn
    // there uses it.
    HGDIOBJ font = m_hwnd ? reinterpret_cast<HGDIOBJ>(SendMessage(m_hwnd, WM_GETFONT, 0, 0)) : nullptr;
    if (font)
        ::SelectObject(buffer.Dc().m_hDC, font);
    int now[3];
    CanvasClock::LocalTime(now);
    // The painter gets the target's background colour, the tick count and the local time in three
    // ints, which feed the blinking and the clock.
    m_painter.Paint(buffer.Target(), ScrollPosition(), GetBkColor(target), GetTickCount64(), now);
    BitBlt(target, client.left, client.top, w, h, buffer.Dc().m_hDC, 0, 0, SRCCOPY);
}

void MapCanvas::OnPaint()
{
    // The area a bar's change asks to be drawn again is drawn by this paint.
    SettleScrollBars();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hwnd, &ps);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    PaintInto(dc, client);
    EndPaint(m_hwnd, &ps);
}

void MapCanvas::LayOutAhead(SIZE client, POINT scrollPos)
{
    // A memory DC compatible with the screen, used only for measuring while the layout is worked
    // out.
    CDC measuring;
    measuring.CreateCompatibleDC(nullptr);
    m_painter.LayOut(measuring, SIZE{std::max<LONG>(1, client.cx), std::max<LONG>(1, client.cy)}, scrollPos);
}

void MapCanvas::SettleScrollBars()
{
    // One bar shown narrows the client area, which may take the other; a layout for another size
    // only moves the nodes.
    constexpr int kMostRounds = 3;
    CDC measuring;
    measuring.CreateCompatibleDC(nullptr);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    // Each round lays out at the current client size and updates the bars, and the loop stops once
    // the size stays the same. For example, showing the vertical bar narrows the area, which may
    // then need the horizontal bar and make the area shorter; three rounds bound this.
    for (int round = 0; round < kMostRounds; ++round) {
        m_painter.LayOut(measuring, SIZE{std::max<LONG>(1, client.right - client.left),
                                         std::max<LONG>(1, client.bottom - client.top)},
                         ScrollPosition());
        UpdateScrollBars();
        RECT now{};
        GetClientRect(m_hwnd, &now);
        if (now.right - now.left == client.right - client.left && now.bottom - now.top == client.bottom - client.top)
            return;
        client = now;
    }
}

LRESULT MapCanvas::OnBlinkTick()
{
    std::vector<RECT> invalid;
    // The painter fills `invalid` with the areas that changed on this tick, and its result is
    // returned as the message's result.
    const int result = m_painter.OnBlinkTick(invalid);
    if (m_hwnd)
        for (const RECT& r : invalid)
            InvalidateRect(m_hwnd, &r, TRUE);
    return result;
}

// ---- scrolling and zoom -------------------------------------------------------------------------

POINT MapCanvas::ScrollPosition() const
{
    if (!m_hwnd)
        return POINT{0, 0};
    SCROLLINFO h{}, v{};
    h.cbSize = v.cbSize = sizeof(SCROLLINFO);
    h.fMask = v.fMask = SIF_POS;
    // A bar whose information can't be read counts as position 0.
    const bool hasH = GetScrollInfo(m_hwnd, SB_HORZ, &h), hasV = GetScrollInfo(m_hwnd, SB_VERT, &v);
    return POINT{hasH ? h.nPos : 0, hasV ? v.nPos : 0};
}

void MapCanvas::UpdateScrollBars()
{
    if (!m_hwnd)
        return;
    const POINT pos = ScrollPosition();
    // Only what changed is set: setting a bar can resize the client area and ask for another paint.
    auto apply = [&](int bar, const ScrollRange& range, int current) {
        SCROLLINFO now{};
        now.cbSize = sizeof(SCROLLINFO);
        now.fMask = SIF_ALL;
        const bool had = GetScrollInfo(m_hwnd, bar, &now);
        const LONG style = GetWindowLong(m_hwnd, GWL_STYLE);
        const bool shown = (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
        SCROLLINFO info{};
        info.cbSize = sizeof(SCROLLINFO);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (range.Visible) {
            info.nMin = range.Min;
            info.nMax = range.Max;
            info.nPage = static_cast<UINT>(range.Page);
            info.nPos = current;
        }
        // When the range is not visible, `info` stays zeroed, so a hidden bar is set to range
        // 0..0, page 0 and position 0.
        const bool same = had && now.nMin == info.nMin && now.nMax == info.nMax && now.nPage == info.nPage &&
                          now.nPos == info.nPos;
        if (!same)
            SetScrollInfo(m_hwnd, bar, &info, TRUE);
        // The bar is shown or hidden only when its current style differs from what the range asks
        // for.
        if (shown != range.Visible)
            ShowScrollBar(m_hwnd, bar, range.Visible ? TRUE : FALSE);
    };
    apply(SB_HORZ, m_layout.HorizontalRange(), pos.x);
    apply(SB_VERT, m_layout.VerticalRange(), pos.y);
}

void MapCanvas::OnScroll(int bar, UINT code, int thumb)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(SCROLLINFO);
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(m_hwnd, bar, &info))
        return;
    int pos = info.nPos;
    switch (code) {
    case SB_LINEUP: pos -= kLineStep; break;
    case SB_LINEDOWN: pos += kLineStep; break;
    case SB_PAGEUP: pos -= kPageStep; break;
    case SB_PAGEDOWN: pos += kPageStep; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    default: return;
    }
    // The highest position that still shows a full page is nMax - nPage + 1, and never below nMin;
    // nMin 0, nMax 999 and nPage 200 give 800.
    const int highest = std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1);
    pos = std::clamp(pos, info.nMin, highest);
    // A position that comes out unchanged, for example one clamped at an end, causes no repaint.
    if (pos == info.nPos)
        return;
    SetScrollPos(m_hwnd, bar, pos, TRUE);
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

BOOL MapCanvas::OnMouseWheel(short delta)
{
    SCROLLINFO info{};
    info.cbSize = sizeof(SCROLLINFO);
    info.fMask = SIF_POS;
    const int pos = GetScrollInfo(m_hwnd, SB_VERT, &info) ? info.nPos : 0;
    // A delta of zero or below scrolls down by kWheelStep and a positive delta scrolls up. The
    // target is passed as a thumb position so that OnScroll clamps it.
    OnScroll(SB_VERT, SB_THUMBTRACK, delta <= 0 ? pos + kWheelStep : pos - kWheelStep);
    return TRUE;
}

void MapCanvas::Zoom(int mode)
{
    if (m_layout.SetZoom(mode))
        Redraw();
}

void MapCanvas::EnsureVisible(const CTreeNode* node)
{
    if (!node || !m_hwnd)
        return;
    const POINT from = ScrollPosition();
    const POINT to = m_layout.EnsureVisiblePosition(node, from);
    // Each axis goes through OnScroll only when its position moves, so the clamping and the
    // repaint stay in one place.
    if (to.x != from.x)
        OnScroll(SB_HORZ, SB_THUMBTRACK, to.x);
    if (to.y != from.y)
        OnScroll(SB_VERT, SB_THUMBTRACK, to.y);
}

void MapCanvas::SetClockOn(bool on)
{
    CanvasClock& clock = m_painter.Clock;
    clock.On = on;
    if (!on)
        return;
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    // The panel is sized from the extent of a sample string in the default GUI font, half as large
    // again plus fixed margins: an extent of 50 by 13 gives the rectangle (2,2)-(111,33).
    GetTextExtentPoint32(screen, "88:88:88", 8, &size);
    ::SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    clock.Panel = CRect(2, 2, static_cast<LONG>(1.5 * size.cx) + 36, static_cast<LONG>(1.5 * size.cy) + 14);
}

void MapCanvas::CommitChange()
{
    // Starting the step apart may first wait for an earlier step (when several are still being
    // printed): the edit is drawn and on the screen before then.
    if (m_doc.CommitsPrintedApart() && m_hwnd) {
        UpdateWindow(m_hwnd);
        window::PresentChangesNow();
    }
    m_doc.CommitChangeApart(0);
}

void MapCanvas::Redraw()
{
    // Whatever the caller changed may move nodes: the next frame places them again.
    m_doc.PlacesChanged();
    if (!m_hwnd)
        return;
    InvalidateRect(m_hwnd, nullptr, TRUE);
    UpdateWindow(m_hwnd);
}

// ---- the document's host ------------------------------------------------------------------------

void MapCanvas::RepaintNamed()
{
    if (m_hwnd)
        InvalidateRect(m_hwnd, nullptr, TRUE);
}

void MapCanvas::Invalidate()
{
    m_doc.PlacesChanged();
    if (!m_hwnd)
        return;
    InvalidateRect(m_hwnd, nullptr, TRUE);
    // At most one check is waiting at a time. A failed post leaves the flag clear, so the next
    // call tries again.
    if (!m_selectionCheckPosted)
        m_selectionCheckPosted = PostMessage(m_hwnd, WM_CHECK_SELECTION, 0, 0) != FALSE;
}

void MapCanvas::OnMapReset()
{
    // Zoom, gap and indent go back together, so fonts and spacing always agree.
    m_layout.SetZoom(2);
    m_layout.ForgetMeasures();
    m_layout.RightHitMap.Clear();
    m_layout.LeftHitMap.Clear();
    // Hover, drop-target, edge-handle and insert nodes are cleared together with the drag mode,
    // and the absorbed and link nodes are cleared too.
    m_layout.HoverNode = m_layout.DropTargetNode = m_layout.EdgeHandleNode = m_layout.InsertTarget = nullptr;
    m_layout.DragMode = 0;
    m_absorbed = nullptr;
    m_linkTarget = nullptr;
}

void MapCanvas::NodesComing(std::size_t count) { m_layout.MakeRoom(count); }

void MapCanvas::OnNodeDestroyed(CBasicNode* node)
{
    // The painter forgets the node, and each stored pointer equal to it is cleared so that none
    // outlives it.
    m_painter.ForgetNode(node);
    if (m_absorbed == node)
        m_absorbed = nullptr;
    if (m_linkTarget == node)
        m_linkTarget = nullptr;
    if (m_editFloat == node)
        m_editFloat = nullptr;
}

void MapCanvas::MarkTabModified() { m_shell->MarkTabModified(); }
void MapCanvas::ShowDigestText(int, const CString& text) { ShowDigestText(text); }
std::string MapCanvas::GetSymbolIcon(int index) { return m_shell->SymbolIcon(index); }
bool MapCanvas::SetCustomSymbolIcon(int index, const std::string& iconBytes)
{
    return m_shell->SetCustomSymbolIcon(index, iconBytes);
}
void MapCanvas::ReportError(const CString& message) { m_shell->ReportError(message); }

MapPicture MapCanvas::PlaceholderPicture()
{
    constexpr LONG kSide = 16;
    CxImage square;
    // If the image can't be created, a BMP picture with no bytes is returned.
    if (!square.Create(kSide, kSide, 24, CxImageFormat::Bmp))
        return MapPicture{"BMP", std::string()};
    for (LONG y = 0; y < kSide; ++y)
        for (LONG x = 0; x < kSide; ++x) {
            // A mid-grey border one pixel wide around a lighter grey square.
            const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
            square.SetPixelColor(x, y, edge ? RGB(128, 128, 128) : RGB(224, 224, 224));
        }
    return EncodeMapPicture(square, "BMP");
}

CString MapCanvas::PickImageFile(const CString& filter)
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_NOCHANGEDIR, filter.GetString(), CWnd::FromHandle(m_hwnd));
    // An empty string when the dialog is not closed with OK.
    return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}
