// Starting programs through CreateProcess: real processes started from an argument vector (a
// probe program reports what it received), waits, exit codes, failures, sessions, the restart
// of the program's own file, and the runner fake that the other tests script.
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/LastError.h"
#include "platform/base/OwnEnvironment.h"
#include "platform/shell/Processes.h"

#include <csignal>
#include <climits>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using shelltest::G;

namespace {

// Path of the probe, fixed at build time. Every real start here gives it a mode word first: write
// with a report file and exit code, sleep, input with a copy file and exit code, or restart with a
// report file.
const char* const kProbe = BRELLIX_PROCESS_PROBE;

// What the probe wrote: its fields, its command line and the values it received.
struct Report {
    // Header lines split at the first '='; the tests read sid, pid, fds, cwd, restarted and exe.
    std::map<std::string, std::string> fields;
    std::string commandLine;
    std::vector<std::string> values;
};

// Parses name=value lines up to the first blank line, then NUL-separated strings, the first of
// which is the command line. A missing file reads as empty and gives an empty report; with no
// blank line the whole file is header and no values are read.
Report ReadReport(const std::string& file)
{
    Report report;
    const std::string bytes = files::ReadAll(file).value_or("");
    const std::size_t headEnd = bytes.find("\n\n");
    std::istringstream head(bytes.substr(0, headEnd));
    for (std::string field; std::getline(head, field);) {
        const std::size_t equals = field.find('=');
        report.fields[field.substr(0, equals)] = field.substr(equals + 1);
    }
    // Skips both newlines of the blank line; without a blank line, start is set to the end so the
    // loop never runs.
    std::size_t start = headEnd == std::string::npos ? bytes.size() : headEnd + 2;
    bool first = true;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        const std::string value = bytes.substr(start, end - start);
        if (first)
            report.commandLine = value;
        else
            report.values.push_back(value);
        first = false;
        // A last value with no NUL after it runs to the end of the bytes and ends the loop.
        start = end == std::string::npos ? bytes.size() : end + 1;
    }
    return report;
}

// Starts a program, waits for it and returns its exit code (-1 when it did not start).
struct Outcome {
    BOOL started = FALSE;
    // Read right after CreateProcess, so it holds that call's reason for failing; exitCode stays 0
    // when nothing started.
    DWORD error = 0;
    DWORD exitCode = 0;
};

// Uses a zeroed STARTUPINFO unless one is given, and clears the last error first so that a stale
// code cannot pass for this call's. On success it waits without limit, reads the code and closes
// both handles.
Outcome RunAndWait(LPCSTR application, const ProcessArguments& arguments, DWORD flags = 0, STARTUPINFO* startup = nullptr,
               LPCSTR folder = nullptr)
{
    Outcome run;
    STARTUPINFO plain{};
    PROCESS_INFORMATION info{};
    SetLastError(0);
    run.started = CreateProcess(application, arguments, nullptr, nullptr, FALSE, flags, nullptr, folder,
                                startup ? startup : &plain, &info);
    run.error = GetLastError();
    if (!run.started)
        return run;
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);  // the same process
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &run.exitCode));
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // With the handle closed, reading the exit code must fail, which shows CloseHandle released
    // it.
    EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &run.exitCode));  // closed
    return run;
}

class Processes : public shelltest::IsolatedHome {};

} // namespace

TEST_F(Processes, ValuesArriveAsOneUnchangedArgumentEach)
{
    // This file appears only if a value reaches a shell: command substitution, chaining, pipes,
    // redirection and backquotes all aim at it.
    const std::string injected = home + "/injected";
    const std::vector<std::string> utf8 = {
        "two words",
        "",
        "double\"quote and 'single'",
        "$(touch " + injected + "); touch " + injected + " | cat > " + injected + " & `touch " + injected + "`",
        "*",
        "back\\slash\\",
        "tab\there\nnew line",
        "--Restart",
        "思维导图 参数",
    };
    // Each value goes through G before the start, yet the report must equal the strings as written
    // here.
    ProcessArguments values;
    for (const std::string& value : utf8)
        values.push_back(G(value));

    const std::string report = home + "/argv";
    // The probe's own arguments come first (mode, report file, exit code 0), and the nine test
    // values follow them.
    ProcessArguments withName = {"write", report.c_str(), "0"};
    withName.insert(withName.end(), values.begin(), values.end());
    ASSERT_TRUE(RunAndWait(kProbe, withName).started);
    EXPECT_EQ(ReadReport(report).values, utf8);

    // Without an application name the first value names the program.
    ProcessArguments programFirst = {kProbe};
    // kProbe followed by all of withName, so the values keep the same positions for the probe.
    programFirst.insert(programFirst.end(), withName.begin(), withName.end());
    ASSERT_TRUE(RunAndWait(nullptr, programFirst).started);
    EXPECT_EQ(ReadReport(report).values, utf8);
    // Checked after both starts: neither may have run any part of the shell text.
    EXPECT_FALSE(PathFileExists(injected.c_str()));
}

TEST_F(Processes, ExitCodesComeBackAfterTheWait)
{
    // 255 is the largest exit status a POSIX process can return, so no bit of the code may be
    // lost.
    for (int code : {0, 3, 255}) {
        const Outcome run = RunAndWait(kProbe, {"write", (home + "/code").c_str(), std::to_string(code).c_str()});
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(code));
    }
}

TEST_F(Processes, RunningProgramIsStillActiveUntilItEnds)
{
    STARTUPINFO startup{};
    PROCESS_INFORMATION info{};
    // The long sleep keeps the probe running through the checks; TerminateProcess ends it below.
    ASSERT_TRUE(CreateProcess(kProbe, {"sleep", "60000"}, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_GT(info.dwProcessId, 0u);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 50), WAIT_TIMEOUT);
    // The thread handle also stays unsignalled while the process runs.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 20), WAIT_TIMEOUT);

    // The 9 passed here is what GetExitCodeProcess reports afterwards, not a code derived from a
    // signal.
    ASSERT_TRUE(TerminateProcess(info.hProcess, 9));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));  // already ended
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    // Ended by a signal from elsewhere: 128 + the signal's number.
    ASSERT_TRUE(CreateProcess(kProbe, {"sleep", "60000"}, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    // dwProcessId is the child's real pid, so kill reaches it; SIGTERM is 15 on Linux, which gives
    // 143.
    ASSERT_EQ(kill(static_cast<pid_t>(info.dwProcessId), SIGTERM), 0);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 128u + SIGTERM);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

TEST_F(Processes, FailuresToStartSayWhy)
{
    const std::string plain = home + "/plain.txt";
    // Mode 0644 has no execute bit, so the start fails with ERROR_ACCESS_DENIED.
    ASSERT_TRUE(files::WriteAtomically(plain, "not a program\n", 0644));
    const std::string garbage = home + "/garbage";
    // The file is executable but holds nothing a loader accepts, hence ERROR_BAD_EXE_FORMAT.
    ASSERT_TRUE(files::WriteAtomically(garbage, std::string("\x01\x02\x03\x04 nothing runnable", 21), 0755));
    struct Case {
        const char* name;
        LPCSTR application;
        ProcessArguments arguments;
        DWORD error;
    };
    const Case cases[] = {
        {"missing file", "/nonexistent/program", {}, ERROR_FILE_NOT_FOUND},
        {"missing on PATH", nullptr, {"no-such-program-anywhere"}, ERROR_FILE_NOT_FOUND},
        {"application names are not looked up on PATH", "true", {}, ERROR_FILE_NOT_FOUND},
        {"not executable", plain.c_str(), {}, ERROR_ACCESS_DENIED},
        {"a folder", home.c_str(), {}, ERROR_ACCESS_DENIED},
        {"not a program", garbage.c_str(), {}, ERROR_BAD_EXE_FORMAT},
        {"nothing to start", nullptr, {}, ERROR_INVALID_PARAMETER},
        {"empty program", nullptr, {""}, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        const Outcome run = RunAndWait(c.application, c.arguments);
        EXPECT_FALSE(run.started) << c.name;
        EXPECT_EQ(run.error, c.error) << c.name;
    }
    // The same name as the first value is looked up on PATH.
    const Outcome found = RunAndWait(nullptr, {"true"});
    EXPECT_TRUE(found.started);
    EXPECT_EQ(found.exitCode, 0u);
}

TEST_F(Processes, DetachedProgramRunsInASessionOfItsOwn)
{
    const std::string report = home + "/session";
    ASSERT_TRUE(RunAndWait(kProbe, {"write", report.c_str(), "0"}).started);
    Report attached = ReadReport(report);
    // Without flags the child shares this test's session and does not lead it.
    EXPECT_EQ(attached.fields["sid"], std::to_string(getsid(0)));
    EXPECT_NE(attached.fields["sid"], attached.fields["pid"]);

    ASSERT_TRUE(RunAndWait(kProbe, {"write", report.c_str(), "0"}, DETACHED_PROCESS).started);
    Report detached = ReadReport(report);
    // DETACHED_PROCESS starts the child in a new session that it leads, so its session id equals
    // its pid.
    EXPECT_EQ(detached.fields["sid"], detached.fields["pid"]);
}

TEST_F(Processes, InputGoesToStandardInputAndNoHandleIsInherited)
{
    const int inheritable = open("/dev/null", O_RDONLY);  // no close-on-exec flag
    ASSERT_GE(inheritable, 0);
    // The quotes and $HOME would change under shell expansion, and the 100000 extra bytes make the
    // text long; the copy must match byte for byte.
    const std::string secret = G("口令 with \"quotes\" and $HOME\n") + std::string(100000, 'x');
    STARTUPINFO startup{};
    // lpInput and cbInput give the bytes fed to the child's standard input.
    startup.lpInput = secret.data();
    startup.cbInput = static_cast<DWORD>(secret.size());
    const std::string copy = home + "/input";
    const Outcome run = RunAndWait(kProbe, {"input", copy.c_str(), "4"}, 0, &startup);
    ASSERT_TRUE(run.started);
    // The input probe copies what it read to the file and exits with the code it was given.
    EXPECT_EQ(run.exitCode, 4u);
    EXPECT_EQ(files::ReadAll(copy).value_or(""), secret);

    // A program that never reads its input still ends normally, and so does this process.
    STARTUPINFO unread{};
    unread.lpInput = secret.data();
    unread.cbInput = static_cast<DWORD>(secret.size());
    // The sleeping probe never reads its input, yet both the start and the wait must return.
    EXPECT_TRUE(RunAndWait(kProbe, {"sleep", "1"}, 0, &unread).started);

    const std::string report = home + "/fds";
    ASSERT_TRUE(RunAndWait(kProbe, {"write", report.c_str(), "0"}).started);
    // The probe's fds field must be "0" even though the descriptor opened above, without
    // close-on-exec, is still open here.
    EXPECT_EQ(ReadReport(report).fields["fds"], "0");
    close(inheritable);
}

TEST_F(Processes, WorkingFolderIsTheOneAskedFor)
{
    // The folder name contains a space and non-ASCII characters.
    const std::string folder = home + "/" + G("工作 目录");
    ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
    const std::string report = home + "/cwd";
    ASSERT_TRUE(RunAndWait(kProbe, {"write", report.c_str(), "0"}, 0, nullptr, folder.c_str()).started);
    // The probe reports its working folder in native form, so it is compared with NativePath of
    // the requested name.
    EXPECT_EQ(ReadReport(report).fields["cwd"], files::NativePath(folder));
}

TEST_F(Processes, RestartStartsTheProgramsOwnFileWithTheFlag)
{
    const std::string report = home + "/restart";
    // The restart probe starts its own file again; the successor writes the report and exits with
    // 7.
    const Outcome run = RunAndWait(kProbe, {"restart", report.c_str()});
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 7u);  // the successor's
    Report successor = ReadReport(report);
    EXPECT_EQ(successor.fields["restarted"], "1");
    char probe[PATH_MAX];
    // realpath resolves links and relative parts, so the successor's exe is compared with the
    // probe's resolved path.
    ASSERT_NE(realpath(kProbe, probe), nullptr);
    EXPECT_EQ(successor.fields["exe"], probe);
    // The successor's command line is the resolved path, then --Restart, then the arguments the
    // restarting probe gave it.
    EXPECT_EQ(successor.commandLine, std::string(probe) + " --Restart write " + report + " 7");
}

// A variable the program sets for the libraries it loads (GTK's OpenGL switch) is not passed on:
// a started program sees the environment the user gave, and a user's own value is never replaced.
TEST_F(Processes, VariablesSetForThisProgramAloneStayOutOfTheProgramsItStarts)
{
    setenv("BRELLIX_GIVEN_SETTING", "user", 1);
    // SetUnlessSet returns true when it sets the variable, and false, leaving the value as it was,
    // when the variable is already set.
    EXPECT_TRUE(ownenv::SetUnlessSet("BRELLIX_OWN_SETTING", "mine"));
    EXPECT_FALSE(ownenv::SetUnlessSet("BRELLIX_GIVEN_SETTING", "mine"));
    EXPECT_STREQ(getenv("BRELLIX_OWN_SETTING"), "mine");
    EXPECT_STREQ(getenv("BRELLIX_GIVEN_SETTING"), "user");

    const std::string listing = home + "/environment";
    // The single quotes keep the shell from splitting or expanding the listing path.
    ASSERT_TRUE(RunAndWait("/bin/sh", {"-c", ("env > '" + listing + "'").c_str()}).started);
    // Each variable on a line of its own, the first one too.
    std::string seen = "\n";
    seen += files::ReadAll(listing).value_or("");
    EXPECT_NE(seen.find("\nBRELLIX_GIVEN_SETTING=user\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\nHOME="), std::string::npos);
    EXPECT_EQ(seen.find("BRELLIX_OWN_SETTING"), std::string::npos) << seen;
    // Removed so that later tests in this process do not see it.
    unsetenv("BRELLIX_GIVEN_SETTING");
}

TEST(ProcessIdentity, ModuleFileNameIsThisProgramAndCutsToTheBuffer)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    // The same path that ExecutableOfThisProcess gives, after codepage::Utf8ToGbk.
    EXPECT_EQ(std::string(path, length), codepage::Utf8ToGbk(shell::ExecutableOfThisProcess()));
    char small[4];
    SetLastError(0);
    // With a 4-byte buffer the call returns the buffer size and sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The cut copy keeps three characters and a terminator, so it matches the first three of the
    // full path.
    EXPECT_EQ(std::string(small), std::string(path, 3));
}

class ProcessRunnerFake : public ::testing::Test {
protected:
    // Clears the scripted runner after each test so that none carries over.
    void TearDown() override { shell::SetRunner(nullptr); }
    // Every request the fake runner received, in order.
    std::vector<shell::SpawnRequest> requests;
};

TEST_F(ProcessRunnerFake, ScriptedExitCodesAndFailures)
{
    shell::SetRunner([this](const shell::SpawnRequest& request) {
        requests.push_back(request);
        // A made-up process id and the exit code its pretend process ends with.
        return shell::Spawned(4242, 3);
    });
    STARTUPINFO startup{};
    startup.lpInput = "secret";
    startup.cbInput = 6;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcess("tools\\vaporlink.exe", {"-N", G("云 存储")}, nullptr, nullptr, FALSE, DETACHED_PROCESS,
                              nullptr, nullptr, &startup, &info));
    ASSERT_EQ(requests.size(), 1u);
    // The backslash in the application name becomes a slash, and that name leads argv.
    EXPECT_EQ(requests[0].argv, (std::vector<std::string>{"tools/vaporlink.exe", "-N", "云 存储"}));
    // No PATH search, because an application name was given.
    EXPECT_FALSE(requests[0].searchPath);
    // DETACHED_PROCESS arrives as newSession.
    EXPECT_TRUE(requests[0].newSession);
    // The six input bytes arrive as a string.
    EXPECT_EQ(requests[0].input, std::optional<std::string>("secret"));
    EXPECT_EQ(info.dwProcessId, 4242u);
    // The pretend process has already ended, so a zero-timeout wait succeeds at once.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));  // never signals the made-up id
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    // A runner that gives only an id: the pretend process ended with 0. One that gives -1:
    // the program was not found.
    shell::SetRunner([](const shell::SpawnRequest&) { return 77; });
    ASSERT_TRUE(CreateProcess(nullptr, {"anything"}, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    shell::SetRunner([](const shell::SpawnRequest&) { return -1; });
    SetLastError(0);
    EXPECT_FALSE(CreateProcess(nullptr, {"anything"}, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
