#pragma once
// Helpers of the shell tests: each test runs in a fresh folder that is the current folder (the
// store lives there) and the user's data, config and runtime folders; the program's message
// box is replaced by a script that answers and records; the application object starts on the
// headless back end.
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/Clock.h"
#include "platform/base/CString.h"
#include "shell/CBRELLIXApp.h"
#include "shell/CMainFrame.h"
#include "shell/SideBarHost.h"
#include "store/StoreMessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

class MapChildFrame;
class Query;
struct NodeIndexRow;

namespace shelltest {

// CString from UTF-8 text, and back.
CString G(const char* utf8);
std::string U(const CString& gbk);

struct ShownBox {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    UINT style = 0;
    std::string buttons;  // UTF-8
    int timeout = 0;
};

class ScriptedBoxes : public store::MessageBoxHost {
public:
    std::deque<int> answers;  // given in order; with none left, the first custom button
    std::vector<ShownBox> shown;
    int XMessageBox(void* owner, const CString& text, const CString& caption, UINT style,
                    const store::MessageBoxParams& params) override;
};

// The folder of the test's screenshots and other artefacts.
std::filesystem::path OutFolder();

// All the bytes of a file (none when it cannot be read), and a file made to hold just `bytes`.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// The bytes as hexadecimal digits, two a byte, for comparisons whose failure shows every byte.
std::string ByteHex(const std::string& bytes);

// The node rows of map `sid` in the store at `path` as the library once saved them: every row of
// the map deleted and inserted again, in one transaction (a failed statement fails the test).
void RewriteNodeRows(const char* path, int sid, const CString& name, const std::vector<NodeIndexRow>& rows);

// One command entry of a menu, found with the captions that lead to it (" / " between them).
struct MenuEntry {
    UINT id = 0;
    std::string caption;  // UTF-8
    bool greyed = false;
};
// The command entries of a menu and its submenus, separators left out.
std::vector<MenuEntry> MenuEntries(HMENU menu, const std::string& path = {});

// Another process that runs `take` (taking a lock of the store, say) and keeps what it returns
// (the objects holding the lock) for `milliseconds` (-1: until it is killed). Its id once it
// holds it; -1 when `take` returned nothing.
pid_t HoldInAnotherProcess(const std::function<std::shared_ptr<void>()>& take, int milliseconds = -1);

// The next file dialog answers OK with `paths` and filter `filter`.
void AnswerFileDialog(std::vector<std::string> paths, int filter = 0);

// Side bars that take every call and do nothing: the base of the tests' recording stand-ins,
// which override what they record.
struct QuietBars : shell::SideBarHost {
    void SearchByTag(const CString&) override {}
    void SearchWatchedByTag(const CString&) override {}
    void ListMapsByDate(std::time_t, std::time_t) override {}
    void SelectLeftBarPage(int) override {}
    void ListFavourites(int) override {}
    void DeleteFavourite(int) override {}
    void ToggleLeftBar() override {}
    bool LeftBarVisible() const override { return false; }
    void BuildNodeProperties(LPARAM) override {}
    void ShowMapProperties(int, bool) override {}
    void SaveBottomBarPages() override {}
    void MapSaved(int, int) override {}
    void EndEditing() override {}
    shell::TreeItemData ItemData(HANDLE) override { return {}; }
    CString ItemText(HANDLE) override { return CString(); }
    bool MoveItemRow(HANDLE, HANDLE) override { return true; }
    void DeleteItemRow(HANDLE) override {}
    void RenameItemRow(HANDLE) override {}
    void AddFolderRow(HANDLE, HANDLE) override {}
    void ItemSaved(int, const CString&, int) override {}
    void LibraryRowsDeleted() override {}
    void LibraryReplaced() override {}
    void ImageNodeRequest(LPARAM) override {}
    void FillCustomSymbols() override {}
    void ReloadSharedImages() override {}
    bool ImportSharedImages() override { return false; }
    bool ClearSharedImages() override { return false; }
    void RefreshNotePane() override {}
    void ReloadTemplates() override {}
    void ReloadSavedSearches() override {}
    void ShowBottomBar(int, const CString&, const CString&, const CString&, const CString&) override {}
    void TogglePropertyBar() override {}
    void NodePageCommand(UINT) override {}
    void AddStickyNoteFromMap(const CString&, const std::vector<CString>&) override {}
    void SetMapWatched(int, bool) override {}
    void StoreFavouriteGroup(const CString&, const std::vector<CString>&, bool) override {}
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the store's start-up once so that statements can prepare rows before the program
    // starts; runs each statement on it.
    void PrepareStore(const std::vector<std::string>& statements);
    // Starts the application; true when the main window is shown.
    bool Start();
    // Ends the program as its window closes, and makes a new one to start.
    void EndProgram();
    void Settle() { backend.RunUntilIdle(); }
    CMainFrame& Frame() { return *app->MainFrame(); }
    // A command as a menu or accelerator sends it.
    void Command(UINT id);
    // Plays steps in the next modal loop (a dialog): type `text`, then press Enter (or Escape).
    void AnswerNextDialog(const std::string& utf8, bool accept = true);
    // Ctrl with `key`, as typed on the keyboard, and what it brings handled.
    void PressCtrl(UINT key);
    // Saves the active item with Ctrl+S and closes it with Ctrl+F4: then nothing is open or
    // unsaved (a failure of the test otherwise).
    void SaveAndClose();
    // Puts `text` (code page 936) on the clipboard as another program does.
    void PutOnClipboard(const std::string& text);
    // Query helpers on the store in the current folder; a query that fails fails the test.
    int Count(const std::string& sql);
    std::string Text(const std::string& sql);  // UTF-8
    // What the tab strip tells the frame: a click (on the close button: TabHitClose), a double
    // click or a new current tab.
    void StripNotify(UINT code, int item);
    // The tab texts, UTF-8.
    std::vector<std::string> TabTexts();
    // A click on the tab strip's tab `index`, as the user brings an item forward; a failure of
    // the test when the strip shows no such tab.
    void ClickTab(int index);
    std::filesystem::path DataFolder() const;
    // Writes `bytes` to file `name` in the test's folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes);
    // File > New, as the menu sends it: the new map's frame; none, a failure of the test, when no
    // map came up.
    MapChildFrame* NewMap();
    // The map text (sxml) item `id`'s row holds, as stored (code page 936); empty without the row.
    std::string StoredXml(int id);
    // The plain text (stag) and the map text (sxml) item `id`'s row holds, as stored.
    std::pair<std::string, std::string> StoredTexts(int id);
    // Whether a message box shown from the `from`th on has `part` in its text.
    bool BoxSaid(const std::string& part, size_t from = 0) const;
    // Removes the store and the files the program keeps beside it (its backup, a damaged store
    // set aside) from the test's folder, so that a case of a test starts from no store at all.
    void RemoveStoreFiles();

    static void CheckRead(const Query& q, const std::string& sql);

    // How long the store waits for a lock in tests whose second connection holds one on
    // purpose: each refusal they check comes after this instead of the program's 5 s.
    static constexpr int kHeldLockWaitMs = 250;

    std::filesystem::path folder;
    std::filesystem::path previous;
    headless::HeadlessBackend backend;
    ScriptedBoxes boxes;
    std::unique_ptr<CBRELLIXApp> app;
};

// A window on the screen beside the program's, as another program's would be: it counts its
// paints, and calls `painted` with itself after each.
class PaintProbe {
public:
    explicit PaintProbe(std::function<void(HWND)> painted);
    ~PaintProbe();
    PaintProbe(const PaintProbe&) = delete;
    PaintProbe& operator=(const PaintProbe&) = delete;
    HWND Handle() const { return m_hwnd; }
    static int Paints();

private:
    HWND m_hwnd = nullptr;
};

// Calls `painted` each time a watched window has been painted, for as long as it lives.
class AfterEachPaint {
public:
    AfterEachPaint() = default;
    ~AfterEachPaint();
    AfterEachPaint(const AfterEachPaint&) = delete;
    AfterEachPaint& operator=(const AfterEachPaint&) = delete;
    void Watch(HWND window, std::function<void()> painted);
    bool Watching() const { return !m_windows.empty(); }

private:
    std::vector<HWND> m_windows;
};

// The program's clock as a read that lasts sees it: armed, each reading on the test's thread is
// 600 ms after the one before, and `read` is called with it; disarmed, the clock goes on from
// where it got to. The clock it replaces comes back when it goes.
class LastingClock : public ticks::Source {
public:
    LastingClock() : m_was(ticks::Current()), m_thread(std::this_thread::get_id()) { ticks::Install(this); }
    ~LastingClock() override { ticks::Install(&m_was); }
    LastingClock(const LastingClock&) = delete;
    LastingClock& operator=(const LastingClock&) = delete;
    void Arm(std::function<void()> read) { m_read = std::move(read); }
    void Disarm() { m_read = nullptr; }

    std::uint64_t NowMs() override
    {
        if (std::this_thread::get_id() == m_thread && m_read) {
            m_ahead += 600;
            m_read();
        }
        return m_was.NowMs() + m_ahead;
    }
    void SleepMs(std::uint64_t milliseconds) override { m_was.SleepMs(milliseconds); }

private:
    ticks::Source& m_was;
    const std::thread::id m_thread;
    std::atomic<std::uint64_t> m_ahead{0};
    std::function<void()> m_read;
};

// The program's progress window (CProgressWnd), when one is shown.
HWND ShownProgressWindow();
// A window's text, as it holds it (code page 936).
std::string WindowTextOf(HWND hwnd);

} // namespace shelltest
