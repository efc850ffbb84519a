// A program for the GTK back end's "on the screen now" test. One white window at (100,100),
// 300x200, that on a typed key paints itself in a colour and then stays busy, as a handler with
// a long step to take does, until a file named "go" appears in the current folder:
//   'p'  paints red and hands it over as the message loop does before it waits
//        (window::PresentChanges), a while after the window last changed;
//   'b'  paints blue and puts it on the screen first (window::PresentChangesNow);
//   'g'  paints green and leaves it to the message loop, which runs only once the wait is over.
// It prints "probe: ready" after its first paint, "probe: busy <key>" when its wait begins and
// ends when the window is closed.
#include "ProbeSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

COLORREF g_colour = RGB(255, 255, 255);

void AwaitGoFile()
{
    while (!std::filesystem::exists("go"))
        usleep(10000);
    std::filesystem::remove("go");
}

// How a handler hands its new pixels over before its wait.
enum class Handover { None, Present, PresentNow };

void PaintBusy(HWND hwnd, char key, COLORREF colour, Handover handover)
{
    g_colour = colour;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    if (handover == Handover::Present)
        window::PresentChanges();
    else if (handover == Handover::PresentNow)
        window::PresentChangesNow();
    std::printf("probe: busy %c\n", key);
    std::fflush(stdout);
    AwaitGoFile();
}

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH fill = CreateSolidBrush(g_colour);
        FillRect(dc, &client, fill);
        DeleteObject(fill);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CHAR:
        if (wParam == 'p')
            PaintBusy(hwnd, 'p', RGB(255, 0, 0), Handover::Present);
        else if (wParam == 'b')
            PaintBusy(hwnd, 'b', RGB(0, 0, 255), Handover::PresentNow);
        else if (wParam == 'g')
            PaintBusy(hwnd, 'g', RGB(0, 160, 0), Handover::None);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

int main()
{
    std::unique_ptr<window::Host> host = probe::StartProbe("BusyProbe", &ProbeProc);
    if (!host)
        return 1;
    HWND hwnd = CreateWindowEx(0, "BusyProbe", "busy", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    probe::AnnounceReady();
    return window::RunMessageLoop();
}
