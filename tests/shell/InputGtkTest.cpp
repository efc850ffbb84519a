// Clicks and keys as a person gives them to the built program, on a virtual X display with the
// GTK back end: the floating window moves only while a press on it lasts, stays over the main
// window when that is raised and takes a double click into the sticky-note mode and back; the
// locate page's cells take Chinese and Latin text typed into them (through GTK's input path)
// and its 定位 button's drop part saves the search; Ctrl+F4 closes the active tab (a changed
// map asks first). The store, read through Query afterwards, holds the typed text.
#include "ProgramDrive.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using programdrive::ReadAll;

TEST(InputGtk, FloatingWindowGridTypingAndCtrlF4)
{
    const std::filesystem::path dir = programdrive::FreshFolder("gtk-input");
    ASSERT_FALSE(dir.empty()) << "BRELLIX_TEST_OUT is not set";
    const std::string script = programdrive::Start(dir) +
        "set +e\n"
        "xdotool windowfocus --sync $wid\n"
        "sleep 1\n"
        // The floating window, by its title; its position, and a pixel of the screen.
        "fw=''\n"
        "for i in $(seq 1 50); do\n"
        "  for w in $(xdotool search --onlyvisible --pid $pid); do\n"
        "    [ \"$(xdotool getwindowname $w)\" = 'Quorvane Float' ] && fw=$w\n"
        "  done\n"
        "  [ -n \"$fw\" ] && break; sleep 0.1\n"
        "done\n"
        "pos() { xdotool getwindowgeometry $fw | sed -n 's/.*Position: \\([0-9-]*,[0-9-]*\\).*/\\1/p'; }\n"
        "pix() { import -window root -crop 1x1+$1+$2 -depth 8 txt:- | tail -1 | sed 's/^[^(]*(\\([^)]*\\)).*/\\1/'; }\n"
        // Waits up to 20 s until the number of visible main windows is $1 (a busy machine is slow).
        "mains() { xdotool search --onlyvisible --name '^Quorvane 2.1 - ' | wc -l; }\n"
        "await_mains() { for i in $(seq 1 200); do [ \"$(mains)\" = \"$1\" ] && break; sleep 0.1; done; }\n"
        "echo \"start $(pos)\" > float.txt\n"
        // One click, then the pointer goes elsewhere: the window stays.
        "xdotool mousemove 1255 50 click 1; sleep 0.6\n"
        "xdotool mousemove 900 400; sleep 0.6\n"
        "echo \"click $(pos)\" >> float.txt\n"
        // Pressed, dragged 100 left and 100 down, released: it follows, then stays.
        "xdotool mousemove 1255 50 mousedown 1; sleep 0.4\n"
        "xdotool mousemove 1230 75; sleep 0.2; xdotool mousemove 1205 100; sleep 0.2\n"
        "xdotool mousemove 1155 150; sleep 0.4\n"
        "xdotool mouseup 1; sleep 0.5\n"
        "echo \"drag $(pos)\" >> float.txt\n"
        "xdotool mousemove 700 500; sleep 0.5\n"
        "echo \"released $(pos)\" >> float.txt\n"
        // The main window raised: the floating window's blue ground still shows at its corner.
        "xdotool windowraise $wid; sleep 0.8\n"
        "echo \"over $(pix 1136 170)\" >> float.txt\n"
        "import -window root float-raised.png\n"
        // A double click: the sticky-note mode hides the main window; another brings it back.
        "xdotool mousemove 1155 150 click --repeat 2 --delay 80 1; await_mains 0; sleep 1\n"
        "echo \"sticky $(mains)\" >> float.txt\n"
        "import -window root sticky.png\n"
        "xdotool mousemove 1155 150 click --repeat 2 --delay 80 1; await_mains 1; sleep 1\n"
        "echo \"normal $(mains)\" >> float.txt\n"
        // The locate page (the tools menu's fourth item): text typed into two condition cells.
        "xdotool windowfocus --sync $wid; sleep 0.5\n"
        "xdotool key --delay 150 alt+t Down Down Down Return; sleep 3\n"
        "xdotool mousemove 650 177 click 1; sleep 0.5\n"
        "xdotool type --delay 120 '预算'; sleep 0.3\n"
        "xdotool key Return; sleep 0.5\n"
        "xdotool mousemove 810 177 click 1; sleep 0.5\n"
        "xdotool type --delay 120 'Budget'; sleep 0.3\n"
        "xdotool key Return; sleep 0.5\n"
        "import -window root typed.png\n"
        // The 定位 button's drop part (its right end) opens the menu; "保存 ..." asks a name.
        "xdotool mousemove 1268 94 click 1; sleep 2\n"
        "import -window root locate-menu.png\n"
        "xdotool key --delay 150 Down Return; sleep 2\n"
        "xdotool type --delay 80 'GTK search'; sleep 0.3\n"
        "xdotool key Return; sleep 1\n"
        // Ctrl+F4 closes the page; on a changed map it asks first, and the answer 否 keeps the map.
        "xdotool key ctrl+F4; sleep 1\n"
        "import -window root page-closed.png\n"
        "xdotool key --delay 100 ctrl+n; sleep 1\n"
        "xdotool key --delay 150 Insert; sleep 0.3\n"
        "xdotool type --delay 80 'Idea'; xdotool key Return; sleep 0.5\n"
        "xdotool key ctrl+F4\n"
        "for i in $(seq 1 100); do [ -n \"$(xdotool search --onlyvisible --name '^提示$')\" ] && break; sleep 0.1; done\n"
        "echo \"asked $(xdotool search --onlyvisible --name '^提示$' | wc -l)\" > close.txt\n"
        "import -window root asked.png\n"
        "xdotool key Return; sleep 1\n"
        "xdotool key --delay 100 ctrl+s; sleep 2\n"
        "set -e\n" +
        programdrive::End();
    const int rc = programdrive::Run(dir, script, 180);
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n");
    EXPECT_EQ(ReadAll(dir / "float.txt"), "start 1235,30\n"
                                          "click 1235,30\n"
                                          "drag 1135,130\n"
                                          "released 1135,130\n"
                                          "over 30,90,170\n"
                                          "sticky 0\n"
                                          "normal 1\n");
    EXPECT_EQ(ReadAll(dir / "close.txt"), "asked 1\n");

    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_EQ(q.get_int("select count(*) from slook where sname = 'GTK search'"), 1);
        EXPECT_EQ(q.get_int("select count(*) from scond where svalue = ?", {Gbk("预算")}), 1);
        EXPECT_EQ(q.get_int("select count(*) from scond where svalue = 'Budget'"), 1);
        // The map Ctrl+F4 asked about stayed open and was saved.
        EXPECT_EQ(q.get_int("select count(*) from sinfo where stree = 9"), 1);
    }
    std::filesystem::current_path(previous);
}
