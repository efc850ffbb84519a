/*
 * Drives the Win32-style file and print dialogs without showing a window. Each ScriptFileDialog
 * call queues one answer, each dialog call takes the next one, and an empty queue reads as Cancel.
 * FileDialogRequests keeps what every call asked for, so the tests can check how the flat
 * structures were translated. The print side works the same way: SetRecorderAnswer decides what
 * PrintDlg returns, and RecordedPrintJobs holds each document printed on a recorder DC, page by
 * page, as a raster image or as a drawing. Strings cross the API as code page 936 bytes built with
 * G, while requests and answers hold UTF-8.
 */
#include "RunTool.h"
#include "ShellTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/FileDialogs.h"
#include "platform/shell/Printing.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using shelltest::G;

namespace {

// Returns the working directory, or an empty string when getcwd fails; the open test compares it
// before and after the dialog.
std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Builds a confirmed answer; filterIndex stays 0 unless a test needs the dialog's filter choice
// written back.
shell::FileDialogAnswer Chosen(std::vector<std::string> paths, int filterIndex = 0)
{
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = std::move(paths);
    answer.filterIndex = filterIndex;
    return answer;
}

} // namespace

// Clearing in both SetUp and TearDown stops answers queued by a failed test from being taken by
// the next test.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { shell::ClearFileDialogScript(); }
    void TearDown() override { shell::ClearFileDialogScript(); }
};

TEST_F(FileDialogTest, ScriptedOpenWithFiltersAndMultipleSelection)
{
    const std::string cwd = CurrentFolder();
    // Pairs of display name and pattern, each ended by a zero, with the list closed by the extra
    // zero the literal adds; nFilterIndex counts from 1, so 2 selects the second pair.
    const char filter[] = "Maps (*.mmap)\0*.mmap\0All files\0*.*\0";
    std::vector<char> buffer(26000, '\0');
    OPENFILENAME ofn;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 2;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    // The initial folder goes in as code page 936 with backslashes, and the request below holds it
    // as UTF-8 with forward slashes.
    const std::string initial = G("C:\\资料");
    ofn.lpstrInitialDir = initial.c_str();
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;

    // The answer's filter index 1 differs from the 2 asked for, so the nFilterIndex check shows
    // the choice is written back.
    shell::ScriptFileDialog(Chosen({"/home/u/图/a.mmap", "/home/u/图/b.mmap"}, 1));
    ASSERT_TRUE(GetOpenFileName(&ofn));
    const shell::FileDialogRequest& asked = shell::FileDialogRequests().back();
    EXPECT_EQ(asked.initialFolder, "C:/资料");
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[1].patterns, "*.*");
    EXPECT_EQ(asked.filterIndex, 2);
    EXPECT_TRUE(asked.multiple);
    // Folder, then the names, each ended by a zero, and a final zero.
    const std::string expected = G("/home/u/图") + '\0' + "a.mmap" + '\0' + "b.mmap" + '\0' + '\0';
    EXPECT_EQ(std::string(buffer.data(), expected.size()), expected);
    // The first name starts just past the folder and its zero, so the offset is the folder's
    // length in code page 936 bytes plus one.
    EXPECT_EQ(ofn.nFileOffset, G("/home/u/图").size() + 1);
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    // OFN_NOCHANGEDIR was set, so choosing files in another folder must leave the working
    // directory where it was.
    EXPECT_EQ(CurrentFolder(), cwd);

    // One file chosen: its full path; Cancel (an empty script): FALSE without an error.
    shell::ScriptFileDialog(Chosen({"/home/u/one.mmap"}));
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(buffer.data(), "/home/u/one.mmap");
    // In "/home/u/one.mmap" the name starts at index 8, just after the third slash, and the
    // extension at 12, just after the dot at 11.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 12);
    // The script is empty now, so this call is Cancel.
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, SaveCasesAndErrors)
{
    struct Case {
        std::string chosen;
        DWORD bufferSize;
        BOOL ok;
        DWORD error;
        std::string result;
    };
    // The third row fails because 8 bytes cannot hold the 19 characters of the chosen path and its
    // zero, so FNERR_BUFFERTOOSMALL is reported and the string is not checked.
    const Case cases[] = {
        {"/tmp/plan", 260, TRUE, 0, "/tmp/plan.mmap"},             // default extension added
        {"/tmp/plan.txt", 260, TRUE, 0, "/tmp/plan.txt"},          // an extension is kept
        {"/tmp/long-name.mmap", 8, FALSE, FNERR_BUFFERTOOSMALL, ""},
        // No code page 936 form: shown with '?', and the file calls still reach the chosen file.
        {"/tmp/\xF0\x9F\x98\x80.mmap", 260, TRUE, 0, "/tmp/?.mmap"},
        {"/tmp/\xC3\x9C" "bersicht", 260, TRUE, 0, "/tmp/?bersicht.mmap"},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(c.bufferSize, '\0');
        // The "x" already in the buffer is the default name offered, and the request's defaultName
        // is checked against it after the call.
        std::strcpy(buffer.data(), "x");
        OPENFILENAME ofn;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = c.bufferSize;
        ofn.lpstrDefExt = "mmap";
        ofn.Flags = OFN_OVERWRITEPROMPT;
        shell::ScriptFileDialog(Chosen({c.chosen}));
        EXPECT_EQ(GetSaveFileName(&ofn), c.ok) << c.chosen;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.chosen;
        if (c.ok) {
            EXPECT_EQ(std::string(buffer.data()), c.result);
            // Repeats the default extension rule: a chosen path with no dot gets ".mmap" appended,
            // so "/tmp/plan" becomes "/tmp/plan.mmap".
            const bool named = c.chosen.find('.') != std::string::npos;
            const std::string chosen = named ? c.chosen : c.chosen + ".mmap";
            // NativePath maps the returned code page 936 string back to the chosen UTF-8 path even
            // where the shown name has '?', so the returned name still reaches the file that was
            // picked.
            EXPECT_EQ(files::NativePath(buffer.data()), chosen);
        }
        EXPECT_TRUE(shell::FileDialogRequests().back().overwritePrompt);
        EXPECT_EQ(shell::FileDialogRequests().back().defaultName, "x");
    }
}

TEST_F(FileDialogTest, FolderChoiceAsksAgainUntilValid)
{
    // In the '|' form, "||" ends the list, so the pair after it is dropped and two filters remain.
    EXPECT_EQ(shell::ParseFilters("Maps|*.mmap|All|*.*||ignored|", true).size(), 2u);
    shell::ScriptFileDialog(Chosen({"/tmp/bad"}));
    shell::ScriptFileDialog(Chosen({"/tmp/good"}));
    std::string chosen;
    std::vector<std::string> validated;
    const std::string title = G("选择导出目录");
    // Both scripted answers get used: the validator refuses "/tmp/bad", so the dialog is shown
    // again; it accepts "/tmp/good", which ends the loop with that folder in chosen.
    ASSERT_TRUE(shell::ChooseFolder(nullptr, title, "/tmp", {"/srv/old"}, chosen, [&](const std::string& folder) {
        validated.push_back(folder);
        return folder == "/tmp/good";
    }));
    EXPECT_EQ(chosen, "/tmp/good");
    EXPECT_EQ(validated, (std::vector<std::string>{"/tmp/bad", "/tmp/good"}));
    const auto& requests = shell::FileDialogRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].title, title);
    EXPECT_EQ(requests[0].shortcuts, (std::vector<std::string>{"/srv/old"}));
    // The repeated request opens in the refused folder, not in the original "/tmp".
    EXPECT_EQ(requests[1].initialFolder, "/tmp/bad");
    EXPECT_FALSE(shell::ChooseFolder(nullptr, title, "/tmp", {}, chosen));  // the script is empty: Cancel
}

// Resets the recorder's answer and its recorded jobs before and after each test, for the same
// reason as the file dialog fixture.
class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override { shell::ResetPrintRecorder(); }
    void TearDown() override { shell::ResetPrintRecorder(); }
};

TEST_F(PrintingTest, PrintedPageIsRecordedWithItsMappingMode)
{
    shell::PrintDialogAnswer answer;
    answer.caps = {"Test", 850, 1100, 100};  // letter at 100 dpi
    answer.copies = 2;
    shell::SetRecorderAnswer(answer);
    PRINTDLG pd;
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_ALLPAGES | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(pd.nCopies, 2);
    HDC dc = pd.hDC;
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 850);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1100);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    // 850 pixels at 100 dpi is 8.5 inches, which is 215.9 mm, reported as 215.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 215);  // millimetres
    EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT);
    EXPECT_TRUE(IsDcPrinting(dc));

    DOCINFO info;
    info.lpszDocName = "Plan";
    EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document yet
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Logical 1000 x 1000 spread over the page.
    SetMapMode(dc, MM_ANISOTROPIC);
    // A window of 1000 by 1000 on a viewport of 850 by 1100 scales x by 0.85 and y by 1.1.
    SetWindowExtEx(dc, 1000, 1000, nullptr);
    SetViewportExtEx(dc, 850, 1100, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT box{100, 100, 200, 200};  // device (85,110)-(170,220)
    // FillRect leaves out the right and bottom edges; the probes at (169,219), which is red, and
    // (170,150), which is white, check this.
    FillRect(dc, &box, red);
    DeleteObject(red);
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, blue);
    // In MM_TEXT one logical unit is one pixel, so the line lies on device row 500 and the text
    // starts at (300,700).
    SetMapMode(dc, MM_TEXT);
    MoveToEx(dc, 0, 500, nullptr);
    LineTo(dc, 850, 500);
    // The old pen goes back in before DeleteObject, so the DC never holds a deleted pen.
    SelectObject(dc, old);
    DeleteObject(blue);
    TextOut(dc, 300, 700, "Plan", 4);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);  // an empty second page
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // Ending the document records one job holding both pages, and the second page is blank.
    const auto& jobs = shell::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].documentName, "Plan");
    EXPECT_FALSE(jobs[0].aborted);
    ASSERT_EQ(jobs[0].pages.size(), 2u);
    const gdi::Surface& page = *jobs[0].pages[0].image;
    struct Probe {
        int x, y;
        COLORREF color;
    };
    const Probe probes[] = {
        {85, 110, RGB(255, 0, 0)},   {169, 219, RGB(255, 0, 0)}, {84, 110, RGB(255, 255, 255)},
        {170, 150, RGB(255, 255, 255)}, {400, 500, RGB(0, 0, 255)}, {400, 501, RGB(255, 255, 255)},
        {10, 10, RGB(255, 255, 255)},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(gdi::PixelColor(page, p.x, p.y), p.color) << p.x << "," << p.y;
    // The text only has to put some black pixel in a 40 by 20 box from its origin, so the choice
    // of font and the shapes of the glyphs do not matter.
    bool textInked = false;
    for (int y = 700; y < 720 && !textInked; ++y)
        for (int x = 300; x < 340 && !textInked; ++x)
            textInked = gdi::PixelColor(page, x, y) == RGB(0, 0, 0);
    EXPECT_TRUE(textInked);
    EXPECT_EQ(gdi::PixelColor(*jobs[0].pages[1].image, 85, 110), RGB(255, 255, 255));
    // The page is saved as PNG in the folder named by the environment variable, or in /tmp, to be
    // looked at by eye; only the save's success is checked.
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    ASSERT_TRUE(gdi::SaveSurfacePng(page, std::string(out ? out : "/tmp") + "/printed-page.png"));
}

TEST_F(PrintingTest, PagesToPrintFollowTheDialogsChoice)
{
    using Set = shell::PageChoice::Set;
    struct Row {
        const char* what;
        shell::PageChoice choice;
        std::vector<int> pages;
    };
    // PageChoice fields as these rows use them: inclusive page ranges counted from 0, which
    // sheets, copies, collate and reverse; an empty range list means every page.
    const std::vector<Row> rows = {
        {"all pages", {}, {0, 1, 2, 3}},
        {"a range", {{{1, 2}}, Set::All, 1, true, false}, {1, 2}},
        {"two ranges, one past the end", {{{3, 3}, {0, 0}, {5, 9}}, Set::All, 1, true, false}, {3, 0}},
        {"two copies collated", {{{0, 1}}, Set::All, 2, true, false}, {0, 1, 0, 1}},
        {"two copies not collated", {{{0, 1}}, Set::All, 2, false, false}, {0, 0, 1, 1}},
        {"reverse", {{}, Set::All, 1, true, true}, {3, 2, 1, 0}},
        {"reverse, two collated copies", {{{1, 2}}, Set::All, 2, true, true}, {2, 1, 2, 1}},
        {"odd sheets of those chosen", {{{1, 3}}, Set::Odd, 1, true, false}, {1, 3}},
        {"even sheets, reversed", {{}, Set::Even, 1, true, true}, {3, 1}},
        {"no copies reads as one", {{}, Set::All, 0, false, false}, {0, 1, 2, 3}},
    };
    // For example, ranges {3,3},{0,0},{5,9} give pages in the order listed, and the range past
    // page 3 adds nothing, so the result is {3,0}; Even picks the second and fourth of the chosen
    // pages, so Even reversed over all four gives {3,1}.
    for (const Row& row : rows)
        EXPECT_EQ(shell::PagesToPrint(4, row.choice), row.pages) << row.what;
    // A document with no pages yields nothing whatever the choice.
    EXPECT_TRUE(shell::PagesToPrint(0, {}).empty());
}

// A printer that keeps drawing as drawing: its pages written as PDF hold the text as text in
// embedded fonts (pdffonts, pdftotext), the picture as one image at its own size (pdfimages),
// and no page-sized picture: the file stays small.
TEST_F(PrintingTest, VectorPagesKeepTextLinesAndPicturesAsDrawing)
{
    shell::PrintDialogAnswer answer;
    // The fifth field makes the recorder keep drawings; 2480 by 3508 pixels at 300 dpi is an A4
    // sheet.
    answer.caps = {"Vector", 2480, 3508, 300, true};
    shell::SetRecorderAnswer(answer);
    PRINTDLG pd;
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_ALLPAGES | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    HDC dc = pd.hDC;
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2480);
    DOCINFO info;
    info.lpszDocName = "Vector";
    ASSERT_GT(StartDoc(dc, &info), 0);

    ASSERT_GT(StartPage(dc), 0);
    HFONT song = CreatePointFont(120, G("宋体").c_str(), dc);
    HFONT arial = CreatePointFont(100, "Arial", dc);
    HGDIOBJ oldFont = SelectObject(dc, song);
    SetBkMode(dc, TRANSPARENT);
    const std::string chinese = G("中文字样 printed words");
    TextOut(dc, 200, 200, chinese.c_str(), static_cast<int>(chinese.size()));
    SelectObject(dc, arial);
    RECT cell{200, 400, 1400, 600};
    DrawText(dc, "Quarterly figures", -1, &cell, DT_LEFT | DT_TOP | DT_SINGLELINE);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, 200, 800, nullptr);
    LineTo(dc, 2000, 1200);
    Rectangle(dc, 200, 1300, 900, 1700);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    // A 4 x 2 picture stretched over 400 x 200 pixels.
    const BITMAPINFO bmi = TopDownInfo32(4, 2);
    const uint32_t bits[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x808080, 0xFFFF00, 0x00FFFF};
    // The 4 by 2 source covers 400 by 200 device pixels; the pdfimages check below expects it
    // stored at 4 by 2, not enlarged.
    StretchDIBits(dc, 1000, 1300, 400, 200, 0, 0, 4, 2, bits, &bmi, DIB_RGB_COLORS, SRCCOPY);
    ASSERT_GT(EndPage(dc), 0);

    ASSERT_GT(StartPage(dc), 0);
    TextOut(dc, 200, 200, "second page", 11);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    SelectObject(dc, oldFont);
    DeleteObject(song);
    DeleteObject(arial);
    DeleteDC(dc);

    const auto& jobs = shell::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 2u);
    // Each vector page has a drawing as wide as the page and no raster image.
    for (const shell::PrintedPage& page : jobs[0].pages) {
        EXPECT_FALSE(page.image);
        ASSERT_TRUE(page.drawing);
        EXPECT_EQ(page.drawing->Width(), 2480);
    }
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    const std::string dir = std::string(out ? out : "/tmp") + "/platform/vector-pages";
    std::filesystem::create_directories(dir);
    const std::string pdf = dir + "/vector.pdf";
    std::string error;
    // 595.276 by 841.89 points is A4, which matches the page's 2480 by 3508 pixels at 300 dpi.
    ASSERT_TRUE(shell::WritePdf(jobs[0], pdf, 595.276, 841.89, error)) << error;
    // No ".part" file may be left beside the finished PDF.
    EXPECT_FALSE(std::filesystem::exists(pdf + ".part"));
    // A raster the size of the page would be far larger than 200 KiB, so staying under that limit
    // shows the pages stayed drawings.
    EXPECT_LT(std::filesystem::file_size(pdf), 200u * 1024);

    using platformtest::RunTool;
    const std::string fonts = RunTool("pdffonts '" + pdf + "'");
    EXPECT_NE(fonts.find("UMing"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
    // pdffonts prints "no" in its embedded column for any font left out, so that word must not
    // appear.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << "every font embedded:\n" << fonts;
    const std::string first = RunTool("pdftotext -f 1 -l 1 '" + pdf + "' -");
    EXPECT_NE(first.find("中文字样 printed words"), std::string::npos) << first;
    EXPECT_NE(first.find("Quarterly figures"), std::string::npos) << first;
    // Page 2's text must begin at offset 0, so nothing from page 1 spilled onto it.
    EXPECT_EQ(RunTool("pdftotext -f 2 -l 2 '" + pdf + "' -").find("second page"), 0u);
    const std::string images = RunTool("pdfimages -list '" + pdf + "'");
    EXPECT_NE(images.find("     4     2  rgb"), std::string::npos) << images;
    // Renders preview images into the output folder for inspection; the result is not checked.
    RunTool("pdftoppm -r 40 -png '" + pdf + "' '" + dir + "/page'");
}

TEST_F(PrintingTest, CancelNoPrinterAndAbort)
{
    PRINTDLG pd;
    pd.Flags = PD_RETURNDC;
    shell::PrintDialogAnswer answer;
    answer.ok = false;
    shell::SetRecorderAnswer(answer);
    // An answer with ok false is Cancel: FALSE, no extended error and no DC.
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.hDC, nullptr);
    // answer.ok is still false here, yet the missing printer is what gets reported.
    answer.printerPresent = false;
    shell::SetRecorderAnswer(answer);
    EXPECT_FALSE(PrintDlg(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);

    // A printer DC made without the dialog: 100 by 100 pixels at 72 dpi.
    HDC dc = shell::CreatePrinterDC({"Test", 100, 100, 72});
    DOCINFO info;
    ASSERT_GT(StartDoc(dc, &info), 0);
    EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);  // one document at a time
    ASSERT_GT(StartPage(dc), 0);
    // Aborting ends the document early: the job is still recorded, marked aborted, and EndDoc then
    // has no document to end.
    ASSERT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    ASSERT_EQ(shell::RecordedPrintJobs().size(), 1u);
    EXPECT_TRUE(shell::RecordedPrintJobs()[0].aborted);
    DeleteDC(dc);
    EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);  // a deleted printer DC is no longer known
}
