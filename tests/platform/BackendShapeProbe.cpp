// A program for the shaped-window test on the GTK back end. Three windows, each printing where
// its left clicks land ("probe: click <name> x,y", client coordinates):
//   below   (50,50)-(450,350), green, not activated by clicks (so they leave the order alone);
//   keyed   (100,100)-(300,300), blue with a magenta square at (40,40)-(120,120) of its client
//           area, layered with magenta as the key colour;
//   shaped  (350,100)-(550,300), red, its window region a 50 px frame around a 100 px hole.
// "probe: ready" follows the first paint of all three; a right click anywhere ends the program.
#include "ProbeSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "platform/window/WindowShape.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<HWND, std::string> g_names;

COLORREF ColourOf(const std::string& name)
{
    if (name == "below")
        return RGB(0, 160, 0);
    if (name == "keyed")
        return RGB(0, 0, 255);
    return RGB(255, 0, 0);
}

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::string& name = g_names[hwnd];
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH fill = CreateSolidBrush(ColourOf(name));
        FillRect(dc, &client, fill);
        DeleteObject(fill);
        if (name == "keyed") {
            HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
            const RECT square{40, 40, 120, 120};
            FillRect(dc, &square, key);
            DeleteObject(key);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        std::printf("probe: click %s %d,%d\n", name.c_str(), static_cast<int>(static_cast<short>(LOWORD(lParam))),
                    static_cast<int>(static_cast<short>(HIWORD(lParam))));
        std::fflush(stdout);
        return 0;
    case WM_MOUSEACTIVATE:
        return name == "below" ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_RBUTTONDOWN:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

HWND Make(const char* name, RECT r, DWORD exStyle)
{
    HWND hwnd = CreateWindowEx(exStyle, "ShapeProbe", name, WS_POPUP, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    g_names[hwnd] = name;
    return hwnd;
}

} // namespace

int main()
{
    std::unique_ptr<window::Host> host = probe::StartProbe("ShapeProbe", &ProbeProc);
    if (!host)
        return 1;

    HWND below = Make("below", {50, 50, 450, 350}, 0);
    HWND keyed = Make("keyed", {100, 100, 300, 300}, WS_EX_LAYERED);
    HWND shaped = Make("shaped", {350, 100, 550, 300}, 0);
    HRGN frame = CreateRectRgn(0, 0, 200, 200);
    HRGN hole = CreateRectRgn(50, 50, 150, 150);
    CombineRgn(frame, frame, hole, RGN_DIFF);
    DeleteObject(hole);
    SetWindowRgn(shaped, frame, FALSE);
    for (HWND hwnd : {below, keyed, shaped}) {
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
    }
    if (!SetLayeredWindowAttributes(keyed, RGB(255, 0, 255), 0, LWA_COLORKEY)) {
        std::fprintf(stderr, "probe: the colour key was refused\n");
        return 1;
    }
    probe::AnnounceReady();
    const int code = window::RunMessageLoop();
    for (HWND hwnd : {shaped, keyed, below})
        DestroyWindow(hwnd);
    return code;
}
