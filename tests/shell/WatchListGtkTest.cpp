// The watch list used as a user does in the built program, on a virtual X display with the GTK
// back end: a new map is saved, added to the watch list from its "思考点" menu, and after the
// program ends and starts again the watch-list pane still lists it; a tag typed on the pane's
// header line (a double click opens its editor) narrows the list. The store's row and the screen
// judge: the pane's date lines are drawn in green (0x008000), so the green pixels in the left bar
// grow by a date line while the map is listed.
#include "ProgramDriveTest.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using programdrive::Output;

namespace {

// Pixels of the date lines' green in the left bar's pane, below the toolbar (whose arrows are green).
int GreenPixels(const std::filesystem::path& shot)
{
    const std::string count = Output("convert '" + shot.string() +
                                     "' -crop 290x640+0+90 +repage -fill white -fuzz 12% +opaque 'rgb(0,128,0)' "
                                     "-fill black -opaque 'rgb(0,128,0)' -negate -format '%[fx:mean*w*h]' info:");
    return static_cast<int>(std::atof(count.c_str()) + 0.5);
}

} // namespace

using WatchListGtk = ProgramDriveTest;

TEST_F(WatchListGtk, AMapWatchedFromItsMenuIsInTheWatchListAfterARestart)
{
    // A first start makes the store; the left bar then starts on the watch list (page 0).
    ASSERT_TRUE(Drive(programdrive::Start(dir) + "idle\n" + programdrive::End(), 60));
    OnStore([](Query& q) { EXPECT_TRUE(q.execute("update ainit set abar = 0")); });

    // A new map with a child "alpha", saved with Ctrl+S, then "思考点" > "加入到关注列表" (the
    // twelfth entry).
    const std::string watch = programdrive::Start(dir) +
                              "idle\n"
                              "xdotool key --delay 100 ctrl+n\n"
                              "idle\n"
                              "xdotool key --delay 100 Insert\n"
                              "idle\n"
                              "xdotool type --delay 60 alpha\n"
                              "xdotool key Return\n"
                              "idle\n"
                              "xdotool key --delay 100 ctrl+s\n"
                              "idle\n"
                              "import -window root before.png\n"
                              "xdotool key --delay 150 alt+n Down Down Down Down Down Down Down Down Down Down Down "
                              "Return\n"
                              "idle\n"
                              "import -window root watched.png\n" +
                              programdrive::End();
    ASSERT_TRUE(RanToTheEnd(programdrive::Run(dir, watch, 90)));
    EXPECT_TRUE(EndedByItself());
    OnStore([](Query& q) { EXPECT_EQ(q.get_int("select count(*) from sinfo where stree = 9 and sconcern = 1"), 1); });

    // Started again: the watch list shows the map from the store. Its header line is the list's
    // first line, below the page's caption: a tag no map carries empties the list, the map's own
    // tag finds it again.
    auto search = [](const std::string& tag, const std::string& shot) {
        return "xdotool mousemove 70 105 click --repeat 2 --delay 80 1\n"
               "idle\n"
               "xdotool type --delay 60 " + tag + "\n"
               "xdotool key Return\n"
               "idle\n"
               "import -window root " + shot + "\n";
    };
    const std::string again = programdrive::Start(dir) +
                              "idle\n"
                              "import -window root restarted.png\n" +
                              search("beta", "searched-beta.png") + search("alpha", "searched-alpha.png") +
                              programdrive::End();
    ASSERT_TRUE(RanToTheEnd(programdrive::Run(dir, again, 60)));
    EXPECT_TRUE(EndedByItself());

    const int before = GreenPixels(dir / "before.png");
    const int afterWatch = GreenPixels(dir / "watched.png");
    const int afterRestart = GreenPixels(dir / "restarted.png");
    // A date line ("yyyymmdd" in green) is some dozens of pixels.
    EXPECT_GT(afterWatch, before + 20) << before << " " << afterWatch;
    EXPECT_GT(afterRestart, before + 20) << before << " " << afterRestart;
    EXPECT_EQ(GreenPixels(dir / "searched-beta.png"), before);
    EXPECT_GT(GreenPixels(dir / "searched-alpha.png"), before + 20);
}
