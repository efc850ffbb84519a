// A small program that the process tests start. It reports what it received and how it was
// started, and exits with the code it was asked for.
//
//   probe [--Restart] write <file> <exit code> [values...]
//       writes the lines "pid=..", "sid=..", "restarted=0|1", "fds=..", "cwd=..", "exe=..", an
//       empty line, and then the command line (GetCommandLine) and every value, each ended by a
//       zero byte
//   probe sleep <milliseconds>
//   probe input <file> <exit code>      copies its standard input into the file
//   probe restart <file>                starts its own file again with "--Restart" and
//                                       "write <file> 7", waits for it and returns its exit code
#include "platform/shell/Processes.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

namespace {

// Descriptors open beyond standard input, output and error (the listing's own is left out).
int ExtraDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != dirfd(dir))
            ++count;
    }
    closedir(dir);
    return count;
}

int Write(int argc, char** argv, bool restarted)
{
    if (argc < 2)
        return 100;
    const int fds = ExtraDescriptors();
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    FILE* out = std::fopen(argv[0], "wb");
    if (!out)
        return 101;
    std::fprintf(out, "pid=%d\nsid=%d\nrestarted=%d\nfds=%d\ncwd=%s\nexe=%s\n\n", static_cast<int>(getpid()),
                 static_cast<int>(getsid(0)), restarted ? 1 : 0, fds, cwd, shell::ExecutableOfThisProcess().c_str());
    const std::string line = GetCommandLine();
    std::fwrite(line.c_str(), 1, line.size() + 1, out);
    for (int i = 2; i < argc; ++i)
        std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, out);
    std::fclose(out);
    return std::atoi(argv[1]);
}

int Input(int argc, char** argv)
{
    if (argc < 2)
        return 100;
    FILE* out = std::fopen(argv[0], "wb");
    if (!out)
        return 101;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        std::fwrite(buffer, 1, got, out);
    std::fclose(out);
    return std::atoi(argv[1]);
}

int Restart(int argc, char** argv)
{
    if (argc < 1)
        return 100;
    char self[MAX_PATH];
    if (!GetModuleFileName(nullptr, self, MAX_PATH))
        return 102;
    STARTUPINFO startup{};
    PROCESS_INFORMATION started{};
    if (!CreateProcess(nullptr, {self, "--Restart", "write", argv[0], "7"}, nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &started))
        return 103;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(code);
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const bool restarted = argc > first && std::string(argv[first]) == "--Restart";
    if (restarted)
        ++first;
    if (argc <= first)
        return 100;
    const std::string mode = argv[first];
    const int rest = argc - first - 1;
    char** values = argv + first + 1;
    if (mode == "write")
        return Write(rest, values, restarted);
    if (mode == "input")
        return Input(rest, values);
    if (mode == "restart")
        return Restart(rest, values);
    if (mode == "sleep" && rest >= 1) {
        usleep(static_cast<useconds_t>(std::atoi(values[0])) * 1000);
        return 0;
    }
    return 100;
}
