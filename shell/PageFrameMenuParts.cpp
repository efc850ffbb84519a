/*
 * Builds the menu specs that the document and table frames share: the file menu's printing and
 * import/export block, the edit and format menus, and the fixed order of the bar's menus.
 */
#include "shell/PageFrameMenuParts.h"

#include "pages/PageIds.h"

#include <utility>
#include <vector>

namespace shell {

void AddPrintImportExport(MenuSpec& file, const std::string& fileKind, UINT importId, UINT exportId)
{
    using namespace pages;
    // Empty specs are separators: the first sets printing apart from import, and the last sets the
    // block apart from what follows it.
    std::vector<MenuSpec> extra = {{"打印", ID_DOC_PRINT},
                                   {},
                                   {"导入 从", 0, 0, {{fileKind, importId}}},
                                   {"导出 为", 0, 0, {{fileKind, exportId}}},
                                   {}};
    // With two or more items the block goes before the last one (exit); e.g. {new, open, exit}
    // gets it between open and exit. A shorter menu gets it appended at the end.
    const auto exitAt = file.items.size() >= 2 ? file.items.end() - 1 : file.items.end();
    file.items.insert(exitAt, extra.begin(), extra.end());
}

MenuSpec PageEditMenu(UINT selectAllId, UINT clearAllId)
{
    using namespace pages;
    return {"编辑(&E)", 0, 0,
            {{"撤销", ID_DOC_UNDO},
             {"重做", ID_DOC_REDO},
             {},
             {"剪切", ID_DOC_CUT},
             {"拷贝", ID_DOC_COPY},
             {"粘贴", ID_DOC_PASTE},
             {"删除", ID_DOC_DELETE},
             {},
             {"全选", selectAllId},
             {"清除", clearAllId}}};
}

MenuSpec PageFormatMenu(const std::string& red, const std::string& black)
{
    using namespace pages;
    return {"格式(&O)", 0, 0,
            {{"日期", ID_DOC_DATE},
             {},
             {"增大文字", ID_DOC_ENLARGE},
             {"缩小文字", ID_DOC_SHRINK},
             {},
             {red, ID_DOC_RED},
             {black, ID_DOC_BLACK}}};
}

std::vector<MenuSpec> PageMenuBar(MenuSpec file, MenuSpec edit, MenuSpec format, MenuSpec view, MenuSpec tools,
                                  MenuSpec help)
{
    return {std::move(file), std::move(edit), std::move(format), std::move(view), std::move(tools), std::move(help)};
}

} // namespace shell
