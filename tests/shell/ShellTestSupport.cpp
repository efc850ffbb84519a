/*
 * Supports the shell tests: each test gets its own folder under the output folder, made the
 * current folder and the home of the user's data, config and runtime folders, before the
 * application object is made, and TearDown undoes this in reverse. The store is reached through
 * fresh connections by file name, so the helpers read what the program wrote. Windows are driven
 * through the headless back end, and most helpers drain its message queue so that what they set
 * off is handled before they return. Paint watchers and the paint probe keep their state in
 * file-level globals shared by every instance.
 */
#include "ShellTestSupport.h"

#include "controls/CProgressWnd.h"
#include "docking/CCustomTabCtrl.h"
#include "mapdoc/MapSaveTexts.h"
#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/CWnd.h"
#include "platform/shell/FileDialogs.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <csignal>
#include <unistd.h>

namespace shelltest {

// Both go through the code page 936 conversions, so `U(G(s))` gives back `s` for text that code
// page can hold.
CString G(const char* utf8) { return Gbk(utf8); }
std::string U(const CString& gbk) { return codepage::GbkToUtf8(gbk.view()); }

std::vector<MenuEntry> MenuEntries(HMENU menu, const std::string& path)
{
    std::vector<MenuEntry> out;
    // Submenus are walked depth first, so entries come out in the order the menu shows them.
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char text[256] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        // The caption is the path of parent captions, e.g. "File / New" for New under File.
        const std::string caption = path + U(CString(text));
        if (HMENU sub = ::GetSubMenu(menu, i)) {
            for (MenuEntry& entry : MenuEntries(sub, caption + " / "))
                out.push_back(std::move(entry));
            continue;
        }
        const UINT id = ::GetMenuItemID(menu, i);
        // Separators report id 0, and -1 is what the menu gives for an item it has no id for;
        // neither is a command.
        if (id == 0 || id == static_cast<UINT>(-1))
            continue;
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        out.push_back(MenuEntry{id, caption, (state & (MF_GRAYED | MF_DISABLED)) != 0});
    }
    return out;
}

void AnswerFileDialog(std::vector<std::string> paths, int filter)
{
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = std::move(paths);
    answer.filterIndex = filter;
    shell::ScriptFileDialog(answer);
}

int ScriptedBoxes::XMessageBox(void*, const CString& text, const CString& caption, UINT style,
                               const store::MessageBoxParams& params)
{
    // Each box is recorded before it is answered, so `shown` also lists boxes that took the
    // default answer.
    shown.push_back({U(text), U(caption), style, U(params.customButtons), params.timeoutSeconds});
    if (answers.empty())
        return store::kCustomButton1;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::filesystem::path OutFolder()
{
    // Fixed at the first call, before any test changes the current folder.
    static const std::filesystem::path folder = [] {
        const char* out = std::getenv("BRELLIX_TEST_OUT");
        return std::filesystem::absolute(std::filesystem::path(out ? out : "test-out") / "shell");
    }();
    // Runs at every call and does nothing once the folder exists.
    std::filesystem::create_directories(folder);
    return folder;
}

namespace {

class NoTree : public CTextDataBaseCore {
public:
    void InsertTreeItem(int, int, const CString&, int, int) override {}
};

} // namespace

void ShellTest::SetUp()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named "Suite.Test" after the running test, so each test starts from its own
    // empty folder and leaves its files for inspection.
    folder = std::filesystem::absolute(OutFolder() / (std::string(info->test_suite_name()) + "." + info->name()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "runtime");
    // The runtime folder is limited to its owner, as the XDG base directory rules require for
    // XDG_RUNTIME_DIR.
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    previous = std::filesystem::current_path();
    // The store is opened by a relative file name, so changing the current folder puts it inside
    // the test's folder.
    std::filesystem::current_path(folder);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    controls::RegisterClasses();
    // File dialogs answer only what a test scripts.
    shell::ClearFileDialogScript();
    // Reset before it is installed, so no answer or record carries over from another test.
    boxes = ScriptedBoxes();
    store::InstallMessageBox(&boxes);
    app = std::make_unique<CBRELLIXApp>();
    app->m_commandLine = "brellix";
}

void ShellTest::TearDown()
{
    // Cleared first so a dialog that comes up while the program closes is not answered by a script
    // left over from the test.
    modal::SetEnterHook(nullptr);
    shell::ClearFileDialogScript();
    if (app && app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd))
        app->m_pMainWnd->DestroyWindow();
    backend.RunUntilIdle();
    // ExitInstance only follows a start that got as far as showing the window.
    if (app && app->m_startEnd == CBRELLIXApp::StartEnd::Shown)
        app->ExitInstance();
    app.reset();
    backend.RunUntilIdle();
    // The box host goes only after the application is gone, since closing may still show boxes.
    store::InstallMessageBox(nullptr);
    Database::SetLockWait(Database::kDefaultLockWaitMs);
    // Restored last: everything above may still touch files relative to the test's folder.
    std::filesystem::current_path(previous);
}

void ShellTest::PrepareStore(const std::vector<std::string>& statements)
{
    // Opening the store with a tree that ignores its rows creates and sets up the store file with
    // no window to fill.
    NoTree().OpenDatabase();
    Database db(store::kStoreFileName);
    Query q(db);
    for (const std::string& sql : statements)
        EXPECT_TRUE(q.execute(codepage::Utf8ToGbk(sql).c_str())) << sql;
}

bool ShellTest::Start()
{
    app->m_showMaximized = true;
    const BOOL started = app->InitInstance();
    backend.RunUntilIdle();
    return started == TRUE;
}

void ShellTest::EndProgram()
{
    if (app->m_pMainWnd && IsWindow(app->m_pMainWnd->m_hWnd))
        app->m_pMainWnd->DestroyWindow();
    // Unlike TearDown the scripted answers stay; only the record is cleared, so BoxSaid counts
    // from 0 for the next run.
    Settle();
    if (app->m_startEnd == CBRELLIXApp::StartEnd::Shown)
        app->ExitInstance();
    app.reset();
    Settle();
    app = std::make_unique<CBRELLIXApp>();
    app->m_commandLine = "brellix";
    boxes.shown.clear();
}

void ShellTest::PressCtrl(UINT key)
{
    backend.PressKey(key, headless::kControl);
    Settle();
}

void ShellTest::SaveAndClose()
{
    PressCtrl('S');
    EXPECT_FALSE(Frame().HasUnsavedItem());
    PressCtrl(VK_F4);
    EXPECT_EQ(Frame().ItemCount(), 0);
}

void ShellTest::PutOnClipboard(const std::string& text)
{
    ASSERT_TRUE(::OpenClipboard(Frame().m_hWnd));
    ::EmptyClipboard();
    // One byte more for the terminating zero; the clipboard takes only moveable memory, and once
    // SetClipboardData succeeds the clipboard owns the block.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    ASSERT_NE(block, nullptr);
    std::memcpy(::GlobalLock(block), text.c_str(), text.size() + 1);
    ::GlobalUnlock(block);
    EXPECT_NE(::SetClipboardData(CF_TEXT, block), nullptr);
    ::CloseClipboard();
}

void ShellTest::Command(UINT id)
{
    // Posted rather than sent, so the command is handled from the message loop as a menu's would
    // be; a high word of 0 marks it as coming from a menu.
    Frame().PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    backend.RunUntilIdle();
}

void ShellTest::AnswerNextDialog(const std::string& utf8, bool accept)
{
    modal::SetEnterHook([this, utf8, accept](HWND) {
        // The hook removes itself before acting, so a dialog opened from this one is not answered
        // a second time.
        modal::SetEnterHook(nullptr);
        if (!utf8.empty())
            backend.TypeText(utf8);
        backend.PressKey(accept ? VK_RETURN : VK_ESCAPE);
    });
}

// A query on the store that cannot run fails the test with SQLite's result code: read as 0 or
// as an empty text it would pass every check that something is gone, and a failing check of
// a count would not say that the store could not be read.
void ShellTest::CheckRead(const Query& q, const std::string& sql)
{
    if (q.last_error() != 0)
        ADD_FAILURE() << "the store could not be read (SQLite result " << q.last_error() << "): " << sql;
}

int ShellTest::Count(const std::string& sql)
{
    Database db(store::kStoreFileName);
    Query q(db);
    // The value is returned even when the query failed; CheckRead reports that case instead.
    const int value = q.get_int(codepage::Utf8ToGbk(sql).c_str());
    CheckRead(q, sql);
    return value;
}

std::string ShellTest::Text(const std::string& sql)
{
    Database db(store::kStoreFileName);
    Query q(db);
    const std::string value = codepage::GbkToUtf8(q.get_text(codepage::Utf8ToGbk(sql).c_str()));
    CheckRead(q, sql);
    return value;
}

void ShellTest::ClickTab(int index)
{
    CCustomTabCtrl& strip = Frame().TabStrip();
    CRect client;
    strip.GetClientRect(&client);
    // Scans the strip at half its height from the left until the hit test names the tab; e.g. with
    // tab 1 starting at x = 80 the click lands at x = 86, inside the tab.
    for (int x = client.left; x < client.right; ++x) {
        const CPoint at(x, client.Height() / 2);
        if (strip.HitTest(at) == index) {
            // The clock moves a second ahead so this click stands apart in time from any earlier
            // one.
            backend.AdvanceClock(1000);
            backend.Click(strip.m_hWnd, at + CPoint(6, 0));
            Settle();
            return;
        }
    }
    ADD_FAILURE() << "no tab " << index;
}

void ShellTest::StripNotify(UINT code, int item)
{
    CustomTabNotify note;
    note.hdr.hwndFrom = Frame().TabStrip().m_hWnd;
    note.hdr.idFrom = kTabStripId;
    note.hdr.code = code;
    note.item = item;
    // Sent, so the frame has handled the note before the queue is drained.
    Frame().SendMessage(WM_NOTIFY, kTabStripId, reinterpret_cast<LPARAM>(&note));
    backend.RunUntilIdle();
}

std::vector<std::string> ShellTest::TabTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < Frame().TabStrip().GetItemCount(); ++i)
        texts.push_back(U(Frame().TabText(i)));
    return texts;
}

// Inside the data folder SetUp gives as XDG_DATA_HOME.
std::filesystem::path ShellTest::DataFolder() const { return folder / "data" / "Tovrelde" / "Quorvane.2" / "2011"; }

std::string ShellTest::WriteFile(const std::string& name, const std::string& bytes)
{
    const std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

MapChildFrame* ShellTest::NewMap()
{
    Command(shell::ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    EXPECT_NE(map, nullptr) << "File > New made no map";
    return map;
}

std::string ShellTest::StoredXml(int id)
{
    Database db(store::kStoreFileName);
    Query q(db);
    std::string text;
    if (q.get_result("select sxml from sinfo where sid = ?", {id}) && q.next_row())
        text = std::string(q.column_view(0));
    // The label passed is what a failure message shows, not the query run.
    CheckRead(q, "sxml");
    q.release_result();
    return text;
}

std::pair<std::string, std::string> ShellTest::StoredTexts(int id)
{
    Database db(store::kStoreFileName);
    Query q(db);
    std::pair<std::string, std::string> texts;
    if (q.get_result("select stag, sxml from sinfo where sid = ?", {id}) && q.next_row())
        texts = {std::string(q.column_view(0)), std::string(q.column_view(1))};
    CheckRead(q, "stag, sxml");
    q.release_result();
    return texts;
}

bool ShellTest::BoxSaid(const std::string& part, size_t from) const
{
    // Starting at `from` lets a test look only at boxes shown after a given point, e.g. `from =
    // shown.size()` taken before an action.
    for (size_t i = from; i < boxes.shown.size(); ++i)
        if (boxes.shown[i].text.find(part) != std::string::npos)
            return true;
    return false;
}

void ShellTest::RemoveStoreFiles()
{
    const std::string stem = std::filesystem::path(store::kStoreFileName).stem().string();
    // Every file whose name begins with the store file's stem goes: for a store file "a.db",
    // "a.db" and "a.db-journal" alike.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(stem, 0) == 0)
            std::filesystem::remove(entry.path());
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ByteHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char c : bytes) {
        // High nibble first, so the bytes 0x0A 0xFF give "0AFF".
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

void RewriteNodeRows(const char* path, int sid, const CString& name, const std::vector<NodeIndexRow>& rows)
{
    Database db(path);
    Query q(db);
    ASSERT_TRUE(q.execute("begin"));
    ASSERT_TRUE(q.execute("delete from snode where sid = ?", {sid}));
    // The folder name is the name of the row that is the map's parent, found through the map's own
    // spid.
    const CString folder(
        q.get_text("select distinct sname from sinfo where sid in ( select spid from sinfo where sid = ? )", {sid}));
    for (const NodeIndexRow& row : rows)
        ASSERT_TRUE(q.execute("insert into snode values(?, ?, ?, ?, ?, ?, ?)",
                              {sid, folder, name, row.Title, row.FirstLevel, row.Icon, row.Code}));
    ASSERT_TRUE(q.execute("commit"));
}


pid_t HoldInAnotherProcess(const std::function<std::shared_ptr<void>()>& take, int milliseconds)
{
    int ready[2];
    // The pipe tells the parent when the child holds what `take` returned.
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // `held` stays alive until the child exits, which is what keeps the lock.
        const std::shared_ptr<void> held = take();
        const char answer = held ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1)
            _exit(1);
        if (milliseconds < 0)
            pause();
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
        // _exit skips the exit handlers and destructors copied from the test process.
        _exit(0);
    }
    char answer = 0;
    // Blocks until the child answers; a failed fork (-1) skips the read, and 'n' means `take`
    // returned nothing.
    const bool held = child > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    close(ready[1]);
    return held ? child : -1;
}

namespace {

std::function<void(HWND)> g_probePainted;
int g_probePaints = 0;

LRESULT ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    ::BeginPaint(hwnd, &ps);
    ::EndPaint(hwnd, &ps);
    ++g_probePaints;
    if (g_probePainted)
        g_probePainted(hwnd);
    return 0;
}

struct WatchedPaint {
    LONG_PTR proc = 0;
    std::function<void()> painted;
};
std::map<HWND, WatchedPaint> g_watched;

LRESULT WatchedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto found = g_watched.find(hwnd);
    if (found == g_watched.end())
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    const LRESULT result =
        ::CallWindowProc(reinterpret_cast<WNDPROC>(found->second.proc), hwnd, message, wParam, lParam);
    // Looked up again because the original procedure may end the watch and erase the entry while
    // it runs.
    const auto still = g_watched.find(hwnd);
    if (message == WM_PAINT && still != g_watched.end() && still->second.painted)
        still->second.painted();
    return result;
}

} // namespace

PaintProbe::PaintProbe(std::function<void(HWND)> painted)
{
    // The callback and count are globals, so the count belongs to whichever probe was made last.
    g_probePainted = std::move(painted);
    g_probePaints = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = &ProbeProc;
    wc.lpszClassName = "ShellTestPaintProbe";
    ::RegisterClass(&wc);
    m_hwnd = ::CreateWindowEx(0, "ShellTestPaintProbe", "probe", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                              nullptr, nullptr);
}

PaintProbe::~PaintProbe()
{
    if (m_hwnd)
        ::DestroyWindow(m_hwnd);
    // Cleared so a later paint cannot call into a callback belonging to an ended test.
    g_probePainted = nullptr;
}

int PaintProbe::Paints() { return g_probePaints; }

AfterEachPaint::~AfterEachPaint()
{
    for (const HWND hwnd : m_windows) {
        const auto found = g_watched.find(hwnd);
        if (found == g_watched.end())
            continue;
        // A window already destroyed gets no procedure back; its entry is still erased.
        if (::IsWindow(hwnd))
            ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, found->second.proc);
        g_watched.erase(found);
    }
}

void AfterEachPaint::Watch(HWND window, std::function<void()> painted)
{
    // A window that is already watched is left to its first watcher, so watchers never chain.
    if (!window || g_watched.count(window))
        return;
    WatchedPaint& watched = g_watched[window];
    watched.painted = std::move(painted);
    // SetWindowLongPtr returns the window's previous procedure, which WatchedProc forwards every
    // message to.
    watched.proc = ::SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedProc));
    m_windows.push_back(window);
}

HWND ShownProgressWindow()
{
    // Top-level windows are walked from the top of the z-order down, so the topmost matching
    // window is returned.
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
        if (::IsWindowVisible(top) && GetDlgItem(top, CProgressWnd::kBarId))
            return top;
    return nullptr;
}

std::string WindowTextOf(HWND hwnd)
{
    char text[256] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
}

} // namespace shelltest
