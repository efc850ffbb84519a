#pragma once
// The private messages the side bars send up to the main frame. The main frame (shell/) knows
// them by the same numbers; the side bars sit below it and cannot include its headers.
#include "platform/base/WinTypes.h"

namespace sidebar {
constexpr UINT WM_FORWARD_TO_VIEW = 0x5B2;  // wParam a symbol id or command for the active map
constexpr UINT WM_END_STICKY_MODE = 0x5B3;  // wParam 1 also ends the program
// To the docked bar a pane fills: close as the bar's own close button does (the pane's own
// close cross was clicked).
constexpr UINT WM_CLOSE_BAR = 0x5B5;
constexpr UINT WM_BAR_NOTIFY = 0x8C1;
constexpr WPARAM kBarOpen = 3;          // lParam the group's or item's data
constexpr WPARAM kBarDeleted = 4;       // lParam the deleted group's data
constexpr WPARAM kBarChildText = 5;     // lParam the text (GBK, valid during the call)
constexpr WPARAM kBarSiblingText = 6;
} // namespace sidebar
