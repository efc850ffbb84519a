#include "shell/TableFrameMenu.h"

#include "pages/PageIds.h"
#include "shell/PageFrameMenuParts.h"

#include <utility>

namespace shell {

std::vector<MenuSpec> TableFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help)
{
    using namespace pages;
    AddPrintImportExport(file, "Excel *.xls 文件", ID_TABLE_IMPORT, ID_TABLE_EXPORT);
    MenuSpec edit = PageEditMenu(ID_TABLE_SELECT_ALL, ID_TABLE_CLEAR_ALL);
    MenuSpec format{"格式(&O)", 0, 0,
                    {{"日期", ID_DOC_DATE},
                     {},
                     {"增大文字", ID_DOC_ENLARGE},
                     {"缩小文字", ID_DOC_SHRINK},
                     {},
                     {"红色文字", ID_DOC_RED},
                     {"黑色文字", ID_DOC_BLACK},
                     {},
                     {"黄色背景", ID_TABLE_YELLOW},
                     {"白色背景", ID_TABLE_WHITE},
                     {},
                     {"计算", ID_TABLE_SUM},
                     {"马赛克", ID_TABLE_MOSAIC}}};
    return {std::move(file), std::move(edit), std::move(format), std::move(view), std::move(tools), std::move(help)};
}

} // namespace shell
