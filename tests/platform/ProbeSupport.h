#pragma once
// The opening and the ready line shared by the probe programs that the GTK back end's tests
// start in processes of their own.
#include "platform/backend/Application.h"
#include "platform/window/WinUser.h"

#include <cstdio>
#include <memory>
#include <string>

namespace probe {

// Starts the back end and registers the probe's window class, `className`, handled by `proc`
// with the arrow cursor. None, with the cause on stderr, when the back end did not start.
inline std::unique_ptr<window::Host> StartProbe(const char* className, WNDPROC proc)
{
    std::string error;
    std::unique_ptr<window::Host> host = backend::StartBackend(error);
    if (!host) {
        std::fprintf(stderr, "probe: %s\n", error.c_str());
        return nullptr;
    }
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&wc);
    return host;
}

// Tells the test that the probe's windows are on the screen: the line it waits for.
inline void AnnounceReady()
{
    std::printf("probe: ready\n");
    std::fflush(stdout);
}

} // namespace probe
