// The program's entry point: picks the back end (GTK on a desktop, the headless one when
// BRELLIX_BACKEND=headless) and runs the application object over the library store in the
// current folder.
#include "platform/backend/Application.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/mfc/CWnd.h"
#include "platform/shell/Processes.h"
#include "shell/CBRELLIXApp.h"
#include "shell/EarlyStart.h"
#include "platform/base/CodePage.h"
#include "store/StoreMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool WantsHeadless()
{
    const char* choice = std::getenv("BRELLIX_BACKEND");
    return choice && std::strcmp(choice, "headless") == 0;
}

// Headless there is no one to answer a question: each box is written to the standard error
// and answered with its default button, as its countdown would.
class AnswerByDefault : public store::MessageBoxHost {
public:
    int XMessageBox(void*, const CString& text, const CString& caption, UINT style,
                    const store::MessageBoxParams&) override
    {
        std::fprintf(stderr, "brellix: [%s] %s\n", codepage::GbkToUtf8(caption.view()).c_str(),
                     codepage::GbkToUtf8(text.view()).c_str());
        const int defaultButton = (style & 0x300) == 0x200 ? store::kCustomButton3
                                  : (style & 0x300) == 0x100 ? store::kCustomButton2
                                                             : store::kCustomButton1;
        return static_cast<int>(static_cast<DWORD>(defaultButton) | store::kTimeoutResultBit);
    }
};

// Headless: start up, let the window settle, save it when BRELLIX_SCREENSHOT names a file,
// and end.
int RunHeadless()
{
    headless::HeadlessBackend backend;
    AnswerByDefault boxes;
    store::InstallMessageBox(&boxes);
    CBRELLIXApp app;
    if (!app.InitInstance()) {
        app.ExitInstance();
        store::InstallMessageBox(nullptr);
        return app.m_startEnd == CBRELLIXApp::StartEnd::StoreFailed || app.m_startEnd == CBRELLIXApp::StartEnd::StoreInUse ? 1 : 0;
    }
    backend.RunUntilIdle();
    const char* shot = std::getenv("BRELLIX_SCREENSHOT");
    int code = 0;
    if (shot && *shot && !headless::SaveWindowPng(app.m_pMainWnd->m_hWnd, shot)) {
        std::fprintf(stderr, "brellix: could not write the screenshot %s\n", shot);
        code = 1;
    }
    app.m_pMainWnd->DestroyWindow();
    backend.RunUntilIdle();
    app.ExitInstance();
    store::InstallMessageBox(nullptr);
    return code;
}

} // namespace

int main()
{
    if (WantsHeadless())
        return RunHeadless();
    backend::PrepareProcess();
    // The store is checked and the fonts loaded while GTK opens the display.
    shell::EarlyStart early(::GetCommandLine());
    std::string error;
    std::unique_ptr<window::Host> host = backend::StartBackend(error);
    if (!host) {
        std::fprintf(stderr, "brellix: %s\n", error.c_str());
        return 1;
    }
    CBRELLIXApp app;
    app.m_earlyStart = &early;
    if (!app.InitInstance()) {
        app.ExitInstance();
        return app.m_startEnd == CBRELLIXApp::StartEnd::StoreFailed || app.m_startEnd == CBRELLIXApp::StartEnd::StoreInUse ? 1 : 0;
    }
    return app.Run();
}
