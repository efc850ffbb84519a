// The GTK back end on a virtual X display: the program starts, shows its window, takes a
// typed key and a click, and a screenshot of the whole display taken from outside (once the
// program's idle signal says it has come to rest) shows the window with the mark the click
// left. Alt+F4 then closes the window and the program ends.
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

// A new empty folder for one run below the tests' output folder; empty when that is not set.
std::filesystem::path FreshDir(const std::string& prefix)
{
    const char* outRoot = std::getenv("BRELLIX_TEST_OUT");
    if (!outRoot)
        return {};
    std::filesystem::path dir = std::filesystem::path(outRoot) / (prefix + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// How long a script waits for one event (a window shown, the program at rest, the program
// ended) in 0.1 s steps, and the limit of a whole run in seconds: far beyond any step or run on a
// machine loaded several times over with the sanitizers on, so that only a program that hangs
// reaches them.
#define STEPS "3000"
#define STEP_SECONDS "300"

// Writes the script as drive.sh in the folder and runs it on a virtual display of the given
// size, with the display's log in xvfb.log. Returns the run's exit status.
int RunOnDisplay(const std::filesystem::path& dir, const std::string& script, const char* screen)
{
    std::ofstream(dir / "drive.sh") << script;
    // The display repeats no key (-r): a key whose release the busy driver sends late must not
    // come twice, as a held key would.
    const std::string command = "timeout 900 xvfb-run -a -s '-screen 0 " + std::string(screen) + " -r' bash '" +
                                (dir / "drive.sh").string() + "' > '" + (dir / "xvfb.log").string() + "' 2>&1";
    return std::system(command.c_str());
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
    const std::filesystem::path dir = FreshDir("gtk-");
    ASSERT_FALSE(dir.empty()) << "BRELLIX_TEST_OUT is not set";

    // The window opens at (100,100), 800x600. The click lands at (250,260) on the display,
    // which is (150,160) in the window.
    std::ostringstream script;
    script << "set -e\n"
              "cd '" << dir.string() << "'\n"
              // The leak checker stays on, with full stacks so that only the desktop libraries'
              // own keepings are ignored.
              "ASAN_OPTIONS=\"$ASAN_OPTIONS:fast_unwind_on_malloc=0\" LSAN_OPTIONS=suppressions='" BRELLIX_GTK_LEAKS "' "
              "BRELLIX_LOG_INPUT=1 '" BRELLIX_APP "' > out.txt 2> err.txt &\n"
              "pid=$!\n"
              "wid=$(timeout " STEP_SECONDS " xdotool search --sync --onlyvisible --name '^Brellix$' | head -1)\n"
              // The program's idle signal: answered only once the window is painted, and after
              // the click only once the mark it leaves is on the screen.
              "'" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' $wid " STEP_SECONDS "\n"
              "xdotool mousemove --sync 300 300\n"
              "xdotool type --delay 50 q\n"
              "xdotool mousemove --sync 250 260 click 1\n"
              "'" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' $wid " STEP_SECONDS "\n"
              "import -window root shot.png\n"
              "xdotool key alt+F4\n"
              "for i in $(seq 1 " STEPS "); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "if kill -0 $pid 2>/dev/null; then kill $pid; echo still-running > status.txt; exit 1; fi\n"
              "wait $pid; echo \"exit=$?\" > status.txt\n";
    const int rc = RunOnDisplay(dir, script.str(), "1024x768x24");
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

TEST(BackendGtk, ShapedAndColourKeyedWindowsShowAndPassClicksToWhatIsBelow)
{
    const std::filesystem::path dir = FreshDir("gtk-shape-");
    ASSERT_FALSE(dir.empty()) << "BRELLIX_TEST_OUT is not set";

    // The probe's windows (see BackendShapeProbe.cpp): the keyed window's magenta square is at
    // (140,140)-(220,220) of the display, the shaped window's hole at (400,150)-(500,250), of
    // which x < 450 lies over the window below and the rest over the bare display.
    std::ostringstream script;
    script << "set -e\n"
              "cd '" << dir.string() << "'\n"
              "ASAN_OPTIONS=\"$ASAN_OPTIONS:fast_unwind_on_malloc=0\" LSAN_OPTIONS=suppressions='" BRELLIX_GTK_LEAKS "' "
              "'" BRELLIX_SHAPE_APP "' > out.txt 2> err.txt &\n"
              "pid=$!\n"
              "for i in $(seq 1 " STEPS "); do grep -q 'probe: ready' out.txt && break; sleep 0.1; done\n"
              "keyed=$(timeout " STEP_SECONDS " xdotool search --sync --onlyvisible --name '^keyed$' | head -1)\n"
              "'" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' $keyed " STEP_SECONDS "\n"
              "import -window root shot.png\n"
              "for at in '180 180' '120 120' '420 200' '360 110'; do\n"
              "  xdotool mousemove --sync $at click 1; sleep 0.3\n"
              "done\n"
              "xdotool mousemove --sync 70 70 click 3\n"
              "for i in $(seq 1 " STEPS "); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "if kill -0 $pid 2>/dev/null; then kill $pid; echo still-running > status.txt; exit 1; fi\n"
              "wait $pid; echo \"exit=$?\" > status.txt\n";
    const int rc = RunOnDisplay(dir, script.str(), "640x480x24");
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n") << ReadAll(dir / "err.txt");

    ASSERT_TRUE(std::filesystem::exists(dir / "shot.png"));
    struct Spot {
        const char* where;
        int x, y;
        const char* colour;
    };
    const Spot spots[] = {
        {"the keyed window", 120, 120, "srgb(0,0,255)"},
        {"its key colour shows the window below", 180, 180, "srgb(0,160,0)"},
        {"the shaped window's frame", 360, 110, "srgb(255,0,0)"},
        {"its hole over the window below", 420, 200, "srgb(0,160,0)"},
        {"its hole over the bare display", 480, 200, "srgb(0,0,0)"},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(PixelAt(dir / "shot.png", s.x, s.y), s.colour) << s.where;

    // Clicks on the key colour and in the hole reach the window below.
    const std::string out = ReadAll(dir / "out.txt");
    const char* clicks[] = {"probe: click below 130,130", "probe: click keyed 20,20", "probe: click below 370,150",
                            "probe: click shaped 10,10"};
    std::size_t at = 0;
    for (const char* click : clicks) {
        const std::size_t found = out.find(click, at);
        EXPECT_NE(found, std::string::npos) << click << " in\n" << out;
        if (found != std::string::npos)
            at = found;
    }
}

TEST(BackendGtk, WhatAHandlerPutsOnTheScreenFirstIsSeenWhileItIsStillBusy)
{
    const std::filesystem::path dir = FreshDir("gtk-busy-");
    ASSERT_FALSE(dir.empty()) << "BRELLIX_TEST_OUT is not set";

    // The probe (see BackendBusyProbe.cpp) paints its window at (100,100)-(400,300) red on 'p'
    // and hands it over as its message loop would before waiting (long after the window last
    // changed: it goes on the screen at once, with no wait for GTK's next frame, which can't
    // come while the probe is busy); it paints blue on 'b'
    // and puts it on the screen before it waits for the "go" file; on 'g' it paints green and
    // waits without that. Each screenshot is taken while the probe waits, the last one once it
    // has come to rest.
    std::ostringstream script;
    script << "set -e\n"
              "cd '" << dir.string() << "'\n"
              "ASAN_OPTIONS=\"$ASAN_OPTIONS:fast_unwind_on_malloc=0\" LSAN_OPTIONS=suppressions='" BRELLIX_GTK_LEAKS "' "
              "'" BRELLIX_BUSY_APP "' > out.txt 2> err.txt &\n"
              "pid=$!\n"
              "await_line() { for i in $(seq 1 3000); do grep -qx \"$1\" out.txt && return 0; sleep 0.1; done; return 1; }\n"
              "await_line 'probe: ready'\n"
              "wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^busy$' | head -1)\n"
              "'" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' $wid\n"
              "xdotool mousemove --sync 250 200\n"
              "for key in p b g; do\n"
              "  xdotool key $key\n"
              "  await_line \"probe: busy $key\"\n"
              "  import -window root busy-$key.png\n"
              "  touch go\n"
              "  '" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' $wid\n"
              "done\n"
              "import -window root rest.png\n"
              "xdotool key alt+F4\n"
              "for i in $(seq 1 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "if kill -0 $pid 2>/dev/null; then kill $pid; echo still-running > status.txt; exit 1; fi\n"
              "wait $pid; echo \"exit=$?\" > status.txt\n";
    const int rc = RunOnDisplay(dir, script.str(), "640x480x24");
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n") << ReadAll(dir / "err.txt");

    struct Shot {
        const char* file;
        const char* colour;
        const char* what;
    };
    const Shot shots[] = {
        {"busy-p.png", "srgb(255,0,0)", "red, handed over at rest, is seen at once, not at GTK's next frame"},
        {"busy-b.png", "srgb(0,0,255)", "blue, put on the screen before the wait, is seen during it"},
        {"busy-g.png", "srgb(0,0,255)", "green, left to the message loop, is not seen during the wait"},
        {"rest.png", "srgb(0,160,0)", "once the loop runs, green is seen"},
    };
    for (const Shot& shot : shots) {
        ASSERT_TRUE(std::filesystem::exists(dir / shot.file)) << shot.file;
        EXPECT_EQ(PixelAt(dir / shot.file, 250, 200), shot.colour) << shot.what;
        EXPECT_EQ(PixelAt(dir / shot.file, 50, 50), "srgb(0,0,0)") << shot.file << ": the bare display";
    }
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
