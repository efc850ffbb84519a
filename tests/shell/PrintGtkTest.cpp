// A table, a document and a map printed from the built program's menus through GTK's print
// dialog on a virtual X display. The dialog starts with the choices kept from an earlier start
// (the print-to-file printer writing a PDF, and pages 1 to 2 of the first print), which the test
// writes beforehand, and is answered with Return. Outside tools judge the files: pdfinfo counts
// the pages, pdffonts lists the embedded fonts and pdftotext reads the words back.
#include "ProgramDriveTest.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using programdrive::Output;

namespace {

// Prints from the file menu of the active tab (its print entry is the sixth), answers the
// dialog and moves the PDF written to `name`.
std::string PrintTo(const std::string& name)
{
    return "xdotool key alt+f; idle\n"
           "xdotool key --delay 150 Down Down Down Down Down Return\n"
           "dialog=$(shown '^打印$')\n"
           // The dialog selects the kept printer once the desktop has listed it.
           "sleep 2\n"
           "import -window root dialog-" + name + ".png\n"
           "xdotool key Return\n"
           "await printed.pdf\n"
           "idle\n"
           "sleep 0.5; mv printed.pdf '" + name + "'\n";
}

} // namespace

using PrintGtk = ProgramDriveTest;

TEST_F(PrintGtk, TableDocumentAndMapPrintAsTextThroughTheDialog)
{
    // What the dialog chose at an earlier start: GTK's own settings file, with pages 1 to 2
    // (counted from 0 there) of the print that follows.
    std::filesystem::create_directories(dir / "config" / "brellix");
    std::ofstream(dir / "config" / "brellix" / "print-settings.ini")
        << "[Print Settings]\n"
           "printer=Print to File\n"
           "output-file-format=pdf\n"
           "output-uri=file://" << (dir / "printed.pdf").string() << "\n"
           "print-pages=ranges\n"
           "page-ranges=0-1\n";
    const std::string script = programdrive::Start(dir, "LANGUAGE=C") +
                               "idle\n"
                               // A new table, a word in its first cell and one in its last
                               // row: the cells in use take two pages.
                               "xdotool key --delay 150 alt+f Down Down Return; idle\n"
                               "xdotool type --delay 60 Alpha; xdotool key Return; idle\n"
                               "xdotool key --delay 30 --repeat 48 Down; idle\n"
                               "xdotool type --delay 60 Omega; xdotool key Return; idle\n"
                               + PrintTo("table.pdf") +
                               // A new document with a line of text.
                               "xdotool key --delay 150 alt+f Down Return; idle\n"
                               "xdotool type --delay 60 'Searchable words here'; idle\n"
                               + PrintTo("document.pdf") +
                               // A new map whose central topic is titled.
                               "xdotool key --delay 100 ctrl+n; idle\n"
                               "xdotool type --delay 60 Gamma; xdotool key Return; idle\n"
                               + PrintTo("map.pdf") +
                               "import -window root printed.png\n"
                               // The program asks about the unsaved items; Tab moves to 是 (discard them).
                               + programdrive::End("question 提示\nreply Tab Return\n");
    EXPECT_TRUE(RanToTheEnd(programdrive::Run(dir, script, 240)));

    struct Printed {
        const char* file;
        const char* words;
        int pages;  // 0: any number
    };
    const Printed printed[] = {{"table.pdf", "Alpha", 2}, {"document.pdf", "Searchable words here", 1},
                               {"map.pdf", "Gamma", 1}};
    for (const Printed& p : printed) {
        const std::string pdf = (dir / p.file).string();
        ASSERT_TRUE(std::filesystem::exists(pdf)) << p.file << "\n" << Read("err.txt");
        const std::string info = Output("pdfinfo '" + pdf + "'");
        EXPECT_NE(info.find("Pages:           " + std::to_string(p.pages) + "\n"), std::string::npos)
            << p.file << "\n" << info;
        const std::string fonts = Output("pdffonts '" + pdf + "'");
        EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << p.file << "\n" << fonts;
        const std::string text = Output("pdftotext -layout '" + pdf + "' -");
        EXPECT_NE(text.find(p.words), std::string::npos) << p.file << "\n" << text;
        // Drawing, not a picture of each page: a page costs a few kilobytes.
        EXPECT_LT(std::filesystem::file_size(pdf), 150u * 1024 * static_cast<unsigned>(p.pages)) << p.file;
        Output("pdftoppm -r 40 -png -f 1 -l 1 '" + pdf + "' '" + (dir / p.file).string() + "'");
    }
}
