#pragma once
// The headless back end and recording parent of the platform's tests, with screenshots under
// test-out/controls and one-shot steps at chosen moments of the virtual clock.
#include "../platform/MfcTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CWinApp.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace controlstest {

using mfctest::Step;

inline std::string G(const char* utf8)
{
    return Gbk(utf8).GetString();
}

inline std::string OutFile(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = out ? out : "test-out";
    std::filesystem::create_directories(folder / "controls");
    return (folder / "controls" / name).string();
}

inline std::string TextOf(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

// Runs `step` once, `ms` milliseconds of the virtual clock after it is scheduled.
inline std::map<UINT_PTR, std::function<void()>>& Pending()
{
    static std::map<UINT_PTR, std::function<void()>> pending;
    return pending;
}

inline void FirePending(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    KillTimer(hwnd, id);
    auto it = Pending().find(id);
    if (it == Pending().end())
        return;
    std::function<void()> step = std::move(it->second);
    Pending().erase(it);
    step();
}

inline void At(HWND hwnd, UINT ms, std::function<void()> step)
{
    static UINT_PTR next = 0x7100;
    UINT_PTR id = ++next;
    Pending()[id] = std::move(step);
    SetTimer(hwnd, id, ms, &FirePending);
}

// A fresh registry file and profile folder per test.
class ControlsTest : public mfctest::MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        // The application object gives the loop its pre-translation by the windows.
        m_app = std::make_unique<CWinApp>("controls");
        Pending().clear();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_home = std::filesystem::temp_directory_path() /
                 ("brellix-controls-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home);
        setenv("BRELLIX_REGISTRY", (m_home / "registry.ini").c_str(), 1);
    }
    void TearDown() override
    {
        MfcTest::TearDown();
        m_app.reset();
        unsetenv("BRELLIX_REGISTRY");
        std::filesystem::remove_all(m_home);
    }

    void Shot(HWND hwnd, const std::string& name)
    {
        backend.RunUntilIdle();
        UpdateWindow(hwnd);
        ASSERT_TRUE(headless::SaveWindowPng(hwnd, OutFile(name)));
    }

    std::filesystem::path m_home;
    std::unique_ptr<CWinApp> m_app;
};

} // namespace controlstest
