/*
 * Describes the shell's menus, accelerators and toolbar in code and registers them under their
 * resource ids. The six toolbar pictures are drawn with GDI calls, each in a cell kImage wide.
 * They are drawn once into a grey strip and again into three true-colour variants (normal, hot and
 * disabled) on a magenta key. The main frame's menu is built at once. Each child kind's menu is
 * built later from the same File, View, Tools and Help menus. A static flag makes every call after
 * the first return at once.
 */
#include "shell/ShellResources.h"

#include "platform/base/Resources.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/ToolBarResources.h"
#include "shell/CSaveAsDlg.h"
#include "shell/DocumentFrameMenu.h"
#include "shell/MapFrameMenu.h"
#include "shell/TableFrameMenu.h"
#include "shell/ShellIds.h"

#include <functional>
#include <utility>
#include <vector>

namespace shell {

namespace {

// The width of one picture cell: picture n starts at n * kImage, so the fifth starts at 64. Every
// picture is 15 pixels high.
constexpr int kImage = 16;

// Only the child frames pass true: the main frame's File menu has no save entries.
MenuSpec FileMenu(bool withSave)
{
    std::vector<MenuSpec> items = {{"新导图(&N) ...\tCtrl+N", ID_FILE_NEW},
                                   {"新文档 ...", ID_NEW_DOCUMENT},
                                   {"新表格 ...", ID_NEW_TABLE}};
    if (withSave) {
        items.push_back({});
        items.push_back({"保存\tCtrl+S", ID_ITEM_SAVE});
        items.push_back({"保存为 ...", ID_ITEM_SAVE_AS});
    }
    items.push_back({});
    items.push_back({"退出", ID_APP_EXIT});
    return {"文件(&F)", 0, 0, items};
}

MenuSpec ViewMenu()
{
    return {"查看(&V)", 0, 0,
            {{"导航栏", ID_VIEW_LEFT_BAR}, {"工具栏", ID_VIEW_TOOLBAR}, {"状态栏", ID_VIEW_STATUS_BAR}}};
}

MenuSpec ToolsMenu()
{
    return {"工具(&T)", 0, 0,
            {{"快捷键 ...", ID_SHOW_SHORTCUTS},
             {"日历", ID_SHOW_CALENDAR},
             {"摘要", ID_SHOW_SUMMARY},
             {"定位", ID_SHOW_LOCATE},
             {"最近", ID_SHOW_RECENT},
             {},
             {"选项 ...", ID_SHOW_OPTIONS},
             {},
             {"贴纸模式", ID_STICKY_MODE},
             {},
             {"装载范例", ID_LOAD_SAMPLES},
             {"删除范例", ID_DELETE_SAMPLES},
             {"删除全部数据", ID_DELETE_ALL_DATA},
             {},
             {"导入定制符号", ID_IMPORT_CUSTOM_ICONS},
             {"清除定制符号", ID_CLEAR_CUSTOM_ICONS},
             {"导入共享图像", ID_IMPORT_SHARED_IMAGES},
             {"清除共享图像", ID_CLEAR_SHARED_IMAGES},
             {},
             {"备份到云存储", ID_CLOUD_BACKUP},
             {"从云存储恢复", ID_CLOUD_RESTORE}}};
}

MenuSpec HelpMenu() { return {"帮助(&H)", 0, 0, {{"关于 Quorvane.2 ...", ID_APP_ABOUT}}}; }

// ---- toolbar pictures --------------------------------------------------------------------------

void Page(HDC dc, int x)
{
    // The outline cuts the top-right corner from (x+10,1) to (x+13,4), and the two lines drawn
    // afterwards make the fold.
    POINT outline[] = {{x + 3, 1}, {x + 10, 1}, {x + 13, 4}, {x + 13, 14}, {x + 3, 14}};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldBrush = ::SelectObject(dc, white);
    ::Polygon(dc, outline, 5);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(white);
    ::MoveToEx(dc, x + 10, 1, nullptr);
    ::LineTo(dc, x + 10, 4);
    ::LineTo(dc, x + 13, 4);
}

void Disk(HDC dc, int x)
{
    RECT body{x + 2, 1, x + 14, 14};
    HBRUSH blue = ::CreateSolidBrush(RGB(0, 64, 160));
    ::FillRect(dc, &body, blue);
    ::DeleteObject(blue);
    RECT label{x + 4, 2, x + 12, 7};
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &label, white);
    ::DeleteObject(white);
    RECT shutter{x + 5, 10, x + 11, 14};
    HBRUSH grey = ::CreateSolidBrush(RGB(160, 160, 160));
    ::FillRect(dc, &shutter, grey);
    ::DeleteObject(grey);
}

// For a left arrow at x = 32 the tip is at 35, the tail at 45 and the head's back corners at 39,
// at heights 3 and 11. A right arrow mirrors these.
void Arrow(HDC dc, int x, bool left)
{
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(0, 96, 0));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    const int tip = left ? x + 3 : x + 13;
    const int tail = left ? x + 13 : x + 3;
    ::MoveToEx(dc, tail, 11, nullptr);
    ::LineTo(dc, tail, 7);
    ::LineTo(dc, tip, 7);
    const int back = left ? tip + 4 : tip - 4;
    ::MoveToEx(dc, back, 3, nullptr);
    ::LineTo(dc, tip, 7);
    ::LineTo(dc, back, 11);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
}

// The upper box is the same for both. A child's box sits lower and to the right, joined by an
// elbow at height 11, while a sibling's box sits straight below with a short vertical joint.
void Node(HDC dc, int x, bool child)
{
    HBRUSH fill = ::CreateSolidBrush(RGB(255, 230, 150));
    HGDIOBJ oldBrush = ::SelectObject(dc, fill);
    ::RoundRect(dc, x + 1, 2, x + 8, 7, 3, 3);
    if (child)
        ::RoundRect(dc, x + 8, 9, x + 15, 14, 3, 3);
    else
        ::RoundRect(dc, x + 1, 9, x + 8, 14, 3, 3);
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(fill);
    ::MoveToEx(dc, x + 4, 7, nullptr);
    ::LineTo(dc, x + 4, child ? 11 : 9);
    if (child)
        ::LineTo(dc, x + 8, 11);
}

// The six toolbar pictures side by side, kImage apart.
void ToolbarPictures(HDC dc)
{
    // The order follows the toolbar's non-zero commands: new, save, undo, redo, insert child,
    // insert lower sibling.
    Page(dc, 0);
    Disk(dc, kImage);
    Arrow(dc, kImage * 2, true);
    Arrow(dc, kImage * 3, false);
    Node(dc, kImage * 4, true);
    Node(dc, kImage * 5, false);
}

HBITMAP ToolbarStrip()
{
    constexpr int count = 6;
    HDC screen = ::GetDC(nullptr);
    // The bitmap is made from the screen DC, because one made from the fresh memory DC would be
    // monochrome.
    HBITMAP strip = ::CreateCompatibleBitmap(screen, kImage * count, 15);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    // The old bitmap is selected back before DeleteDC, so the strip is not left selected into a
    // deleted DC.
    HGDIOBJ old = ::SelectObject(dc, strip);
    RECT all{0, 0, kImage * count, 15};
    HBRUSH back = ::CreateSolidBrush(RGB(192, 192, 192));
    ::FillRect(dc, &all, back);
    ::DeleteObject(back);
    ToolbarPictures(dc);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return strip;
}

// The toolbar's true-colour pictures: the same six pictures on the key colour of their first
// pixel; the hot ones lit, the disabled ones in greys.
enum class Look { Normal, Hot, Disabled };
// Pixels still holding the key after drawing are skipped when recolouring, so the key survives in
// the hot and disabled variants.
constexpr COLORREF kPictureKey = RGB(255, 0, 255);

void DrawToolbarPictures(HDC dc, int width, int height, Look look)
{
    RECT all{0, 0, width, height};
    HBRUSH key = ::CreateSolidBrush(kPictureKey);
    ::FillRect(dc, &all, key);
    ::DeleteObject(key);
    ToolbarPictures(dc);
    if (look == Look::Normal)
        return;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = ::GetPixel(dc, x, y);
            if (c == kPictureKey)
                continue;
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            // Each channel moves a quarter of the way toward 255, so a channel of 0 becomes 63 and
            // one of 160 becomes 183.
            if (look == Look::Hot) {
                ::SetPixel(dc, x, y, RGB(r + (255 - r) / 4, g + (255 - g) / 4, b + (255 - b) / 4));
            } else {
                // The weighted sum peaks at 25500, and dividing by 400 gives 0 to 63. The greys
                // therefore run from 128 (black) to 191 (white), which keeps them light.
                const int grey = 128 + (r * 30 + g * 59 + b * 11) / 400;
                ::SetPixel(dc, x, y, RGB(grey, grey, grey));
            }
        }
    }
}

void RegisterToolbarPictures()
{
    // The same 96 by 15 size as the strip and the toolbar's image size.
    const SIZE size{kImage * 6, 15};
    const std::pair<UINT, Look> pictures[] = {{IDB_TOOLBAR_NORMAL, Look::Normal},
                                              {IDB_TOOLBAR_HOT, Look::Hot},
                                              {IDB_TOOLBAR_DISABLED, Look::Disabled}};
    for (const auto& [id, look] : pictures) {
        // A structured binding cannot be captured by a lambda before C++20, so the look is first
        // copied into a plain local.
        const Look which = look;
        resources::RegisterBitmap(id, resources::Drawn(size, [which](HDC dc, int w, int h) {
            DrawToolbarPictures(dc, w, h, which);
        }));
    }
    // The new button's drop-down: the three kinds of new item.
    RegisterMenuResource(IDR_TOOLBAR_DROPDOWN, {{"新建", 0, 0,
                                                 {{"新导图(&N) ...\tCtrl+N", ID_FILE_NEW},
                                                  {"新文档 ...", ID_NEW_DOCUMENT},
                                                  {"新表格 ...", ID_NEW_TABLE}}}});
}

} // namespace

void RegisterShellResources()
{
    static bool done = false;
    if (done)
        return;
    // The flag is set before any registration, so a nested or repeated call returns at once.
    done = true;
    RegisterMenuResource(IDR_MAINFRAME, {FileMenu(false), ViewMenu(), ToolsMenu(), HelpMenu()});
    // The child kinds' menus are described when the first child of their kind loads them: the
    // first window shows only the main frame's.
    RegisterMenuResource(IDR_MAPFRAME, std::function<std::vector<MenuSpec>()>([] {
        return MapFrameMenuBar(FileMenu(true), ViewMenu(), ToolsMenu(), HelpMenu());
    }));
    RegisterMenuResource(IDR_DOCUMENT, std::function<std::vector<MenuSpec>()>([] {
        return DocumentFrameMenuBar(FileMenu(true), ViewMenu(), ToolsMenu(), HelpMenu());
    }));
    RegisterMenuResource(IDR_TABLE, std::function<std::vector<MenuSpec>()>([] {
        return TableFrameMenuBar(FileMenu(true), ViewMenu(), ToolsMenu(), HelpMenu());
    }));
    // Ctrl+N and Ctrl+S match the shortcuts shown in the File menu texts.
    RegisterAcceleratorResource(IDR_MAINFRAME, {{FVIRTKEY | FCONTROL, 'N', static_cast<WORD>(ID_FILE_NEW)},
                                                {FVIRTKEY | FCONTROL, 'S', static_cast<WORD>(ID_ITEM_SAVE)},
                                                {FVIRTKEY | FCONTROL, 'Z', static_cast<WORD>(ID_EDIT_UNDO)},
                                                {FVIRTKEY | FCONTROL, 'Y', static_cast<WORD>(ID_EDIT_REDO)}});
    ToolBarResource toolbar;
    toolbar.imageSize = CSize(kImage, 15);
    // The zeros split the buttons into groups. The six non-zero commands match the six pictures in
    // order.
    toolbar.commands = {ID_FILE_NEW, ID_ITEM_SAVE, 0, ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_INSERT_CHILD,
                        ID_INSERT_LOWER_SIBLING};
    // The strip is given as a function, so it is drawn only when the toolbar asks for it.
    toolbar.bitmap = &ToolbarStrip;
    RegisterToolBarResource(IDR_MAINFRAME, toolbar);
    RegisterShellDialogs();
    // This also registers the new button's drop-down menu along with the three picture variants.
    RegisterToolbarPictures();
}

} // namespace shell
