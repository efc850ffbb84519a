// A map tab used with the mouse and the menus in the built program, on a virtual X display with
// the GTK back end: a new child is dragged out of the central topic (its rubber band shown
// during the drag), the map is exported as a picture through GTK's save dialog and printed
// through the print-to-PDF path, and saved. Outside tools judge the files. After a file dialog
// the keys go where they went before it: Ctrl+F4 still closes the tab.
#include "ProgramDriveTest.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using programdrive::Output;

using MapGtk = ProgramDriveTest;

TEST_F(MapGtk, DragExportPrintAndSaveWithMouseAndMenus)
{
    const std::string script =
        programdrive::Start(dir, "BRELLIX_PRINT_TO_PDF='" + (dir / "printed.pdf").string() + "'") +
              "idle\n"
              "xdotool key --delay 100 ctrl+n\n"
              "idle\n"
              // The central topic is found on the screen by its fill (the right end of its gradient);
              // 9 pixels beyond its right edge is the handle a new child is dragged out of.
              "import -window root new.png\n"
              "geo=$(convert new.png -fill black -fuzz 4% +opaque 'rgb(255,255,200)' -format '%@' info:)\n"
              "echo \"$geo\" > topic.txt\n"
              "w=${geo%%x*}; rest=${geo#*x}; h=${rest%%+*}; rest=${rest#*+}; x=${rest%%+*}; y=${rest#*+}\n"
              "hx=$((x + w + 9)); hy=$((y + h / 2))\n"
              "xdotool mousemove $hx $hy\n"
              "idle\n"
              "xdotool mousedown 1\n"
              "xdotool mousemove $((hx + 33)) $((hy - 42))\n"
              "idle\n"
              "xdotool mousemove $((hx + 93)) $((hy - 122))\n"
              "idle\n"
              "import -window root dragging.png\n"
              "xdotool mouseup 1\n"
              "idle\n"
              // File, Export (the fourth entry below "new map"), its picture entry. GTK's save
              // dialog opens in the program's current folder with the name selected: only the
              // name is typed, since a typed path is completed by the dialog as it goes and a
              // fast typist loses letters to it. The first type (BMP) adds ".bmp".
              // The keys are typed ahead in one burst: each goes to the menu level open when the
              // program takes it.
              "xdotool key --delay 40 alt+f Down Down Down Down Right Down Down Down Down Down Return\n"
              "idle\n"
              "import -window root export-dialog.png\n"
              "xdotool type --delay 40 shot\n"
              "import -window root export-typed.png\n"
              "xdotool key --delay 100 Return\n"
              // The save dialog checks the typed name with work of its own after Return, while
              // the program itself is at rest: the picture being written shows the dialog is gone.
              "await shot.bmp\n"
              "idle\n"
              "import -window root exported.png\n"
              // File, Print: written as PDF without the dialog.
              "xdotool key alt+f\n"
              "idle\n"
              "xdotool key --delay 150 Down Down Down Down Down Return\n"
              "idle\n"
              "xdotool key --delay 100 ctrl+s\n"
              "idle\n"
        + programdrive::End();
    EXPECT_TRUE(Drive(script, 120));

    // The picture: the client area and its margins, as BMP.
    const std::string bmp = (dir / "shot.bmp").string();
    const std::string size = Output("identify -format '%m %w %h' '" + bmp + "'");
    int w = 0, h = 0;
    char format[16] = {};
    EXPECT_EQ(std::sscanf(size.c_str(), "%15s %d %d", format, &w, &h), 3) << size;
    EXPECT_EQ(std::string(format).substr(0, 3), "BMP");
    EXPECT_GT(w, 600);
    EXPECT_GT(h, 400);

    // The printed page: a valid one-page PDF whose rendering carries the map (not all white).
    const std::string pdf = (dir / "printed.pdf").string();
    EXPECT_NE(Output("qpdf --check '" + pdf + "'").find("No syntax or stream encoding errors"), std::string::npos);
    Output("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + (dir / "page").string() + "'");
    const std::string mean = Output("convert '" + (dir / "page.png").string() + "' -colorspace gray -format '%[fx:mean]' info:");
    EXPECT_LT(std::atof(mean.c_str()), 0.9999) << mean;
    EXPECT_GT(std::atof(mean.c_str()), 0.9) << mean;

    // The dragged child was saved with the map, placed by its offsets.
    OnStore([](Query& q) {
        const std::string xml =
            codepage::GbkToUtf8(q.get_text("select sxml from sinfo where sname = ?", {Gbk("中心主题")}));
        const size_t child = xml.find("Name=\"新思考点\"");
        ASSERT_NE(child, std::string::npos) << xml.substr(0, 600);
        // Released above the topic: drawn where it was dropped, so its vertical offset is not 0.
        const size_t shift = xml.find("Vshift=\"", child);
        ASSERT_NE(shift, std::string::npos);
        EXPECT_NE(xml.substr(shift, 10), "Vshift=\"0\"") << xml.substr(child, 200);
    });
}

// A file dialog closed: the keys reach the map again, and Ctrl+F4 on the changed map asks
// before it closes the tab (the question's answer 否 keeps it).
TEST_F(MapGtk, CtrlF4AsksAfterAFileDialogWasCancelled)
{
    const std::string script = programdrive::Start(dir) +
        "idle\n"
        "xdotool key --delay 100 ctrl+n\n"
        "idle\n"
        "xdotool key --delay 150 Insert; idle\n"
        "xdotool type --delay 80 'Idea'; xdotool key Return; idle\n"
        // File, Import, its first entry: GTK's open dialog, cancelled.
        "xdotool key --delay 40 alt+f Down Down Down Right Return\n"
        "idle\n"
        "shown '^打开$' > /dev/null\n"
        "import -window root import-dialog.png\n"
        "xdotool key --delay 100 Escape\n"
        "idle\n"
        "xdotool key ctrl+F4\n"
        "question 提示\n"
        "echo \"asked $(xdotool search --onlyvisible --name '^提示$' | wc -l)\" > close.txt\n"
        "import -window root asked.png\n"
        "reply Return; idle\n"
        "xdotool key --delay 100 ctrl+s; idle\n" +
        programdrive::End();
    EXPECT_TRUE(Drive(script, 120));
    EXPECT_EQ(Read("close.txt"), "asked 1\n");
}
