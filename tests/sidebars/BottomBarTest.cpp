// The bottom bar on a real store in a temporary folder: a node's text, table, picture and file
// pages saved before another node is shown and read back when it returns, imports from text,
// CSV and workbook files, attached files (empty, large, unreadable), exports that stay inside
// the chosen folder, and screenshots of every page.
#include "SidebarsTestSupport.h"

#include "../spreadsheet/LibreOffice.h"
#include "grid/CUGGrid.h"
#include "grid/CUGTab.h"
#include "imaging/CxImage.h"
#include "platform/base/Locale.h"
#include "platform/controls/RichEdit.h"
#include "platform/shell/FileDialogs.h"
#include "sidebars/CMyBarBottom.h"
#include "spreadsheet/ExcelBook.h"
#include "store/StoreGeneration.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

using namespace sidebarstest;

namespace {

// Draws a checkerboard of 10-pixel squares, alternating between `colour` and a fixed yellow, and
// returns it encoded as `type`. For example, pixel (15, 3) gives 15/10 + 3/10 = 1, which is odd,
// so it takes `colour`; pixel (5, 5) gives 0, so it is yellow. The pattern lets an exported
// picture's size and format be checked, and a preview be seen in a screenshot.
std::vector<BYTE> Picture(int width, int height, COLORREF colour, DWORD type = CxImageFormat::Png)
{
    CxImage image;
    image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, type);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelColor(x, y, (x / 10 + y / 10) % 2 ? colour : RGB(255, 230, 120));
    return Encoded(image, type);
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, so a
// missing export fails the comparison instead of throwing.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs `command` through popen and collects only its standard output, in 256-byte chunks. If the
// pipe cannot be opened, the result is empty, which no expectation in these tests accepts.
std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

// Overrides the bar's clock, its warnings and its text-format menu. Tests can then fix the time,
// read each warning as a string instead of a message box, and pick a menu entry without a popup.
class TestBar : public CMyBarBottom {
public:
    std::int64_t now = 1294999200;  // Friday 2011-01-14 10:00 UTC
    std::vector<std::string> warnings;
    // The entry that ChooseTextFormat returns. Tests set 1 for bold and 2 for underline before a
    // right click.
    UINT menuChoice = 0;
    // Counts the calls to ChooseTextFormat, so a test can tell whether a click offered the menu at
    // all.
    int menusShown = 0;

protected:
    std::int64_t Now() const override { return now; }
    void Warn(const CString& text) override { warnings.push_back(text.str()); }
    UINT ChooseTextFormat(CPoint) override
    {
        ++menusShown;
        return menuChoice;
    }
};

// Each test builds its own host window and TestBar on a store made in SetUp, with the file-dialog
// script and the locale reset around it.
class BottomBar : public SidebarsTest {
protected:
    void SetUp() override
    {
        SidebarsTest::SetUp();
        // Opening the pane creates the store. The pane is destroyed at once, so only the bar under
        // test stays on screen.
        OpenPane(200, 200);  // makes the store
        pane.DestroyWindow();
        shell::ClearFileDialogScript();
        savedLocale_ = locale::Current();
        // A fixed number format makes strings such as "1,023 字节" and "  3.500000" match on any
        // machine. The caller's settings are saved first and restored in TearDown.
        locale::Set(locale::Settings{".", ","});
    }
    void TearDown() override
    {
        // A test that stops before MakeBar has no windows, so each one is destroyed only if it
        // exists. The bar, a child of host, is destroyed before its parent.
        if (bar.GetSafeHwnd()) bar.DestroyWindow();
        if (host.GetSafeHwnd()) host.DestroyWindow();
        shell::ClearFileDialogScript();
        locale::Set(savedLocale_);
        SidebarsTest::TearDown();
    }
    // The bar fills a visible popup host of the given size and gets control id 124. RunUntilIdle
    // lets the layout messages run before any test measures placements.
    void MakeBar(int width = 720, int height = 300)
    {
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "bar",
                                  WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
        ASSERT_TRUE(bar.Create(&host, CRect(0, 0, width, height), 124));
        backend.RunUntilIdle();
    }
    // Shows node `node` of map `map`, which saves the node shown before it. FinishLoading fills
    // the picture strip at once, so the strip can be counted right after Show.
    void Show(const char* map, const char* node, const char* title = "节点")
    {
        bar.ShowMapNode(CString(map), Gbk("思维导图"), Gbk(title), CString(node));
        bar.Pictures().FinishLoading();
        backend.RunUntilIdle();
    }
    std::string PageText()
    {
        CString text;
        bar.Text().GetWindowText(text);
        return text.str();
    }
    // An empty cell can give a null pointer, which becomes "" so it compares as an empty string.
    std::string Cell(int col, long row)
    {
        const char* text = bar.Grid().QuickGetText(col, row);
        return text ? text : "";
    }
    // A file in the test's folder (UTF-8 name), its full path as the dialog answers it.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = folder_ / name;
        // The temporary stream writes and closes at the end of this statement, so the file is
        // complete before any dialog answer names it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Queues one accepted file-dialog answer for the bar's next dialog. The tests pass 1 as the
    // filter for a workbook and 2 for CSV, matching the formats they import and export.
    static void Answer(std::vector<std::string> paths, int filter = 0)
    {
        shell::FileDialogAnswer answer;
        answer.ok = true;
        answer.paths = std::move(paths);
        answer.filterIndex = filter;
        shell::ScriptFileDialog(answer);
    }
    // create_directories also makes the missing parents. For example, "deep/out" creates "deep" as
    // well.
    std::filesystem::path Folder(const std::string& name)
    {
        const std::filesystem::path path = folder_ / name;
        std::filesystem::create_directories(path);
        return path;
    }
    // Runs pending messages and repaints the host before the capture, so the PNG shows the
    // finished layout.
    void Shot(const std::string& name)
    {
        backend.RunUntilIdle();
        host.UpdateWindow();
        ASSERT_TRUE(headless::SaveWindowPng(host.GetSafeHwnd(), OutFile(name)));
    }
    // Page visibility in the order text, table, picture, file. The tab test treats these indices
    // as the bar's page numbers.
    std::vector<bool> Visible()
    {
        CWnd* pages[] = {&bar.Text(), &bar.Grid(), &bar.Pictures(), &bar.Files()};
        std::vector<bool> shown;
        for (CWnd* page : pages) shown.push_back((page->GetStyle() & WS_VISIBLE) != 0);
        return shown;
    }
    // Converts the child's screen rectangle into its parent's client coordinates, so positions
    // compare against the host's 720-wide layout.
    static CRect Placed(CWnd& child)
    {
        CRect rect;
        child.GetWindowRect(&rect);
        child.GetParent()->ScreenToClient(&rect);
        return rect;
    }

    CWnd host;
    TestBar bar;
    locale::Settings savedLocale_;
};

TEST_F(BottomBar, FourPagesUnderATitleSwitchedByTheTabStrip)
{
    MakeBar(720, 300);
    ASSERT_EQ(bar.Tabs().GetItemCount(), 4);
    const char* labels[] = {"      文字       ", "      表格       ", "      图像       ", "      文件       "};
    for (int i = 0; i < 4; ++i) {
        CString label;
        bar.Tabs().GetItemText(i, label);
        EXPECT_EQ(label.str(), G(labels[i]));
    }
    EXPECT_EQ(bar.Title().TitleText().str(), G("图: 无, 节点: 无"));
    EXPECT_EQ(Visible(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(bar.Grid().GetNumberCols(), 15);
    EXPECT_EQ(bar.Grid().GetNumberRows(), 30);

    // Title on top, the strip at the bottom, every page between them.
    EXPECT_EQ(Placed(bar.Title()), CRect(0, 0, 720, 20));
    // In a 300-pixel-high bar, the 20-pixel strip sits at 280..300 and the title at 0..20. That
    // leaves 20..280 for the pages.
    EXPECT_EQ(Placed(bar.Tabs()), CRect(0, 280, 720, 300));
    for (CWnd* page : std::initializer_list<CWnd*>{&bar.Text(), &bar.Grid(), &bar.Pictures(), &bar.Files()})
        EXPECT_EQ(Placed(*page), CRect(0, 20, 720, 280));

    // A click on a tab shows its page.
    for (int page : {3, 1, 2, 0}) {
        const CRect tab = bar.Tabs().GetItem(page)->m_rectTab;
        const LPARAM at = MAKELPARAM(tab.CenterPoint().x, tab.CenterPoint().y);
        // A press and release at the tab's centre, sent straight to the strip so no real mouse is
        // needed.
        bar.Tabs().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        bar.Tabs().SendMessage(WM_LBUTTONUP, 0, at);
        backend.RunUntilIdle();
        std::vector<bool> expected(4, false);
        expected[static_cast<size_t>(page)] = true;
        EXPECT_EQ(Visible(), expected) << page;
        EXPECT_EQ(bar.CurrentPage(), page);
    }
}

TEST_F(BottomBar, PagesAreSavedBeforeAnotherNodeIsShownAndReadBack)
{
    MakeBar();
    Show("7", "N12", "第一");
    EXPECT_EQ(bar.Title().TitleText().str(), G("图: 思维导图, 节点: 第一"));
    EXPECT_EQ(PageText(), "");
    // The apostrophes must come back verbatim from the store. The store check after the switch
    // looks for "it's".
    bar.Text().SetText(Gbk("it's 节点 'one'"));
    bar.Grid().QuickSetText(2, 3, "it's a cell");

    Show("7", "N13", "第二");
    // Switching away from N12 wrote one text row in yfile and one table row in yfile2, keyed by
    // map 7 and node 12.
    EXPECT_EQ(Int("select count(*) from yfile where sid = 7 and nodeid = 12"), 1);
    EXPECT_EQ(Int("select count(*) from yfile2 where sid = 7 and nodeid = 12"), 1);
    EXPECT_NE(Text("select yinfo from yfile where sid = 7 and nodeid = 12").find("it's"), std::string::npos);
    // The new node starts with an empty text and table. Nothing of N12's pages carries over.
    EXPECT_EQ(PageText(), "");
    EXPECT_EQ(Cell(2, 3), "");
    bar.Text().SetText(CString("second"));

    Show("7", "N12", "第一");
    EXPECT_EQ(PageText(), G("it's 节点 'one'"));
    EXPECT_EQ(Cell(2, 3), "it's a cell");
    EXPECT_NE(Text("select yinfo from yfile where sid = 7 and nodeid = 13").find("second"), std::string::npos);

    // Showing the same node again writes its pages and reloads nothing: the edit stays.
    bar.Text().SetText(CString("edited"));
    bar.Grid().QuickSetText(0, 0, "edited cell");
    Show("7", "N12", "第一");
    EXPECT_EQ(PageText(), "edited");
    EXPECT_NE(Text("select yinfo from yfile where sid = 7 and nodeid = 12").find("edited"), std::string::npos);
    EXPECT_NE(Text("select yinfo from yfile2 where sid = 7 and nodeid = 12").find("edited cell"), std::string::npos);
    // The repeated write updated the existing row, so the node still has exactly one text row.
    EXPECT_EQ(Int("select count(*) from yfile where sid = 7 and nodeid = 12"), 1);

    // The main window's close saves through SaveAll.
    bar.Text().SetText(CString("at close"));
    EXPECT_TRUE(bar.SaveAll());
    EXPECT_NE(Text("select yinfo from yfile where sid = 7 and nodeid = 12").find("at close"), std::string::npos);
}

TEST_F(BottomBar, ATableIsWrittenWhenItChangedOnItsOwnNode)
{
    MakeBar();
    Show("7", "N1");
    bar.Grid().QuickSetText(0, 0, "same");
    Show("7", "N2");
    const std::string first = Text("select yinfo from yfile2 where sid = 7 and nodeid = 1");
    ASSERT_NE(first.find("same"), std::string::npos);
    // Node 2's table edited to what node 1's was: it is node 2's change and is written.
    bar.Grid().QuickSetText(0, 0, "same");
    Show("7", "N3");
    EXPECT_EQ(Text("select yinfo from yfile2 where sid = 7 and nodeid = 2"), first);

    // An unchanged table is written once; a table read back and left alone is not written.
    bar.Grid().QuickSetText(1, 1, "third");
    // The first save writes the change and returns true. The second finds nothing new since that
    // write and returns false.
    EXPECT_TRUE(bar.SaveNodeTable());
    EXPECT_FALSE(bar.SaveNodeTable());
    Show("7", "N1");
    EXPECT_EQ(Cell(0, 0), "same");
    EXPECT_FALSE(bar.SaveNodeTable());
    bar.Grid().QuickSetText(0, 0, "changed");
    EXPECT_TRUE(bar.SaveNodeTable());
    // A node whose table was never touched gets no table row.
    Show("7", "N4");
    Show("7", "N5");
    EXPECT_EQ(Int("select count(*) from yfile2 where nodeid = 4"), 0);
    EXPECT_EQ(Int("select count(*) from yfile where nodeid = 4"), 1);
}

TEST_F(BottomBar, NodesWithoutRowsShowAnEmptyTextAndAnEmpty15By30Table)
{
    // A two-sheet XML workbook. The first sheet declares 20 columns, which the grid takes on when
    // the node is shown.
    const std::string workbook =
        "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
        "<Worksheet ss:Name=\"one\"><Table ss:ExpandedColumnCount=\"20\" ss:ExpandedRowCount=\"40\">"
        "<Row><Cell><Data ss:Type=\"String\">a1</Data></Cell></Row></Table></Worksheet>"
        "<Worksheet ss:Name=\"two\"><Table ss:ExpandedColumnCount=\"2\" ss:ExpandedRowCount=\"2\">"
        "<Row><Cell><Data ss:Type=\"String\">b1</Data></Cell></Row></Table></Worksheet></Workbook>";
    ASSERT_TRUE(Sql("insert into yfile2(sid, nodeid, yinfo) values (7, 5, ?)", {workbook}));
    // A stored RTF text. The page shows its plain words without the RTF markup.
    ASSERT_TRUE(Sql("insert into yfile(sid, nodeid, yinfo) values (7, 5, ?)", {std::string("{\\rtf1 plain words}")}));
    ASSERT_TRUE(Sql("insert into yfile2(sid, nodeid, yinfo) values (7, 8, 'not a workbook')"));
    MakeBar();
    Show("7", "N5");
    EXPECT_EQ(PageText(), "plain words");
    EXPECT_EQ(bar.Grid().GetNumberSheets(), 2);
    EXPECT_EQ(bar.Grid().GetNumberCols(), 20);
    EXPECT_EQ(Cell(0, 0), "a1");

    Show("7", "N6");
    EXPECT_EQ(PageText(), "");
    EXPECT_EQ(bar.Grid().GetNumberSheets(), 1);
    EXPECT_EQ(bar.Grid().GetNumberCols(), 15);
    EXPECT_EQ(bar.Grid().GetNumberRows(), 30);
    // The sheet tabs from N5's two-sheet table are gone for a node with no table row.
    EXPECT_EQ(bar.Grid().GetTabWnd()->GetTabCount(), 0);
    EXPECT_EQ(Cell(0, 0), "");

    // A stored text that is no workbook leaves the empty table too.
    Show("7", "N8");
    EXPECT_EQ(bar.Grid().GetNumberCols(), 15);
    EXPECT_EQ(Cell(0, 0), "");
}

TEST_F(BottomBar, KeysThatAreNotNumbersReadAndWriteNothing)
{
    ASSERT_TRUE(Sql("insert into yfile(sid, nodeid, yinfo) values (7, 12, 'stored')"));
    MakeBar();
    // Map ids that are not plain numbers: one with extra SQL words, an empty one and one with a
    // trailing semicolon. For each, nothing is read, SaveNodeText refuses and no file is attached.
    for (const char* map : {"7 or 1=1", "", "7;"}) {
        Show(map, "N12");
        EXPECT_EQ(PageText(), "") << map;
        bar.Text().SetText(CString("typed"));
        EXPECT_FALSE(bar.SaveNodeText());
        Answer({Write("a.txt", "x")});
        EXPECT_EQ(bar.AddNodeFiles(), 0);
    }
    // The same rule applies to a node code with extra words after its number: the table is not
    // saved.
    Show("7", "N12 or 1=1");
    EXPECT_FALSE(bar.SaveNodeTable());
    // Only the row inserted at the start remains, and no file row was added by any of the loop's
    // attempts.
    EXPECT_EQ(Int("select count(*) from yfile"), 1);
    EXPECT_EQ(Int("select count(*) from xfile2"), 0);
    shell::ClearFileDialogScript();
}

// A store put in the place of the one the pages were read from (a restore) gets nothing of them:
// neither what was typed nor the table is written, the node is read again from the new store
// when it is shown, and from then on its pages are written as usual. Let go of, the bar shows no
// node and no rows of the old store (whose ids would name other rows in the new one).
TEST_F(BottomBar, PagesReadFromAReplacedStoreAreNeverWrittenIntoTheNewOne)
{
    MakeBar();
    Answer({Write("old.txt", "old file")});
    Show("7", "N12");
    ASSERT_EQ(bar.AddNodeFiles(), 1);
    bar.Text().SetText(CString("typed before"));
    bar.Grid().QuickSetText(1, 1, "cell before");
    ASSERT_TRUE(Sql("insert into yfile(sid, nodeid, yinfo) values (7, 12, 'restored')"));
    // Advancing the store generation marks the store as replaced. The pages typed above were read
    // under the previous generation.
    store::StoreGeneration::Advance();

    EXPECT_FALSE(bar.SaveNodeText());
    EXPECT_FALSE(bar.SaveNodeTable());
    // SaveAll writes none of the old pages either. The check below finds the row still reads
    // "restored" and no table row exists.
    bar.SaveAll();
    Show("7", "N12");
    EXPECT_EQ(PageText(), "restored");
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_EQ(Text("select yinfo from yfile where sid = 7 and nodeid = 12"), "restored");
    EXPECT_EQ(Int("select count(*) from yfile2"), 0);
    bar.Text().SetText(CString("typed after"));
    // Once the node has been read from the new store, switching away writes its text as usual.
    Show("7", "N13");
    EXPECT_NE(Text("select yinfo from yfile where sid = 7 and nodeid = 12").find("typed after"), std::string::npos);

    Show("7", "N12");
    ASSERT_EQ(bar.Files().GetItemCount(), 1);
    bar.Text().SetText(CString("typed again"));
    store::StoreGeneration::Advance();
    // StoreReplaced drops the shown node: no map id, no text, no file rows and no title. The later
    // SaveAll has nothing to write.
    bar.StoreReplaced();
    EXPECT_TRUE(bar.MapId().IsEmpty());
    EXPECT_EQ(PageText(), "");
    EXPECT_EQ(bar.Files().GetItemCount(), 0);
    EXPECT_EQ(bar.Title().TitleText().str(), "");
    bar.SaveAll();
    EXPECT_EQ(Text("select yinfo from yfile where sid = 7 and nodeid = 12").find("typed again"), std::string::npos);
    shell::ClearFileDialogScript();
}

TEST_F(BottomBar, TextImportsAndTheContextMenuFormatsTheSelection)
{
    MakeBar();
    Show("7", "N12");
    // Two CRLF-ended lines give three lines in the edit control, the last one empty after the
    // final line break.
    Answer({Write("note.txt", G("第一行\r\nsecond line\r\n"))});
    bar.ImportTextFile();
    EXPECT_EQ(PageText().substr(0, 6), G("第一行"));
    EXPECT_EQ(bar.Text().GetLineCount(), 3);
    EXPECT_NE(PageText().find("second line"), std::string::npos);
    // The text import asks with a single file-type filter.
    EXPECT_EQ(shell::FileDialogRequests().back().filters.size(), 1u);
    // Imported text is stored at the next save only.
    EXPECT_EQ(Int("select count(*) from yfile"), 0);
    EXPECT_TRUE(bar.SaveNodeText());

    // A right click on the text page offers the menu; entry 1 makes the selection bold.
    bar.Text().SetSel(0, 3);
    bar.menuChoice = 1;
    // The menu count rises to 2 after the next right press, which is sent without a release, so
    // the menu is offered on the press.
    bar.Text().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    bar.Text().SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(bar.menusShown, 1);
    bar.Text().SetSel(0, 3);
    EXPECT_TRUE(bar.Text().HasEffect(CFE_BOLD));
    bar.menuChoice = 2;
    bar.Text().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    bar.Text().SetSel(0, 3);
    EXPECT_TRUE(bar.Text().HasEffect(CFE_UNDERLINE));
    // A plain click offers nothing.
    bar.Text().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    bar.Text().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(bar.menusShown, 2);
    Shot("bottom-bar-text.png");
}

TEST_F(BottomBar, TablesImportFromCsvAndWorkbooksIntoTheFirst30RowsAnd15Columns)
{
    MakeBar();
    Show("7", "N12");
    bar.Grid().QuickSetText(5, 0, "kept");
    std::string csv = "a,b,\"c,d\"\r\n";
    for (int i = 0; i < 20; ++i) csv += std::to_string(i) + (i < 19 ? "," : "\r\n");
    for (int line = 2; line < 35; ++line) csv += "line" + std::to_string(line) + "\r\n";
    Answer({Write("table.csv", csv)}, 2);
    bar.ImportTable();
    EXPECT_EQ(Cell(0, 0), "a");
    EXPECT_EQ(Cell(2, 0), "c,d");
    // Row 0 of the CSV has only three fields, so column 5 keeps what was typed there before the
    // import.
    EXPECT_EQ(Cell(5, 0), "kept");
    EXPECT_EQ(Cell(14, 1), "14");
    EXPECT_EQ(bar.Grid().GetNumberCols(), 15);
    EXPECT_EQ(Cell(0, 29), "line29");
    EXPECT_EQ(bar.Grid().GetNumberRows(), 30);
    // What lay beyond the rows and columns taken is named.
    ASSERT_EQ(bar.warnings.size(), 1u);
    EXPECT_NE(bar.warnings[0].find(G("35 行 20 列")), std::string::npos) << bar.warnings[0];

    const std::string xls = (folder_ / "book.xls").string();
    {
        ExcelBook book;
        book.CreateNew(1);
        ExcelSheet* sheet = book.GetWorksheet(0);
        sheet->Cell(0, 0)->SetInteger(42);
        sheet->Cell(0, 1)->SetDouble(3.5);
        sheet->Cell(1, 0)->SetString(G("文字").c_str());
        sheet->Cell(1, 1)->SetWideString(u"宽字");
        // Row 40 makes the sheet 41 rows deep. The warning therefore names 41 rows and 2 columns.
        sheet->Cell(40, 0)->SetInteger(7);  // beyond the rows taken
        ASSERT_TRUE(book.SaveAs(xls.c_str()));
    }
    Answer({xls}, 1);
    bar.ImportTable();
    // Integers come in right-aligned to width 10, and doubles with six decimals in the same width.
    EXPECT_EQ(Cell(0, 0), "        42");
    EXPECT_EQ(Cell(1, 0), "  3.500000");
    EXPECT_EQ(Cell(0, 1), G("文字"));
    EXPECT_EQ(Cell(1, 1), G("宽字"));
    // The workbook overwrites only the cells it holds. The quoted CSV field from the earlier
    // import is still in column 2.
    EXPECT_EQ(Cell(2, 0), "c,d");  // outside what the workbook holds
    EXPECT_EQ(bar.Grid().GetNumberRows(), 30);
    ASSERT_EQ(bar.warnings.size(), 2u);
    EXPECT_NE(bar.warnings[1].find(G("41 行 2 列")), std::string::npos) << bar.warnings[1];
    // A broken workbook or a missing file imports nothing.
    Answer({Write("broken.xls", "no workbook")}, 1);
    bar.ImportTable();
    Answer({(folder_ / "missing.csv").string()}, 2);
    bar.ImportTable();
    EXPECT_EQ(Cell(0, 0), "        42");
    bar.SelectPage(CMyBarBottom::kTablePage);
    Shot("bottom-bar-table.png");
}

// Files of this desktop are UTF-8 without a mark: a Linux editor's text and the office
// suite's CSV export come in as the same code-page text as files in the code page do.
TEST_F(BottomBar, TextAndCsvInUtf8AsThisDesktopWritesThemImportAsCodePageText)
{
    MakeBar();
    Show("7", "N12");
    const std::string fixtures = BRELLIX_FIXTURES_DIR "/text/";
    for (const char* file : {"outline-vim-utf8.txt", "outline-gbk.txt"}) {
        SCOPED_TRACE(file);
        Answer({fixtures + file});
        bar.ImportTextFile();
        // Both fixtures, one in UTF-8 without a mark and one in the code page, must give the same
        // page text, tabs of the outline included.
        EXPECT_EQ(PageText().substr(0, 8), G("项目计划"));
        EXPECT_NE(PageText().find(G("\t\t访谈用户")), std::string::npos);
    }

    Answer({fixtures + "table-libreoffice-utf8.csv"}, 2);
    bar.ImportTable();
    EXPECT_EQ(Cell(0, 0), G("项目"));
    EXPECT_EQ(Cell(2, 1), G("每月,含水电"));
    EXPECT_EQ(Cell(1, 1), "3200");
    EXPECT_EQ(Cell(2, 2), G("说 \"好\""));
    EXPECT_EQ(Cell(0, 2).substr(0, 4), G("Café").substr(0, 4));
    // The same table in the code page reads the same.
    std::string gbk = codepage::Utf8ToGbk(ReadFile(fixtures + "table-libreoffice-utf8.csv"));
    bar.Grid().QuickSetText(0, 0, "");
    Answer({Write("table-gbk.csv", gbk)}, 2);
    bar.ImportTable();
    EXPECT_EQ(Cell(0, 0), G("项目"));
    EXPECT_EQ(Cell(2, 1), G("每月,含水电"));
}

// The table page is a table like the table window's: a click and typing fill a cell, a
// double click opens the cell's editor on its text, and the node keeps what was typed.
TEST_F(BottomBar, TheTablePageTakesTypingAndDoubleClicksLikeATable)
{
    MakeBar();
    Show("7", "N12");
    bar.SelectPage(CMyBarBottom::kTablePage);
    backend.RunUntilIdle();
    MyCug& grid = bar.Grid();
    // Clicks go to the grid's cell window, which takes the mouse, not to the grid itself.
    HWND cells = grid.GetGridWnd()->m_hWnd;
    // The centre of a cell in the cell window's coordinates, taken from GetCellRect.
    const auto middle = [&](int col, long row) {
        RECT r{};
        grid.GetCellRect(col, row, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    backend.Click(cells, middle(1, 1));
    backend.RunUntilIdle();
    EXPECT_EQ(grid.GetCurrentCol(), 1);
    EXPECT_EQ(grid.GetCurrentRow(), 1);
    backend.TypeText("预算");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_EQ(Cell(1, 1), G("预算"));

    grid.QuickSetText(2, 3, "old");
    backend.Click(cells, middle(2, 3));
    backend.Click(cells, middle(2, 3));  // the second click of a double click
    backend.RunUntilIdle();
    EXPECT_TRUE(grid.IsEditing());
    // End moves to the end of the existing text, so the typed "er" is appended and "old" becomes
    // "older".
    backend.PressKey(VK_END);
    backend.TypeText("er");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(Cell(2, 3), "older");
    Shot("bottom-bar-table-typed.png");

    // Stored with the node, and read back when it is shown again.
    EXPECT_TRUE(bar.SaveNodeTable());
    Show("7", "N13");
    EXPECT_EQ(Cell(1, 1), "");
    Show("7", "N12");
    EXPECT_EQ(Cell(1, 1), G("预算"));
    EXPECT_EQ(Cell(2, 3), "older");
}

TEST_F(BottomBar, TheTableExportsAsAWorkbookAndCsvThatTheOfficeSuiteReads)
{
    MakeBar();
    Show("7", "N12");
    bar.Grid().QuickSetText(0, 0, "name");
    bar.Grid().QuickSetText(1, 0, G("数量").c_str());
    bar.Grid().QuickSetText(0, 1, "a, b");
    bar.Grid().QuickSetText(1, 1, "12");
    const std::filesystem::path work = Folder("export");
    // Filter 1 exports a workbook and filter 2 a CSV, both from the same grid.
    Answer({(work / "Dump.xls").string()}, 1);
    ASSERT_TRUE(bar.ExportNodeTable());
    EXPECT_EQ(shell::FileDialogRequests().back().defaultName, "Dump.xls");
    Answer({(work / "dump.csv").string()}, 2);
    ASSERT_TRUE(bar.ExportNodeTable());
    // A UTF-8 mark, then all 15 columns of row 0 joined by 14 commas, the empty ones included.
    const std::string firstLine = "\xEF\xBB\xBF" "name,数量,,,,,,,,,,,,,\r\n";  // UTF-8 after its mark
    EXPECT_EQ(ReadFile(work / "dump.csv").substr(0, firstLine.size()), firstLine);

    std::string log;
    const std::filesystem::path judged = Folder("judged");
    // The office suite converts the exported workbook to CSV in its own profile folder. A result
    // of 0 means it converted; otherwise its log is printed.
    ASSERT_EQ(libreoffice::Convert((work / "Dump.xls").string(), libreoffice::CsvFilter(), judged.string(),
                                   (folder_ / "office").string(), log),
              0)
        << log;
    const std::string csv = ReadFile(judged / "Dump.csv");
    // The office suite's CSV holds only the filled columns. The comma-holding cell below must come
    // back quoted, next to the number beside it.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "name,数量");
    EXPECT_NE(csv.find("\"a, b\",12"), std::string::npos) << csv;

    // The text page exports as plain text.
    bar.Text().SetText(Gbk("导出的文字"));
    Answer({(work / "dump.txt").string()});
    ASSERT_TRUE(bar.ExportNodeText());
    EXPECT_EQ(ReadFile(work / "dump.txt"), G("导出的文字"));
}

TEST_F(BottomBar, FilesAreAttachedWithConsecutiveIdsAndUnreadableOnesAreRefused)
{
    MakeBar();
    Show("7", "N12");
    // The file-id counter starts at 40, so the three attached files get 41, 42 and 43.
    ASSERT_TRUE(Sql("update xsid set xid = 40"));
    const std::string empty = Write("empty.bin", "");
    const std::string small = Write("small's.txt", std::string(1023, 's'));
    const std::string mid = Write("中文.dat", std::string(2048, 'm'));
    const std::filesystem::path sparse = folder_ / "huge.bin";
    std::filesystem::resize_file(Write("huge.bin", ""), 1500000000ull);  // sparse: costs no disk
    // Six paths: an empty file, a missing one, a 1023-byte file, a folder, a 2048-byte file with a
    // code-page name and a 1.5 GB file. Only the empty file and the two small files are attached.
    Answer({empty, (folder_ / "missing.txt").string(), small, folder_.string(), mid, sparse.string()});
    EXPECT_EQ(bar.AddNodeFiles(), 3);
    EXPECT_EQ(shell::FileDialogRequests().back().multiple, true);

    EXPECT_EQ(Int("select xid from xsid"), 43);
    EXPECT_EQ(Int("select count(*) from xfile2 where sid = 7 and nodeid = 12"), 3);
    struct Row {
        int xid;
        std::string name, size;
        size_t bytes;
    };
    // Sizes are shown with thousands separators. Below 1 KB the size is in bytes; 2048 bytes shows
    // as "2 KB" with the exact count after it.
    const Row rows[] = {{41, empty, G("0 字节 (0 字节)"), 0},
                        {42, small, G("1,023 字节 (1,023 字节)"), 1023},
                        {43, G(mid.c_str()), G("2 KB (2,048 字节)"), 2048}};
    ASSERT_EQ(bar.Files().GetItemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(Text("select xname from xfile2 where xid = ?", {row.xid}), row.name);
        EXPECT_EQ(Text("select xsize from xfile2 where xid = ?", {row.xid}), row.size);
        EXPECT_EQ(Int("select length(xinfo) from xfile2 where xid = ?", {row.xid}), static_cast<int>(row.bytes));
        EXPECT_EQ(bar.Files().GetItemText(i, 0).str(), row.name);
        EXPECT_EQ(bar.Files().GetItemText(i, 1).str(), row.size);
        EXPECT_EQ(static_cast<int>(bar.Files().GetItemData(i)), row.xid);
    }
    // Written just now (the test's clock says 2011, the file says today).
    EXPECT_FALSE(bar.Files().GetItemText(0, 2).IsEmpty());
    // One warning names the three files that were not attached.
    ASSERT_EQ(bar.warnings.size(), 1u);
    EXPECT_NE(bar.warnings[0].find("missing.txt"), std::string::npos);
    EXPECT_NE(bar.warnings[0].find("huge.bin"), std::string::npos);

    // The list is read back from the store for the node.
    Show("7", "N13");
    EXPECT_EQ(bar.Files().GetItemCount(), 0);
    Show("7", "N12");
    ASSERT_EQ(bar.Files().GetItemCount(), 3);
    EXPECT_EQ(bar.Files().GetItemText(2, 1).str(), rows[2].size);
    bar.SelectPage(CMyBarBottom::kFilePage);
    Shot("bottom-bar-files.png");

    // Only unreadable files: nothing stored, the counter untouched.
    Answer({(folder_ / "missing.txt").string()});
    EXPECT_EQ(bar.AddNodeFiles(), 0);
    EXPECT_EQ(Int("select xid from xsid"), 43);
    EXPECT_EQ(bar.warnings.size(), 2u);
}

TEST_F(BottomBar, A200MegabyteFileIsAttachedAndExportedWhole)
{
    MakeBar();
    Show("7", "N12");
    const std::filesystem::path big = folder_ / "big.bin";
    {
        // A sparse file of 209715200 bytes (200 × 1024 × 1024), marked with "head" at its start
        // and "tail" in its last four bytes, so the export can be checked for the whole length.
        std::ofstream out(big, std::ios::binary);
        out << "head";
        out.seekp(209715200 - 4);
        out << "tail";
    }
    Answer({big.string()});
    ASSERT_EQ(bar.AddNodeFiles(), 1);
    EXPECT_EQ(bar.Files().GetItemText(0, 1).str(), G("200 MB (209,715,200 字节)"));
    EXPECT_EQ(Int("select length(xinfo) from xfile2 where sid = 7 and nodeid = 12"), 209715200);
    EXPECT_TRUE(bar.warnings.empty());

    const std::filesystem::path out = Folder("out");
    // The export writes the selected rows. Selecting the one row before answering the folder
    // dialog makes it count 1.
    bar.Files().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    shell::FileDialogAnswer folder;
    folder.ok = true;
    folder.paths = {out.string()};
    shell::ScriptFileDialog(folder);
    ASSERT_EQ(bar.ExportNodeFiles(), 1);
    ASSERT_EQ(std::filesystem::file_size(out / "big.bin"), 209715200u);
    // Reading the first and last four bytes shows the file was copied whole, not cut short.
    std::ifstream in(out / "big.bin", std::ios::binary);
    char head[5] = {}, tail[5] = {};
    in.read(head, 4);
    in.seekg(209715200 - 4);
    in.read(tail, 4);
    EXPECT_EQ(std::string(head) + tail, "headtail");
}

TEST_F(BottomBar, ExportedFilesAndPicturesStayInsideTheChosenFolder)
{
    const std::string trail = G("乗");
    struct Stored {
        int xid;
        std::string name;
        std::string exported;  // empty: nothing written
    };
    // Stored names with folder parts in either slash style are cut to their last part inside the
    // chosen folder. Names with no file part (the parent-folder name, a trailing backslash, an
    // empty name) write nothing, so 4 of the 7 rows are exported.
    const Stored stored[] = {
        {1, "../../escape.txt", "escape.txt"},
        {2, "/etc/passwd", "passwd"},
        {3, "C:\\docs\\report.txt", "report.txt"},
        {4, "..", ""},
        {5, "dir\\", ""},
        {6, "/home/" + trail + ".txt", trail + ".txt"},
        {7, "", ""},
    };
    for (const Stored& s : stored)
        ASSERT_TRUE(Sql("insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) values (7, 12, ?, ?, '', '', ?)",
                        {s.xid, s.name, SqlBlob{s.name.data(), static_cast<int>(s.name.size())}}));
    const std::vector<BYTE> png = Picture(160, 100, RGB(40, 90, 200));
    // The picture's description also carries folder parts. The picture is exported as "shot.png"
    // in the chosen folder, and no "up" folder is created.
    ASSERT_TRUE(Sql("insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (7, 12, 20, 3, ?, ?, ?)",
                    {static_cast<int>(CxImageFormat::Png), std::string("..\\up\\shot.png"),
                     SqlBlob{png.data(), static_cast<int>(png.size())}}));
    MakeBar();
    Show("7", "N12");
    ASSERT_EQ(bar.Files().GetItemCount(), 7);
    // The export folder is nested one level down, so the parent folder can be checked for files
    // written beside it.
    const std::filesystem::path out = Folder("deep/out");
    const std::filesystem::path parent = folder_ / "deep";
    // Every row selected.
    for (int i = 0; i < 7; ++i) bar.Files().SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    shell::FileDialogAnswer folderAnswer;
    folderAnswer.ok = true;
    folderAnswer.paths = {out.string()};
    shell::ScriptFileDialog(folderAnswer);
    EXPECT_EQ(bar.ExportNodeFiles(), 4);
    EXPECT_EQ(shell::FileDialogRequests().back().kind, shell::FileDialogKind::Folder);
    EXPECT_EQ(shell::FileDialogRequests().back().title, G("选择导出目录"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.insert(entry.path().filename().string());
    // The code-page character in the last name is written as UTF-8 in the file's name on disk.
    EXPECT_EQ(names, (std::set<std::string>{"escape.txt", "passwd", "report.txt", codepage::GbkToUtf8(trail) + ".txt"}));
    EXPECT_EQ(ReadFile(out / "report.txt"), "C:\\docs\\report.txt");
    // Nothing beside the folder or above it.
    size_t beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(parent)) beside += entry.path() != out;
    EXPECT_EQ(beside, 0u);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "escape.txt"));
    // An existing file is replaced.
    shell::ScriptFileDialog(folderAnswer);
    EXPECT_EQ(bar.ExportNodeFiles(), 4);

    // The selected picture, judged by the picture tools.
    ASSERT_EQ(bar.Pictures().Strip().GetItemCount(), 1);
    bar.Pictures().Strip().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    shell::ScriptFileDialog(folderAnswer);
    EXPECT_EQ(bar.ExportNodeImages(), 1);
    // The picture tools must read the exported file as a 160 × 100 PNG, the size it was made with.
    EXPECT_EQ(Shell("identify -format '%m %w %h' '" + (out / "shot.png").string() + "'"), "PNG 160 100");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "up"));
    // Cancel writes nothing.
    EXPECT_EQ(bar.ExportNodeImages(), 0);
}

TEST_F(BottomBar, ThePicturePageShowsTheNodesStripAndPreview)
{
    for (int id = 1; id <= 3; ++id) {
        // Three decodable PNGs, 120, 180 and 240 pixels wide, each 120 high, in different colours.
        const std::vector<BYTE> bytes = Picture(60 + id * 60, 120, RGB(60 * id, 40, 200 - 50 * id));
        ASSERT_TRUE(Sql("insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (7, 12, ?, 3, ?, 'p', ?)",
                        {id, static_cast<int>(CxImageFormat::Png), SqlBlob{bytes.data(), static_cast<int>(bytes.size())}}));
    }
    // A row that claims to be JPEG but holds two bytes that do not decode. It still appears in the
    // strip.
    ASSERT_TRUE(Sql("insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (7, 12, 4, 3, ?, 'bad', 'xx')",
                    {static_cast<int>(CxImageFormat::Jpeg)}));
    MakeBar(720, 320);
    Show("7", "N12");
    EXPECT_EQ(bar.Pictures().Strip().GetItemCount(), 4);
    bar.SelectPage(CMyBarBottom::kPicturePage);
    // ShowPicture returns 1 when the picture decodes and is shown, and 0 when it does not decode.
    EXPECT_EQ(bar.Pictures().ShowPicture(1), 1);
    EXPECT_EQ(bar.Pictures().ShowPicture(3), 0);  // does not decode: the area stays white
    EXPECT_EQ(bar.Pictures().ShowPicture(1), 1);
    Shot("bottom-bar-pictures.png");

    // The node loses its pictures while they load: nothing is shown that is gone, no crash.
    bar.Pictures().StartLoading();
    // The rows are deleted between StartLoading and FinishLoading. Every strip entry that remains
    // must then show nothing.
    ASSERT_TRUE(Sql("delete from xfile where sid = 7 and nodeid = 12"));
    bar.Pictures().FinishLoading();
    backend.RunUntilIdle();
    for (int i = 0; i < bar.Pictures().Strip().GetItemCount(); ++i) EXPECT_EQ(bar.Pictures().ShowPicture(i), 0);
    Show("7", "N13");
    Show("7", "N12");
    // Shown again, the node reads its now-empty picture rows and the strip is empty.
    EXPECT_EQ(bar.Pictures().Strip().GetItemCount(), 0);
}

} // namespace
