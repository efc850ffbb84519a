#pragma once
// What the rich-text document frame's and the table frame's menu bars share: the file menu's
// printing, import and export entries, and the edit menu.
#include "platform/controls/Menus.h"

#include <string>

namespace shell {

// Puts printing and an import and an export submenu of one file kind (`fileKind`, the text of
// their single entries) before the file menu's last part (exit).
void AddPrintImportExport(MenuSpec& file, const std::string& fileKind, UINT importId, UINT exportId);

// The edit menu: undo, redo, the clipboard commands and delete, then the page's own "select
// all" and "clear" commands.
MenuSpec PageEditMenu(UINT selectAllId, UINT clearAllId);

} // namespace shell
