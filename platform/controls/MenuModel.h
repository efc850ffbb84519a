#pragma once
// The layer's own record of a menu: its items and the handle table. Shared by the menu API and
// the menu loop; internal to platform/controls.
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"

#include <string>
#include <vector>

namespace menus::detail {

struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;  // the command id, or the submenu handle
    std::string text;
    ULONG_PTR data = 0;  // what an owner-drawn item was given instead of text
    HMENU Sub() const { return (flags & MF_POPUP) ? reinterpret_cast<HMENU>(id) : nullptr; }
    bool Enabled() const { return !(flags & (MF_GRAYED | MF_DISABLED)); }
    bool Separator() const { return (flags & MF_SEPARATOR) != 0; }
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = false;
    int defaultItem = -1;
};

Menu* Find(HMENU menu);

// The mnemonic of a caption: the character after a single '&' ("文件(&F)" has 'f'), folded to
// lower case; one byte, or the two bytes of a double-byte character. Empty when none.
std::string Mnemonic(const std::string& text);
// The mnemonic a typed character stands for, folded the same way.
std::string MnemonicOfCharacter(UINT character);

} // namespace menus::detail
