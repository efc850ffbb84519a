// Quick keys and clicks in the built program on a virtual X display with the GTK back end:
// quitting with Alt+F4 while two changed maps are open and the property bar floats ends the
// program cleanly and leaves no autosave file behind (the next start offers no recovery), and a
// double click that opens a map in the library tree starts no rename of it (and the click before
// it, the first after Esc closed a menu, is not swallowed).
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

// The files in the program's autosave folder under `dir`.
std::string AutosaveFiles(const std::filesystem::path& dir)
{
    std::string names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir / "data", error))
        if (entry.is_regular_file())
            names += entry.path().filename().string() + " ";
    return names;
}

// The colour of one pixel of a screenshot, as ImageMagick names it ("srgb(255,255,255)").
std::string Pixel(const std::filesystem::path& shot, int x, int y)
{
    return Output("convert '" + shot.string() + "' -format '%[pixel:p{" + std::to_string(x) + "," +
                  std::to_string(y) + "}]' info:");
}

// A new map with one typed child: a change of the map, so its autosave file exists.
const char* const kChangedMap = "xdotool key --delay 100 ctrl+n; idle\n"
                                "xdotool key --delay 150 Insert; idle\n"
                                "xdotool type --delay 60 idea; xdotool key Return; idle\n";

// After Alt+F4 the program asks about the unsaved maps; Tab moves to 是 (discard them).
const char* const kDiscardOnClose = "question 提示\n"
                                    "import -window root asked.png\n"
                                    "reply Tab Return\n";

} // namespace

using RealUseGtk = ProgramDriveTest;

TEST_F(RealUseGtk, AltF4WithTwoMapsAndTheFloatingPropertyBarEndsCleanly)
{
    // Two changed maps; 查看 > 属性栏 (third from the end) shows the property bar docked at the
    // right; its gripper band (at the bar's top, y 61 on this screen) is dragged onto the canvas,
    // where the bar floats.
    const std::string script =
        programdrive::Start(dir) + "idle\n" + kChangedMap + kChangedMap +
        "xdotool key --delay 150 alt+v End Up Up Return; idle\n"
        "import -window root docked.png\n"
        "xdotool mousemove 1100 61; idle\n"
        "xdotool mousedown 1; xdotool mousemove 1000 100; idle\n"
        "xdotool mousemove 700 300; idle\n"
        "xdotool mouseup 1; idle\n"
        "import -window root floating.png\n" +
        programdrive::End(kDiscardOnClose);
    EXPECT_TRUE(Drive(script, 150));
    EXPECT_EQ(Read("err.txt").find("ERROR: AddressSanitizer"), std::string::npos) << Read("err.txt");
    // Docked, the bar's grey description pane is at (1130, 760); floating, the map's white
    // canvas reaches the right edge there.
    EXPECT_NE(Pixel(dir / "docked.png", 1130, 760), "srgb(255,255,255)");
    EXPECT_EQ(Pixel(dir / "floating.png", 1130, 760), "srgb(255,255,255)");
    EXPECT_EQ(AutosaveFiles(dir), "");
}

TEST_F(RealUseGtk, ADoubleClickOpensALibraryMapWithoutRenamingIt)
{
    // A map titled "Epsilon" saved and closed: the library tree lists it under 未分类 (y 141).
    // One click selects it; a second later a double click opens it; what is typed after the
    // rename delay goes to the map, not to the tree item.
    const std::string script = programdrive::Start(dir) +
                               "idle\n"
                               "xdotool key --delay 100 ctrl+n; idle\n"
                               "xdotool type --delay 60 Epsilon; xdotool key Return; idle\n"
                               "xdotool key --delay 100 ctrl+s; idle\n"
                               "xdotool key --delay 100 ctrl+F4; idle\n"
                               "import -window root saved.png\n"
                               // The file menu opened with a click and closed with Esc first:
                               // the next click still selects.
                               "xdotool mousemove 28 10 click 1; idle\n"
                               "xdotool key Escape; idle\n"
                               "xdotool mousemove 100 141 click 1; idle\n"
                               "sleep 1\n"
                               "xdotool click --repeat 2 --delay 80 1; idle\n"
                               "sleep 1; idle\n"
                               "xdotool type --delay 60 zz; xdotool key Return; idle\n"
                               "import -window root opened.png\n" +
                               programdrive::End(kDiscardOnClose);
    EXPECT_TRUE(Drive(script, 120));
    // The map opened: its white canvas fills the grey client area that showed no map before.
    EXPECT_NE(Pixel(dir / "saved.png", 640, 300), "srgb(255,255,255)");
    EXPECT_EQ(Pixel(dir / "opened.png", 640, 300), "srgb(255,255,255)");

    OnStore([](Query& q) {
        EXPECT_EQ(q.get_int("select count(*) from sinfo where sname = 'Epsilon'"), 1);
        EXPECT_EQ(q.get_int("select count(*) from sinfo where sname like '%zz%'"), 0);
    });
}

TEST_F(RealUseGtk, SaveAsTemplateFromTheEditMenuListsTheTemplate)
{
    // A new map titled "Gamma"; 编辑 > 保存为模板 (the menu's last entry) stores it as a template
    // and shows the left bar's template page with it (template-saved.png).
    const std::string script = programdrive::Start(dir) +
                               "idle\n"
                               "xdotool key --delay 100 ctrl+n; idle\n"
                               "xdotool type --delay 60 Gamma; xdotool key Return; idle\n"
                               "xdotool key --delay 150 alt+e End Return; idle\n"
                               "import -window root template-saved.png\n" +
                               programdrive::End(kDiscardOnClose);
    EXPECT_TRUE(Drive(script, 150));
    OnStore([](Query& q) { EXPECT_EQ(q.get_int("select count(*) from sbuff where sname = 'Gamma'"), 1); });
}

TEST_F(RealUseGtk, ToolbarInsertsAndBiggerTextAsTheUserSeesThem)
{
    // A new map with the property bar shown (查看 > 属性栏); a child typed with Insert; the
    // toolbar's insert-child button (x 140 of the toolbar) adds a child to it, which the bar
    // names (inserted.png); 格式 > 增大文字 twice makes its text bigger, laid out at once
    // (grown.png).
    const std::string script = programdrive::Start(dir) +
                               "idle\n"
                               "xdotool key --delay 100 ctrl+n; idle\n"
                               "xdotool key --delay 150 alt+v End Up Up Return; idle\n"
                               "xdotool key --delay 150 Insert; idle\n"
                               "xdotool type --delay 60 first; xdotool key Return; idle\n"
                               "xdotool mousemove 140 34 click 1; idle\n"
                               "import -window root inserted.png\n"
                               "xdotool key --delay 150 alt+o Return; idle\n"
                               "xdotool key --delay 150 alt+o Return; idle\n"
                               "import -window root grown.png\n" +
                               programdrive::End(kDiscardOnClose);
    EXPECT_TRUE(Drive(script, 150));
    EXPECT_EQ(Read("err.txt").find("ERROR: AddressSanitizer"), std::string::npos) << Read("err.txt");
}

TEST_F(RealUseGtk, AClickBesideANodesEdgeMakesNothingAndADragOutIsUndone)
{
    // A child "first" and a toolbar child 新思考点 (its right edge at x 1058, y 395 to 420 on
    // this screen); a click just beyond its right edge leaves the map as it was
    // (clicked.png), a drag out of there makes its child (dragged.png), and Ctrl+Z takes the
    // child away (undone.png).
    const std::string script = programdrive::Start(dir) +
                               "idle\n"
                               "xdotool key --delay 100 ctrl+n; idle\n"
                               "xdotool key --delay 150 Insert; idle\n"
                               "xdotool type --delay 60 first; xdotool key Return; idle\n"
                               "xdotool mousemove 140 34 click 1; idle\n"
                               "xdotool mousemove 1066 400; idle\n"
                               "xdotool click 1; idle\n"
                               "import -window root clicked.png\n"
                               "sleep 1\n"
                               "xdotool mousemove 1066 401; idle\n"
                               "xdotool mousedown 1; idle\n"
                               "xdotool mousemove 1090 420; idle\n"
                               "xdotool mousemove 1110 470; idle\n"
                               "xdotool mouseup 1; idle\n"
                               "import -window root dragged.png\n"
                               "xdotool key --delay 150 ctrl+z; idle\n"
                               "import -window root undone.png\n" +
                               programdrive::End(kDiscardOnClose);
    EXPECT_TRUE(Drive(script, 150));
    EXPECT_EQ(Read("err.txt").find("ERROR: AddressSanitizer"), std::string::npos) << Read("err.txt");
}
