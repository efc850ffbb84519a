#pragma once
// What the rich-text document frame's and the table frame's menu bars share: the file menu's
// printing, import and export entries, the edit menu, the format menu's text commands and the
// order of the menus.
#include "platform/controls/Menus.h"

#include <string>
#include <vector>

namespace shell {

// Puts printing and an import and an export submenu of one file kind (`fileKind`, the text of
// their single entries) before the file menu's last part (exit).
void AddPrintImportExport(MenuSpec& file, const std::string& fileKind, UINT importId, UINT exportId);

// The edit menu: undo, redo, the clipboard commands and delete, then the page's own "select
// all" and "clear" commands.
MenuSpec PageEditMenu(UINT selectAllId, UINT clearAllId);

// The format menu's text commands: the date, larger and smaller text, red and black (captioned
// `red` and `black`).
MenuSpec PageFormatMenu(const std::string& red, const std::string& black);

// The page frame's menu bar: file, edit, format, view, tools and help.
std::vector<MenuSpec> PageMenuBar(MenuSpec file, MenuSpec edit, MenuSpec format, MenuSpec view, MenuSpec tools,
                                  MenuSpec help);

} // namespace shell
