/*
 * Registers the tray icon's menu, the floating window's menu, the floating window's dialog
 * template and the program picture. The picture is drawn in code at each size it is needed.
 * RegisterTrayResources guards itself with a static flag, so later calls register nothing more.
 */
#include "platform/base/Resources.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "shell/TrayIds.h"

#include <algorithm>

namespace shell {

namespace {

// The program's picture: a central topic with three branches on a blue ground, drawn at any
// size (the 16-pixel tray icon and the 42-pixel floating window).
void DrawMapPicture(HDC dc, int width, int height)
{
    RECT all{0, 0, width, height};
    HBRUSH ground = ::CreateSolidBrush(RGB(30, 90, 170));
    ::FillRect(dc, &all, ground);
    ::DeleteObject(ground);
    const int cx = width / 2;
    const int cy = height / 2;
    // Lines are 2 pixels wide from 32 pixels up: the 16-pixel icon gets 1, and the 32- and
    // 42-pixel pictures get 2.
    const int line = width >= 32 ? 2 : 1;
    HPEN pen = ::CreatePen(PS_SOLID, line, RGB(255, 255, 255));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // Branch ends are fractions of the size; at 16x16 they fall at (2,3), (14,4) and (12,13).
    const POINT ends[] = {{width / 8, height / 5}, {width * 7 / 8, height / 4}, {width * 3 / 4, height * 6 / 7}};
    for (const POINT& end : ends) {
        ::MoveToEx(dc, cx, cy, nullptr);
        ::LineTo(dc, end.x, end.y);
    }
    HBRUSH leaf = ::CreateSolidBrush(RGB(255, 200, 60));
    HGDIOBJ oldBrush = ::SelectObject(dc, leaf);
    // The leaf radius is a twelfth of the width, at least 1: 16 gives 1 and 42 gives 3. The +1
    // keeps each circle centred, since Ellipse leaves out the right and bottom edges.
    const int r = std::max(1, width / 12);
    for (const POINT& end : ends)
        ::Ellipse(dc, end.x - r, end.y - r, end.x + r + 1, end.y + r + 1);
    // The centre oval spans a quarter of the width and a sixth of the height each way; at 42
    // pixels that is cx±10, cy±7.
    HBRUSH centre = ::CreateSolidBrush(RGB(255, 255, 255));
    ::SelectObject(dc, centre);
    ::Ellipse(dc, cx - width / 4, cy - height / 6, cx + width / 4 + 1, cy + height / 6 + 1);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(centre);
    ::DeleteObject(leaf);
    ::DeleteObject(pen);
}

DialogTemplate FloatTemplate()
{
    DialogTemplate d;
    // A captioned popup tool window, 28 by 28 dialog units.
    d.style = WS_POPUP | WS_CAPTION;
    d.exStyle = WS_EX_TOOLWINDOW;
    d.cx = 28;
    d.cy = 28;
    d.title = "Quorvane Float";
    return d;
}

} // namespace

void RegisterTrayResources()
{
    // A plain static flag with no lock; a second call returns at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The tray menu's commands use their own literal ids, not the ID_FLOAT_* constants of the
    // floating menu.
    RegisterMenuResource(IDR_TRAY_MENU, {{"SYSMENU", 0, 0,
                                          {{"正常模式", 32875}, {"贴纸模式", 32876}, {}, {"退出", 32877}}}});
    RegisterMenuResource(IDR_FLOAT_MENU, {{"FLOAT", 0, 0,
                                           {{"贴纸模式", ID_FLOAT_STICKY}, {"正常模式", ID_FLOAT_NORMAL}, {},
                                            {"退出", ID_FLOAT_EXIT}}}});
    RegisterDialogTemplate(kFloatDialogId, FloatTemplate());
    // The 42-pixel picture for the floating window.
    resources::RegisterBitmap(IDB_FLOAT, resources::Drawn(SIZE{42, 42}, &DrawMapPicture));
    // The tray's 16 pixels, and the desktop's icon size for the about box.
    resources::RegisterIcon(IDI_TRAY, {resources::Drawn(SIZE{16, 16}, &DrawMapPicture),
                                       resources::Drawn(SIZE{32, 32}, &DrawMapPicture)});
}

} // namespace shell
