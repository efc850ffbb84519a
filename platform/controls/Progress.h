#pragma once
// Progress bar messages and styles (class PROGRESS_CLASS).
#include "platform/controls/CommCtrl.h"

constexpr DWORD PBS_SMOOTH = 0x1;
constexpr UINT PBM_SETRANGE = 0x401;    // lParam: MAKELPARAM(min, max); returns the old range the same way
constexpr UINT PBM_SETPOS = 0x402;      // returns the old position
constexpr UINT PBM_DELTAPOS = 0x403;
constexpr UINT PBM_SETSTEP = 0x404;     // returns the old step
constexpr UINT PBM_STEPIT = 0x405;      // past the end it starts again from the beginning
constexpr UINT PBM_SETRANGE32 = 0x406;  // wParam min, lParam max
constexpr UINT PBM_GETRANGE = 0x407;    // wParam TRUE: the minimum, FALSE: the maximum
constexpr UINT PBM_GETPOS = 0x408;

struct PBRANGE {
    int iLow = 0;
    int iHigh = 0;
};
