/*
 * Exercises the desktop services behind the Win32 shell calls: special folders from XDG variables,
 * launching as argument vectors, named mutexes as lock files, the registry and profile as files,
 * dropped files and a tray recorder. Fixtures derived from IsolatedHome point the XDG folders, the
 * profile and the registry into a fresh folder for each test. The files a test writes and the
 * locks it takes therefore cannot meet those of another test. Text goes in as code page 936 bytes
 * made with G.
 */
#include "ShellTestSupport.h"
#include "WindowTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/base/Profile.h"
#include "platform/shell/DropFiles.h"
#include "platform/shell/NamedMutex.h"
#include "platform/shell/Processes.h"
#include "platform/shell/Registry.h"
#include "platform/shell/ShellExecute.h"
#include "platform/shell/ShellFolders.h"
#include "platform/shell/TrayIcon.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>

using shelltest::G;
using shelltest::IsolatedHome;

class ShellFolders : public IsolatedHome {};

TEST_F(ShellFolders, LocalAppDataFollowsXdgAndIsCreatedPrivate)
{
    char path[MAX_PATH];
    // The fixture set XDG_DATA_HOME to home/data; TRUE asks for the folder to be created, and it
    // must come out with mode 0700.
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_LOCAL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), home + "/data");
    struct stat info {};
    ASSERT_EQ(stat(path, &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // An unknown CSIDL value fails.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 999, TRUE));

    // Without XDG_DATA_HOME the folder falls back to $HOME/.local/share; FALSE asks for no
    // creation.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_LOCAL_APPDATA, FALSE));
    EXPECT_EQ(std::string(path), home + "/.local/share");
}

class ShellExecuteTest : public IsolatedHome {
protected:
    void SetUp() override
    {
        IsolatedHome::SetUp();
        // The runner records each request and returns 4242 without starting a process.
        shell::SetRunner([this](const shell::SpawnRequest& r) {
            requests.push_back(r);
            return 4242;
        });
    }
    void TearDown() override { shell::SetRunner(nullptr); }
    std::vector<shell::SpawnRequest> requests;
};

TEST_F(ShellExecuteTest, TargetsReachXdgOpenAsOneArgument)
{
    struct Case {
        const char* file;
        std::string argument;
    };
    // Each target must reach xdg-open unchanged as a single argument, so spaces, ';' and "$(...)"
    // are passed through as plain text. A code page 936 path comes out as UTF-8 with '/' for '\',
    // and a leading '-' gets "./" in front.
    const Case cases[] = {
        {"http://example.org/a b?x=1;rm -rf ~", "http://example.org/a b?x=1;rm -rf ~"},
        {"mailto:someone@example.org?subject=$(id)", "mailto:someone@example.org?subject=$(id)"},
        {"\xCE\xC4\xBC\xFE\\a.txt", "文件/a.txt"},  // a code page 936 path with '\'
        {"-help", "./-help"},                          // never read as an option
    };
    for (const Case& c : cases) {
        requests.clear();
        HINSTANCE result = ShellExecute(nullptr, "open", c.file, nullptr, nullptr, 1);
        // As in Win32, a result above 32 means success.
        EXPECT_GT(reinterpret_cast<std::intptr_t>(result), 32) << c.file;
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].argv, (std::vector<std::string>{"xdg-open", c.argument}));
    }
    requests.clear();
    // The "print" verb and an empty target both fail before any process is requested.
    EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "print", "x.txt", nullptr, nullptr, 1)), 32);
    EXPECT_LE(reinterpret_cast<std::intptr_t>(ShellExecute(nullptr, "open", "", nullptr, nullptr, 1)), 32);
    EXPECT_TRUE(requests.empty());
}

TEST(ShellProcesses, SpawnRunsAnArgumentVectorWithoutAShell)
{
    // The marker's name holds ';' and a second command; touch gets it as one argument, so a file
    // with exactly that name appears and no "injected" file is made.
    const std::string marker = shelltest::FreshFolder("spawn") + "/out;touch injected";
    shell::SpawnRequest request;
    request.argv = {"touch", marker};
    const int pid = shell::SpawnProcess(request).pid;
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(PathFileExists(marker.c_str()));
    EXPECT_FALSE(PathFileExists("injected"));
    request.argv = {"/nonexistent/program"};
    // A program that cannot be started yields pid -1.
    EXPECT_EQ(shell::SpawnProcess(request).pid, -1);
}

class NamedMutexTest : public IsolatedHome {};

TEST_F(NamedMutexTest, SecondCreatorSeesItAndTheLockFollowsOwnership)
{
    // Created with initial ownership. ERROR_SUCCESS means no such mutex existed. The lock file
    // sits in XDG_RUNTIME_DIR, which is the test's home, with the space and slash of the name
    // turned into '_'.
    HANDLE first = CreateMutex(nullptr, TRUE, "Brellix Restart/Mutex");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(PathFileExists((home + "/Brellix_Restart_Mutex.lock").c_str()));

    // Another process cannot take the lock while we hold it, and can once it is released.
    auto childTakes = [&] {
        // The child's exit code packs bit 1 for "already existed" and bit 2 for "took it without
        // waiting".
        const pid_t pid = fork();
        if (pid == 0) {
            HANDLE h = CreateMutex(nullptr, FALSE, "Brellix Restart/Mutex");
            const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
            const bool took = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
            _exit((existed ? 1 : 0) | (took ? 2 : 0));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(childTakes(), 1);  // exists, not taken
    HANDLE second = CreateMutex(nullptr, FALSE, "Brellix Restart/Mutex");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A handle that never took the mutex cannot release it, even inside the owning process.
    EXPECT_FALSE(ReleaseMutex(second));  // not its owner
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_EQ(childTakes(), 3);  // still open here, but free now: the child takes it
    // With the child gone, the second handle can take the mutex and later release it.
    EXPECT_EQ(WaitForSingleObject(second, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(second));
    CloseHandle(second);
    CloseHandle(first);
    // Once every handle is closed, a fresh create finds no earlier mutex.
    HANDLE again = CreateMutex(nullptr, TRUE, "Brellix Restart/Mutex");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

class RegistryTest : public IsolatedHome {};

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile)
{
    HKEY key = nullptr;
    // The key path uses backslashes here and forward slashes when opened below, and both reach the
    // same key.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Brellix\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 1234567;
    const std::string text = G("路径 C:\\x");
    // A REG_DWORD takes 4 bytes, and the string's size counts its terminating zero.
    ASSERT_EQ(RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software/Brellix/Settings", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof value;
    ASSERT_EQ(RegQueryValueEx(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, number);
    char small[4];
    size = sizeof small;
    // A 4-byte buffer is too small: the call returns ERROR_MORE_DATA and sets size to the bytes
    // needed, which is the string plus its zero.
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, text.size() + 1);
    std::string buffer(size, '?');
    ASSERT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buffer.c_str(), text.c_str());
    // A value that was never set, or one just deleted, gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, "Count"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, "Count", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    // The values live in the file the fixture named in its registry variable.
    EXPECT_TRUE(PathFileExists((home + "/registry.ini").c_str()));
}

TEST_F(RegistryTest, ProfileRoundTripInTheRedirectedFolder)
{
    // With the profile variable unset, the path comes from XDG_CONFIG_HOME, which the fixture
    // points at home/config.
    unsetenv("BRELLIX_PROFILE");
    EXPECT_EQ(std::string(profile::AppProfilePath().GetString()), home + "/config/brellix/brellix.ini");
    struct Entry {
        const char* section;
        const char* key;
        std::string value;
    };
    // The "Empty" entry checks that an empty stored value comes back empty, not as the "default"
    // fallback.
    const Entry entries[] = {
        {"Window", "Left", "120"},
        {"Window", "Title", G("思维导图 - 新文件")},
        {"Recent", "File1", G("C:\\文档\\计划.mmap")},
        {"Recent", "Empty", ""},
    };
    for (const Entry& e : entries)
        ASSERT_TRUE(profile::WriteString(e.section, e.key, e.value.c_str()));
    for (const Entry& e : entries)
        EXPECT_EQ(std::string(profile::GetString(e.section, e.key, "default").GetString()), e.value) << e.key;
    EXPECT_EQ(profile::GetInt("Window", "Left", 0), 120);
    // A missing key returns the default passed in.
    EXPECT_EQ(profile::GetInt("Window", "Missing", -5), -5);
    EXPECT_TRUE(PathFileExists((home + "/config/brellix/brellix.ini").c_str()));
}

class DropFilesTest : public windowtest::WindowTest {};

TEST_F(DropFilesTest, DropReachesTheAcceptingAncestorWithItsPaths)
{
    HWND top = TopLevel();
    // The child sits at (20,30) inside the top-level window and has id 5.
    HWND child = Child(top, {20, 30, 220, 130}, 5);
    HDROP received = nullptr;
    // This handler takes only WM_DROPFILES arriving at the top-level window and leaves every other
    // message to default handling.
    windowtest::CurrentHandler() = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_DROPFILES || hwnd != top)
            return false;
        received = reinterpret_cast<HDROP>(wParam);
        result = 0;
        return true;
    };
    // Nothing accepts files yet, so the drop is refused.
    EXPECT_FALSE(shell::DeliverDrop(child, {"/tmp/a.txt"}, {5, 6}));  // nobody accepts files yet
    DragAcceptFiles(top, TRUE);
    // The drop starts at the child and is taken by top, the nearest ancestor that accepts files.
    ASSERT_TRUE(shell::DeliverDrop(child, {"/tmp/a.txt", "/tmp/图片/b.png"}, {5, 6}));
    // The drop arrives as a queued message, so the queue must run before received is set.
    backend.RunUntilIdle();
    ASSERT_NE(received, nullptr);
    // 0xFFFFFFFF asks for the number of files; a null buffer asks for a path's length without its
    // zero.
    EXPECT_EQ(DragQueryFile(received, 0xFFFFFFFF, nullptr, 0), 2u);
    const std::string second = G("/tmp/图片/b.png");
    EXPECT_EQ(DragQueryFile(received, 1, nullptr, 0), second.size());
    char buffer[MAX_PATH];
    EXPECT_EQ(DragQueryFile(received, 1, buffer, sizeof buffer), second.size());
    EXPECT_EQ(std::string(buffer), second);
    // A short buffer is cut between characters: "/tmp/" + one two-byte character fits in 8.
    EXPECT_EQ(DragQueryFile(received, 1, buffer, 8), 7u);
    EXPECT_EQ(std::string(buffer), second.substr(0, 7));
    // An index past the last file returns 0.
    EXPECT_EQ(DragQueryFile(received, 2, buffer, sizeof buffer), 0u);
    POINT point;
    EXPECT_TRUE(DragQueryPoint(received, &point));
    // The point is in the accepting window's coordinates: (5,6) in the child plus the child's
    // offset (20,30) gives (25,36).
    EXPECT_EQ(point.x, 25);
    EXPECT_EQ(point.y, 36);
    DragFinish(received);
}

TEST(DropFiles, UriListsAndShortcuts)
{
    EXPECT_EQ(shell::PathsFromUriList("# comment\r\nfile:///tmp/a%20b.txt\r\nhttp://x/y\r\nfile://host/tmp/%E5%9B%BE\n"),
              (std::vector<std::string>{"/tmp/a b.txt", "/tmp/图"}));
    const std::string dir = shelltest::FreshFolder("links");
    const std::string target = dir + "/target.txt";
    files::WriteAtomically(target, "x");
    ASSERT_EQ(symlink(target.c_str(), (dir + "/link").c_str()), 0);
    // A symbolic link resolves to its target, and a path that does not exist comes back unchanged.
    EXPECT_EQ(shell::ResolveShortcut(dir + "/link"), target);
    EXPECT_EQ(shell::ResolveShortcut(dir + "/missing"), dir + "/missing");
}

TEST(TrayIcon, RecorderKeepsIconsAndCutsTextsOnCharacterBoundaries)
{
    shell::ResetTrayRecorder();
    NOTIFYICONDATA data;
    data.hWnd = reinterpret_cast<HWND>(0x10);
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_TIP | NIF_ICON;
    data.uCallbackMessage = 0x800A;
    // "ab" plus 16 four-character words at two bytes a character makes 130 bytes, more than the
    // tip field holds.
    std::string tip = "ab";
    for (int i = 0; i < 16; ++i)
        tip += G("思维导图");
    // The field holds 127 bytes: the copy ends with half a character, which must go.
    std::strncpy(data.szTip, tip.c_str(), sizeof data.szTip - 1);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data));  // already there
    ASSERT_EQ(shell::TrayIcons().size(), 1u);
    EXPECT_EQ(shell::TrayIcons()[0].callbackMessage, 0x800Au);
    EXPECT_EQ(shell::TrayIcons()[0].tip, tip.substr(0, 126));  // "ab" and 62 whole characters

    data.uFlags = NIF_INFO;
    std::strcpy(data.szInfo, G("已最小化到托盘").c_str());
    std::strcpy(data.szInfoTitle, "Brellix");
    data.dwInfoFlags = NIIF_INFO;
    // NIM_MODIFY with NIF_INFO records a balloon event carrying the info text.
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    EXPECT_EQ(shell::RecordedTrayEvents().back().balloon, G("已最小化到托盘"));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
    // A second delete finds no icon to remove.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));
    EXPECT_TRUE(shell::TrayIcons().empty());

    shell::ResetTrayRecorder(false);  // no tray on this desktop
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data));
    shell::ResetTrayRecorder();
}
