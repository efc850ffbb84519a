#pragma once
// Shaped windows. A window region (SetWindowRgn) is given in window coordinates (the top-left
// corner of the window rectangle is (0,0)): the window, and its children, draw only inside it,
// and a point outside it is no part of the window, so the pointer reaches what lies below. The
// window owns the region from then on and deletes it when it is replaced or the window dies.
// The colour key of a layered top-level (SetLayeredWindowAttributes with LWA_COLORKEY, in
// WinUser.h) works alike on the pixels the window paints in that colour: they show what is
// below and let its clicks through. Both reach the desktop's window (shape and input shape).
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

// Sets (null: removes) the window region; with `redraw` the window is painted again. Returns 0
// for a dead window or a handle that is no region (the old region then stays), else 1.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window region into `out`: the region's kind, or ERROR (0) when there is none.
int GetWindowRgn(HWND hwnd, HRGN out);
