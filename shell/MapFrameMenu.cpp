/*
 * Builds the map frame's menu bar from the four menus the caller passes in and three menus made
 * here. Import, export and print are spliced into the file menu before its first separator. Zoom,
 * fold, refresh and the bar switches are appended to the view menu. The bar comes back in the
 * order file, edit, format, node, view, tools, help. A separator is a default MenuSpec: empty
 * text, id 0 and no items.
 */
#include "shell/MapFrameMenu.h"

#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"

namespace shell {

namespace {

// Adds `items` and a separator in front of the first separator of `menu` (after its "new" items),
// so the save items and "exit" keep their places at the bottom.
void InsertAfterFirstGroup(MenuSpec& menu, std::vector<MenuSpec> items)
{
    // Walks to the first default MenuSpec. When there is none, at stays at end() and the new items
    // are appended.
    auto at = menu.items.begin();
    while (at != menu.items.end() && !(at->text.empty() && at->id == 0 && at->items.empty()))
        ++at;
    // A separator goes before the new items. A file menu of New, separator, Save, Exit becomes
    // New, separator, Import, Export, separator, Print, separator, Save, Exit.
    items.insert(items.begin(), MenuSpec{});
    menu.items.insert(at, items.begin(), items.end());
}

MenuSpec ImportMenu()
{
    // Each id here is in MapChildFrame's kFileKinds import column, which gives the dialog filter;
    // a new format needs a row there as well.
    return {"导入", 0, 0,
            {{"Quorvane 1.x *.tmap 文件", ID_MAP_IMPORT_TMAP},
             {"MindManager *.mmap 文件", ID_MAP_IMPORT_MMAP},
             {"FreeMind *.mm 文件", ID_MAP_IMPORT_MM},
             {"Tab分割的 *.txt 文件", ID_MAP_IMPORT_TEXT},
             {"Project *.mpx 文件", ID_MAP_IMPORT_MPX}}};
}

MenuSpec ExportMenu()
{
    // The picture, PDF and clipboard items follow a separator. OnMapCommand handles their ids
    // apart from the file exports, which go through kFileKinds.
    return {"导出", 0, 0,
            {{"Tab分割的 *.txt 文件", ID_MAP_EXPORT_TEXT},
             {"Quorvane 1.x *.tmap 文件", ID_MAP_EXPORT_TMAP},
             {"MindManager *.mmap 文件", ID_MAP_EXPORT_MMAP},
             {"FreeMind *.mm 文件", ID_MAP_EXPORT_MM},
             {"Project *.mpx 文件", ID_MAP_EXPORT_MPX},
             {},
             {"图像 *.gif *.jpg *.png *.bmp 文件", ID_MAP_EXPORT_IMAGE},
             {"Adobe *.pdf 文件", ID_MAP_EXPORT_PDF},
             {"剪贴板图像", ID_MAP_COPY_IMAGE}}};
}

MenuSpec EditMenu()
{
    return {"编辑(&E)", 0, 0,
            {{"撤销\tCtrl+Z", ID_EDIT_UNDO},
             {"重做\tCtrl+Y", ID_EDIT_REDO},
             {},
             {"插入子节点", ID_INSERT_CHILD},
             {"插入父节点", ID_INSERT_PARENT},
             {"插入上兄弟节点", ID_INSERT_UPPER_SIBLING},
             {"插入下兄弟节点", ID_INSERT_LOWER_SIBLING},
             {},
             {"剪切", ID_MAP_CUT},
             {"剪切思考点", ID_MAP_CUT_NODE},
             {"拷贝", ID_MAP_COPY},
             {"拷贝思考点", ID_MAP_COPY_NODE},
             {"拷贝思考点格式", ID_MAP_COPY_FORMAT},
             {"粘贴", ID_MAP_PASTE},
             {"粘贴TAB分割的文本", ID_MAP_PASTE_TEXT},
             {"粘贴思考点格式", ID_MAP_PASTE_FORMAT},
             {},
             {"删除", ID_MAP_DELETE},
             {"删除符号", ID_MAP_CLEAR_SYMBOL},
             {"清除", ID_MAP_CLEAR},
             {},
             {"日期", ID_MAP_DATE},
             {"连接字", ID_MAP_NODE_ARM},
             {"备注", ID_MAP_MEMO},
             {},
             {"保存为模板", ID_SAVE_AS_TEMPLATE}}};
}

MenuSpec FormatMenu()
{
    // The propagation switch's check mark comes from OnUpdateMapCommand, which reflects the
    // frame's PropagateFormat.
    return {"格式(&O)", 0, 0,
            {{"增大文字", ID_MAP_GROW_TEXT},
             {"缩小文字", ID_MAP_SHRINK_TEXT},
             {"红色", ID_MAP_RED},
             {"黑色", ID_MAP_BLACK},
             {},
             {"马赛克", ID_MAP_MOSAIC},
             {"多行隐藏", ID_MAP_HIDE_LINES},
             {"闪烁", ID_MAP_BLINK},
             {"边界", ID_MAP_BOUNDARY},
             {},
             {"初始化间隔", ID_MAP_RESET_GAPS},
             {"传播开关", ID_MAP_PROPAGATE}}};
}

MenuSpec NodeMenu()
{
    return {"思考点(&N)", 0, 0,
            {{"导入文字", ID_NODE_IMPORT_TEXT},
             {"导入数据", ID_NODE_IMPORT_TABLE},
             {"导入图像", ID_NODE_IMPORT_PICTURE},
             {"导入文件", ID_NODE_IMPORT_FILES},
             {},
             {"导出文字 ...", ID_NODE_EXPORT_TEXT},
             {"导出数据 ...", ID_NODE_EXPORT_TABLE},
             {"导出图像 ...", ID_NODE_EXPORT_PICTURES},
             {"导出文件 ...", ID_NODE_EXPORT_FILES},
             {},
             {"将思考点替换到收藏夹", ID_MAP_FAVOURITES_REPLACE},
             {"将思考点添加到收藏夹", ID_MAP_FAVOURITES_ADD},
             {},
             {"转成 记事贴", ID_MAP_TO_STICKY_NOTE},
             {"加入到关注列表", ID_MAP_WATCH},
             {"从关注列表中删除", ID_MAP_UNWATCH}}};
}

} // namespace

std::vector<MenuSpec> MapFrameMenuBar(MenuSpec file, MenuSpec view, MenuSpec tools, MenuSpec help)
{
    InsertAfterFirstGroup(file, {ImportMenu(), ExportMenu(), {}, {"打印", ID_MAP_PRINT}});
    // Appended after the caller's own view items, with a separator before each group. The two bar
    // items are checked from the host's BottomBarShown and RightBarShown.
    view.items.insert(view.items.end(), {{},
                                         {"放大", ID_MAP_ZOOM_IN},
                                         {"缩小", ID_MAP_ZOOM_OUT},
                                         {"还原", ID_MAP_ZOOM_RESET},
                                         {},
                                         {"伸展", ID_MAP_EXPAND},
                                         {"收拢", ID_MAP_FOLD},
                                         {"刷新", ID_MAP_REFRESH},
                                         {},
                                         {"扩展栏", ID_MAP_BOTTOM_BAR},
                                         {"属性栏", ID_MAP_PROPERTY_BAR},
                                         {"闪烁开关", ID_MAP_BLINKING},
                                         {"秒表开关", ID_MAP_CLOCK}});
    // file and view were taken by value and changed, so they are moved into the bar; the menus
    // made here sit between them.
    return {std::move(file), EditMenu(), FormatMenu(), NodeMenu(), std::move(view), std::move(tools), std::move(help)};
}

} // namespace shell
