// The side bars moved with the mouse in the built program on a virtual X display with the GTK
// back end: dragging the left bar's band shows the outline of where it would land, released
// in the middle it floats in a window of its own titled "导航栏" that the desktop keeps with
// the main window (transient for it); its caption dragged past the screen's corner leaves it
// on the screen; after a restart it floats at the same place, and a double click on its
// caption docks it back.
#include "ProgramDriveTest.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using DockingGtk = ProgramDriveTest;

TEST_F(DockingGtk, ABarDraggedFloatsWithItsCaptionStaysOnScreenAndDocksBack)
{
    const std::string script = programdrive::Start(dir) +
        "set +e\n"
        "idle\n"
        "pix() { import -window root -crop 1x1+$1+$2 -depth 8 txt:- | tail -1 | sed 's/^[^(]*(\\([^)]*\\)).*/\\1/'; }\n"
        "floating() { xdotool search --onlyvisible --name '^导航栏$' | head -1; }\n"
        "where() { xdotool getwindowgeometry $1 | sed -n 's/.*Position: \\([0-9-]*,[0-9-]*\\).*/\\1/p'; }\n"
        // The band of the left bar, pressed and dragged into the middle of the window.
        "xdotool mousemove 140 60 mousedown 1; idle\n"
        "xdotool mousemove 200 120; idle; xdotool mousemove 400 300; idle\n"
        "xdotool mousemove 600 350; idle\n"
        "import -window root dragging.png\n"
        // The outline's thick frame: dark on its edge, the window's face inside.
        "echo \"edge $(pix 461 400) inside $(pix 470 400)\" > docking.txt\n"
        "xdotool mouseup 1; idle\n"
        "fw=$(floating)\n"
        "echo \"floats $(where $fw) $(xdotool getwindowgeometry $fw | sed -n 's/.*Geometry: //p')\" >> docking.txt\n"
        "xprop -id $fw WM_TRANSIENT_FOR | grep -qi \"$(printf '0x%x' $wid)\" && echo transient >> docking.txt\n"
        "import -window root floating.png\n"
        // Its caption dragged to the screen's top-left corner, over the menu bar where no side
        // takes it: the window stops at the screen's edges.
        "xdotool mousemove 500 350 mousedown 1; idle\n"
        "xdotool mousemove 300 200; idle; xdotool mousemove 2 5; idle\n"
        "xdotool mouseup 1; idle\n"
        "echo \"moved $(where $(floating))\" >> docking.txt\n"
        "xdotool windowfocus --sync $wid; idle\n"
        "set -e\n" +
        programdrive::End() +
        "set +e\n" + programdrive::Launch() +
        "wid=$(shown '^Quorvane 2.1 - '); idle\n"
        "fw=$(floating)\n"
        "echo \"restarted $(where $fw)\" >> docking.txt\n"
        "import -window root restarted.png\n"
        "eval $(xdotool getwindowgeometry --shell $fw)\n"
        "xdotool mousemove $((X + 40)) $((Y + 8)) click --repeat 2 --delay 80 1; idle\n"
        "echo \"docked $(xdotool search --onlyvisible --name '^导航栏$' | wc -l)\" >> docking.txt\n"
        "import -window root docked.png\n"
        "xdotool windowfocus --sync $wid; idle\n"
        "set -e\n" +
        programdrive::End();
    EXPECT_TRUE(Drive(script, 240));
    EXPECT_EQ(Read("docking.txt"), "edge 64,64,64 inside 212,208,200\n"
                                   "floats 460,342 202x220\n"
                                   "transient\n"
                                   "moved 0,0\n"
                                   "restarted 0,0\n"
                                   "docked 0\n");
}
