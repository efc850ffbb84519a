#pragma once
// The numbers of the tray icon, the floating icon window and the sticky-note mode: their
// menus, commands, messages and pictures.
#include "platform/base/WinTypes.h"

namespace shell {

constexpr UINT IDR_TRAY_MENU = 238;   // "SYSMENU": the tray icon's menu (also the icon's id)
constexpr UINT IDR_FLOAT_MENU = 267;  // "FLOAT": the floating window's menu
constexpr UINT IDB_FLOAT = 249;       // the floating window's picture
constexpr UINT IDI_TRAY = 128;        // the tray icon (16x16)
constexpr UINT kFloatDialogId = 248;  // the floating window's dialog ("Quorvane Float")
constexpr UINT kTrayIconId = 238;

constexpr UINT ID_FLOAT_STICKY = 32906;  // "贴纸模式"
constexpr UINT ID_FLOAT_NORMAL = 32907;  // "正常模式"
constexpr UINT ID_FLOAT_EXIT = 32908;    // "退出"

// To the sticky-notes dialog: wParam 1 ends it with IDOK (the program then exits), any other
// value with IDCANCEL (back to the normal mode).
constexpr UINT WM_END_STICKY_MODE = 0x5B3;

// Registers the menus, the floating window's dialog and the pictures above (once).
void RegisterTrayResources();

} // namespace shell
