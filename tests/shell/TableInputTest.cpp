// What a user puts into a table stays there, as the program over a real store in the test's
// folder saves it and opens it again: a word typed into a number cell of the sample budget is
// kept as text while numbers still count; an import or a paste larger than the table grows it,
// and what lies beyond the import's block is named.
#include "ShellTestSupport.h"

#include "mapdoc/TextByteFault.h"
#include "pages/CChildFrame7.h"
#include "pages/PageIds.h"
#include "pages/TableTransfer.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/GlobalMemory.h"
#include "shell/ShellIds.h"
#include "shell/StoreMaintenance.h"
#include "spreadsheet/ExcelBook.h"
#include "spreadsheet/ExcelSheet.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace shelltest;
using namespace shell;

namespace {

constexpr int kBudgetId = 15900001;  // 月度预算, 6 rows of 3 columns

class TableInput : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }

    // The program over a copy of the sample store, with the samples loaded and the budget open.
    CChildFrame7* OpenSampleBudget()
    {
        std::filesystem::copy_file(BRELLIX_SAMPLE_STORE, kSampleFileName);
        if (!Start())
            return nullptr;
        boxes.answers = {store::kCustomButton2};
        Command(ID_LOAD_SAMPLES);
        boxes.shown.clear();
        return Reopen(kBudgetId);
    }

    // A new table given `count` rows ("row<n>", "第<n>") by a paste at its first cell; null when
    // no table tab came.
    CChildFrame7* NewTableWithPastedRows(int count)
    {
        Command(ID_NEW_TABLE);
        auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
        if (!table)
            return nullptr;
        std::string rows;
        for (int r = 0; r < count; ++r)
            rows += "row" + std::to_string(r) + "\t" + codepage::Utf8ToGbk("第") + std::to_string(r) + "\r\n";
        PutOnClipboard(rows);
        MyCug& grid = table->m_view.Grid();
        grid.GotoCell(0, 0);
        grid.SetFocus();
        PressCtrl('V');
        return table;
    }

    CChildFrame7* Reopen(int id)
    {
        Frame().OpenOrActivateItem(id);
        Settle();
        return dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    }

    // Types into a cell as a user does: the cell made current, the text, Enter.
    void TypeInto(MyCug& grid, int col, long row, const char* utf8)
    {
        grid.GotoCell(col, row);
        grid.SetFocus();
        Settle();
        backend.TypeText(utf8);
        backend.PressKey(VK_RETURN);
        Settle();
    }

    std::string Sum(MyCug& grid, int col, long first, long last)
    {
        grid.ClearSelection();
        grid.SelectRange(col, first, col, last);
        Command(pages::ID_TABLE_SUM);
        return U(Frame().StatusBar().GetPaneText(0));
    }

    static std::string Cell(MyCug& grid, int col, long row)
    {
        const char* text = grid.QuickGetText(col, row);
        return text ? U(CString(text)) : std::string();
    }

    std::string Stored(int id) { return Text("select stag from sinfo where sid = " + std::to_string(id)); }

    // A CSV file of `rows` records of `cols` fields "r<row>c<col>".
    std::string WriteCsv(const char* name, int rows, int cols)
    {
        std::string text;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c)
                text += (c ? "," : "") + std::string("r") + std::to_string(r) + "c" + std::to_string(c);
            text += "\r\n";
        }
        return WriteFile(name, text);
    }

};

} // namespace

// "待定" typed into the budget's number cell B4 is kept as the word, through a save and a
// reopening; 计算 counts it as nothing. A number typed into a number cell is still a number:
// grouped when shown, counted by 计算, stored as a number.
TEST_F(TableInput, AWordTypedIntoANumberCellIsKeptAndNumbersStillCount)
{
    CChildFrame7* table = OpenSampleBudget();
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    ASSERT_EQ(Cell(grid, 1, 3), "400");
    TypeInto(grid, 1, 3, "待定");
    EXPECT_EQ(Cell(grid, 1, 3), "待定");
    TypeInto(grid, 2, 3, "1200");
    EXPECT_EQ(Cell(grid, 2, 3), "1,200");
    TypeInto(grid, 2, 2, " 1,320.5 ");
    EXPECT_EQ(Cell(grid, 2, 2), "1,320.5");
    EXPECT_EQ(Sum(grid, 1, 1, 4), "4700");
    EXPECT_EQ(Sum(grid, 2, 1, 4), "5688.5");
    EXPECT_TRUE(Frame().HasUnsavedItem());

    SaveAndClose();
    const std::string stored = Stored(kBudgetId);
    EXPECT_NE(stored.find("<Data ss:Type='String'>待定</Data>"), std::string::npos) << stored;
    EXPECT_NE(stored.find("<Data ss:Type='Number'>1200.</Data>"), std::string::npos) << stored;
    EXPECT_NE(stored.find("<Data ss:Type='Number'>1320.5</Data>"), std::string::npos) << stored;
    CChildFrame7* again = Reopen(kBudgetId);
    ASSERT_NE(again, nullptr);
    MyCug& back = again->m_view.Grid();
    EXPECT_EQ(Cell(back, 1, 3), "待定");
    EXPECT_EQ(Cell(back, 2, 3), "1,200");
    EXPECT_EQ(Sum(back, 1, 1, 4), "4700");
    EXPECT_EQ(Sum(back, 2, 1, 4), "5688.5");
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
}

// The budget as an earlier version stored it after pastes: control characters stood as raw bytes
// in the text of its first cell, a middle one and its last. It opens whole without a word; "77"
// typed and Ctrl+S store every cell, the control characters as references and no raw control
// byte, and nothing is kept aside as "(原稿)"; opened again, every cell reads the same.
TEST_F(TableInput, ControlBytesAnEarlierVersionStoredAreCharactersOfTheirCells)
{
    std::filesystem::copy_file(BRELLIX_SAMPLE_STORE, kSampleFileName);
    ASSERT_TRUE(Start());
    boxes.answers = {store::kCustomButton2};
    Command(ID_LOAD_SAMPLES);
    boxes.shown.clear();
    std::string controls;
    for (char c = 1; c < 0x20; ++c)
        if (c != '\r' && c != '\n')
            controls.push_back(c);
    struct Harmed {
        int col;
        long row;
        std::string was;  // as the sample stores it
        std::string raw;  // as the earlier version stored the pasted text
    };
    const Harmed cells[] = {
        {0, 0, "<Data ss:Type='String'>项目</Data>", "A\x01" "B"},
        {0, 2, "<Data ss:Type='String'>餐饮</Data>", "餐" + controls + "饮"},
        {2, 5, "<Data ss:Type='Number'>4943</Data>", "\x1F" "末\x02尾\x0B"},
    };
    std::string stored = StoredTexts(kBudgetId).first;
    for (const Harmed& c : cells) {
        const std::string was = codepage::Utf8ToGbk(c.was.c_str());
        const size_t at = stored.find(was);
        ASSERT_NE(at, std::string::npos) << c.was;
        stored.replace(at, was.size(), "<Data ss:Type='String'>" + codepage::Utf8ToGbk(c.raw.c_str()) + "</Data>");
    }
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("update sinfo set stag = ? where sid = ?", {stored, kBudgetId}));
    }

    CChildFrame7* table = Reopen(kBudgetId);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    MyCug& grid = table->m_view.Grid();
    for (const Harmed& c : cells)
        EXPECT_EQ(Cell(grid, c.col, c.row), c.raw) << c.col << "," << c.row;
    EXPECT_EQ(Cell(grid, 1, 5), "5,100") << "the cells after the control bytes are read";
    TypeInto(grid, 1, 3, "77");
    SaveAndClose();
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;

    const std::string saved = StoredTexts(kBudgetId).first;
    const TextByteFault fault = TextByteFault::FirstIn(saved);
    EXPECT_FALSE(fault.Found()) << "a raw byte at " << fault.at;
    EXPECT_NE(saved.find("A&#x01;B"), std::string::npos) << saved;
    EXPECT_EQ(Count("select count(*) from sinfo where sname like '%(原稿)'"), 0);
    CChildFrame7* again = Reopen(kBudgetId);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    MyCug& back = again->m_view.Grid();
    for (const Harmed& c : cells)
        EXPECT_EQ(Cell(back, c.col, c.row), c.raw) << c.col << "," << c.row;
    EXPECT_EQ(Cell(back, 1, 3), "77");
    EXPECT_EQ(Cell(back, 2, 4), "168");
}

// A CSV file of 30 rows by 15 columns imported into the 6 by 3 budget grows it to hold all of
// them, stored and read back; a file of 40 by 20 fills the block and says what it left out.
TEST_F(TableInput, AnImportLargerThanTheTableGrowsItAndSaysWhatItLeftOut)
{
    CChildFrame7* table = OpenSampleBudget();
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    ASSERT_EQ(grid.GetNumberRows(), 6);
    ASSERT_EQ(grid.GetNumberCols(), 3);
    AnswerFileDialog({WriteCsv("block.csv", 30, 15)}, pages::kFilterCsv);
    Command(pages::ID_TABLE_IMPORT);
    Settle();
    EXPECT_TRUE(boxes.shown.empty()) << "the whole file fitted the block";
    EXPECT_EQ(grid.GetNumberRows(), 30);
    EXPECT_EQ(grid.GetNumberCols(), 15);
    EXPECT_EQ(Cell(grid, 14, 29), "r29c14");
    EXPECT_TRUE(Frame().HasUnsavedItem());
    SaveAndClose();
    CChildFrame7* again = Reopen(kBudgetId);
    ASSERT_NE(again, nullptr);
    MyCug& back = again->m_view.Grid();
    ASSERT_EQ(back.GetNumberRows(), 30);
    ASSERT_EQ(back.GetNumberCols(), 15);
    for (long row = 0; row < 30; ++row)
        for (int col = 0; col < 15; ++col)
            ASSERT_EQ(Cell(back, col, row), "r" + std::to_string(row) + "c" + std::to_string(col));

    AnswerFileDialog({WriteCsv("wide.csv", 40, 20)}, pages::kFilterCsv);
    Command(pages::ID_TABLE_IMPORT);
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "提示");
    EXPECT_NE(boxes.shown[0].text.find("40 行 20 列"), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("前 30 行、前 15 列"), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(Cell(back, 14, 29), "r29c14");
}

// 300 rows pasted into a new table of 50 grow it to 300; stored and read back, every row is
// there. A block pasted at the last column grows the columns too.
TEST_F(TableInput, APasteLargerThanTheTableGrowsIt)
{
    ASSERT_TRUE(Start());
    CChildFrame7* table = NewTableWithPastedRows(300);
    ASSERT_NE(table, nullptr);
    const int id = Frame().GetChildFrameId(table);
    MyCug& grid = table->m_view.Grid();
    EXPECT_EQ(grid.GetNumberRows(), 300);
    EXPECT_EQ(Cell(grid, 0, 299), "row299");
    PutOnClipboard("a\tb\tc");
    grid.GotoCell(25, 10);
    Command(pages::ID_DOC_PASTE);
    EXPECT_EQ(grid.GetNumberCols(), 28);
    EXPECT_EQ(Cell(grid, 27, 10), "c");
    EXPECT_TRUE(Frame().HasUnsavedItem());
    SaveAndClose();
    CChildFrame7* again = Reopen(id);
    ASSERT_NE(again, nullptr);
    MyCug& back = again->m_view.Grid();
    ASSERT_EQ(back.GetNumberRows(), 300);
    for (int r = 0; r < 300; ++r) {
        ASSERT_EQ(Cell(back, 0, r), "row" + std::to_string(r));
        ASSERT_EQ(Cell(back, 1, r), "第" + std::to_string(r));
    }
    EXPECT_EQ(Cell(back, 27, 10), "c");
}

// A table grown by pastes to 300 rows, with words out to column 28, exports all it holds: the
// CSV file has 300 records of 28 fields, and the workbook, read back by the program's reader,
// every cell, without a word to the user. Grown to 300 columns, wider than a workbook sheet, it
// exports its first 256 columns to a workbook and says what it left out; the CSV file holds all.
TEST_F(TableInput, AnExportWritesWhatAGrownTableHolds)
{
    ASSERT_TRUE(Start());
    CChildFrame7* table = NewTableWithPastedRows(300);
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    PutOnClipboard("a\tb\tfar");
    grid.GotoCell(25, 150);
    Command(pages::ID_DOC_PASTE);
    ASSERT_EQ(grid.GetNumberRows(), 300);
    ASSERT_EQ(grid.GetNumberCols(), 28);
    boxes.shown.clear();

    auto exportAs = [&](const char* name, int filter) {
        const std::string path = (folder / name).string();
        AnswerFileDialog({path}, filter);
        Command(pages::ID_TABLE_EXPORT);
        Settle();
        return path;
    };
    auto workbookText = [](ExcelSheet& sheet, unsigned row, unsigned col) {
        std::string text;
        const ExcelCell* cell = sheet.Peek(row, col);
        return cell && cell->GetShownText(text) ? codepage::GbkToUtf8(text) : std::string();
    };
    const std::string csv = files::ReadAll(exportAs("grown.csv", pages::kFilterCsv)).value_or("");
    std::string expected = "\xEF\xBB\xBF";
    for (int r = 0; r < 300; ++r) {
        std::vector<std::string> fields(28);
        fields[0] = "row" + std::to_string(r);
        fields[1] = "第" + std::to_string(r);
        if (r == 150)
            fields[25] = "a", fields[26] = "b", fields[27] = "far";
        for (size_t c = 0; c < fields.size(); ++c)
            expected += (c ? "," : "") + fields[c];
        expected += "\r\n";
    }
    EXPECT_TRUE(csv == expected) << csv.substr(0, 400);
    {
        ExcelBook book;
        ASSERT_TRUE(book.Load(exportAs("grown.xls", pages::kFilterWorkbook).c_str())) << book.GetLoadError();
        ExcelSheet* sheet = book.GetWorksheet(0);
        ASSERT_NE(sheet, nullptr);
        for (unsigned r = 0; r < 300; ++r) {
            ASSERT_EQ(workbookText(*sheet, r, 0), "row" + std::to_string(r));
            ASSERT_EQ(workbookText(*sheet, r, 1), "第" + std::to_string(r));
        }
        EXPECT_EQ(workbookText(*sheet, 150, 27), "far");
        EXPECT_EQ(sheet->Peek(300, 0), nullptr);
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;

    std::string wide = "w0", wideRecord = "w0";
    for (int c = 1; c < 300; ++c) {
        wide += "\tw" + std::to_string(c);
        wideRecord += ",w" + std::to_string(c);
    }
    PutOnClipboard(wide);
    grid.GotoCell(0, 0);
    Command(pages::ID_DOC_PASTE);
    ASSERT_EQ(grid.GetNumberCols(), 300);
    {
        ExcelBook book;
        ASSERT_TRUE(book.Load(exportAs("wide.xls", pages::kFilterWorkbook).c_str())) << book.GetLoadError();
        ExcelSheet* sheet = book.GetWorksheet(0);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(workbookText(*sheet, 0, 255), "w255");
        EXPECT_EQ(workbookText(*sheet, 299, 1), "第299");
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "提示");
    EXPECT_NE(boxes.shown[0].text.find("300 行 300 列"), std::string::npos) << boxes.shown[0].text;
    EXPECT_NE(boxes.shown[0].text.find("前 65536 行、前 256 列"), std::string::npos) << boxes.shown[0].text;
    const std::string wideCsv = files::ReadAll(exportAs("wide.csv", pages::kFilterCsv)).value_or("");
    EXPECT_EQ(wideCsv.substr(0, wideCsv.find("\r\n")), "\xEF\xBB\xBF" + wideRecord);
}

// A pasted line wider than a stored table can be fills the table's widest and says what it left
// out.
TEST_F(TableInput, APasteBeyondWhatATableHoldsSaysWhatItLeftOut)
{
    ASSERT_TRUE(Start());
    Command(ID_NEW_TABLE);
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    std::string line = "first";
    for (int c = 1; c < 16390; ++c)
        line += "\tf" + std::to_string(c);
    PutOnClipboard(line);
    grid.GotoCell(0, 0);
    boxes.shown.clear();
    Command(pages::ID_DOC_PASTE);
    EXPECT_EQ(grid.GetNumberCols(), 16384);
    EXPECT_EQ(Cell(grid, 16383, 0), "f16383");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "提示");
    EXPECT_NE(boxes.shown[0].text.find("1 行 16390 列"), std::string::npos) << boxes.shown[0].text;
    EXPECT_TRUE(Frame().HasUnsavedItem());
}
