// The history combo (newest first, duplicates moved up, the maximum, keys of a longer history
// deleted, only folders that exist) and the folder dialog (its checks on OK, the history it
// offers and keeps), with the chooser answered by script.
#include "ControlsTestSupport.h"

#include "controls/CHistoryCombo.h"
#include "controls/CXFolderDialog.h"
#include "platform/base/Profile.h"
#include "platform/shell/FileDialogs.h"

using namespace controlstest;

namespace {

// Each test gets its own profile file under m_home, an empty file-dialog script and a 320 x 200
// popup host window.
class FolderDialog : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // This runs after the base SetUp because m_home only exists from that point.
        setenv("BRELLIX_PROFILE", (m_home / "profile.ini").c_str(), 1);
        shell::ClearFileDialogScript();
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 200),
                                  nullptr, 0));
        // Only these four folders exist. "gone" and "missing" are never created, so the existence
        // checks can refuse them.
        for (const char* name : {"a", "b", "c", "export"}) std::filesystem::create_directories(m_home / name);
    }
    // The combo is destroyed before its host. The script and the enter hook are reset so that no
    // queued answer leaks into the next test.
    void TearDown() override
    {
        if (combo.GetSafeHwnd()) combo.DestroyWindow();
        if (host.GetSafeHwnd()) host.DestroyWindow();
        shell::ClearFileDialogScript();
        modal::SetEnterHook(nullptr);
        unsetenv("BRELLIX_PROFILE");
        ControlsTest::TearDown();
    }
    void MakeCombo()
    {
        ASSERT_TRUE(combo.Create(WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, CRect(0, 0, 300, 200), &host,
                                 1002));
    }
    // The absolute path of a name under this test's home folder.
    std::string F(const char* name) const { return (m_home / name).string(); }
    // For example, Key(3) gives "Folder0003".
    static std::string Key(int n)
    {
        char key[32];
        std::snprintf(key, sizeof key, "Folder%04d", n);
        return key;
    }
    // Reads from the FolderHistory section. A key that was never written reads as "" in these
    // expectations.
    static std::string Stored(const std::string& key)
    {
        return profile::GetString("FolderHistory", key.c_str()).GetString();
    }
    std::vector<std::string> Items() const
    {
        std::vector<std::string> out;
        for (const CString& item : combo.Items()) out.emplace_back(item.GetString());
        return out;
    }
    // Queues one accepted answer. Each call queues another, and the dialog uses them in order, as
    // the three-answer test shows with three recorded requests.
    static void Choose(const std::string& path)
    {
        shell::FileDialogAnswer answer;
        answer.ok = true;
        answer.paths = {path};
        shell::ScriptFileDialog(answer);
    }
    // Presses OK on every message box shown, keeping its text.
    void AnswerBoxes(std::vector<std::string>* texts)
    {
        // Reads the text of control 1001 in each box, removes the line breaks, stores it, then
        // clicks inside the OK button.
        modal::SetEnterHook([this, texts](HWND box) {
            char body[512] = {};
            GetWindowText(GetDlgItem(box, 1001), body, sizeof body);
            std::string text = body;
            std::erase(text, '\n');  // the box breaks long lines
            texts->push_back(text);
            mfctest::PlaySteps(box, {[this](HWND b) { backend.Click(GetDlgItem(b, IDOK), POINT{4, 4}); }});
        });
    }

    CWnd host;
    CHistoryCombo combo;
};

// Surrounding spaces are trimmed, and a blank text is refused with -1. Re-adding "/a" moves it to
// the top instead of adding a copy.
TEST_F(FolderDialog, AddedTextsGoToTheTopOnceAndTheOldestFallOff)
{
    MakeCombo();
    EXPECT_EQ(combo.LoadHistory("FolderHistory", "Folder").GetString(), std::string());
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.AddString("  /a  "), 0);
    combo.AddString("/b");
    combo.AddString("/a");
    EXPECT_EQ(combo.AddString("   "), -1);
    EXPECT_EQ(Items(), (std::vector<std::string>{"/a", "/b"}));
    combo.AddString("/A");  // another folder here: letter case counts
    EXPECT_EQ(Items(), (std::vector<std::string>{"/A", "/a", "/b"}));
    // Lowering the maximum to 2 drops the oldest entry at once. Adding "/c" then pushes "/a" out.
    combo.SetMaxHistoryItems(2);
    EXPECT_EQ(Items(), (std::vector<std::string>{"/A", "/a"}));
    combo.AddString("/c");
    EXPECT_EQ(Items(), (std::vector<std::string>{"/c", "/A"}));
    EXPECT_EQ(combo.GetCurSel(), 0);

    combo.SetWindowText("/typed");
    // With true, the typed text is saved as Key(0) ahead of the list and also under "Folder". The
    // list then holds only "/c" because of the maximum of 2, so Key(2) stays empty.
    combo.SaveHistory(true);
    EXPECT_EQ(Stored(Key(0)), "/typed");
    EXPECT_EQ(Stored(Key(1)), "/c");
    EXPECT_EQ(Stored(Key(2)), "");
    EXPECT_EQ(Stored("Folder"), "/typed");

    // Without history mode it is a plain list.
    CHistoryCombo plain;
    // A combo made without the history setup keeps duplicates, and its current key is "Last".
    ASSERT_TRUE(plain.Create(CBS_DROPDOWN, CRect(0, 40, 100, 140), &host, 1003));
    plain.AddString("x");
    plain.AddString("x");
    EXPECT_EQ(plain.GetCount(), 2);
    EXPECT_EQ(plain.CurrentKey().GetString(), std::string("Last"));
    plain.DestroyWindow();
}

// Sixty entries are stored but the maximum is 50. Loading keeps the first 50 and selects "/f3" at
// index 3. Saving with false writes those 50 and clears Folder0050 to Folder0059.
TEST_F(FolderDialog, ALongHistoryIsCutOnLoadAndItsSurplusKeysGoOnSave)
{
    for (int n = 0; n < 60; ++n) profile::WriteString("FolderHistory", Key(n).c_str(), ("/f" + std::to_string(n)).c_str());
    profile::WriteString("FolderHistory", "Folder", "/f3");
    MakeCombo();
    combo.SetMaxHistoryItems(50);
    EXPECT_EQ(combo.LoadHistory("FolderHistory", "Folder").GetString(), std::string("/f3"));
    EXPECT_EQ(combo.GetCount(), 50);
    EXPECT_EQ(combo.GetCurSel(), 3);
    combo.SaveHistory(false);
    EXPECT_EQ(Stored(Key(49)), "/f49");
    for (int n = 50; n < 60; ++n) EXPECT_EQ(Stored(Key(n)), "") << n;
    EXPECT_EQ(Stored("Folder"), "/f3");
}

// Folder0003 is missing, so loading stops there and Folder0004 is never read. "gone" is dropped
// because it does not exist. The stored text goes back into the edit field even though it is not
// in the list.
TEST_F(FolderDialog, LoadingStopsAtAGapAndCanKeepOnlyExistingFolders)
{
    profile::WriteString("FolderHistory", Key(0).c_str(), F("a").c_str());
    profile::WriteString("FolderHistory", Key(1).c_str(), F("gone").c_str());
    profile::WriteString("FolderHistory", Key(2).c_str(), F("b").c_str());
    profile::WriteString("FolderHistory", Key(4).c_str(), F("c").c_str());
    profile::WriteString("FolderHistory", "Folder", "typed but not listed");
    MakeCombo();
    combo.SetOnlyExistingPaths(true);
    EXPECT_EQ(combo.LoadHistory("FolderHistory", "Folder").GetString(), std::string("typed but not listed"));
    EXPECT_EQ(Items(), (std::vector<std::string>{F("a"), F("b")}));
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text.GetString(), std::string("typed but not listed"));
}

// Three answers are queued. The empty choice and the missing folder each raise one box, and the
// third choice, "export", is accepted. The first request is for a folder, has the given title and
// offers no shortcuts because the history starts out empty.
TEST_F(FolderDialog, OkRefusesEmptyAndMissingFoldersAndRemembersAGoodOne)
{
    std::vector<std::string> messages;
    AnswerBoxes(&messages);
    Choose("");
    Choose(F("missing"));
    Choose(F("export"));
    CXFolderDialog dialog(nullptr, 0, &host);
    dialog.SetTitle(G("选择导出目录").c_str());
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPath().GetString(), F("export"));
    EXPECT_EQ(messages, (std::vector<std::string>{"Please select a folder.",
                                                  "The folder '" + F("missing") + "' isn't accessible."}));
    ASSERT_EQ(shell::FileDialogRequests().size(), 3u);
    EXPECT_EQ(shell::FileDialogRequests()[0].kind, shell::FileDialogKind::Folder);
    EXPECT_EQ(shell::FileDialogRequests()[0].title, G("选择导出目录"));
    EXPECT_TRUE(shell::FileDialogRequests()[0].shortcuts.empty());
    // A successful OK saves the chosen folder as the newest entry and as the current text, and the
    // host is left enabled.
    EXPECT_EQ(Stored(Key(0)), F("export"));
    EXPECT_EQ(Stored("Folder"), F("export"));
    EXPECT_TRUE(host.IsWindowEnabled());
}

// Each loop makes a new dialog, which loads and saves the history. Choosing "a" a second time
// moves it back to the top.
TEST_F(FolderDialog, ChoosingAFolderTwiceKeepsOneEntryAtTheTop)
{
    for (const char* name : {"a", "b", "a"}) {
        Choose(F(name));
        CXFolderDialog dialog;
        ASSERT_EQ(dialog.DoModal(), IDOK) << name;
    }
    EXPECT_EQ(Stored(Key(0)), F("a"));
    EXPECT_EQ(Stored(Key(1)), F("b"));
    EXPECT_EQ(Stored(Key(2)), "");
    // The next dialog offers both, newest first, opens at the newest and is titled by default.
    CXFolderDialog next;
    EXPECT_EQ(next.DoModal(), IDCANCEL);  // nothing scripted: cancelled
    EXPECT_EQ(next.History().size(), 2u);
    // The last request offers the history newest first and opens at the newest entry.
    const shell::FileDialogRequest& request = shell::FileDialogRequests().back();
    EXPECT_EQ(request.title, "Select Folder");
    EXPECT_EQ(request.shortcuts, (std::vector<std::string>{F("a"), F("b")}));
    EXPECT_EQ(request.initialFolder, F("a"));
    EXPECT_EQ(next.GetPath().GetString(), std::string());
    // A cancelled dialog leaves the history as it was.
    EXPECT_EQ(Stored(Key(0)), F("a"));

    // A folder removed since is no longer offered, and goes at the next save.
    std::filesystem::remove(m_home / "b");
    // "b" has been deleted. Choosing "c" saves c and then a, and "b" is gone from the stored keys.
    Choose(F("c"));
    CXFolderDialog last;
    ASSERT_EQ(last.DoModal(), IDOK);
    EXPECT_EQ(Stored(Key(0)), F("c"));
    EXPECT_EQ(Stored(Key(1)), F("a"));
    EXPECT_EQ(Stored(Key(2)), "");
}

} // namespace
