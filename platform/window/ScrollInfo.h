#pragma once
// Answering a request for scroll information, for a window's own scroll bars and for the
// scroll-bar control alike.
#include "platform/window/WinUser.h"

// Copies into `info` the parts of `values` that info.fMask asks for (range, page, position,
// tracking position).
inline void FillScrollInfo(SCROLLINFO& info, const SCROLLINFO& values)
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = values.nMin;
        info.nMax = values.nMax;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = values.nPage;
    if (info.fMask & SIF_POS)
        info.nPos = values.nPos;
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = values.nTrackPos;
}
