// The animation stand-in: a frame strip stepped by a timer.
#include "platform/controls/Animation.h"

#include "platform/controls/ControlSupport.h"
#include "platform/controls/ImageList.h"
#include "platform/gdi/Gdi.h"

#include <cmath>
#include <map>

namespace {

// This is the only timer the control sets; WM_TIMER with any other id is ignored.
constexpr UINT_PTR kFrameTimer = 1;
// The busy indicator, shown when no strip is registered for an opened id, has eight frames of 32
// by 32 pixels.
constexpr int kBusyFrames = 8;
constexpr int kBusySize = 32;

struct Strip {
    HIMAGELIST frames = nullptr;
    int frameMs = 100;
};

// Strips are keyed by resource id and shared by all animation controls. Opening copies the Strip,
// so a later registration reaches only controls opened afterwards.
std::map<int, Strip>& Strips()
{
    static std::map<int, Strip> strips;
    return strips;
}

struct Player {
    bool open = false;
    Strip strip;  // no frames: the busy indicator
    int frame = -1;
    int from = 0;
    int to = 0;
    int repeats = -1;  // -1: for ever
    bool playing = false;
};

// Per-window state is created on WM_NCCREATE and erased on WM_NCDESTROY; messages for a window
// with no entry go to DefWindowProc.
std::map<HWND, Player>& Players()
{
    static std::map<HWND, Player> players;
    return players;
}

int FrameCount(const Player& p) { return p.strip.frames ? ImageList_GetImageCount(p.strip.frames) : kBusyFrames; }

SIZE FrameSize(const Player& p)
{
    int cx = kBusySize, cy = kBusySize;
    if (p.strip.frames)
        ImageList_GetIconSize(p.strip.frames, &cx, &cy);
    return {cx, cy};
}

void NotifyParent(HWND hwnd, WORD code)
{
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                    reinterpret_cast<LPARAM>(hwnd));
}

void Stop(HWND hwnd, Player& p)
{
    // The timer is killed whether or not a clip plays, but ACN_STOP is sent only when a playing
    // clip stops.
    KillTimer(hwnd, kFrameTimer);
    if (!p.playing)
        return;
    p.playing = false;
    NotifyParent(hwnd, ACN_STOP);
}

bool Play(HWND hwnd, Player& p, int repeats, int from, int to)
{
    const int count = FrameCount(p);
    if (!p.open || from < 0 || from >= count)
        return false;
    p.from = from;
    // A negative or out-of-range end means the last frame: with 10 frames, from 2 and to -1 plays
    // frames 2 to 9.
    p.to = to < 0 || to >= count ? count - 1 : to;
    if (p.to < p.from)
        return false;
    p.repeats = repeats;
    p.frame = p.from;
    InvalidateRect(hwnd, nullptr, TRUE);
    // A one-frame range is shown without starting the timer, so no ACN_START is sent.
    if (p.from == p.to)
        return true;  // one frame: a still picture
    p.playing = true;
    SetTimer(hwnd, kFrameTimer, static_cast<UINT>(p.strip.frameMs), nullptr);
    NotifyParent(hwnd, ACN_START);
    return true;
}

void Advance(HWND hwnd, Player& p)
{
    // With repeats 2 the range plays twice: at the first end the count drops to 1 and play loops,
    // at the second it drops to 0 and play stops; -1 loops until stopped.
    if (p.frame < p.to) {
        ++p.frame;
    } else if (p.repeats == -1 || --p.repeats > 0) {
        p.frame = p.from;
    } else {
        Stop(hwnd, p);
        return;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The busy indicator: eight dots on a circle, the current one dark, the others grey.
void PaintBusy(HDC dc, int x, int y, int frame)
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < kBusyFrames; ++i) {
        // Starting at -pi/2 puts dot 0 at the top. The dots sit 11 pixels from the centre of the
        // 32-pixel square and go clockwise on screen, where y grows downward.
        const double angle = 2 * pi * i / kBusyFrames - pi / 2;
        const int cx = x + kBusySize / 2 + static_cast<int>(std::lround(11 * std::cos(angle)));
        const int cy = y + kBusySize / 2 + static_cast<int>(std::lround(11 * std::sin(angle)));
        const COLORREF color = i == frame ? RGB(40, 40, 40) : RGB(190, 190, 190);
        // Each dot makes its own brush and pen, and the old ones are selected back before these
        // are deleted.
        HBRUSH brush = CreateSolidBrush(color);
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    }
}

void Paint(HWND hwnd, Player& p, HDC dc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    // The whole client area is cleared before the frame, which is why WM_ERASEBKGND can return 1
    // and skip erasing.
    FillRect(dc, &r, GetSysColorBrush(GetWindowLongPtr(hwnd, GWL_STYLE) & ACS_TRANSPARENT ? COLOR_BTNFACE : COLOR_WINDOW));
    if (!p.open || p.frame < 0)
        return;
    const SIZE size = FrameSize(p);
    int x = 0, y = 0;
    // Without ACS_CENTER the frame is drawn at the top left, where ACM_OPEN has sized the window
    // to the frame.
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & ACS_CENTER) {
        x = (r.right - size.cx) / 2;
        y = (r.bottom - size.cy) / 2;
    }
    if (p.strip.frames)
        ImageList_Draw(p.strip.frames, p.frame, dc, x, y, ILD_TRANSPARENT);
    else
        PaintBusy(dc, x, y, p.frame);
}

LRESULT AnimateProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        Players()[hwnd] = Player{};
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    auto it = Players().find(hwnd);
    if (it == Players().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    Player& p = it->second;
    switch (message) {
    case WM_NCDESTROY: Players().erase(it); return 0;
    case WM_PAINT:
        return controls::detail::PaintWith(hwnd, [&](HDC dc) { Paint(hwnd, p, dc); });
    case WM_ERASEBKGND: return 1;
    case WM_TIMER:
        if (wParam == kFrameTimer && p.playing)
            Advance(hwnd, p);
        return 0;
    case ACM_OPEN: {
        Stop(hwnd, p);
        // Opening resets all state, so a clip opened while another plays starts fresh; lParam 0
        // only closes.
        p = Player{};
        if (!lParam) {
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;  // closed
        }
        const int id = static_cast<int>(lParam);
        // Values above 0xFFFF are refused; only 16-bit ids are accepted.
        if (lParam >> 16)
            return FALSE;  // clips come from resources only: no file names
        auto strip = Strips().find(id);
        // An id with no registered strip still opens, showing the busy indicator.
        if (strip != Strips().end())
            p.strip = strip->second;
        p.open = true;
        p.frame = 0;
        if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & ACS_CENTER)) {
            const SIZE size = FrameSize(p);
            SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        if (GetWindowLongPtr(hwnd, GWL_STYLE) & ACS_AUTOPLAY)
            Play(hwnd, p, -1, 0, -1);
        return TRUE;
    }
    case ACM_PLAY:
        // wParam is the repeat count, -1 meaning for ever. The words of lParam are read as signed
        // shorts, so 0xFFFF in the high word gives -1, the last frame.
        return Play(hwnd, p, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<short>(LOWORD(lParam)),
                    static_cast<short>(HIWORD(lParam)))
                   ? TRUE
                   : FALSE;
    case ACM_STOP: Stop(hwnd, p); return TRUE;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {

void RegisterAnimationStrip(int resourceId, HIMAGELIST frames, int frameMs)
{
    // A null image list unregisters the id; a frame time of 0 or less falls back to 100
    // milliseconds.
    if (!frames) {
        Strips().erase(resourceId);
        return;
    }
    Strips()[resourceId] = Strip{frames, frameMs > 0 ? frameMs : 100};
}

void RegisterAnimation()
{
    detail::RegisterControlClass(ANIMATE_CLASS, &AnimateProc);
}

} // namespace controls
