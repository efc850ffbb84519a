/*
 * Builds the table frame's menu bar from the main frame's file, view, tools and help menus. It
 * adds print, import and export to the file menu and places the table's edit and format menus
 * between them.
 */
#include "shell/TableFrameMenu.h"

#include "pages/PageIds.h"
#include "shell/PageFrameMenuParts.h"

#include <utility>

namespace shell {

std::vector<MenuSpec> TableFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help)
{
    using namespace pages;
    AddPrintImportExport(file, "Excel *.xls 文件", ID_TABLE_IMPORT, ID_TABLE_EXPORT);
    MenuSpec format = PageFormatMenu("红色文字", "黑色文字");
    // An empty entry is a separator, so the format menu gets the two background commands
    // (ID_TABLE_YELLOW, ID_TABLE_WHITE), then the sum and mosaic commands after a second
    // separator.
    format.items.insert(format.items.end(), {{},
                                             {"黄色背景", ID_TABLE_YELLOW},
                                             {"白色背景", ID_TABLE_WHITE},
                                             {},
                                             {"计算", ID_TABLE_SUM},
                                             {"马赛克", ID_TABLE_MOSAIC}});
    return PageMenuBar(std::move(file), PageEditMenu(ID_TABLE_SELECT_ALL, ID_TABLE_CLEAR_ALL), std::move(format),
                       std::move(view), std::move(tools), std::move(help));
}

} // namespace shell
