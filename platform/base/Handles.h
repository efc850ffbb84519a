#pragma once
// Opaque handles. Each is a distinct pointer type so that mixing them up does not compile;
// the layer that hands one out decides what its value encodes.
#define BRELLIX_DECLARE_HANDLE(name) \
    struct name##__;                 \
    using name = name##__*

BRELLIX_DECLARE_HANDLE(HWND);
BRELLIX_DECLARE_HANDLE(HDC);
BRELLIX_DECLARE_HANDLE(HMENU);
BRELLIX_DECLARE_HANDLE(HACCEL);
BRELLIX_DECLARE_HANDLE(HICON);
BRELLIX_DECLARE_HANDLE(HINSTANCE);
BRELLIX_DECLARE_HANDLE(HGLOBAL);
BRELLIX_DECLARE_HANDLE(HRSRC);
BRELLIX_DECLARE_HANDLE(HENHMETAFILE);
BRELLIX_DECLARE_HANDLE(HMETAFILE);
BRELLIX_DECLARE_HANDLE(HIMAGELIST);
BRELLIX_DECLARE_HANDLE(HTREEITEM);

// GDI objects share one handle type underneath so SelectObject/DeleteObject take any of them.
struct HGDIOBJ__ {};
using HGDIOBJ = HGDIOBJ__*;
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};
struct HPALETTE__ : HGDIOBJ__ {};
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HPALETTE = HPALETTE__*;

using HCURSOR = HICON;
using HMODULE = HINSTANCE;
