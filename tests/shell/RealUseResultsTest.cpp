// Results a user reads in the running program over a store in a private folder: 计算 over the
// sample budget's grouped numbers, the summary page listing every map it counts (maps whose
// priority or state was never set among them) with ticks that show their values, the table's
// import of text held in LABEL records and of formulas' last values, a typed euro sign in a
// document's stored RTF, and CSV exports that other programs read as UTF-8.
#include "ShellTestSupport.h"

#include "controls/CCalendarCtrl.h"
#include "pages/CChildFrame3.h"
#include "pages/CChildFrame4.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/PageIds.h"
#include "pages/TableTransfer.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "shell/ShellIds.h"
#include "shell/StoreMaintenance.h"
#include "store/StoreMessageBox.h"
#include "tests/spreadsheet/HandMadeBook.h"

#include <filesystem>
#include <map>

using namespace shelltest;
using namespace shell;

namespace {

constexpr int kSampleTableId = 15900001;  // 月度预算

class RealUseResults : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }
    int ActiveId() { return Frame().GetChildFrameId(Frame().MDIGetActive()); }
    std::string StatusText() { return U(Frame().StatusBar().GetPaneText(0)); }
    void Shot(const char* name)
    {
        Settle();
        ::UpdateWindow(Frame().m_hWnd);
        EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / name).string()));
    }
    CChildFrame7* NewTable()
    {
        Command(ID_NEW_TABLE);
        return dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    }
    static std::string Cell(MyCug& grid, int col, long row)
    {
        const char* text = grid.QuickGetText(col, row);
        return text ? U(CString(text)) : std::string();
    }
    // Clicks the chart where it shows value `index` (a bar or a slice).
    void ClickValue(CNSChartCtrl& chart, int index)
    {
        CRect client;
        chart.GetClientRect(&client);
        for (int y = client.top; y < client.bottom; y += 3) {
            for (int x = client.left; x < client.right; x += 3) {
                if (chart.HitTest(CPoint(x, y)) != index)
                    continue;
                backend.Click(chart.GetSafeHwnd(), POINT{x, y});
                Settle();
                return;
            }
        }
        ADD_FAILURE() << "no point of the chart shows value " << index;
    }
};

} // namespace

// 计算 over the sample budget's columns gives the totals the sheet itself shows, though its
// cells show their numbers grouped ("3,000").
TEST_F(RealUseResults, TheSumOfTheSampleBudgetsColumnsIsTheirTotal)
{
    std::filesystem::copy_file(BRELLIX_SAMPLE_STORE, kSampleFileName);
    ASSERT_TRUE(Start());
    boxes.answers = {store::kCustomButton2};
    Command(ID_LOAD_SAMPLES);
    Frame().OpenOrActivateItem(kSampleTableId);
    Settle();
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    EXPECT_EQ(Cell(grid, 1, 1), "3,000");
    EXPECT_EQ(Cell(grid, 1, 5), "5,100");
    const struct {
        int col;
        const char* sum;
    } columns[] = {{1, "5100"}, {2, "4943"}};
    for (const auto& c : columns) {
        grid.ClearSelection();
        grid.SelectRange(c.col, 1, c.col, 4);
        Command(pages::ID_TABLE_SUM);
        EXPECT_EQ(StatusText(), c.sum) << c.col;
    }
    // A grouped number put in as text counts whole as well.
    grid.QuickSetText(1, 4, "1,200");
    grid.ClearSelection();
    grid.SelectRange(1, 1, 1, 4);
    Command(pages::ID_TABLE_SUM);
    EXPECT_EQ(StatusText(), "6100");
    Shot("budget-sum.png");
}

// Every bar and every slice of the summary lists as many maps as it counts, maps whose priority
// and state were never written (NULL) with those set to 0 under 无 and 未分类. Maps the program
// adds now have both written as 0.
TEST_F(RealUseResults, TheSummaryListsEveryMapItCounts)
{
    PrepareStore({
        "insert into sinfo(sid, spid, sname, stree, slist, sconcern) values (200, 1, 'never set', 9, 0, 1)",
        "insert into sinfo(sid, spid, sname, stree, slist, sconcern, scolor, sstate) "
        "values (201, 1, 'zero', 9, 0, 1, 0, 0)",
        "insert into sinfo(sid, spid, sname, stree, slist, sconcern, scolor, sstate) "
        "values (202, 1, 'high', 9, 0, 1, 3, 5)",
        "insert into sinfo(sid, spid, sname, stree, slist, sconcern, scolor, sstate) "
        "values (203, 1, 'high as text', 9, 0, 1, '3', '5')",
        "insert into sinfo(sid, spid, sname, stree, slist, sconcern, scolor) values (204, 1, 'low', 9, 0, 1, 1)",
        "insert into sinfo(sid, spid, sname, stree, slist, sconcern, scolor, sstate) "
        "values (205, 1, 'not marked', 9, 0, 0, 3, 5)",
    });
    ASSERT_TRUE(Start());
    // A map made on the calendar page, then marked for attention.
    Command(ID_SHOW_CALENDAR);
    auto* calendar = dynamic_cast<CChildFrame3*>(Frame().FindFrameBySid(kCalendarPageId));
    ASSERT_NE(calendar, nullptr);
    CCalendarCtrl& days = *calendar->m_view.Calendar();
    CRect day;
    ASSERT_TRUE(days.GetCellRect(1, 2, day));
    backend.Click(days.m_hWnd, day.CenterPoint());
    Settle();
    ASSERT_TRUE(calendar->m_view.CreateMapOnSelectedDay(G("日历上的图")));
    const int made = Count("select sid from sinfo where sname = '日历上的图'");
    ASSERT_GT(made, 0);
    EXPECT_EQ(Text("select typeof(scolor) || ' ' || typeof(sstate) from sinfo where sid = " + std::to_string(made)),
              "integer integer");
    EXPECT_EQ(Count("select scolor + sstate from sinfo where sid = " + std::to_string(made)), 0);
    PrepareStore({"update sinfo set sconcern = 1 where sid = " + std::to_string(made)});

    Command(ID_SHOW_SUMMARY);
    auto* summary = dynamic_cast<CChildFrame4*>(Frame().FindFrameBySid(kSummaryPageId));
    ASSERT_NE(summary, nullptr);
    CChildView4& view = summary->m_view;
    auto values = [](CNSChartCtrl& chart) {
        std::map<std::string, int> counted;
        for (int i = 0; i < chart.Count(); ++i) {
            const NSChartNotify notice = chart.MakeNotify(i);
            counted[U(CString(notice.sLabel))] += static_cast<int>(notice.dValue);
        }
        return counted;
    };
    EXPECT_EQ(values(view.PriorityChart()), (std::map<std::string, int>{{"无", 3}, {"低", 1}, {"高", 2}}));
    EXPECT_EQ(values(view.StateChart()), (std::map<std::string, int>{{"未分类", 4}, {"完成", 2}}));
    for (CNSChartCtrl* chart : {&view.PriorityChart(), &view.StateChart()}) {
        for (int i = 0; i < chart->Count(); ++i) {
            ClickValue(*chart, i);
            const NSChartNotify notice = chart->MakeNotify(i);
            EXPECT_EQ(view.Grid().Entries(), static_cast<int>(notice.dValue)) << U(CString(notice.sLabel));
            ClickValue(*chart, -1);  // beside the values: the chart's filter goes
        }
    }
    // Both filters together: the never-set maps are 无 and 未分类.
    view.OnChartClick(CChildView4::kPriorityChartId, 0, G("无"));
    view.OnChartClick(CChildView4::kStateChartId, 0, G("未分类"));
    EXPECT_EQ(view.Grid().Entries(), 3);

    // With at most one map to a priority the axis runs to 1, with 0.5 half-way.
    PrepareStore({"update sinfo set sconcern = 0 where sid <> 202"});
    view.CountTasks();
    EXPECT_EQ(U(view.PriorityChart().TopTickText()), "1");
    EXPECT_EQ(U(view.PriorityChart().HalfTickText()), "0.5");
    Shot("summary-one-map.png");
}

// The table's import takes text held in LABEL records and the last values of formulas, and
// leaves the cells a file has nothing for as they were.
TEST_F(RealUseResults, TheTableImportTakesLabelTextsAndFormulaValues)
{
    ASSERT_TRUE(Start());
    CChildFrame7* table = NewTable();
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    grid.QuickSetText(5, 0, G("保留").GetString());
    grid.QuickSetText(4, 1, G("保留").GetString());
    using namespace handmade;
    const std::vector<Bytes> cells = {
        Label(0, 0, u"项目", true),
        Label(0, 1, u"Caf\u00E9", false),
        Number(1, 0, 10),
        Number(1, 1, 5.5),
        Formula(1, 2, NumberResult(15.5)),
        Join({Formula(1, 3, OtherResult(0)), StringResult(u"超支", true)}),
        Formula(1, 4, OtherResult(3)),
        Formula(2, 0, OtherResult(1, 1)),
        Formula(2, 1, OtherResult(2, 0x07)),
        Label(2, 2, u"合计", true),
    };
    const std::string path = (folder / "labels.xls").string();
    ASSERT_TRUE(WriteBook(path, WorkbookStream(cells, 3, 5)));
    AnswerFileDialog({path}, pages::kFilterWorkbook);
    Command(pages::ID_TABLE_IMPORT);
    Settle();
    const std::vector<std::vector<std::string>> expected = {
        {"项目", "Café", "", "", "", "保留"},
        {" 10.000000", "  5.500000", " 15.500000", "超支", "保留", ""},
        {"         1", "#DIV/0!", "合计", "", "", ""},
    };
    for (long row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(Cell(grid, col, row), expected[static_cast<size_t>(row)][static_cast<size_t>(col)])
                << col << "," << row;
    EXPECT_EQ(table->m_view.modified, 1);
    Shot("table-import.png");
}

// A typed euro sign is the code page's own character: the stored RTF carries its byte, and the
// document opened again shows it.
TEST_F(RealUseResults, ATypedEuroSignIsStoredAsTheCodePagesOwn)
{
    ASSERT_TRUE(Start());
    Command(ID_NEW_DOCUMENT);
    auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive());
    ASSERT_NE(doc, nullptr);
    const int id = ActiveId();
    doc->View().SetFocus();
    backend.TypeText("价格€5");
    Settle();
    Command(ID_ITEM_SAVE);
    const std::string stored = Text("select stag from sinfo where sid = " + std::to_string(id));
    EXPECT_EQ(stored.find("\\u128"), std::string::npos) << stored;
    EXPECT_TRUE(stored.find("\\'80") != std::string::npos || stored.find("\\u8364") != std::string::npos) << stored;
    doc->DestroyWindow();
    Settle();
    Frame().OpenOrActivateItem(id);
    Settle();
    auto* reopened = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive());
    ASSERT_NE(reopened, nullptr);
    CString text;
    reopened->DocumentView().Edit().GetWindowText(text);
    EXPECT_EQ(U(text), "价格€5");
}

// A table exported as CSV is UTF-8 behind a byte-order mark; imported again, or as an older
// code-page file, it gives the same cells.
TEST_F(RealUseResults, CsvExportsAreUtf8AndBothKindsImport)
{
    ASSERT_TRUE(Start());
    CChildFrame7* table = NewTable();
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    grid.QuickSetText(0, 0, G("项目").GetString());
    grid.QuickSetText(1, 0, G("预算,实际").GetString());
    grid.QuickSetText(0, 1, G("房租€").GetString());
    grid.QuickSetText(1, 1, "3000");
    const std::string path = (folder / "budget.csv").string();
    AnswerFileDialog({path}, pages::kFilterCsv);
    Command(pages::ID_TABLE_EXPORT);
    const std::string written = files::ReadAll(path).value_or("");
    const std::string emptyFields(pages::kTransferCols - 2, ',');
    const std::string firstRows = "\xEF\xBB\xBF项目,\"预算,实际\"" + emptyFields + "\r\n房租€,3000" + emptyFields + "\r\n";
    EXPECT_EQ(written.substr(0, firstRows.size()), firstRows);

    const std::string older = (folder / "older.csv").string();
    ASSERT_TRUE(files::WriteAtomically(older, codepage::Utf8ToGbk("旧,文件\r\n")));
    const struct {
        std::string path;
        std::vector<std::vector<std::string>> rows;
    } imports[] = {{path, {{"项目", "预算,实际"}, {"房租€", "3000"}}}, {older, {{"旧", "文件"}, {"", ""}}}};
    for (const auto& file : imports) {
        CChildFrame7* again = NewTable();
        ASSERT_NE(again, nullptr);
        AnswerFileDialog({file.path}, pages::kFilterCsv);
        Command(pages::ID_TABLE_IMPORT);
        Settle();
        MyCug& cells = again->m_view.Grid();
        for (long row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                EXPECT_EQ(Cell(cells, col, row), file.rows[static_cast<size_t>(row)][static_cast<size_t>(col)])
                    << file.path << " " << col << "," << row;
    }
}
