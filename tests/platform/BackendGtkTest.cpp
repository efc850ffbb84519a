// The GTK back end on a virtual X display: the program starts, shows its window, takes a
// typed key and a click, and a screenshot of the whole display taken from outside shows the
// window with the mark the click left. Alt+F4 then closes the window and the program ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The colour of one pixel of a PNG, as ImageMagick names it ("srgb(r,g,b)").
std::string PixelAt(const std::filesystem::path& png, int x, int y)
{
    std::filesystem::path out = png.parent_path() / "pixel.txt";
    std::string command = "convert '" + png.string() + "' -format '%[pixel:p{" + std::to_string(x) + "," +
                          std::to_string(y) + "}]' info: > '" + out.string() + "'";
    if (std::system(command.c_str()) != 0)
        return "convert failed";
    return ReadAll(out);
}

} // namespace

TEST(BackendGtk, ProgramShowsItsWindowAndTakesKeysAndClicksUnderXvfb)
{
    const char* outRoot = std::getenv("BRELLIX_TEST_OUT");
    ASSERT_NE(outRoot, nullptr);
    std::filesystem::path dir = std::filesystem::path(outRoot) / ("gtk-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    // The window opens at (100,100), 800x600. The click lands at (250,260) on the display,
    // which is (150,160) in the window.
    std::ofstream script(dir / "drive.sh");
    script << "set -e\n"
              "cd '" << dir.string() << "'\n"
              // The leak checker stays on, with full stacks so that only the desktop libraries'
              // own keepings are ignored.
              "ASAN_OPTIONS=\"$ASAN_OPTIONS:fast_unwind_on_malloc=0\" LSAN_OPTIONS=suppressions='" BRELLIX_GTK_LEAKS "' "
              "BRELLIX_LOG_INPUT=1 '" BRELLIX_APP "' > out.txt 2> err.txt &\n"
              "pid=$!\n"
              "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Brellix$' | head -1)\n"
              "sleep 0.5\n"
              "xdotool mousemove --sync 300 300\n"
              "xdotool type --delay 50 q\n"
              "xdotool mousemove --sync 250 260 click 1\n"
              "sleep 1\n"
              "import -window root shot.png\n"
              "xdotool key alt+F4\n"
              "for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "if kill -0 $pid 2>/dev/null; then kill $pid; echo still-running > status.txt; exit 1; fi\n"
              "wait $pid; echo \"exit=$?\" > status.txt\n";
    script.close();
    std::string command = "timeout 90 xvfb-run -a -s '-screen 0 1024x768x24' bash '" + (dir / "drive.sh").string() +
                          "' > '" + (dir / "xvfb.log").string() + "' 2>&1";
    int rc = std::system(command.c_str());
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");

    std::string out = ReadAll(dir / "out.txt");
    EXPECT_NE(out.find("brellix: key 'q'"), std::string::npos) << out;
    EXPECT_NE(out.find("brellix: click 150,160"), std::string::npos) << out;
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n") << "Alt+F4 closes the window and the program ends";

    ASSERT_TRUE(std::filesystem::exists(dir / "shot.png"));
    EXPECT_EQ(PixelAt(dir / "shot.png", 50, 50), "srgb(0,0,0)") << "the bare display";
    EXPECT_EQ(PixelAt(dir / "shot.png", 800, 600), "srgb(255,255,255)") << "the window's background";
    EXPECT_EQ(PixelAt(dir / "shot.png", 250, 260), "srgb(0,0,255)") << "the mark where the click landed";
}

TEST(BackendGtk, WithoutADisplayTheProgramSaysSoUnlessHeadlessIsAsked)
{
    const char* outRoot = std::getenv("BRELLIX_TEST_OUT");
    ASSERT_NE(outRoot, nullptr);
    std::filesystem::path dir = std::filesystem::path(outRoot) / ("choice-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string run = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=\"$ASAN_OPTIONS:" +
                      "fast_unwind_on_malloc=0\" LSAN_OPTIONS=suppressions='" + std::string(BRELLIX_GTK_LEAKS) + "' ";

    int rc = std::system((run + "'" BRELLIX_APP "' > none.txt 2>&1").c_str());
    EXPECT_NE(rc, 0);
    EXPECT_NE(ReadAll(dir / "none.txt").find("no display"), std::string::npos) << ReadAll(dir / "none.txt");

    std::filesystem::path shot = dir / "headless.png";
    rc = std::system((run + "BRELLIX_BACKEND=headless BRELLIX_SCREENSHOT='" + shot.string() + "' '" BRELLIX_APP
                      "' > headless.txt 2>&1").c_str());
    EXPECT_EQ(rc, 0) << ReadAll(dir / "headless.txt");
    ASSERT_TRUE(std::filesystem::exists(shot));
    EXPECT_EQ(PixelAt(shot, 400, 300), "srgb(255,255,255)");
}
