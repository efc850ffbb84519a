#pragma once
// The rich-text document frame's menu bar (menu 288): the main frame's file menu with printing
// and RTF import and export added, the document's edit and format menus, then the view, tools
// and help menus.
#include "platform/controls/Menus.h"

#include <vector>

namespace shell {

std::vector<MenuSpec> DocumentFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help);

} // namespace shell
