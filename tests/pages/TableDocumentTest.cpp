// The table document window: the grid it starts with, the commands of its menu, marking the
// tab once, the stored SpreadsheetML and back, a stored text that cannot be read, importing a
// file into the table, and how it looks with formatted cells.
#include "PagesTestSupport.h"

#include "grid/CUGGrid.h"
#include "pages/CChildFrame7.h"
#include "pages/PageIds.h"
#include "pages/TableTransfer.h"
#include "platform/shell/FileDialogs.h"
#include "tests/spreadsheet/HandMadeBook.h"

#include <fstream>

using namespace pagestest;
using namespace pages;
namespace fs = std::filesystem;

namespace {

class TableDocument : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        frame = Open<CChildFrame7>(RUNTIME_CLASS(CChildFrame7));
        ASSERT_NE(frame, nullptr);
        view = &frame->m_view;
        grid = &view->Grid();
    }
    void TearDown() override
    {
        shell::ClearFileDialogScript();
        PagesTest::TearDown();
    }
    // Runs the import command, its file dialog answering `path` with the filter `filter`.
    void Import(const fs::path& path, int filter)
    {
        AnswerFileDialog(path, filter);
        Command(frame, ID_TABLE_IMPORT);
    }
    std::string Text(MyCug& g, int col, long row)
    {
        const char* text = g.QuickGetText(col, row);
        return text ? U(CString(text)) : "";
    }
    void SetText(int col, long row, const std::string& utf8)
    {
        grid->QuickSetText(col, row, Gbk(utf8).GetString());
    }
    CUGCell Cell(MyCug& g, int col, long row)
    {
        CUGCell cell;
        g.GetCell(col, row, &cell);
        return cell;
    }

    CChildFrame7* frame = nullptr;
    CChildView7* view = nullptr;
    MyCug* grid = nullptr;
};

TEST_F(TableDocument, ANewTableIsFiftyRowsOfTwentySixColumnsFillingTheView)
{
    EXPECT_EQ(grid->GetNumberRows(), 50);
    EXPECT_EQ(grid->GetNumberCols(), 26);
    EXPECT_EQ(grid->GetColWidth(0), 60);
    EXPECT_EQ(grid->GetColWidth(25), 60);
    EXPECT_EQ(::GetDlgCtrlID(grid->m_hWnd), 2343);
    RECT client{}, area{};
    view->GetClientRect(&client);
    grid->GetClientRect(&area);
    EXPECT_EQ(area.right, client.right);
    EXPECT_EQ(area.bottom, client.bottom);
    EXPECT_EQ(view->modified, 0);
    EXPECT_TRUE(main->marked.empty()) << "setting the grid up is no change";
    LOGFONT font{};
    ASSERT_TRUE(view->m_font.GetLogFont(&font));
    EXPECT_EQ(U(CString(font.lfFaceName)), "新宋体");
}

TEST_F(TableDocument, MenuCommandsReachTheGridAndMarkTheTabOnce)
{
    SetText(0, 0, "12");
    SetText(0, 1, "3abc");
    SetText(0, 2, "x");
    grid->SelectRange(0, 0, 0, 2);
    Command(frame, ID_TABLE_SUM);
    EXPECT_EQ(U(main->status), "15");
    // Decimals stay in the sum.
    SetText(1, 0, "10");
    SetText(1, 1, "20");
    SetText(1, 2, "30.5");
    grid->ClearSelection();
    grid->SelectRange(1, 0, 1, 2);
    Command(frame, ID_TABLE_SUM);
    EXPECT_EQ(U(main->status), "60.5");
    grid->ClearSelection();
    grid->SelectRange(0, 0, 0, 2);
    EXPECT_TRUE(main->marked.empty()) << "a sum changes nothing";

    Command(frame, ID_DOC_RED);
    Command(frame, ID_TABLE_YELLOW);
    EXPECT_EQ(Cell(*grid, 0, 1).GetTextColor(), MyCug::kRedText);
    EXPECT_EQ(Cell(*grid, 0, 2).GetBackColor(), MyCug::kLightYellowBack);
    ASSERT_EQ(main->marked.size(), 1u);
    EXPECT_EQ(main->marked[0], view);
    EXPECT_EQ(view->modified, 1);

    Command(frame, ID_DOC_BLACK);
    Command(frame, ID_TABLE_WHITE);
    EXPECT_EQ(Cell(*grid, 0, 1).GetTextColor(), MyCug::kBlackText);
    EXPECT_EQ(Cell(*grid, 0, 2).GetBackColor(), MyCug::kWhiteBack);
    Command(frame, ID_TABLE_MOSAIC);
    EXPECT_EQ(Cell(*grid, 0, 0).GetParam(), MyCug::kMosaicParam);
    Command(frame, ID_DOC_DATE);
    EXPECT_EQ(Text(*grid, 0, 0).size(), 19u);
    Command(frame, ID_DOC_DELETE);
    EXPECT_EQ(Text(*grid, 0, 0), "");
    EXPECT_EQ(Text(*grid, 0, 1), "");
    EXPECT_EQ(main->marked.size(), 1u) << "later changes add nothing";

    // The main frame saves and clears the flag: the next change marks again.
    view->modified = 0;
    Command(frame, ID_DOC_ENLARGE);
    EXPECT_EQ(main->marked.size(), 2u);

    // Undo and redo are taken and do nothing.
    Command(frame, ID_DOC_UNDO);
    Command(frame, ID_DOC_REDO);
    EXPECT_TRUE(main->reachedMain.empty());

    // Save commands go to the main frame as a table.
    Command(frame, ID_DOC_SAVE);
    Command(frame, ID_DOC_SAVE_AS);
    EXPECT_EQ(main->saves, (std::vector<int>{kSaveTable, kSaveTable + kSaveAsOffset}));
}

TEST_F(TableDocument, SelectAllAndClearEmptyTheWholeTable)
{
    SetText(3, 3, "a");
    SetText(25, 49, "z");
    Command(frame, ID_TABLE_SELECT_ALL);
    int col = -1;
    long row = -1;
    int count = 0;
    for (int more = grid->EnumFirstSelected(&col, &row); more == 0; more = grid->EnumNextSelected(&col, &row))
        ++count;
    EXPECT_EQ(count, 50 * 26);
    EXPECT_TRUE(main->marked.empty());
    Command(frame, ID_TABLE_CLEAR_ALL);
    EXPECT_EQ(Text(*grid, 3, 3), "");
    EXPECT_EQ(Text(*grid, 25, 49), "");
    EXPECT_EQ(main->marked.size(), 1u);
}

TEST_F(TableDocument, TheStoredTextReadsBackIntoAnEqualTableWithoutMarkingIt)
{
    SetText(0, 0, "季度");
    SetText(1, 0, "<tag> & 'quote'");
    SetText(2, 0, "=1+1");
    SetText(3, 0, ">leading");
    SetText(4, 5, "two\nlines");
    grid->SetColWidth(1, 140);
    grid->SetRowHeight(5, 44);
    grid->SelectRange(0, 0, 1, 0);
    grid->SetSelectionTextRed();
    grid->SetSelectionBackLightYellow();
    CMemory stored;
    view->ExportSpreadsheetXml(stored);

    auto* other = Open<CChildFrame7>(RUNTIME_CLASS(CChildFrame7));
    ASSERT_NE(other, nullptr);
    main->marked.clear();
    ASSERT_TRUE(other->m_view.ImportSpreadsheetXml(stored.GetText()).Whole());
    MyCug& copy = other->m_view.Grid();
    EXPECT_EQ(other->m_view.modified, 0) << "reading a stored table is no change";
    EXPECT_TRUE(main->marked.empty());
    EXPECT_EQ(copy.GetNumberRows(), 50);
    EXPECT_EQ(copy.GetNumberCols(), 26);
    EXPECT_EQ(copy.GetColWidth(1), 140);
    EXPECT_EQ(copy.GetRowHeight(5), 44);
    for (long row = 0; row < 50; ++row)
        for (int col = 0; col < 26; ++col)
            ASSERT_EQ(Text(copy, col, row), Text(*grid, col, row)) << col << "," << row;
    EXPECT_EQ(Cell(copy, 1, 0).GetTextColor(), MyCug::kRedText);
    EXPECT_EQ(Cell(copy, 1, 0).GetBackColor(), MyCug::kLightYellowBack);

    // Saved again and read once more, the cells are still the same.
    CMemory again;
    other->m_view.ExportSpreadsheetXml(again);
    auto* third = Open<CChildFrame7>(RUNTIME_CLASS(CChildFrame7));
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(third->m_view.ImportSpreadsheetXml(again.GetText()).Whole());
    for (long row = 0; row < 50; ++row)
        for (int col = 0; col < 26; ++col)
            ASSERT_EQ(Text(third->m_view.Grid(), col, row), Text(*grid, col, row)) << col << "," << row;
    EXPECT_EQ(third->m_view.Grid().GetColWidth(1), 140);
}

// A stored text that does not read whole gives the rows that can be read before the damage and
// says why it stopped; the table is then what a save stores (the caller keeps the stored text).
TEST_F(TableDocument, AStoredTextThatDoesNotReadWholeGivesWhatCanBeReadAndWhy)
{
    using Cause = StoredTextReading::Cause;
    const std::string head = "<Workbook><Worksheet><Table><Row><Cell><Data ss:Type=\"String\">one</Data></Cell></Row>";
    const std::string second = "<Row><Cell><Data ss:Type=\"String\">two</Data></Cell></Row>";
    const std::string tail = "</Table></Worksheet></Workbook>";
    std::string sheets = "<Workbook>";
    for (int i = 0; i < 1100; ++i)
        sheets += "<Worksheet><Table><Row><Cell><Data ss:Type=\"Number\">" + std::to_string(i) +
                  "</Data></Cell></Row></Table></Worksheet>";
    sheets += "</Workbook>";
    struct Case {
        std::string text;
        Cause cause;
        size_t at;
        std::string firstCell;  // (0, 0) once read
    };
    const std::vector<Case> cases = {
        {"", Cause::Malformed, 0, ""},
        {"plain words", Cause::Malformed, 11, ""},
        {"<?xml version=\"1.0\"?><Other/>", Cause::Malformed, 29, ""},
        {head + "<Row><Cell><Data>cut sh", Cause::CutShort, head.size() + 23, "one"},
        {head + second.substr(0, 20) + std::string(1, '\0') + second.substr(20) + tail, Cause::ZeroByte,
         head.size() + 20, "one"},
        // A control byte is a character of a table's text (earlier versions stored pasted ones
        // raw); the broken character after it is not.
        {head + second.substr(0, 20) + "\x01\x9f " + second.substr(20) + tail, Cause::UnreadableBytes,
         head.size() + 21, "one"},
        {head + second.substr(0, 20) + "\xFF" + second.substr(20) + tail, Cause::UnreadableBytes, head.size() + 20,
         "one"},
        {head + second.substr(0, 20) + "\xD6 " + second.substr(20) + tail, Cause::UnreadableBytes, head.size() + 20,
         "one"},
        // A join of more cells than a table holds.
        {"<Workbook><Worksheet><Table ss:ExpandedColumnCount=\"2048\" ss:ExpandedRowCount=\"1024\"><Row>"
         "<Cell ss:MergeAcross=\"2047\" ss:MergeDown=\"1023\"><Data ss:Type=\"String\">x</Data></Cell>"
         "</Row></Table></Worksheet></Workbook>",
         Cause::Malformed, 213, "x"},
        // More sheets than a table holds.
        {sheets, Cause::Malformed, sheets.size(), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 120));
        auto* opened = Open<CChildFrame7>(RUNTIME_CLASS(CChildFrame7));
        ASSERT_NE(opened, nullptr);
        CChildView7& table = opened->m_view;
        const StoredTextReading reading = table.ImportSpreadsheetXml(CString(c.text));
        EXPECT_EQ(reading.cause, c.cause);
        EXPECT_EQ(reading.at, c.at);
        EXPECT_FALSE(reading.CauseText().IsEmpty());
        EXPECT_EQ(Text(table.Grid(), 0, 0), c.firstCell);
        EXPECT_EQ(Text(table.Grid(), 0, 1), "") << "nothing after the damage is read";
        EXPECT_EQ(table.modified, 0);
        CMemory out;
        table.ExportSpreadsheetXml(out);
        EXPECT_NE(std::string(out.View()).find("<Workbook"), std::string::npos);
        EXPECT_NE(std::string(out.View()), c.text);
        opened->DestroyWindow();
    }
    // The same text whole reads whole.
    const StoredTextReading whole = view->ImportSpreadsheetXml(CString(head + second + tail));
    EXPECT_TRUE(whole.Whole());
    EXPECT_EQ(Text(*grid, 0, 1), "two");
}

// Tables stored by writers that left a cell's '<' unescaped: a '<' that opens no tag is the
// cell's text, so the table opens whole instead of being kept unread.
TEST_F(TableDocument, AStoredTableWithARawLessThanOpensWhole)
{
    const std::string text =
        "<?xml version=\"1.0\"?>\r\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n <Styles/>\r\n"
        " <Worksheet ss:Name=\"Sheet 1\">\r\n  <Table ss:ExpandedColumnCount=\"4\" ss:ExpandedRowCount=\"2\">\r\n"
        "   <Row>\r\n    <Cell>\r\n     <Data ss:Type='String'>a<b</Data>\r\n    </Cell>\r\n"
        "    <Cell>\r\n     <Data ss:Type='String'>1 < 2</Data>\r\n    </Cell>\r\n"
        "    <Cell>\r\n     <Data ss:Type='String'><5 & <<</Data>\r\n    </Cell>\r\n"
        "    <Cell>\r\n     <Data ss:Type='String'>x<y z=\"q\"</Data>\r\n    </Cell>\r\n"
        "   </Row>\r\n  </Table>\r\n </Worksheet>\r\n</Workbook>\r\n";
    ASSERT_TRUE(view->ImportSpreadsheetXml(text.c_str()).Whole());
    EXPECT_EQ(Text(*grid, 0, 0), "a<b");
    EXPECT_EQ(Text(*grid, 1, 0), "1 < 2");
    EXPECT_EQ(Text(*grid, 2, 0), "<5 & <<");
    EXPECT_EQ(Text(*grid, 3, 0), "x<y z=\"q\"");
    EXPECT_EQ(grid->GetNumberCols(), 4);
    // Saved again, the table is what was read (no longer the stored text kept unread).
    CMemory out;
    view->ExportSpreadsheetXml(out);
    EXPECT_NE(std::string(out.View()), text);
    auto* other = Open<CChildFrame7>(RUNTIME_CLASS(CChildFrame7));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->m_view.ImportSpreadsheetXml(out.GetText()).Whole());
    EXPECT_EQ(Text(other->m_view.Grid(), 2, 0), "<5 & <<");
}

TEST_F(TableDocument, ImportingACsvFileFillsTheBlockAndMarksTheTable)
{
    const fs::path folder = OutFolder("table-import");
    {
        std::ofstream csv(folder / "in.csv", std::ios::binary);
        csv << "1,2,3\r\nfour,\"fi,ve\",six\r\n";
    }
    Import(folder / "in.csv", kFilterCsv);
    EXPECT_EQ(Text(*grid, 0, 0), "1");
    EXPECT_EQ(Text(*grid, 1, 1), "fi,ve");
    EXPECT_EQ(main->marked.size(), 1u);

    // A file that is not there: a notice, nothing changed.
    view->modified = 0;
    main->marked.clear();
    Import(folder / "missing.csv", kFilterCsv);
    EXPECT_EQ(Text(*grid, 0, 0), "1");
    EXPECT_TRUE(main->marked.empty());
    ASSERT_FALSE(boxes.asked.empty());
}

// A line that ends in a separator has no empty last field: importing it over an earlier import
// keeps the cell after its last field; a quoted empty last field is a field and clears its cell.
TEST_F(TableDocument, ACsvLineEndingInASeparatorKeepsTheCellAfterIt)
{
    const fs::path folder = OutFolder("table-import-trailing");
    auto import = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        Import(folder / name, kFilterCsv);
    };
    import("first.csv", "a,b,c,d,e,f\r\na,b,c\r\n");
    import("second.csv", "1,2,3,\"  4  \",\r\n1,\"\"\r\n");
    EXPECT_EQ(Text(*grid, 3, 0), "  4  ");
    EXPECT_EQ(Text(*grid, 4, 0), "e");
    EXPECT_EQ(Text(*grid, 5, 0), "f");
    EXPECT_EQ(Text(*grid, 1, 1), "");
    EXPECT_EQ(Text(*grid, 2, 1), "c");
}

// A workbook's formulas arrive as their last results (a text result as its text, also under the
// older FORMULA code), and RSTRING cells as their text.
TEST_F(TableDocument, ImportedWorkbookFormulasArriveAsTheirResults)
{
    using namespace handmade;
    const fs::path folder = OutFolder("table-import-formulas");
    const std::vector<Bytes> cells = {
        Formula(0, 0, OtherResult(0)),
        StringResult(u"共15件", true),
        Formula(0, 1, NumberResult(30)),
        Formula(1, 0, OtherResult(0), 0x0406),
        StringResult(u"text", false),
        Formula(1, 1, NumberResult(2.5), 0x0406),
        RString(2, 0, u"富文本", true, 1),
    };
    ASSERT_TRUE(WriteBook((folder / "in.xls").string(), WorkbookStream(cells, 3, 2)));
    Import(folder / "in.xls", kFilterWorkbook);
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(Text(*grid, 0, 0), "共15件");
    EXPECT_EQ(Text(*grid, 1, 0), " 30.000000");
    EXPECT_EQ(Text(*grid, 0, 1), "text");
    EXPECT_EQ(Text(*grid, 1, 1), "  2.500000");
    EXPECT_EQ(Text(*grid, 0, 2), "富文本");
}

// Some writers name a BIFF8 workbook's stream "BOOK", as Excel 5.0/95 named its own: the table
// imports it all the same.
TEST_F(TableDocument, ImportsAWorkbookWhoseStreamIsNamedBook)
{
    using namespace handmade;
    const fs::path folder = OutFolder("table-import-book");
    ASSERT_TRUE(WriteBook((folder / "in.xls").string(), WorkbookStream({Number(1, 2, 4.25)}, 2, 3), "BOOK"));
    Import(folder / "in.xls", kFilterWorkbook);
    EXPECT_TRUE(boxes.asked.empty());
    EXPECT_EQ(Text(*grid, 2, 1), "  4.250000");
}

TEST_F(TableDocument, ImportsCsvFilesAsSpreadsheetProgramsWriteThem)
{
    // A byte-order mark, lone CR line ends and a quoted field after a space, as other
    // programs write them: each reaches the grid as the field's text.
    const fs::path folder = OutFolder("table-import-others");
    {
        std::ofstream csv(folder / "others.csv", std::ios::binary);
        csv << "\xEF\xBB\xBFname,age\rAnn, \"x,y\"\r";
    }
    Import(folder / "others.csv", kFilterCsv);
    EXPECT_EQ(Text(*grid, 0, 0), "name");
    EXPECT_EQ(Text(*grid, 1, 0), "age");
    EXPECT_EQ(Text(*grid, 0, 1), "Ann");
    EXPECT_EQ(Text(*grid, 1, 1), "x,y");

    // The office suite's CSV export is UTF-8 without a mark: its Chinese reaches the cells
    // as the program's own text.
    Import(BRELLIX_FIXTURES_DIR "/text/table-libreoffice-utf8.csv", kFilterCsv);
    EXPECT_EQ(Text(*grid, 0, 0), "项目");
    EXPECT_EQ(Text(*grid, 2, 1), "每月,含水电");
    EXPECT_EQ(Text(*grid, 2, 2), "说 \"好\"");
}

// After each keyboard move the screen shows what a full repaint shows: the cells a move
// leaves lose their selection at once.
TEST_F(TableDocument, KeyboardMovesRepaintTheCellsTheSelectionLeaves)
{
    main->MoveWindow(0, 0, 720, 420);
    backend.RunUntilIdle();
    RECT area{};
    ::GetWindowRect(grid->GetGridWnd()->m_hWnd, &area);
    const fs::path folder = OutFolder("table-moves");
    const auto screen = [&](const std::string& name) {
        backend.RunUntilIdle();
        EXPECT_TRUE(backend.SaveScreenPng((folder / name).string(), &area));
        std::ifstream in(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto repainted = [&](const std::string& name) {
        grid->RedrawAll();
        return screen(name);
    };
    grid->GetGridWnd()->SetFocus();
    backend.Click(grid->GetGridWnd()->m_hWnd, POINT{100, 40});
    struct Step {
        const char* name;
        UINT key;
        UINT modifiers;
    };
    const Step steps[] = {{"tab", VK_TAB, 0},
                          {"shift-right", VK_RIGHT, headless::kShift},
                          {"tab-after-range", VK_TAB, 0},
                          {"shift-down", VK_DOWN, headless::kShift},
                          {"shift-down-again", VK_DOWN, headless::kShift},
                          {"tab-after-column", VK_TAB, 0},
                          {"ctrl-down", VK_DOWN, headless::kControl},
                          {"ctrl-up", VK_UP, headless::kControl},
                          {"down", VK_DOWN, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int col = grid->GetCurrentCol();
        const long row = grid->GetCurrentRow();
        backend.PressKey(step.key, step.modifiers);
        const std::string shown = screen(std::string(step.name) + ".png");
        EXPECT_TRUE(col != grid->GetCurrentCol() || row != grid->GetCurrentRow() || step.modifiers == headless::kShift)
            << col << "," << row;
        EXPECT_TRUE(shown == repainted(std::string(step.name) + "-repainted.png"));
    }
}

TEST_F(TableDocument, LooksLikeAWorksheetWithFormattedCells)
{
    main->MoveWindow(0, 0, 720, 420);
    backend.RunUntilIdle();
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"项目", "数量"}, {"苹果", "12"}, {"香蕉", "3abc"}, {"合计", "15"}};
    for (long row = 0; row < static_cast<long>(rows.size()); ++row) {
        SetText(0, row, rows[static_cast<size_t>(row)].first);
        SetText(1, row, rows[static_cast<size_t>(row)].second);
    }
    grid->SelectRange(0, 0, 1, 0);
    Command(frame, ID_DOC_RED);
    Command(frame, ID_DOC_ENLARGE);
    grid->ClearSelection();
    grid->SelectRange(1, 3, 1, 3);
    Command(frame, ID_TABLE_YELLOW);
    grid->ClearSelection();
    SetText(3, 2, "secret");
    grid->SelectRange(3, 2, 3, 2);
    Command(frame, ID_TABLE_MOSAIC);
    grid->ClearSelection();
    grid->SelectRange(0, 1, 1, 2);
    grid->RedrawAll();
    backend.RunUntilIdle();
    ::UpdateWindow(main->m_hWnd);
    EXPECT_TRUE(headless::SaveWindowPng(main->m_hWnd, (OutFolder("table-shot") / "TableDocument.png").string()));
}

} // namespace
