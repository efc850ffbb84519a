/*
 * Test helpers that run an outside program without a shell and capture what it prints, read and
 * write whole files as raw bytes, and build the small A/B/E/F example map. RunPeer sends the
 * program's standard output and error to files in a fresh scratch folder, reads them back with
 * ReadBytes, then deletes that folder.
 */
#include "InterchangeSupport.h"

#include "MapFixtures.h"
#include "platform/base/CodePage.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

PeerResult RunPeer(const std::vector<std::string>& argv)
{
    static int serial = 0;
    // The process id and call counter keep each call's folder distinct, both across calls and
    // across test processes running at once.
    const std::string folder = FreshFolder("peer-io-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    const std::string outPath = folder + "/out";
    const std::string errPath = folder + "/err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    PeerResult result;
    pid_t pid = 0;
    // On a failed spawn exitCode stays -1, and reading files that were never created gives empty
    // output and errors.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        // A child ended by a signal also leaves exitCode at -1.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.output = ReadBytes(outPath);
    result.errors = ReadBytes(errPath);
    // The folder is removed only after both files have been read.
    std::filesystem::remove_all(folder);
    return result;
}

std::string FreshFolder(const std::string& name)
{
    const std::string folder = ScratchFolder("interchange/" + name);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void BuildAbefMap(CMapDocument& doc)
{
    // The central topic is the root of both trees, so both roots get the same title.
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        root->Title.Text = "A";
    CTreeNode* b = doc.AppendChild(doc.RightRoot, "B", 0, true, false);
    doc.AppendChild(b, "E", 0, true, false);
    doc.AppendChild(doc.LeftRoot, "F", 0, true, false);
}

CString G(const char* utf8) { return Gbk(utf8); }

// The count subtracts 2 because each node list also holds its tree's root.
size_t TreeNodeCount(const CMapDocument& doc) { return doc.LeftNodes.size() + doc.RightNodes.size() - 2; }
