/*
 * Gives each test a fresh scratch folder, runs outside programs without a shell while capturing
 * both of their output streams, reads and writes whole files as bytes, builds a 24-bit ramp
 * picture, and reports the opacity a pixel shows under whichever transparency scheme the image
 * uses. ScratchFolder reads the current test's names from gtest, so it must be called from inside
 * a running test.
 */
#include "ImagingTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child inherits the test's environment, including the PATH used to
// find the program.
extern char** environ;

namespace imagingtest {

std::string ScratchFolder()
{
    const char* root = std::getenv("BRELLIX_TEST_OUT");
    // When the variable is unset, the folder goes under the system temporary directory.
    std::filesystem::path base = root ? root : std::filesystem::temp_directory_path().string();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("imaging-") + test->test_suite_name() + "-" + test->name();
    // Parameterised test names such as "Case/0" contain slashes, so each one is replaced to keep
    // the name a single path component.
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    std::filesystem::path folder = base / name;
    // Any leftovers from an earlier run are removed, so the test always starts from an empty
    // folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

ToolResult RunTool(const std::vector<std::string>& argv)
{
    ToolResult result;
    int out[2], err[2];
    // If either pipe cannot be made, the result keeps exitCode -1 and both strings stay empty.
    if (pipe(out) != 0 || pipe(err) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output and standard error become the write ends, and the read ends
    // are closed there.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so that read reports end of file once the child exits;
    // otherwise the loop below would wait forever.
    close(out[1]);
    close(err[1]);
    // posix_spawnp returns the error number instead of setting errno, which is why rc is the value
    // passed to strerror.
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        result.errors = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
        return result;
    }
    // Both pipes are polled together, so a child filling one pipe cannot stall while the parent
    // waits on the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            // A read of zero or less closes that stream and sets its fd to -1, which poll then
            // ignores; the loop ends when both are closed.
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            } else {
                (i == 0 ? result.output : result.errors).append(buffer, size_t(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<BYTE> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CxImage MakeRamp(DWORD width, DWORD height)
{
    CxImage image(width, height, 24, 0);
    for (LONG y = 0; y < LONG(height); y++) {
        for (LONG x = 0; x < LONG(width); x++)
            image.SetPixelColor(x, y, RGBQUAD{BYTE(x ^ y), BYTE(y * 11), BYTE(x * 7), 0});
    }
    return image;
}

BYTE EffectiveAlpha(CxImage& image, LONG x, LONG y)
{
    // The alpha plane takes precedence over palette alpha, and palette alpha takes precedence over
    // a transparent index or colour.
    if (image.AlphaIsValid())
        return image.AlphaGet(x, y);
    if (image.IsIndexed() && image.IsPaletteAlphaEnabled())
        return image.GetPaletteColor(image.GetPixelIndex(x, y)).rgbReserved;
    if (image.IsTransparent()) {
        if (image.IsIndexed())
            return image.GetPixelIndex(x, y) == image.GetTransIndex() ? 0 : 255;
        RGBQUAD c = image.GetPixelColor(x, y, false);
        RGBQUAD t = image.GetTransColor();
        // Only the three colour bytes are compared, so the reserved byte never affects the match.
        return (c.rgbRed == t.rgbRed && c.rgbGreen == t.rgbGreen && c.rgbBlue == t.rgbBlue) ? 0 : 255;
    }
    return 255;
}

} // namespace imagingtest
