/*
 * Gives each test a headless back end and windows whose procedure, RecordingProc, appends every
 * message to one shared log and then offers it to the test's current handler before DefWindowProc.
 * SetUp registers the two test classes and empties the log and the handler; TearDown clears the
 * handler, destroys the tracked top-level windows, lets the back end settle and empties the log
 * again. Only and Kinds read the log in arrival order.
 */
#pragma once
// A headless back end per test, and windows whose procedure records every message and lets a
// test take over chosen ones.
#include "platform/backend/HeadlessBackend.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace windowtest {

// lParam is kept as a raw value; what a pointer in it referred to may be gone by the time a test
// reads the entry.
struct Entry {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Returns true (and sets result) to answer a message instead of DefWindowProc.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

// A function-local static: one log for all windows, emptied by the fixture around each test.
inline std::vector<Entry>& Log()
{
    static std::vector<Entry> log;
    return log;
}

// An empty function means that no handler is set.
inline Handler& CurrentHandler()
{
    static Handler handler;
    return handler;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logged before the handler runs, so messages that the handler answers are still recorded.
    Log().push_back({hwnd, message, wParam, lParam});
    if (Handler& handler = CurrentHandler()) {
        LRESULT result = 0;
        if (handler(hwnd, message, wParam, lParam, result))
            return result;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

inline const char* kPlainClass = "WindowTestPlain";
inline const char* kDoubleClickClass = "WindowTestDoubleClicks";

// Registrations outlive a test, so each class is registered only if it is absent. The same
// WNDCLASS is reused, with CS_DBLCLKS added for the second class.
inline void RegisterTestClasses()
{
    WNDCLASS wc;
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = kPlainClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    if (!GetClassInfo(nullptr, kPlainClass, nullptr))
        RegisterClass(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kDoubleClickClass;
    if (!GetClassInfo(nullptr, kDoubleClickClass, nullptr))
        RegisterClass(&wc);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        Log().clear();
        CurrentHandler() = nullptr;
    }
    void TearDown() override
    {
        CurrentHandler() = nullptr;
        // Children are not tracked; IsWindow skips windows that a test already destroyed.
        for (HWND hwnd : m_created)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        // Lets messages from the destruction run before the log is emptied.
        backend.RunUntilIdle();
        Log().clear();
    }

    HWND TopLevel(const char* cls = kPlainClass, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                  RECT r = {50, 60, 450, 360})
    {
        HWND hwnd = CreateWindowEx(0, cls, "test", style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                   nullptr, nullptr, nullptr);
        m_created.push_back(hwnd);
        return hwnd;
    }
    HWND Child(HWND parent, RECT r, int id = 1, const char* cls = kPlainClass,
               DWORD style = WS_CHILD | WS_VISIBLE)
    {
        // The id travels in the HMENU argument.
        return CreateWindowEx(0, cls, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    // Messages of the given kinds, in the order they arrived.
    static std::vector<Entry> Only(std::initializer_list<UINT> kinds, HWND hwnd = nullptr)
    {
        // A null hwnd matches every window.
        std::vector<Entry> picked;
        for (const Entry& e : Log())
            if (std::find(kinds.begin(), kinds.end(), e.message) != kinds.end() && (!hwnd || e.hwnd == hwnd))
                picked.push_back(e);
        return picked;
    }
    static std::vector<UINT> Kinds(const std::vector<Entry>& entries)
    {
        std::vector<UINT> kinds;
        for (const Entry& e : entries)
            kinds.push_back(e.message);
        return kinds;
    }

    headless::HeadlessBackend backend;
    std::vector<HWND> m_created;
};

} // namespace windowtest
