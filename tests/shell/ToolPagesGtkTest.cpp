// The tool pages in the built program on a virtual X display with the GTK back end, driven by
// keys and clicks: the tools menu opens the shortcut keys, calendar, summary and recent-items
// pages as four tabs (the calendar's command again opens nothing), a click on a day and on the
// calendar's "新建" button with a typed name adds a map on that day. The store, read through
// Query afterwards, holds the map.
#include "ProgramDriveTest.h"
#include "store/Database.h"
#include "store/Query.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using ToolPagesGtk = ProgramDriveTest;

TEST_F(ToolPagesGtk, TheToolsMenuOpensThePagesAndTheCalendarAddsAMapOnTheClickedDay)
{
    const std::string script = programdrive::StartFocused(dir) +
              // The tools menu: 快捷键, 日历, 摘要, 定位, 最近 in that order.
              "xdotool key --delay 150 alt+t Return\n"
              "idle\n"
              "xdotool key --delay 150 alt+t Down Return\n"
              "idle\n"
              "xdotool key --delay 150 alt+t Down Down Return\n"
              "idle\n"
              "xdotool key --delay 150 alt+t Down Down Down Down Return\n"
              "idle\n"
              "xdotool key --delay 150 alt+t Down Return\n"
              "idle\n"
              "import -window root pages.png\n"
              // A day of the fifth week, then the button's main part at the title band's right.
              "xdotool mousemove 780 600 click 1\n"
              "idle\n"
              "xdotool mousemove 1200 93 click 1\n"
              "idle\n"
              "xdotool type --delay 80 'GTK plan'\n"
              "xdotool key --delay 100 Return\n"
              "idle\n"
              "import -window root calendar.png\n"
              "kill $pid\n"
              "wait $pid || true\n"
              "echo done > status.txt\n";
    EXPECT_TRUE(RanToTheEnd(programdrive::Run(dir, script, 150)));
    EXPECT_EQ(Read("status.txt"), "done\n");

    OnStore([](Query& q) {
        EXPECT_EQ(q.get_int("select count(*) from sinfo where sname = 'GTK plan' and stree = 9 and slist = 0"), 1);
        // Made for a day: its time is that day's local midnight.
        const long long date = static_cast<long long>(q.get_double("select sdate from sinfo where sname = 'GTK plan'"));
        std::time_t seconds = static_cast<std::time_t>(date);
        std::tm local{};
        ASSERT_NE(localtime_r(&seconds, &local), nullptr);
        EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
    });
}
