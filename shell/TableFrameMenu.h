#pragma once
// The table frame's menu bar (menu 289): the main frame's file menu with printing, import and
// export added, the table's edit and format menus, then the view, tools and help menus.
#include "platform/controls/Menus.h"

#include <vector>

namespace shell {

std::vector<MenuSpec> TableFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help);

} // namespace shell
