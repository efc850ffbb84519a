#include "shell/DocumentFrameMenu.h"

#include "pages/PageIds.h"

#include <utility>

namespace shell {

std::vector<MenuSpec> DocumentFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help)
{
    using namespace pages;
    // Printing, import and export go before the file menu's last part (exit).
    std::vector<MenuSpec> extra = {{"打印", ID_DOC_PRINT},
                                   {},
                                   {"导入 从", 0, 0, {{"RichText *.rtf 文件", ID_DOC_IMPORT_RTF}}},
                                   {"导出 为", 0, 0, {{"RichText *.rtf 文件", ID_DOC_EXPORT_RTF}}},
                                   {}};
    const auto exitAt = file.items.size() >= 2 ? file.items.end() - 1 : file.items.end();
    file.items.insert(exitAt, extra.begin(), extra.end());
    MenuSpec edit{"编辑(&E)", 0, 0,
                  {{"撤销", ID_DOC_UNDO},
                   {"重做", ID_DOC_REDO},
                   {},
                   {"剪切", ID_DOC_CUT},
                   {"拷贝", ID_DOC_COPY},
                   {"粘贴", ID_DOC_PASTE},
                   {"删除", ID_DOC_DELETE},
                   {},
                   {"全选", ID_DOC_SELECT_ALL},
                   {"清除", ID_DOC_CLEAR_ALL}}};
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
