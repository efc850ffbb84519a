// The built program as a person uses it, on a virtual X display with the GTK back end: it
// starts over a new store in its folder, Ctrl+N makes a map, the edit menu puts a node on it,
// Insert and typing put a titled node on the canvas, Ctrl+S saves it, the file menu's
// "保存为 ..." saves it again under a typed name, and Alt+F4 ends the program. The store, read
// through Query afterwards, holds both maps.
#include "ProgramDriveTest.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>

using GtkRun = ProgramDriveTest;

TEST_F(GtkRun, NewMapEditedAndSavedWithKeysLandsInTheStore)
{
    const std::string script = programdrive::Start(dir) +
              "xdotool getwindowname $wid > title.txt\n"
              "idle\n"
              "xdotool key --delay 100 ctrl+n\n"
              "idle\n"
              // The edit menu opens on its first enabled item: undo and redo are greyed on a new
              // map, so that is "insert a child node".
              "xdotool key --delay 150 alt+e Return\n"
              "idle\n"
              // On the canvas: Insert adds a child of the new node, typing titles it.
              "xdotool key --delay 150 Insert\n"
              "idle\n"
              "xdotool type --delay 80 'Idea one'\n"
              "xdotool key --delay 150 Return\n"
              "idle\n"
              "import -window root edited.png\n"
              "xdotool key --delay 100 ctrl+s\n"
              "idle\n"
              // The file menu from the bottom, where the map's menu keeps its save items: "退出",
              // then "保存为 ...".
              "xdotool key --delay 150 alt+f Up Up Return\n"
              "idle\n"
              "xdotool type --delay 80 'Plan A'\n"
              "xdotool key --delay 100 Return\n"
              "idle\n"
              "import -window root saved.png\n"
        + programdrive::End();
    EXPECT_TRUE(Drive(script, 120));
    EXPECT_EQ(Read("title.txt"), "Quorvane 2.1 - 让思想自由奔跑.\n");

    OnStore([](Query& q) {
        EXPECT_EQ(q.get_int("select count(*) from sinfo where stree = 9"), 2);
        const std::string topic = codepage::GbkToUtf8(q.get_text("select sxml from sinfo where sname = ?",
                                                                 {Gbk("中心主题")}));
        EXPECT_NE(topic.find("新思考点"), std::string::npos) << topic.substr(0, 400);
        EXPECT_NE(topic.find("Idea one"), std::string::npos) << topic.substr(0, 600);
        EXPECT_EQ(q.get_int("select count(*) from sinfo where sname = 'Plan A' and stree = 9"), 1);
        EXPECT_GE(q.get_int("select count(*) from snode where pname = 'Plan A'"), 2);
    });
    // The map's autosave file went with its window.
    const auto autosaves = dir / "data" / "Tovrelde" / "Quorvane.2" / "2011";
    EXPECT_TRUE(std::filesystem::is_empty(autosaves));
}

// Two renames in a row in the library tree with the keys (F2, a name typed, Enter; and again):
// each edit starts with the whole name selected, so the second name replaces the first.
TEST_F(GtkRun, TwoRenamesInARowInTheLibraryTreeEachReplaceTheName)
{
    const std::string script = programdrive::StartFocused(dir) +
              // A new map saved under its central topic shows as the third line of the tree.
              "xdotool key --delay 100 ctrl+n\n"
              "idle\n"
              "xdotool key --delay 100 ctrl+s\n"
              "idle\n"
              "xdotool mousemove 110 141 click 1\n"
              "idle\n"
              "xdotool key F2\n"
              "idle\n"
              "import -window root first-edit.png\n"
              "xdotool type --delay 80 'one'\n"
              "xdotool key Return\n"
              "idle\n"
              "xdotool key F2\n"
              "idle\n"
              "import -window root second-edit.png\n"
              "xdotool type --delay 80 'two'\n"
              "xdotool key Return\n"
              "idle\n"
              "import -window root renamed.png\n"
        + programdrive::End();
    EXPECT_TRUE(Drive(script, 120));
    OnStore([](Query& q) {
        EXPECT_EQ(codepage::GbkToUtf8(q.get_text("select group_concat(sname) from sinfo where stree = 9")), "two");
    });
}

// The program draws every window itself: GTK opens the display without loading the OpenGL
// drivers (a software renderer here, with its compiler), which used to be the largest part of a
// start; nor are the TIFF library, which only the PDF export needs, and the archive library,
// which only reading an archive needs. The window still comes up whole and the program ends
// normally.
TEST_F(GtkRun, StartsWithoutLoadingOpenGlDrivers)
{
    const std::string script = programdrive::Start(dir) +
              "xdotool getwindowname $wid > title.txt\n"
              "idle\n"
              "grep -c -E 'libGLX_mesa|_dri\\.so|libLLVM' /proc/$pid/maps > gl.txt || true\n"
              "grep -c -E 'libtiff|libLerc|libjbig|libwebp\\.|libdeflate' /proc/$pid/maps > tiff.txt || true\n"
              "grep -c -E 'libgtk-3' /proc/$pid/maps > gtk.txt || true\n"
              "grep -c -E 'libminizip' /proc/$pid/maps > zip.txt || true\n"
        + programdrive::End();
    EXPECT_TRUE(Drive(script, 60));
    EXPECT_EQ(Read("title.txt"), "Quorvane 2.1 - 让思想自由奔跑.\n");
    EXPECT_EQ(Read("gl.txt"), "0\n");
    // Nor the TIFF library and the libraries it pulls in: only the PDF export needs them.
    EXPECT_EQ(Read("tiff.txt"), "0\n");
    EXPECT_NE(Read("gtk.txt"), "0\n");  // the map was read: GTK is there
    // Nor the archive library: only reading an archive (a MindManager map) needs it.
    EXPECT_EQ(Read("zip.txt"), "0\n");
}

// With no session bus to be found (no address, no bus socket in the runtime folder, no helper
// program to look for one), neither the tray nor GTK's accessibility bridge starts a process to
// search for a bus: the program starts, shows its window and ends without creating a process.
// (Nor does it load the crypto library, needed only for a start password.)
// Where the helper is installed it may find the display's bus, and it is still run.
TEST_F(GtkRun, StartsWithoutAProcessOfItsOwnWhenNoSessionBusCanBeFound)
{
    std::filesystem::create_directories(dir / "bin");  // the search path: no helper in it
    const std::string script =
        "set -e\n"
        "cd '" + dir.string() + "'\n" + programdrive::Helpers() +
        "export XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" + (dir / "config").string() +
        "' XDG_RUNTIME_DIR='" + (dir / "runtime").string() + "'\n"
        "unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS NO_AT_BRIDGE\n"
        "ASAN_OPTIONS=detect_leaks=0 PATH='" + (dir / "bin").string() + "' $(command -v strace) -f -qq -o trace.txt "
        "-e trace=clone,clone3,fork,vfork,connect,close '" BRELLIX_APP "' > out.txt 2> err.txt &\n"
        "pid=$!\n"
        "wid=$(shown '^Quorvane 2.1 - ')\n"
        "xdotool getwindowname $wid > title.txt\n"
        "idle\n"
        "grep -c libcrypto /proc/$(pgrep -P $pid)/maps > crypto.txt || true\n" +
        programdrive::End();
    EXPECT_TRUE(Drive(script, 90));
    EXPECT_EQ(Read("title.txt"), "Quorvane 2.1 - 让思想自由奔跑.\n");
    // No start password is set: the crypto library its hash needs is not loaded.
    EXPECT_EQ(Read("crypto.txt"), "0\n");
    // Threads are made with CLONE_THREAD; anything else is a new process.
    const std::string trace = Read("trace.txt");
    ASSERT_NE(trace.find("CLONE_THREAD"), std::string::npos) << "no trace of the program's threads:\n" << trace;
    int processes = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const bool creates = line.find("clone(") != std::string::npos || line.find("clone3(") != std::string::npos ||
                             line.find("fork(") != std::string::npos;
        if (creates && line.find("CLONE_THREAD") == std::string::npos)
            ++processes;
    }
    if (std::filesystem::exists("/usr/bin/dbus-launch")) {
        EXPECT_GT(processes, 0) << "the installed helper is run to look for the display's bus";
        return;
    }
    EXPECT_EQ(processes, 0) << trace;
    // Whether the display names the accessibility bus is asked over a connection of its own,
    // made first, and kept until GTK has opened its connection: an X server that resets when its
    // last client leaves (as a virtual display started for the program alone does) would
    // otherwise start over between the two, and GTK would wait for it.
    int checkConnection = -1;
    int connections = 0;
    bool closedBeforeGtkConnected = false;
    const std::regex connect(R"(connect\((\d+), \{sa_family=AF_UNIX, sun_path=@?"/tmp/\.X11-unix/)");
    const std::regex close(R"(close\((\d+)[) ])");
    std::istringstream again(trace);
    for (std::string line; std::getline(again, line);) {
        std::smatch found;
        if (std::regex_search(line, found, connect)) {
            if (++connections == 1)
                checkConnection = std::stoi(found[1]);
        } else if (connections == 1 && std::regex_search(line, found, close) && std::stoi(found[1]) == checkConnection) {
            closedBeforeGtkConnected = true;
        }
    }
    EXPECT_GE(connections, 2) << trace;
    EXPECT_FALSE(closedBeforeGtkConnected) << trace;
}

// With no session bus to be found, GTK's file dialog keeps its settings in memory: answered
// with a typed name and Return, it hands the FreeMind file to the import and closes without a
// failed attempt to write its settings to the desktop's store (each such attempt first looks for
// a bus, forking the program to run the helper). Saved, the imported map is in the store.
TEST_F(GtkRun, AnImportThroughTheFileDialogWritesNoSettingsWhenNoSessionBusCanBeFound)
{
    std::filesystem::create_directories(dir / "bin");  // the search path: no helper in it
    std::filesystem::copy_file(BRELLIX_FIXTURES_DIR "/freemind/freemind-testmap.mm", dir / "testmap.mm");
    const std::string script =
        "unset DBUS_SESSION_BUS_ADDRESS GSETTINGS_BACKEND\n" +
        programdrive::Start(dir, "PATH='" + (dir / "bin").string() + "'") +
        "idle\n"
        "xdotool key --delay 100 ctrl+n\n"
        "idle\n"
        // The file menu, its import entry (the third below the first) and that one's FreeMind
        // entry (the third).
        "xdotool key --delay 150 alt+f Down Down Down Right Down Down Return\n"
        "shown '^打开$' > /dev/null\n"
        "xdotool key --delay 150 ctrl+l\n"
        "xdotool type --delay 80 testmap.mm\n"
        "xdotool key --delay 150 Return\n"
        // The dialog looks the name up before it answers: the program is at rest meanwhile.
        "for i in $(seq 3000); do xdotool search --onlyvisible --name '^打开$' > /dev/null || break; sleep 0.1; done\n"
        "idle\n"
        "import -window root imported.png\n"
        "xdotool key --delay 100 ctrl+s\n"
        "idle\n" +
        programdrive::End();
    EXPECT_TRUE(Drive(script, 120));
    EXPECT_EQ(Read("err.txt").find("dconf"), std::string::npos) << Read("err.txt");
    OnStore([](Query& q) {
        EXPECT_EQ(q.get_int("select count(*) from sinfo where stree = 9 and instr(sxml, 'and another subnode') > 0"),
                  1);
    });
}

// The faces the first window draws with are remembered beside the profile after the first start:
// the next start opens them without starting fontconfig (none of its caches is mapped), and draws
// the window exactly as a start that asks fontconfig (one steered to the same configuration by
// FONTCONFIG_FILE, which the remembered answers don't cover).
TEST_F(GtkRun, ALaterStartDrawsItsFirstWindowWithTheRememberedFacesWithoutFontconfig)
{
    const auto start = [&](const std::string& name, const std::string& environment) {
        return programdrive::Start(dir, "BRELLIX_PROFILE=''" + environment) +
               "idle\n"
               "grep -c 'fontconfig/.*\\.cache-' /proc/$pid/maps > " + name + "-caches.txt || true\n"
               "import -window $wid " + name + ".png\n" +
               programdrive::End() + "mv status.txt " + name + "-status.txt\n";
    };
    const std::string script = start("first", "") + "cp config/brellix/fonts.cache remembered.txt\n" +
                               start("later", "") + start("steered", " FONTCONFIG_FILE=/etc/fonts/fonts.conf") +
                               "compare -metric AE later.png steered.png diff.png 2> ae.txt || true\n"
                               "compare -metric AE first.png later.png diff-first.png 2> ae-first.txt || true\n";
    ASSERT_TRUE(RanToTheEnd(programdrive::Run(dir, script, 180)));
    for (const char* run : {"first", "later", "steered"})
        EXPECT_EQ(Read(std::string(run) + "-status.txt"), "exit=0\n") << run;
    EXPECT_NE(Read("first-caches.txt"), "0\n") << "the first start asks fontconfig";
    EXPECT_NE(Read("remembered.txt").find("face\tAR PL UMing CN\t0\t0\t"), std::string::npos);
    EXPECT_EQ(Read("later-caches.txt"), "0\n") << "the remembered faces need no fontconfig";
    EXPECT_NE(Read("steered-caches.txt"), "0\n") << "other steering asks fontconfig again";
    EXPECT_EQ(Read("ae.txt"), "0");
    EXPECT_EQ(Read("ae-first.txt"), "0");
}
