/*
 * Runs soffice headless as a child process with no shell between, sends its output to soffice.log
 * in the output folder, waits for it, and returns its exit status after adding the log's text to
 * the caller's string. When BRELLIX_OFFICE_SERVER is not empty, the profile folder under it
 * replaces the caller's own.
 */
#include "tests/spreadsheet/LibreOffice.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace libreoffice {

std::string CsvFilter()
{
    return "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false";
}

int Convert(const std::string& input, const std::string& filter, const std::string& outDir,
            const std::string& profile, std::string& log)
{
    return Convert(input, filter, outDir, profile, log, std::string());
}

int Convert(const std::string& input, const std::string& filter, const std::string& outDir,
            const std::string& profile, std::string& log, const std::string& inFilter)
{
    const char* server = std::getenv("BRELLIX_OFFICE_SERVER");
    // An empty variable counts as unset, so the caller's profile is used.
    const bool shared = server != nullptr && *server != '\0';
    const std::string used = shared ? std::string(server) + "/profile" : profile;
    // An argument vector, no shell: the paths are passed as they are.
    std::vector<std::string> args = {"soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + used};
    if (!inFilter.empty())
        args.push_back("--infilter=" + inFilter);
    for (const std::string& more : {std::string("--convert-to"), filter, std::string("--outdir"), outDir, input})
        args.push_back(more);
    std::vector<char*> argv;
    // These pointers point into args, which lives until the function returns and so outlives the
    // spawn below.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string logPath = outDir + "/soffice.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log is truncated on each run, standard error is duplicated onto it, and standard input
    // reads /dev/null, so the child never waits for input.
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "soffice", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns an error number instead of setting errno. Only in this case is log
    // given a message of the function's own.
    if (spawned != 0) {
        log = "soffice could not be started (is libreoffice-calc-nogui installed?)";
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The file's text is appended, so anything already in the caller's log string stays in front
    // of it.
    if (FILE* f = std::fopen(logPath.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            log.append(buffer, n);
        std::fclose(f);
    }
    if (shared)
        log += "(the conversion's own messages are in " + std::string(server) + "/server.log)\n";
    // A child ended by a signal gives -1, the same value as a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace libreoffice
