/*
 * Test helpers for the store tests: hex and byte utilities, whole-file reads and writes, and
 * RunTool, which spawns an outside program with stdin fed from a temp file and captures its
 * stdout. DecipherWithOpenssl builds on RunTool to undo the store's per-page CBC encryption.
 * StoreFolderTest gives each test a fresh working folder and its own profile, and restores the
 * previous folder afterwards.
 */
#include "StoreTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace storetest {

std::string DefaultPageKeyHex() { return "7175656c6d6f7468a5a5a5a5a5a5a5a5"; }

// Emits two lowercase digits per byte, high nibble first, so the byte 0xA5 becomes "a5".
std::string Hex(const void* data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// Reads the text in pairs, so a trailing odd digit is dropped: "abc" yields the single byte 0xab.
// A non-hex pair makes std::stoi throw.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The same seed always gives the same bytes; each byte keeps only the low 8 bits of one 32-bit
// draw.
std::vector<unsigned char> RandomBytes(size_t length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<unsigned char> out(length);
    for (auto& b : out) b = static_cast<unsigned char>(rng());
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos;
}

// Returns status -1 with empty output if BRELLIX_TEST_OUT is unset or the temp file cannot be made
// or filled. The input goes through a temp file there rather than a pipe.
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input)
{
    ToolResult result;
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    if (!out) return result;
    std::string nameTemplate = std::string(out) + "/tool-input-XXXXXX";
    char* inName = nameTemplate.data();
    const int inFd = mkstemp(inName);
    if (inFd < 0) return result;
    if (!input.empty() && write(inFd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        close(inFd);
        unlink(inName);
        return result;
    }
    // The write left the offset at the end, and the child's stdin shares this offset, so it must
    // be rewound for the child to read from the start.
    lseek(inFd, 0, SEEK_SET);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;
    // posix_spawn rather than fork: copying this process's page tables (a sanitized process
    // maps terabytes) costs far more than the tool's whole run.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // A spawn failure is reported as status 127.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        close(inFd);
        unlink(inName);
        result.status = 127;
        return result;
    }
    // The parent closes its copy of the write end; otherwise read never sees end of file after the
    // child exits.
    close(pipeFds[1]);
    char buffer[65536];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(inFd);
    unlink(inName);
    return result;
}

std::string DecipherWithOpenssl(const std::string& store, const std::string& keyHex)
{
    // Every 1,024-byte page is enciphered on its own in CBC mode from a zero IV. openssl
    // deciphers every block of every page in one run (ECB); each block is then XORed with the
    // cipher block before it in its page, the first with the zero IV, which is CBC's chaining.
    const std::string pages = store.substr(0, store.size() / 1024 * 1024);
    if (pages.empty()) return {};
    const ToolResult r = RunTool({"openssl", "enc", "-d", "-aes-128-ecb", "-nopad", "-K", keyHex}, pages);
    // Any tool failure or short output yields an empty string.
    if (r.status != 0 || r.out.size() != pages.size()) return {};
    std::string clear = r.out;
    for (size_t page = 0; page < pages.size(); page += 1024)
        for (size_t i = page + 16; i < page + 1024; ++i) clear[i] = static_cast<char>(clear[i] ^ pages[i - 16]);
    return clear;
}

void StoreFolderTest::SetUp()
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    ASSERT_NE(out, nullptr) << "BRELLIX_TEST_OUT is not set";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Replaces '/' from parameterized test names so each test gets a single folder level.
    for (char& c : name)
        if (c == '/') c = '_';
    folder_ = std::string(out) + "/store/" + name;
    // Clears what an earlier run left behind in this folder.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(folder_);
    setenv("BRELLIX_PROFILE", (folder_ + "/profile.ini").c_str(), 1);
    // Reloads after pointing BRELLIX_PROFILE at the fresh profile, so the store reads the new
    // profile rather than a cached password.
    store::ReloadStorePassword();
}

void StoreFolderTest::TearDown()
{
    // Reloads again so the next test does not inherit this test's password.
    store::ReloadStorePassword();
    if (!previous_.empty()) std::filesystem::current_path(previous_);
}

} // namespace storetest
