// Window state: the tree and z-order, subclassing and the framework hooks, invalidation,
// window scroll bars and the clipboard.
#include "ClipboardPicture.h"
#include "ZoneScope.h"
#include "WindowTestSupport.h"

#include "platform/base/DateTime.h"
#include "platform/base/DibTypes.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WindowHost.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

using namespace windowtest;
using WindowState = WindowTest;

using platformtest::ZoneScope;

namespace {

// Stands in for the window procedure once installed over GWLP_WNDPROC. It answers only
// WM_GETTEXTLENGTH itself and passes every other message to the procedure it replaced, which the
// caller must first store in GWLP_USERDATA.
LRESULT Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The caller stores this previous procedure right after installing Subclass.
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (message == WM_GETTEXTLENGTH)
        return 99;  // a subclass can answer in the window's place
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}

} // namespace

TEST_F(WindowState, TreeZOrderAndGeometry)
{
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 500, 350});
    // Child rectangles are in the parent's client coordinates.
    HWND first = Child(top, {10, 20, 60, 70}, 5);
    HWND second = Child(top, {40, 40, 90, 90}, 5);  // duplicate ids are allowed
    // An id above 65535 still comes back whole from GetDlgItem and GetDlgCtrlID.
    HWND big = Child(top, {0, 0, 10, 10}, 234752);
    // New children go to the bottom, so creation order is z-order (and tab order).
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetDlgItem(top, 234752), big);
    EXPECT_EQ(GetDlgCtrlID(big), 234752);
    EXPECT_EQ(GetParent(first), top);
    EXPECT_TRUE(IsChild(top, first));
    EXPECT_EQ(GetAncestor(first, GA_ROOT), top);

    RECT r;
    GetWindowRect(second, &r);
    // The test expects the parent's client origin at its window origin: 140 and 90 are the
    // parent's 100 and 50 plus the child's 40 and 40.
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.top, 90);
    POINT p{0, 0};
    ClientToScreen(first, &p);
    // First's left of 10, plus the parent's 100, gives 110.
    EXPECT_EQ(p.x, 110);
    p = POINT{0, 0};
    MapWindowPoints(first, second, &p, 1);
    // Screen x 110 minus second's screen left of 140 gives -30 in second's client coordinates.
    EXPECT_EQ(p.x, 110 - 140);
    // The topmost sibling under a point wins.
    EXPECT_EQ(WindowFromPoint(POINT{100 + 50, 50 + 50}), first);
    // With SWP_NOMOVE and SWP_NOSIZE, only the z-order changes.
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), second);
    EXPECT_EQ(WindowFromPoint(POINT{150, 100}), second);
    // A hidden window is skipped by hit testing, so the same point falls through to first.
    ShowWindow(second, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{150, 100}), first);

    // Top-level extras reach the desktop.
    HWND note = CreateWindowEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, kPlainClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                               nullptr, nullptr, nullptr, nullptr);
    // Tracked so TearDown destroys this top-level window; children are not tracked and go with
    // their parent.
    m_created.push_back(note);
    EXPECT_TRUE(SetLayeredWindowAttributes(note, 0, 200, LWA_ALPHA));
    EXPECT_EQ(backend.OpacityOf(note), 200);
    // Top was created without WS_EX_LAYERED.
    EXPECT_FALSE(SetLayeredWindowAttributes(top, 0, 128, LWA_ALPHA)) << "not a layered window";
    SetWindowPos(note, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(backend.KeptAbove(note));
    EXPECT_EQ(GetWindow(top, GW_HWNDFIRST), note) << "topmost windows stay above the others";
    // Activating a normal window must not lift it over a topmost one.
    SetActiveWindow(top);
    EXPECT_EQ(GetWindow(top, GW_HWNDFIRST), note);

    // Deferred moves happen together at the end.
    HDWP moves = BeginDeferWindowPos(2);
    // Each DeferWindowPos returns the handle that the next call must use.
    moves = DeferWindowPos(moves, first, nullptr, 0, 0, 30, 30, SWP_NOZORDER);
    moves = DeferWindowPos(moves, big, nullptr, 5, 5, 40, 40, SWP_NOZORDER);
    GetWindowRect(first, &r);
    // First is still 50 wide (10..60).
    EXPECT_EQ(r.right - r.left, 50) << "nothing moves before EndDeferWindowPos";
    EXPECT_TRUE(EndDeferWindowPos(moves));
    GetWindowRect(first, &r);
    EXPECT_EQ(r.right - r.left, 30);
    GetClientRect(big, &r);
    // Big has no border, so its client width equals the 40 it was given.
    EXPECT_EQ(r.right, 40);
    // 0x99 names no created window, so the batch fails and returns null.
    EXPECT_EQ(DeferWindowPos(BeginDeferWindowPos(1), reinterpret_cast<HWND>(0x99), nullptr, 0, 0, 1, 1, 0), nullptr);

    // Scroll bars and borders come out of the client area.
    HWND framed = CreateWindowEx(WS_EX_CLIENTEDGE, kPlainClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 100, 100,
                                 top, nullptr, nullptr, nullptr);
    GetClientRect(framed, &r);
    // With WS_BORDER and WS_EX_CLIENTEDGE, three pixels come off each side, so the client area is
    // 94 wide.
    EXPECT_EQ(r.right, 100 - 2 * 3);
}

// A hidden window shown maximised appears at its maximised size: it is sized (and told so)
// before it is shown, and its one paint and its surface are of that size. A visible window
// keeps what its surface held when it is resized; a hidden one's surface only takes the size.
TEST_F(WindowState, AHiddenWindowShownMaximisedAppearsAtItsMaximisedSize)
{
    // Created without WS_VISIBLE, so the window stays hidden until the ShowWindow below.
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW, {50, 60, 450, 360});
    backend.RunUntilIdle();
    // Cleared after creation settles, so the log holds only what the show causes.
    Log().clear();
    SIZE atShow{};
    std::vector<SIZE> painted;
    // Records the window size at the showing WM_SHOWWINDOW (wParam nonzero) and at each WM_PAINT.
    // It returns false, so DefWindowProc still handles every message.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        RECT r;
        GetWindowRect(hwnd, &r);
        if (message == WM_SHOWWINDOW && wParam)
            atShow = SIZE{r.right - r.left, r.bottom - r.top};
        if (message == WM_PAINT)
            painted.push_back(SIZE{r.right - r.left, r.bottom - r.top});
        return false;
    };
    ShowWindow(top, SW_SHOWMAXIMIZED);
    // UpdateWindow makes the pending paint happen now, so painted is filled before the checks.
    UpdateWindow(top);
    // Cleared so that nothing after this point appends to painted.
    CurrentHandler() = nullptr;
    RECT r;
    GetWindowRect(top, &r);
    const SIZE maximised{r.right - r.left, r.bottom - r.top};
    EXPECT_TRUE(IsZoomed(top));
    EXPECT_TRUE(IsWindowVisible(top));
    // The restored width is 400, so anything larger shows that the window was maximised.
    EXPECT_GT(maximised.cx, 400);
    EXPECT_EQ(atShow.cx, maximised.cx);
    EXPECT_EQ(atShow.cy, maximised.cy);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].cx, maximised.cx);
    // Both kinds are filtered together, so their relative order is kept; exactly one WM_SIZE must
    // come before the WM_SHOWWINDOW.
    const std::vector<UINT> order = Kinds(Only({WM_SIZE, WM_SHOWWINDOW}, top));
    EXPECT_EQ(order, (std::vector<UINT>{WM_SIZE, WM_SHOWWINDOW})) << "sized once, then shown";
    const gdi::Surface* surface = window::TopLevelSurface(top);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), maximised.cx);
    EXPECT_EQ(surface->Height(), maximised.cy);

    // Drawn on while shown, the surface keeps the drawing through a resize.
    HDC dc = GetWindowDC(top);
    // Window DC coordinates, so the spot sits 2..6 from the window's top-left corner.
    RECT spot{2, 2, 6, 6};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &spot, red);
    DeleteObject(red);
    ReleaseDC(top, dc);
    // Restoring brings the width back to 450 - 50 = 400.
    ShowWindow(top, SW_RESTORE);
    surface = window::TopLevelSurface(top);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 400);
    // Only the low 24 bits are compared. The expected 0xFF0000 puts red in bits 16..23, the
    // reverse of a COLORREF, where RGB(255,0,0) is 0x0000FF.
    EXPECT_EQ(surface->Pixel(3, 3) & 0xFFFFFFu, 0xFF0000u);
}

TEST_F(WindowState, SubclassingAndFrameworkHooks)
{
    void* seen = nullptr;
    int created = 0;
    bool first = true;
    // The hook gets the window and its CREATESTRUCT before WM_CREATE. It attaches &created as the
    // window's object and as its create parameter.
    window::HookNextCreate([&](HWND hwnd, CREATESTRUCT& cs) {
        window::SetObject(hwnd, &created);
        cs.lpCreateParams = &created;
    });
    // Only the first window's WM_CREATE is inspected, but WM_CREATE is counted for every window.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_CREATE) {
            if (first) {
                seen = window::GetObject(hwnd);
                EXPECT_EQ(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams, &created);
            }
            first = false;
            ++created;
        }
        return false;
    };
    HWND top = TopLevel();
    HWND plain = TopLevel();
    EXPECT_EQ(seen, &created) << "the object is attached before WM_CREATE";
    // The second window gets no object because the hook was used up by the first creation.
    EXPECT_EQ(window::GetObject(plain), nullptr) << "the hook runs only once";
    // One WM_CREATE for each of the two windows.
    EXPECT_EQ(created, 2);

    // SetWindowLongPtr returns the replaced procedure; the next line stores it where Subclass
    // reads it.
    LONG_PTR old = SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass));
    SetWindowLongPtr(top, GWLP_USERDATA, old);
    // The length comes from Subclass and not from the three-character title, which is set only
    // afterwards.
    EXPECT_EQ(GetWindowTextLength(top), 99);
    SetWindowText(top, "abc");
    char text[8];
    // WM_GETTEXT is forwarded by Subclass through CallWindowProc to RecordingProc, and then to
    // DefWindowProc, which returns 3.
    EXPECT_EQ(GetWindowText(top, text, sizeof text), 3);
    EXPECT_STREQ(text, "abc");

    // The pre-translate hook sees messages before they are dispatched and can keep them.
    window::SetPreTranslateHook([&](MSG& msg) { return msg.message == WM_USER + 3; });
    Log().clear();
    PostMessage(plain, WM_USER + 3, 0, 0);
    PostMessage(plain, WM_USER + 4, 0, 0);
    backend.RunUntilIdle();
    // Removed before the checks, so the hook stays out of later message handling.
    window::SetPreTranslateHook(nullptr);
    EXPECT_TRUE(Only({WM_USER + 3}).empty());
    EXPECT_EQ(Only({WM_USER + 4}).size(), 1u);
}

TEST_F(WindowState, InvalidationKeepsExactRegions)
{
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child = Child(top, {0, 0, 100, 100});
    // After the initial paints have run, no update region is pending.
    backend.RunUntilIdle();
    RECT r;
    // Nothing is pending after the initial paints have run.
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));

    RECT a{10, 10, 50, 50};
    InvalidateRect(top, &a, FALSE);
    // Rectangle a overlaps the child (0..100), yet the child gets no update region.
    EXPECT_FALSE(GetUpdateRect(child, &r, FALSE)) << "WS_CLIPCHILDREN keeps children out";
    RECT left{10, 10, 30, 50};
    // Validating 10..30 leaves the strip 30..50 by 10..50 as the update region.
    ValidateRect(top, &left);
    ASSERT_TRUE(GetUpdateRect(top, &r, FALSE));
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 50);

    // Without WS_CLIPCHILDREN the child's part is invalidated too.
    HWND open = TopLevel();
    HWND inside = Child(open, {20, 20, 120, 120});
    backend.RunUntilIdle();
    RECT b{0, 0, 40, 40};
    // b (0..40) overlaps inside (20..120) at 20..40. In inside's client coordinates that is 0..20,
    // hence right and bottom of 20.
    InvalidateRect(open, &b, TRUE);
    ASSERT_TRUE(GetUpdateRect(inside, &r, FALSE));
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 20);

    Log().clear();
    backend.RunUntilIdle();
    EXPECT_EQ(Kinds(Only({WM_PAINT}, open)).size(), 1u);
    EXPECT_EQ(Kinds(Only({WM_PAINT}, inside)).size(), 1u);
    // Top's child still gets no paint, because the strip never reached it.
    EXPECT_TRUE(Only({WM_PAINT}, child).empty());
    // BeginPaint reports the update area and whether erasing is still to do.
    PAINTSTRUCT ps{};
    InvalidateRect(top, &a, TRUE);
    // Answering 0 reports the background as not erased. The handler stays set until TearDown.
    CurrentHandler() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_ERASEBKGND)
            return false;
        result = 0;  // "not erased"
        return true;
    };
    BeginPaint(top, &ps);
    EndPaint(top, &ps);
    // rcPaint is the invalidated rectangle a, 10..50.
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.bottom, 50);
    // BeginPaint and EndPaint validated the whole region.
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));
}

TEST_F(WindowState, ScrollBarsClampShowAndTrack)
{
    HWND top = TopLevel(kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    HWND view = Child(top, {0, 0, 200, 150});
    backend.RunUntilIdle();
    SCROLLINFO info;
    // No scroll range has been set on the view yet.
    EXPECT_FALSE(GetScrollInfo(view, SB_VERT, &info)) << "no scroll information yet";

    Log().clear();
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 999;
    info.nPage = 100;
    info.nPos = 5000;
    // 5000 is clamped to 999 - 100 + 1 = 900.
    EXPECT_EQ(SetScrollInfo(view, SB_VERT, &info, TRUE), 900) << "clamped to max - page + 1";
    RECT client;
    GetClientRect(view, &client);
    // The vertical bar now appears and takes its width from the client area.
    EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    ASSERT_FALSE(Only({WM_SIZE}, view).empty());
    // The low word of WM_SIZE's lParam carries the new client width.
    EXPECT_EQ(LOWORD(Only({WM_SIZE}, view).back().lParam), 200 - GetSystemMetrics(SM_CXVSCROLL));

    // A click on the lower arrow scrolls one line and ends the scroll.
    Log().clear();
    // (190,140) lies right of the shrunken client width and near the view's 150-pixel bottom,
    // which is where the test puts the lower arrow.
    backend.MouseDown(view, {190, 140});
    backend.MouseUp(view, {190, 140});
    backend.RunUntilIdle();
    auto scroll = Only({WM_VSCROLL}, view);
    // Exactly two messages: the line step, then the end of the scroll.
    ASSERT_EQ(scroll.size(), 2u);
    EXPECT_EQ(LOWORD(scroll[0].wParam), SB_LINEDOWN);
    EXPECT_EQ(LOWORD(scroll[1].wParam), SB_ENDSCROLL);

    // Dragging the thumb reports positions through SB_THUMBTRACK and SIF_TRACKPOS.
    SetScrollPos(view, SB_VERT, 0, TRUE);
    Log().clear();
    // Dragging the thumb 60 pixels down.
    backend.MouseDown(view, {190, 20});
    backend.MouseMove(view, {190, 80});
    backend.MouseUp(view, {190, 80});
    backend.RunUntilIdle();
    auto track = Only({WM_VSCROLL}, view);
    // At least one track message, then SB_THUMBPOSITION, then one more message.
    ASSERT_GE(track.size(), 3u);
    EXPECT_EQ(LOWORD(track[0].wParam), SB_THUMBTRACK);
    // The high word carries the tracked position, which is above 0 because the thumb moved down.
    EXPECT_GT(static_cast<int>(HIWORD(track[0].wParam)), 0);
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(view, SB_VERT, &info);
    // The test expects SIF_TRACKPOS, read after the release, to match the first tracked position.
    EXPECT_EQ(info.nTrackPos, static_cast<int>(HIWORD(track[0].wParam)));
    EXPECT_EQ(LOWORD(track[track.size() - 2].wParam), SB_THUMBPOSITION);

    // A range that fits in one page hides the bar and gives the client area back.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 100;
    SetScrollInfo(view, SB_VERT, &info, TRUE);
    GetClientRect(view, &client);
    // The bar is hidden, so the client area is back to the full 200.
    EXPECT_EQ(client.right, 200);
}

TEST_F(WindowState, ClipboardTextRoundTripAndFailures)
{
    HWND top = TopLevel();
    ASSERT_TRUE(OpenClipboard(top));
    // The clipboard stays open until CloseClipboard, even for the window that holds it.
    EXPECT_FALSE(OpenClipboard(top)) << "only one opener at a time";
    EmptyClipboard();
    const char text[] = "\xD6\xD0 text";
    // sizeof counts the terminating zero, so the block holds a complete C string.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(GlobalLock(block), text, sizeof text);
    GlobalUnlock(block);
    // On success, SetClipboardData returns the handle it was given.
    EXPECT_EQ(SetClipboardData(CF_TEXT, block), block);
    CloseClipboard();

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // CF_OEMTEXT is offered although only CF_TEXT was put, while a picture format is not.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_OEMTEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    // Reading needs no owning window.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The test expects the bytes to come back unchanged through the other text format.
    auto read = static_cast<HGLOBAL>(GetClipboardData(CF_OEMTEXT));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(read)), text);
    GlobalUnlock(read);
    EXPECT_EQ(GetClipboardOwner(), top);
    CloseClipboard();

    // The back end forces the next open to fail; the flag is reset right after so that later opens
    // are not affected.
    backend.FailClipboardOpen(true);
    EXPECT_FALSE(OpenClipboard(top));
    backend.FailClipboardOpen(false);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "reading needs an open clipboard";
}

TEST_F(WindowState, ClipboardPicturesConvertBetweenDibAndBitmap)
{
    // Bottom row red, blue; top row green, white.
    HGLOBAL block = TwoByTwoDib();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_DIB, block);
    CloseClipboard();

    // CF_BITMAP is offered, made from the CF_DIB put above.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    ASSERT_TRUE(OpenClipboard(nullptr));
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    // The bitmap must be selected into a DC for GetPixel; the old object goes back before
    // DeleteDC.
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Pixel (0,1) is bottom-left, and (1,0) is top-right.
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0)) << "the bottom row comes first in the DIB";
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    CloseClipboard();

    // A header that claims more than the block holds is refused, not read past its end.
    const BYTE some[16] = {};
    // 5000 is far above the 16 bytes of data supplied.
    HGLOBAL lying = DibBlock(5000, some, sizeof some);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_DIB, lying);
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    CloseClipboard();
}

TEST_F(WindowState, ExtraBytesAndOwnNonClientAreas)
{
    WNDCLASS wc;
    wc.lpfnWndProc = &RecordingProc;
    // Three slots, at byte offsets 0, sizeof(LONG_PTR) and 2 * sizeof(LONG_PTR).
    wc.cbWndExtra = 3 * sizeof(LONG_PTR);
    wc.lpszClassName = "WindowTestExtraBytes";
    // Class registrations outlive a test, so the class is registered only if it is absent.
    if (!GetClassInfo(nullptr, wc.lpszClassName, nullptr)) {
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    EXPECT_EQ(RegisterClass(&wc), 0) << "a class is registered once";
    HWND top = TopLevel();
    // The class name is given in lower case.
    HWND dialog = CreateWindowEx(0, "windowtestextrabytes", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(dialog, nullptr) << "class names ignore case";
    // Extra bytes start out zeroed.
    EXPECT_EQ(GetWindowLongPtr(dialog, sizeof(LONG_PTR)), 0);
    SetWindowLongPtr(dialog, sizeof(LONG_PTR), 0x12345678);
    EXPECT_EQ(GetWindowLongPtr(dialog, sizeof(LONG_PTR)), 0x12345678);
    // 3 * sizeof(LONG_PTR) is one slot past the three allocated.
    EXPECT_EQ(SetWindowLongPtr(dialog, 3 * sizeof(LONG_PTR), 1), 0) << "past the extra bytes";

    // A window that keeps its own non-client border (as sizing bars do) in WM_NCCALCSIZE.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (hwnd != dialog || message != WM_NCCALCSIZE)
            return false;
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        params->rgrc[0].left += 7;
        params->rgrc[0].top += 5;
        result = 0;
        return true;
    };
    // SWP_FRAMECHANGED sends WM_NCCALCSIZE without moving or resizing the window.
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    RECT client;
    GetClientRect(dialog, &client);
    // 100 - 7 = 93 and 100 - 5 = 95.
    EXPECT_EQ(client.right, 93);
    EXPECT_EQ(client.bottom, 95);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    RECT window;
    GetWindowRect(dialog, &window);
    EXPECT_EQ(origin.x - window.left, 7);
    // The border is not client area: a press there is a non-client message.
    CurrentHandler() = nullptr;
    Log().clear();
    // -3 lies left of the client origin, inside the 7-pixel border.
    backend.Click(dialog, {-3, 10});
    backend.RunUntilIdle();
    EXPECT_FALSE(Only({WM_NCLBUTTONDOWN}, dialog).empty());
    EXPECT_TRUE(Only({WM_LBUTTONDOWN}, dialog).empty());
}

TEST_F(WindowState, NowIsPinnedThroughTheBackEndAndMovesWithTheVirtualClock)
{
    // The zone is UTC+8 without daylight saving, and the previous TZ comes back when zone leaves
    // scope.
    ZoneScope zone("Asia/Shanghai");
    // The wall clock is in milliseconds since the epoch; the extra 500 shows up as wMilliseconds.
    backend.SetWallClock(1320451200000LL + 500);  // 2011-11-05 08:00:00.500 in Shanghai
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_EQ(local.wHour, 8);
    // UTC is 8 hours behind, hence hour 0.
    EXPECT_EQ(utc.wHour, 0);
    EXPECT_EQ(local.wMilliseconds, 500);
    EXPECT_EQ(local.wDayOfWeek, 6);  // Saturday
    // The test expects COleDateTime to drop the 500 milliseconds.
    EXPECT_EQ(COleDateTime::GetCurrentTime(), COleDateTime(2011, 11, 5, 8, 0, 0));
    // 3,600,500 ms moves 08:00:00.500 on to 09:00:01.000.
    backend.AdvanceClock(3600 * 1000 + 500);
    EXPECT_EQ(COleDateTime::GetCurrentTime(), COleDateTime(2011, 11, 5, 9, 0, 1));
    // 1320451200 + 3601 seconds, as the two half seconds make one whole second.
    EXPECT_EQ(ticks::WallSeconds(), 1320454801);
}

TEST_F(WindowState, ColourKeysReachTheDesktopOrFailAndFramesCountTheirMenu)
{
    HWND note = CreateWindowEx(WS_EX_LAYERED, kPlainClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    m_created.push_back(note);
    // The colour key reaches the back end only for a window with WS_EX_LAYERED.
    EXPECT_TRUE(SetLayeredWindowAttributes(note, RGB(255, 0, 255), 0, LWA_COLORKEY));
    ASSERT_TRUE(backend.ColorKeyOf(note).has_value());
    EXPECT_EQ(*backend.ColorKeyOf(note), RGB(255, 0, 255));
    EXPECT_TRUE(SetLayeredWindowAttributes(note, 0, 180, LWA_ALPHA));
    EXPECT_FALSE(backend.ColorKeyOf(note).has_value()) << "alpha alone turns the key off";
    EXPECT_EQ(backend.OpacityOf(note), 180);

    struct Case {
        DWORD style;
        BOOL menu;
        int extraTop;  // beyond the same call without a menu
    };
    // Each case adjusts the same rectangle with and without a menu, so only the menu's share of
    // the top shows in the difference.
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, TRUE, GetSystemMetrics(SM_CYMENU)},
        {WS_POPUP | WS_CAPTION, TRUE, GetSystemMetrics(SM_CYMENU)},
        {WS_CHILD | WS_BORDER, TRUE, 0},  // children have no menu bar
        {WS_OVERLAPPEDWINDOW, FALSE, 0},
    };
    for (const Case& c : cases) {
        RECT with{100, 100, 300, 200}, without{100, 100, 300, 200};
        ASSERT_TRUE(AdjustWindowRectEx(&with, c.style, c.menu, 0));
        ASSERT_TRUE(AdjustWindowRectEx(&without, c.style, FALSE, 0));
        // std::hex prints a failing case's style in hex.
        EXPECT_EQ(without.top - with.top, c.extraTop) << std::hex << c.style;
        EXPECT_EQ(with.bottom, without.bottom);
        EXPECT_EQ(with.left, without.left);
    }
}

TEST_F(WindowState, GetUpdateRectErasesWhenAskedAndBeginPaintThenHasNothingToErase)
{
    HWND top = TopLevel();
    backend.RunUntilIdle();
    int erased = 0;
    BOOL paintErase = -1;
    // Only top is handled. Erasing fills black and answers 1 (erased); painting records fErase.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (hwnd != top)
            return false;
        if (message == WM_ERASEBKGND) {
            ++erased;
            // 1000 by 1000 covers any client area this window has, so the whole DC is filled.
            RECT all{0, 0, 1000, 1000};
            FillRect(reinterpret_cast<HDC>(wParam), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            result = 1;
            return true;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            paintErase = ps.fErase;
            EndPaint(hwnd, &ps);
            return true;
        }
        return false;
    };
    const RECT part{10, 10, 30, 30};
    // TRUE leaves an erase pending with the region.
    InvalidateRect(top, &part, TRUE);
    RECT box{};
    ASSERT_TRUE(GetUpdateRect(top, &box, FALSE));
    EXPECT_EQ(erased, 0) << "FALSE only reports";
    // With TRUE, GetUpdateRect sends WM_ERASEBKGND at once and clears the pending erase.
    ASSERT_TRUE(GetUpdateRect(top, &box, TRUE));
    EXPECT_EQ(erased, 1);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.bottom, 30);
    // Dispatches WM_PAINT; BeginPaint finds the erase done.
    backend.RunUntilIdle();
    EXPECT_EQ(erased, 1) << "erased once, not again by BeginPaint";
    EXPECT_EQ(paintErase, FALSE);
    // The paint validated everything, so no erase is sent again.
    EXPECT_FALSE(GetUpdateRect(top, &box, TRUE));
    EXPECT_EQ(erased, 1);

    // GetDCEx: the client DC, or with DCX_WINDOW the whole window's, clipped by a region.
    HDC client = GetDCEx(top, nullptr, DCX_CACHE);
    HDC window = GetDCEx(top, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    ASSERT_NE(client, nullptr);
    ASSERT_NE(window, nullptr);
    RECT clientBox{}, windowBox{};
    GetClipBox(client, &clientBox);
    GetClipBox(window, &windowBox);
    RECT outer{};
    GetWindowRect(top, &outer);
    // The window DC is clipped to the whole window, not to its client area.
    EXPECT_EQ(windowBox.right - windowBox.left, outer.right - outer.left);
    EXPECT_LE(clientBox.bottom - clientBox.top, windowBox.bottom - windowBox.top);
    ReleaseDC(top, client);
    ReleaseDC(top, window);
    HRGN corner = CreateRectRgn(0, 0, 5, 5);
    // DCX_INTERSECTRGN cuts the DC's clip to corner, so the clip box ends at 5 by 5.
    HDC clipped = GetDCEx(top, corner, DCX_INTERSECTRGN);
    RECT cornerBox{};
    GetClipBox(clipped, &cornerBox);
    EXPECT_EQ(cornerBox.right, 5);
    EXPECT_EQ(cornerBox.bottom, 5);
    ReleaseDC(top, clipped);
    DeleteObject(corner);
}

// A style change that sets or clears WS_VISIBLE shows or hides the window itself: a top-level
// window reaches the screen (without taking activation) or leaves it, a child appears in its
// parent or leaves the parent's own pixels behind.
TEST_F(WindowState, TheVisibleBitOfAStyleChangeShowsOrHidesTheWindow)
{
    constexpr COLORREF kGreen = RGB(0, 160, 0), kRed = RGB(200, 0, 0);
    // Placed at 600..700, so it covers neither of the sampled points.
    HWND active = TopLevel(kPlainClass, WS_POPUP | WS_VISIBLE, {600, 100, 700, 200});
    // Top and its child start hidden, so they take no activation and leave the desktop showing.
    HWND top = TopLevel(kPlainClass, WS_POPUP, {100, 100, 300, 300});
    HWND child = Child(top, {20, 20, 80, 80}, 1, kPlainClass, WS_CHILD);
    // Erasing paints top green and the child red, so the screen shows which one is visible.
    CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_ERASEBKGND || (hwnd != top && hwnd != child))
            return false;
        RECT all{0, 0, 1000, 1000};
        HBRUSH brush = CreateSolidBrush(hwnd == top ? kGreen : kRed);
        FillRect(reinterpret_cast<HDC>(wParam), &all, brush);
        DeleteObject(brush);
        result = 1;
        return true;
    };
    backend.RunUntilIdle();
    ASSERT_EQ(GetActiveWindow(), active);
    const COLORREF desktop = headless::HeadlessBackend::kDesktopColour;
    // The child's 20..80 inside top at 100..300 covers screen 120..180, so (150,150) is in the
    // child and (250,250) is beside it in top.
    EXPECT_EQ(backend.ScreenPixel(POINT{150, 150}), desktop);

    struct Step {
        const char* what;
        HWND hwnd;
        bool visible;
        COLORREF atChild;  // the screen inside the child's rectangle
        COLORREF beside;   // the screen inside the top-level window beside the child
    };
    const Step steps[] = {
        {"the top-level window set visible", top, true, kGreen, kGreen},
        {"its child set visible", child, true, kRed, kGreen},
        {"the child cleared", child, false, kGreen, kGreen},
        {"the child set again", child, true, kRed, kGreen},
        {"the top-level window cleared", top, false, desktop, desktop},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const LONG style = GetWindowLong(s.hwnd, GWL_STYLE);
        // Only WS_VISIBLE changes; the other style bits are written back as read.
        SetWindowLong(s.hwnd, GWL_STYLE, s.visible ? style | WS_VISIBLE : style & ~static_cast<LONG>(WS_VISIBLE));
        backend.RunUntilIdle();
        // The style reads back with the bit as set.
        EXPECT_EQ((GetWindowLong(s.hwnd, GWL_STYLE) & WS_VISIBLE) != 0, s.visible);
        EXPECT_EQ(backend.ScreenPixel(POINT{150, 150}), s.atChild);
        EXPECT_EQ(backend.ScreenPixel(POINT{250, 250}), s.beside);
        EXPECT_EQ(GetActiveWindow(), active) << "showing by the style takes no activation";
    }
    // The bit set on a window already shown changes nothing and tells nobody.
    SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) | WS_VISIBLE);
    backend.RunUntilIdle();
    Log().clear();
    // The bit is already set here, so no WM_SHOWWINDOW may be sent.
    SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) | WS_VISIBLE);
    EXPECT_TRUE(Only({WM_SHOWWINDOW}, top).empty());
    EXPECT_EQ(backend.ScreenPixel(POINT{150, 150}), kRed);
}
