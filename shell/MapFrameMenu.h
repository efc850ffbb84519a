#pragma once
// The map frame's menu bar (menu 129): the main frame's file, view, tools and help menus with
// the map's own commands added, and the map's edit, format and node menus.
#include "platform/controls/Menus.h"

#include <vector>

namespace shell {

std::vector<MenuSpec> MapFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help);

} // namespace shell
