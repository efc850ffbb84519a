/*
 * Builds the document frame's menu bar from shared page-menu parts, with RTF import and export
 * added to the file menu.
 */
#include "shell/DocumentFrameMenu.h"

#include "pages/PageIds.h"
#include "shell/PageFrameMenuParts.h"

#include <utility>

namespace shell {

std::vector<MenuSpec> DocumentFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help)
{
    using namespace pages;
    // The file menu is extended before it is moved into the bar.
    AddPrintImportExport(file, "RichText *.rtf 文件", ID_DOC_IMPORT_RTF, ID_DOC_EXPORT_RTF);
    return PageMenuBar(std::move(file), PageEditMenu(ID_DOC_SELECT_ALL, ID_DOC_CLEAR_ALL),
                       PageFormatMenu("红色", "黑色"), std::move(view), std::move(tools), std::move(help));
}

} // namespace shell
