#pragma once
// A headless back end, an application object and a stand-in main frame that records what the
// document and tool windows ask of it; message boxes answered from a script.
#include "pages/ItemFrame.h"
#include "pages/PageHost.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/MessageMap.h"
#include "platform/shell/FileDialogs.h"
#include "store/StoreMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace pagestest {

inline std::filesystem::path OutFolder(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = std::filesystem::path(out ? out : "test-out") / "pages" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string U(const CString& gbk) { return codepage::GbkToUtf8(gbk.GetString()); }

// The next file dialog answers OK with `path` and the filter numbered `filter` (0: the one the
// dialog was opened with).
inline void AnswerFileDialog(const std::filesystem::path& path, int filter = 0)
{
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {path.string()};
    answer.filterIndex = filter;
    shell::ScriptFileDialog(answer);
}

struct AskedBox {
    std::string text;  // UTF-8
    std::string caption;
    UINT style = 0;
    std::string buttons;
    int countdown = 0;
};

class ScriptedBoxes : public store::MessageBoxHost {
public:
    std::deque<int> answers;  // with none left: the first custom button
    std::vector<AskedBox> asked;
    int XMessageBox(void*, const CString& text, const CString& caption, UINT style,
                    const store::MessageBoxParams& params) override
    {
        asked.push_back({U(text), U(caption), style, U(params.customButtons), params.timeoutSeconds});
        if (answers.empty())
            return store::kCustomButton1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The main frame as the pages see it: everything they ask is written down.
class FakeMain : public CMDIFrameWnd, public pages::PageHost {
public:
    std::vector<std::string> calls;
    CWnd* beingCreated = nullptr;
    std::vector<CWnd*> marked;
    std::vector<int> saves;
    std::vector<CWnd*> tabs;  // the views with a tab, in order
    CWnd* activeTab = nullptr;
    CString status;

    void SetViewBeingCreated(CWnd* view) override { beingCreated = view; }
    void MarkTabModified(CWnd* view) override { marked.push_back(view); }
    void SaveItemAs(int kind) override { saves.push_back(kind); }
    void EndEditing(CWnd* frame) override
    {
        if (auto* item = dynamic_cast<pages::ItemFrame*>(frame))
            item->EndInPlaceEdit();
    }
    void HideSideBars() override { calls.push_back("hide bars"); }
    void RecalcMainLayout() override { calls.push_back("layout"); }
    void HideTabBarIfSingle() override { calls.push_back("hide strip if single"); }
    void ActivateTab(CWnd* view) override { activeTab = view; }
    void RemoveTab(CWnd* view) override { std::erase(tabs, view); }
    void SetStatusText(const CString& text) override { status = text; }
    void ReloadSavedSearches() override { calls.push_back("reload saved searches"); }

    // Commands that nobody before the main frame handled.
    std::vector<UINT> reachedMain;
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override
    {
        if (CMDIFrameWnd::OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
        if (code != static_cast<int>(CN_COMMAND) || handlerInfo || id < 30000)
            return FALSE;
        reachedMain.push_back(id);
        return TRUE;
    }
};

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls::RegisterClasses();
        store::InstallMessageBox(&boxes);
        main = new FakeMain;
        ASSERT_TRUE(main->LoadFrame(128));
        app.m_pMainWnd = main;
        main->MoveWindow(0, 0, 640, 480);
        main->ShowWindow(SW_SHOW);
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        if (main && ::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        backend.RunUntilIdle();
        store::InstallMessageBox(nullptr);
    }
    // Creates a child of `cls` as the application's openers do and gives it a tab.
    template <class Frame>
    Frame* Open(const CRuntimeClass* cls, UINT menu = 0)
    {
        auto* frame = dynamic_cast<Frame*>(main->CreateNewChild(cls, 128, menu ? ::LoadMenu(nullptr, MAKEINTRESOURCE(menu)) : nullptr));
        if (frame)
            main->tabs.push_back(main->beingCreated);
        backend.RunUntilIdle();
        return frame;
    }
    void Command(CWnd* frame, UINT id)
    {
        frame->SendMessage(WM_COMMAND, id, 0);
        backend.RunUntilIdle();
    }

    headless::HeadlessBackend backend;
    CWinApp app;
    ScriptedBoxes boxes;
    FakeMain* main = nullptr;
};

} // namespace pagestest
