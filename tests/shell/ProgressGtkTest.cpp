// The progress window of the built program on a virtual X display with the GTK back end, as a
// user meets it: it is mapped on the display while a map is saved (the save is kept waiting by
// the test's write lock on the store until the window has been seen), and while the cloud
// tool runs, where a click on its Cancel button ends the tool and the program says the transfer
// did not finish.
#include "ProgramDriveTest.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using programdrive::Output;

namespace {

// The colour of one pixel of a screenshot, as ImageMagick names it ("srgb(255,255,255)").
std::string Pixel(const std::filesystem::path& shot, int x, int y)
{
    return Output("convert '" + shot.string() + "' -format '%[pixel:p{" + std::to_string(x) + "," +
                  std::to_string(y) + "}]' info:");
}

// Pixels of a screenshot's rectangle dark enough to be text or a control's edge.
int DarkPixels(const std::filesystem::path& shot, int x, int y, int width, int height)
{
    const std::string count = Output("convert '" + shot.string() + "' -crop " + std::to_string(width) + "x" +
                                     std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y) +
                                     " +repage -colorspace Gray -threshold 30% -negate -format '%[fx:mean*w*h]' info:");
    return static_cast<int>(std::atof(count.c_str()) + 0.5);
}

// The progress window's place on the display as the script noted it ("X Y WIDTH HEIGHT").
struct Place {
    int x = 0, y = 0, width = 0, height = 0;
};
Place ReadPlace(const std::filesystem::path& file)
{
    Place p;
    std::ifstream in(file);
    in >> p.x >> p.y >> p.width >> p.height;
    return p;
}

// Steps that note the geometry of window $1 in file $2.
const char* const kNotePlace =
    "place() { eval \"$(xdotool getwindowgeometry --shell \"$1\")\"; echo \"$X $Y $WIDTH $HEIGHT\" > \"$2\"; }\n";

// Steps that wait until the screen's pixel at $1,$2 has the colour $3 ("212,208,200"): the
// window there has been drawn. After the step limit the script ends with status 6.
std::string AwaitPixel()
{
    const std::string limit = std::to_string(programdrive::kStepLimitSeconds);
    return "pixel() { import -window root -crop 1x1+$1+$2 -depth 8 txt:- | tail -1 | "
           "sed 's/^[^(]*(\\([^)]*\\)).*/\\1/'; }\n"
           "drawn() {\n"
           "  local end=$((SECONDS + " + limit + "))\n"
           "  until [ \"$(pixel \"$1\" \"$2\")\" = \"$3\" ]; do\n"
           "    [ $SECONDS -lt $end ] || { echo \"pixel $1,$2 not $3 within " + limit + " s\" >&2; exit 6; }\n"
           "  done\n"
           "}\n";
}

} // namespace

using ProgressGtk = ProgramDriveTest;

TEST_F(ProgressGtk, TheWindowIsOnTheDisplayWhileAMapIsSaved)
{
    // A first start makes the store and the profile.
    ASSERT_TRUE(Drive(programdrive::Start(dir) + "idle\n" + programdrive::End(), 60));
    // A new map with a child "alpha". When the script is ready it says so through the fifo
    // "said" and waits on "locked" while this test takes the store's write lock; Ctrl+S then
    // waits with its progress window up. The script sees the window mapped and holds the
    // program still at once; it notes where the window is, sees it drawn (its grey face at the
    // bottom left; the program goes on until it is, where it was not yet), takes the screenshot
    // and says "seen". Only then is the lock let go, and once the test says "unlocked" the
    // program goes on and the save goes through. The program gives up a lock wait after a few
    // seconds, counted on the clock: on a busy machine a screenshot alone can take that long,
    // and held, the program cannot give up meanwhile.
    const std::filesystem::path said = dir / "said", locked = dir / "locked";
    ASSERT_EQ(::mkfifo(said.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(locked.c_str(), 0600), 0);
    const std::string script =
        programdrive::Start(dir) + kNotePlace + AwaitPixel() +
        "idle\n"
        "xdotool key --delay 100 ctrl+n; idle\n"
        "xdotool key --delay 100 Insert; idle\n"
        "xdotool type --delay 60 alpha; xdotool key Return; idle\n"
        "echo ready > said; read -r locked < locked\n"
        "xdotool key ctrl+s\n"
        "progress=$(shown '^保存')\n"
        "kill -STOP $pid\n"
        "place \"$progress\" progress.txt\n"
        "read -r X Y WIDTH HEIGHT < progress.txt\n"
        "if [ \"$(pixel $((X + 8)) $((Y + HEIGHT - 8)))\" != 212,208,200 ]; then\n"
        "  kill -CONT $pid; drawn $((X + 8)) $((Y + HEIGHT - 8)) 212,208,200; kill -STOP $pid\n"
        "fi\n"
        "import -window root saving.png\n"
        "echo seen > said; read -r locked < locked\n"
        "kill -CONT $pid\n"
        "idle\n"
        "xdotool search --onlyvisible --name '^保存' > after.txt || true\n"
        "import -window root saved.png\n" +
        programdrive::End();
    // "said" is opened without waiting for a writer and kept open for writing here too, so the
    // script's closing it wakes no wait; "locked" is opened both ways so that writing to it never
    // waits. The drive's thread says "over" once the run has ended, so each wait below also ends
    // when the script stopped early.
    const int reader = ::open(said.c_str(), O_RDONLY | O_NONBLOCK);
    const int keep = ::open(said.c_str(), O_WRONLY | O_NONBLOCK);
    const int answer = ::open(locked.c_str(), O_RDWR);
    ASSERT_GE(reader, 0);
    ASSERT_GE(keep, 0);
    ASSERT_GE(answer, 0);
    std::string heard;
    auto hear = [&](const std::string& word) {
        while (heard.find(word) == std::string::npos && heard.find("over") == std::string::npos) {
            pollfd wait{reader, POLLIN, 0};
            if (::poll(&wait, 1, -1) < 0 && errno == EINTR)
                continue;
            char buffer[64];
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                heard.append(buffer, static_cast<size_t>(n));
        }
    };
    int rc = -1;
    std::thread drive([&] {
        rc = programdrive::Run(dir, script, 120);
        std::ofstream(said) << "over\n";
    });
    hear("ready");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    {
        Database db(store::kStoreFileName);
        Query lock(db);
        EXPECT_TRUE(lock.execute("begin exclusive"));
        EXPECT_EQ(::write(answer, "locked\n", 7), 7);
        hear("seen");
        EXPECT_TRUE(lock.execute("commit"));
    }
    EXPECT_EQ(::write(answer, "unlocked\n", 9), 9);
    std::filesystem::current_path(previous);
    drive.join();
    ::close(reader);
    ::close(keep);
    ::close(answer);
    EXPECT_NE(heard.find("seen"), std::string::npos) << heard;
    ASSERT_TRUE(RanToTheEnd(rc));
    EXPECT_TRUE(EndedByItself());
    EXPECT_EQ(Read("err.txt").find("ERROR: AddressSanitizer"), std::string::npos) << Read("err.txt");
    EXPECT_EQ(Read("after.txt"), "") << "the window is gone once the save is done";
    OnStore([](Query& q) { EXPECT_EQ(q.get_int("select count(*) from sinfo where stag like '%alpha%'"), 1); });
    // The screenshot shows the window's grey face and its text, bar and button where it was
    // mapped, and the map's white canvas there once it is gone.
    const Place p = ReadPlace(dir / "progress.txt");
    ASSERT_GT(p.width, 300) << Read("progress.txt");
    const int x = p.x + 8, y = p.y + p.height - 8;
    EXPECT_EQ(Pixel(dir / "saving.png", x, y), "srgb(212,208,200)") << x << "," << y;
    EXPECT_NE(Pixel(dir / "saved.png", x, y), "srgb(212,208,200)") << x << "," << y;
    EXPECT_GT(DarkPixels(dir / "saving.png", p.x, p.y, p.width, p.height), 50);
}

TEST_F(ProgressGtk, CancelOnTheCloudWindowEndsTheTool)
{
    // A first start makes the store and the profile.
    ASSERT_TRUE(Drive(programdrive::Start(dir) + "idle\n" + programdrive::End(), 60));
    OnStore([](Query& q) {
        EXPECT_TRUE(q.execute("update ainit set cloudname = 'SUGARSYNC', clouduser = 'ann', cloudpassword = 'pw', "
                              "cloudparameter = '/b'"));
    });
    std::filesystem::create_directories(dir / "tool-log");
    std::ofstream(dir / "config" / "brellix" / "brellix.ini", std::ios::app)
        << "\n[Cloud]\nTool=" << BRELLIX_FAKE_CLOUD_TOOL << "\n";
    // 工具 > 备份到云存储 (second from the end) starts the tool, which never ends by itself; the
    // script waits for the tool to have started and for the window, then clicks Cancel, at the
    // bottom right of the window.
    const std::string script =
        programdrive::Start(dir, "FAKE_TOOL_MODE=hang FAKE_TOOL_LOG='" + (dir / "tool-log").string() + "'") +
        kNotePlace +
        "idle\n"
        "import -window root progress-before.png\n"
        "xdotool key --delay 150 alt+t End Up Return\n"
        "progress=$(shown '^云存储')\n"
        "place \"$progress\" progress.txt\n"
        "import -window root cloud.png\n"
        "eval \"$(xdotool getwindowgeometry --shell \"$progress\")\"\n"
        "xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 24)) click 1\n"
        "question 警告\n"
        "import -window root cancelled.png\n"
        "reply Return; idle\n" +
        programdrive::End();
    ASSERT_TRUE(RanToTheEnd(programdrive::Run(dir, script, 120)));
    EXPECT_TRUE(EndedByItself());
    EXPECT_EQ(Read("err.txt").find("ERROR: AddressSanitizer"), std::string::npos) << Read("err.txt");
    // The tool was started and is gone: the click ended it.
    const std::string pid = Read("tool-log/pid");
    ASSERT_FALSE(pid.empty()) << "the tool never started";
    const pid_t tool = static_cast<pid_t>(std::atoi(pid.c_str()));
    ASSERT_GT(tool, 0);
    const bool alive = ::kill(tool, 0) == 0;
    if (alive)
        ::kill(tool, SIGKILL);
    EXPECT_FALSE(alive) << "the tool still runs";
    const Place p = ReadPlace(dir / "progress.txt");
    ASSERT_GT(p.width, 300) << Read("progress.txt");
    // Over the main window's grey work area, the window shows its text, bar and button.
    EXPECT_EQ(DarkPixels(dir / "progress-before.png", p.x, p.y, p.width, p.height), 0);
    EXPECT_GT(DarkPixels(dir / "cloud.png", p.x, p.y, p.width, p.height), 50);
}
