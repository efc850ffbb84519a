#pragma once
// A control bar dragged to another place by its gripper (docked) or by the caption of its
// floating window. From the press on, an outline shows where the bar would land: thin over a
// side it would dock to, thick where it would float (kept on the screen). The release docks
// it there or floats it there; a press released within 3 pixels changes nothing.
#include "platform/mfc/DragOutline.h"

class CControlBar;

class BarDrag {
public:
    // The press at `screen`: the drag moves `bar`'s window (its floating window when it floats).
    void Begin(CControlBar* bar, POINT screen);
    // The pointer moved to `screen` with the button held.
    void Move(POINT screen);
    // The release at `screen`: the bar docks or floats where the outline was. False when the
    // pointer never left the press (the press was a click).
    bool End(POINT screen);
    // The drag ends with the bar where it was (capture lost, Escape).
    void Cancel();

    bool Active() const { return m_bar != nullptr; }

    // The rectangle a floating window of `windowSize` takes on the screen with its top-left at
    // `topLeft`, moved so that it lies wholly on the screen's work area where it fits.
    static RECT FloatingPlace(POINT topLeft, SIZE windowSize);

private:
    // Where a release at `screen` would put the bar: the dock bar id (0 when it would float)
    // and the outline's rectangle.
    UINT Target(POINT screen, RECT& outline) const;
    RECT DockedOutline(UINT side, const RECT& moved) const;
    // The moved window's rectangle with the pointer at `screen`.
    RECT Moved(POINT screen) const;

    CControlBar* m_bar = nullptr;
    POINT m_from{};
    RECT m_start{};  // the window that moves, on the screen, at the press
    bool m_moved = false;
    DragOutline m_outline;
};
