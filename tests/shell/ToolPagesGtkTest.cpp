// The tool pages in the built program on a virtual X display with the GTK back end, driven by
// keys and clicks: the tools menu opens the shortcut keys, calendar, summary and recent-items
// pages as four tabs (the calendar's command again opens nothing), a click on a day and on the
// calendar's "新建" button with a typed name adds a map on that day. The store, read through
// Query afterwards, holds the map.
#include "ProgramDrive.h"
#include "store/Database.h"
#include "store/Query.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using programdrive::ReadAll;

TEST(ToolPagesGtk, TheToolsMenuOpensThePagesAndTheCalendarAddsAMapOnTheClickedDay)
{
    const std::filesystem::path dir = programdrive::FreshFolder("gtk-pages");
    ASSERT_FALSE(dir.empty()) << "BRELLIX_TEST_OUT is not set";
    const std::string script = programdrive::Start(dir) +
              "xdotool windowfocus --sync $wid\n"
              "idle\n"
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
    const int rc = programdrive::Run(dir, script, 150);
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "done\n");

    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_EQ(q.get_int("select count(*) from sinfo where sname = 'GTK plan' and stree = 9 and slist = 0"), 1);
        // Made for a day: its time is that day's local midnight.
        const long long date = static_cast<long long>(q.get_double("select sdate from sinfo where sname = 'GTK plan'"));
        std::time_t seconds = static_cast<std::time_t>(date);
        std::tm local{};
        ASSERT_NE(localtime_r(&seconds, &local), nullptr);
        EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
    }
    std::filesystem::current_path(previous);
}
