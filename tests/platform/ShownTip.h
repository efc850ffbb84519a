#pragma once
// The tip a tooltip control shows now, as its window and TTM_GETCURRENTTOOL tell it.
#include "platform/controls/Tooltip.h"
#include "platform/window/WinUser.h"

#include <optional>
#include <string>

namespace tiptest {

struct ShownTip {
    UINT_PTR id = 0;
    std::string text;
};

// The shown tip's tool and text; nothing while no tip shows.
inline std::optional<ShownTip> TipShown(HWND tooltip)
{
    if (!IsWindowVisible(tooltip))
        return std::nullopt;
    char text[80] = {};
    TOOLINFO info;
    info.lpszText = text;
    if (!SendMessage(tooltip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&info)))
        return std::nullopt;
    return ShownTip{info.uId, text};
}

} // namespace tiptest
