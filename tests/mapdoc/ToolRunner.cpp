/*
 * Runs an outside program in a child process, with its standard input, output and error sent to
 * temporary files under a scratch folder, then reads those files into a ToolResult and deletes
 * them. RunTool writes the input file, spawns the program through a PATH lookup, waits for it to
 * finish, and only then reads the output files. ScratchFolder picks the root folder from an
 * environment variable, and tests also use it for their own artefacts.
 */
#include "ToolRunner.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string tempPath(const char* tag)
{
    // The process id plus a counter that rises on each call keeps names apart within one run and
    // across processes; for example, two calls in process 12345 give "in12345-1" and "in12345-2".
    static int serial = 0;
    return ScratchFolder("tool-io") + "/" + tag + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

} // namespace

std::string ScratchFolder(const std::string& name)
{
    const char* root = std::getenv("BRELLIX_TEST_OUT");
    // With BRELLIX_TEST_OUT unset, the root is /tmp. create_directories does nothing when the
    // folder already exists.
    std::filesystem::path folder = std::filesystem::path(root ? root : "/tmp") / "mapdoc" / name;
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the stream yields no characters and the result is an empty
    // string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input)
{
    ToolResult result;
    const std::string inPath = tempPath("in");
    const std::string outPath = tempPath("out");
    const std::string errPath = tempPath("err");
    WriteFileBytes(inPath, input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the program starts, replacing descriptors 0, 1 and 2
    // with the three temporary files.
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp needs a null-terminated argument array. The pointers stay valid because argv
    // outlives the call.
    args.push_back(nullptr);

    pid_t pid = 0;
    // args[0] is looked up on PATH, so argv must not be empty.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0) {
        int status = 0;
        // exitCode keeps its -1 default when the spawn fails, when waitpid fails, or when the
        // child ends by a signal.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    // The files are read even when the spawn failed; files that are missing or empty give empty
    // strings.
    result.output = ReadFileBytes(outPath);
    result.errors = ReadFileBytes(errPath);
    std::filesystem::remove(errPath);
    std::filesystem::remove(inPath);
    std::filesystem::remove(outPath);
    return result;
}
