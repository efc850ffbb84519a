#include "shell/DocumentFrameMenu.h"

#include "pages/PageIds.h"
#include "shell/PageFrameMenuParts.h"

#include <utility>

namespace shell {

std::vector<MenuSpec> DocumentFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help)
{
    using namespace pages;
    AddPrintImportExport(file, "RichText *.rtf 文件", ID_DOC_IMPORT_RTF, ID_DOC_EXPORT_RTF);
    MenuSpec edit = PageEditMenu(ID_DOC_SELECT_ALL, ID_DOC_CLEAR_ALL);
    MenuSpec format{"格式(&O)", 0, 0,
                    {{"日期", ID_DOC_DATE},
                     {},
                     {"增大文字", ID_DOC_ENLARGE},
                     {"缩小文字", ID_DOC_SHRINK},
                     {},
                     {"红色", ID_DOC_RED},
                     {"黑色", ID_DOC_BLACK}}};
    return {std::move(file), std::move(edit), std::move(format), std::move(view), std::move(tools), std::move(help)};
}

} // namespace shell
