#pragma once
// The rectangle a dragged bar shows where it would land: a hollow frame in a top-level window
// of its own, above the other windows, never active. Thin (2 pixels) where the bar would
// dock, thick (4 pixels) where it would float.
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

class DragOutline {
public:
    static constexpr int kThin = 2;
    static constexpr int kThick = 4;

    DragOutline() = default;
    ~DragOutline();
    DragOutline(const DragOutline&) = delete;
    DragOutline& operator=(const DragOutline&) = delete;

    // Shows the frame around `screen` (made on first use).
    void Show(const RECT& screen, bool thick);
    void Hide();

private:
    HWND m_hwnd = nullptr;
    RECT m_shown{};
    bool m_thick = false;
};
