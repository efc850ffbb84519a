// The caret: one per thread, drawn by inverting its rectangle in the top-level surface, so
// drawing it twice removes it. It is taken off while a window paints and put back after.
#include "platform/window/Internals.h"
#include "platform/window/SurfaceGlue.h"

using window::WindowPtr;
namespace detail = window::detail;

namespace {

constexpr UINT_PTR kBlinkTimer = 0xCA7E7;
bool t_blinkOff = false;  // in the dark half of a blink

void Invert(window::Caret& caret)
{
    // The inversion is applied to the recorded top-level window and rectangle, not the current
    // position, so a second Invert undoes the first one. If that window is gone, nothing is drawn.
    WindowPtr top = detail::Find(caret.drawnTop);
    if (top && top->surface) {
        window::glue::InvertRect(*top->surface, caret.drawnRect);
        // Marks the inverted pixels as damaged so they are shown again.
        detail::AddDamage(top->hwnd, caret.drawnRect);
    }
}

void Erase(window::Caret& caret)
{
    if (!caret.drawn)
        return;
    Invert(caret);
    caret.drawn = false;
}

void Draw(window::Caret& caret)
{
    // A caret that is hidden (hideCount above zero) or in the dark half of a blink stays off, and
    // so does one already drawn, which keeps Invert from cancelling itself.
    if (caret.drawn || caret.hideCount > 0 || t_blinkOff)
        return;
    WindowPtr w = detail::Find(caret.hwnd);
    if (!w || !detail::IsVisibleChain(*w))
        return;
    POINT origin = detail::ClientOriginInTop(*w);
    // The caret is placed in top-level coordinates. With a client origin of (10,20), pos (5,3),
    // width 1 and height 16, the rectangle is (15,23,16,39) before clipping.
    RECT r{origin.x + caret.pos.x, origin.y + caret.pos.y, origin.x + caret.pos.x + caret.width,
           origin.y + caret.pos.y + caret.height};
    r = rects::Intersect(r, detail::VisibleClientInTop(*w));
    if (rects::IsEmpty(r))
        return;
    // The top-level window and the clipped rectangle are saved so Erase can invert exactly these
    // pixels later, even after pos has changed.
    caret.drawnTop = detail::TopLevelOf(caret.hwnd);
    caret.drawnRect = r;
    caret.drawn = true;
    Invert(caret);
}

void TellHost(const window::Caret& caret)
{
    window::Host* host = window::CurrentHost();
    WindowPtr w = detail::Find(caret.hwnd);
    if (!host || !w)
        return;
    POINT origin = detail::ClientOriginInTop(*w);
    // The host gets the full caret rectangle in top-level coordinates, unclipped.
    host->CaretMoved(detail::TopLevelOf(caret.hwnd),
                     RECT{origin.x + caret.pos.x, origin.y + caret.pos.y, origin.x + caret.pos.x + caret.width,
                          origin.y + caret.pos.y + caret.height});
}

void BlinkProc(HWND, UINT, UINT_PTR, DWORD)
{
    window::Caret& caret = detail::Here().caret;
    t_blinkOff = !t_blinkOff;
    if (t_blinkOff)
        Erase(caret);
    else
        Draw(caret);
}

} // namespace

namespace window::detail {

void CaretHideForPaint(HWND hwnd)
{
    Caret& caret = Here().caret;
    // Only a caret drawn on the top-level window being painted is taken off. drawnTop is cleared
    // so that Draw sets it again afterwards.
    if (caret.drawn && caret.drawnTop == TopLevelOf(hwnd)) {
        Erase(caret);
        caret.drawnTop = nullptr;
    }
}

void CaretRestoreAfterPaint(HWND)
{
    Draw(Here().caret);
}

} // namespace window::detail

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height)
{
    if (!detail::FindHere(hwnd))
        return FALSE;
    // Any earlier caret is erased and its blink timer stopped before the new one replaces it.
    DestroyCaret();
    window::ThreadState& here = detail::Here();
    here.caret = window::Caret{};
    here.caret.hwnd = hwnd;
    // A width of zero or less becomes 1, and a height of zero or less becomes 16.
    here.caret.width = width > 0 ? width : 1;
    here.caret.height = height > 0 ? height : 16;
    t_blinkOff = false;
    window::Host* host = window::CurrentHost();
    // The timer uses a null window and the fixed id kBlinkTimer, which must match the one in
    // DestroyCaret's KillTimer.
    if (host && host->CaretBlinks())
        SetTimer(nullptr, kBlinkTimer, here.caretBlinkMs, &BlinkProc);
    return TRUE;
}

BOOL DestroyCaret()
{
    window::ThreadState& here = detail::Here();
    if (!here.caret.hwnd)
        return FALSE;
    Erase(here.caret);
    KillTimer(nullptr, kBlinkTimer);
    here.caret = window::Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    window::Caret& caret = detail::Here().caret;
    // A null hwnd matches the current caret; any other window must be the caret's own.
    if (!caret.hwnd || (hwnd && hwnd != caret.hwnd))
        return FALSE;
    // hideCount never drops below zero. After two HideCaret calls, two ShowCaret calls are needed
    // before the caret is drawn.
    if (caret.hideCount > 0)
        --caret.hideCount;
    Draw(caret);
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    window::Caret& caret = detail::Here().caret;
    if (!caret.hwnd || (hwnd && hwnd != caret.hwnd))
        return FALSE;
    Erase(caret);
    ++caret.hideCount;
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    window::Caret& caret = detail::Here().caret;
    if (!caret.hwnd)
        return FALSE;
    Erase(caret);
    caret.pos = POINT{x, y};
    // Moving the caret restarts it in the lit half, so it shows at once at the new place.
    t_blinkOff = false;
    Draw(caret);
    TellHost(caret);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point)
{
    window::Caret& caret = detail::Here().caret;
    if (!point || !caret.hwnd)
        return FALSE;
    *point = caret.pos;
    return TRUE;
}

UINT GetCaretBlinkTime()
{
    return detail::Here().caretBlinkMs;
}

BOOL SetCaretBlinkTime(UINT milliseconds)
{
    detail::Here().caretBlinkMs = milliseconds;
    return TRUE;
}
