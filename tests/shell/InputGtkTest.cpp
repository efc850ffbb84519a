// Clicks and keys as a person gives them to the built program, on a virtual X display with the
// GTK back end: the floating window moves only while a press on it lasts, stays over the main
// window when that is raised and takes a double click into the sticky-note mode and back; the
// locate page's cells take Chinese and Latin text typed into them (through GTK's input path)
// and its 定位 button's drop part saves the search; Ctrl+F4 closes the active tab (a changed
// map asks first). The store, read through Query afterwards, holds the typed text.
#include "ProgramDriveTest.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using InputGtk = ProgramDriveTest;

TEST_F(InputGtk, FloatingWindowGridTypingAndCtrlF4)
{
    const std::string script = programdrive::Start(dir) +
        "set +e\n"
        "xdotool windowfocus --sync $wid\n"
        "idle\n"
        // The floating window, by its title; its position, and a pixel of the screen.
        "fw=$(shown '^Quorvane Float$')\n"
        "pos() { xdotool getwindowgeometry $fw | sed -n 's/.*Position: \\([0-9-]*,[0-9-]*\\).*/\\1/p'; }\n"
        "pix() { import -window root -crop 1x1+$1+$2 -depth 8 txt:- | tail -1 | sed 's/^[^(]*(\\([^)]*\\)).*/\\1/'; }\n"
        "mains() { xdotool search --onlyvisible --name '^Quorvane 2.1 - ' | wc -l; }\n"
        "echo \"start $(pos)\" > float.txt\n"
        // One click, then the pointer goes elsewhere: the window stays.
        "xdotool mousemove 1255 50 click 1; idle\n"
        "xdotool mousemove 900 400; idle\n"
        "echo \"click $(pos)\" >> float.txt\n"
        // The next press lands where the click did: it waits out the double-click time (500 ms),
        // or the two would make a double click, which puts the window into the sticky-note mode.
        "sleep 0.6\n"
        // Pressed, dragged 100 left and 100 down, released: it follows, then stays.
        "xdotool mousemove 1255 50 mousedown 1; idle\n"
        "xdotool mousemove 1230 75; idle; xdotool mousemove 1205 100; idle\n"
        "xdotool mousemove 1155 150; idle\n"
        "xdotool mouseup 1; idle\n"
        "echo \"drag $(pos)\" >> float.txt\n"
        "xdotool mousemove 700 500; idle\n"
        "echo \"released $(pos)\" >> float.txt\n"
        // The main window raised: the floating window's blue ground still shows at its corner.
        "xdotool windowraise $wid; idle\n"
        "echo \"over $(pix 1136 170)\" >> float.txt\n"
        "import -window root float-raised.png\n"
        // A double click: the sticky-note mode hides the main window; another brings it back.
        "xdotool mousemove 1155 150 click --repeat 2 --delay 80 1; idle\n"
        "echo \"sticky $(mains)\" >> float.txt\n"
        "import -window root sticky.png\n"
        "xdotool mousemove 1155 150 click --repeat 2 --delay 80 1; idle\n"
        "echo \"normal $(mains)\" >> float.txt\n"
        // The locate page (the tools menu's fourth item): text typed into two condition cells.
        "xdotool windowfocus --sync $wid; idle\n"
        "xdotool key --delay 150 alt+t Down Down Down Return; idle\n"
        // The two Chinese characters are put on keys of their own first: xdotool's own way of
        // typing a character the keyboard lacks changes the keyboard map for each one, and a
        // program that reads its keys a little later (a busy machine) finds the key gone.
        "xmodmap -e 'keycode 200 = U9884' -e 'keycode 201 = U7B97'; idle\n"
        "xdotool mousemove 650 177 click 1; idle\n"
        "xdotool type --delay 120 '预算'; idle\n"
        "xdotool key Return; idle\n"
        "xdotool mousemove 810 177 click 1; idle\n"
        "xdotool type --delay 120 'Budget'; idle\n"
        "xdotool key Return; idle\n"
        "import -window root typed.png\n"
        // The 定位 button's drop part (its right end) opens the menu; "保存 ..." asks a name.
        "xdotool mousemove 1268 94 click 1; idle\n"
        "import -window root locate-menu.png\n"
        "xdotool key --delay 150 Down Return; idle\n"
        "xdotool type --delay 80 'GTK search'; idle\n"
        "xdotool key Return; idle\n"
        // Ctrl+F4 closes the page; on a changed map it asks first, and the answer 否 keeps the map.
        "xdotool key ctrl+F4; idle\n"
        "import -window root page-closed.png\n"
        "xdotool key --delay 100 ctrl+n; idle\n"
        "xdotool key --delay 150 Insert; idle\n"
        "xdotool type --delay 80 'Idea'; xdotool key Return; idle\n"
        "xdotool key ctrl+F4\n"
        "question 提示\n"
        "echo \"asked $(xdotool search --onlyvisible --name '^提示$' | wc -l)\" > close.txt\n"
        "import -window root asked.png\n"
        "reply Return; idle\n"
        "xdotool key --delay 100 ctrl+s; idle\n"
        "set -e\n" +
        programdrive::End();
    EXPECT_TRUE(Drive(script, 180));
    EXPECT_EQ(Read("float.txt"), "start 1235,30\n"
                                 "click 1235,30\n"
                                 "drag 1135,130\n"
                                 "released 1135,130\n"
                                 "over 30,90,170\n"
                                 "sticky 0\n"
                                 "normal 1\n");
    EXPECT_EQ(Read("close.txt"), "asked 1\n");

    OnStore([](Query& q) {
        EXPECT_EQ(q.get_int("select count(*) from slook where sname = 'GTK search'"), 1);
        EXPECT_EQ(q.get_int("select count(*) from scond where svalue = ?", {Gbk("预算")}), 1);
        EXPECT_EQ(q.get_int("select count(*) from scond where svalue = 'Budget'"), 1);
        // The map Ctrl+F4 asked about stayed open and was saved.
        EXPECT_EQ(q.get_int("select count(*) from sinfo where stree = 9"), 1);
    });
}
