// The locate page over a real store: every filter alone and together, days that do not parse,
// text that looks like SQL or like a pattern, the 100-row limit, saved searches and their
// replacement, putting a saved search back, and the double click that opens a map.
#include "PagesStoreSupport.h"

#include "grid/CUGGrid.h"
#include "pages/CChildFrame5.h"
#include "pages/CLocatorDlg.h"
#include "pages/LocateSearch.h"
#include "pages/PageIds.h"
#include "platform/mfc/CDialog.h"

#include <algorithm>

using namespace pagestest;
using pages::LocateSearch;

namespace {

// The seeded map dates are counted from this value: map 11 sits at noon on the following day and
// map 12 thirty-two days earlier, so the day filters split the three maps on exact boundaries.
constexpr std::int64_t kFeb1 = 1296518400;  // 2011-02-01 00:00:00 UTC

// Catches the requests to open an item.
class OpenRecorder : public CWnd {
public:
    // The lParam of each WM_OPEN_ITEM in arrival order; the double-click test reads these as the
    // map ids the grid asked to open.
    std::vector<LPARAM> opened;

protected:
    // Only WM_OPEN_ITEM is recorded and answered with 1. Every other message goes to the default
    // handling so the popup can still be created and destroyed normally.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == pages::WM_OPEN_ITEM) {
            opened.push_back(lParam);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Each test gets a fresh store from PagesStoreTest, seeded with the library below, and a locate
// frame opened in the main window.
class LocatePage : public PagesStoreTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first so the store exists before any rows are written into it.
        PagesStoreTest::SetUp();
        // Rows are seeded before the frame opens, so anything the page reads when it is created
        // already sees them.
        SeedLibrary();
        frame = Open<CChildFrame5>(RUNTIME_CLASS(CChildFrame5));
        ASSERT_NE(frame, nullptr);
        // A fixed window size keeps the grid layout and the screenshots the same on every run.
        main->MoveWindow(0, 0, 900, 600);
        // Lets pending creation and layout messages run before a test touches the grid.
        backend.RunUntilIdle();
    }

    // Two folders holding three maps of three days, with six nodes of several symbols. Index
    // rows as a map save writes them: folder, map name, title, level, symbol, code.
    void SeedLibrary()
    {
        // One sinfo row. Folders have spid 0; maps hang under folder 2 or 3. The date is in
        // seconds since the epoch. Kind goes to stree: 0 for the folders and 9 for the maps here.
        struct Row {
            int sid, spid;
            const char* name;
            std::int64_t date;
            const char* tag;
            int kind;
        };
        // Folder 3's name and map 11's tag hold a quote, a percent and an underscore, so the
        // literal-matching cases have something to match.
        const Row rows[] = {
            {2, 0, "工作", 0, "", 0},
            {3, 0, "it's 50%_家", 0, "", 0},
            {10, 2, "计划", kFeb1, "周报 项目", 9},
            {11, 3, "杂记", kFeb1 + 86400 + 43200, "it's 50%_ tag", 9},
            {12, 2, "旧图", kFeb1 - 86400 * 32, "abc", 9},
        };
        for (const Row& r : rows)
            ASSERT_TRUE(Exec("insert into sinfo(sid, spid, sname, sdate, stag, stree) values(?, ?, ?, ?, ?, ?)",
                             {r.sid, r.spid, G(r.name), static_cast<long long>(r.date), G(r.tag), r.kind}));
        // One snode row. The map name and category are written onto every node. Icon is the value
        // the symbol filter compares, and text is the node name shown in the results.
        struct Node {
            int sid;
            const char* map;
            const char* category;
            int icon;
            const char* text;
        };
        // The pre-increment makes the codes N1001 to N1006, which all contain N100; the case that
        // searches for N100 and finds nothing therefore shows that codes are not searched as
        // names.
        int code = 1000;
        // The symbol cases below expect 旗子 to find the two icon-3 nodes, OK to find the icon-1
        // node and 定制 to find the icon-1801 node. 50 percent only resembles the literal 50% text.
        const Node nodes[] = {
            {10, "计划", "工作", 3, "旗子节点"},    {10, "计划", "工作", 1, "普通"},
            {11, "杂记", "it's 50%_家", 1801, "定制节点"}, {11, "杂记", "it's 50%_家", 0, "it's 50%_ done"},
            {12, "旧图", "工作", 3, "旧旗子"},      {12, "旧图", "工作", 0, "50 percent"},
        };
        for (const Node& n : nodes)
            ASSERT_TRUE(Exec("insert into snode values(?, ?, ?, ?, 0, ?, ?)",
                             {n.sid, G(n.category), G(n.map), G(n.text), n.icon,
                              std::string("N").append(std::to_string(++code))}));
    }

    // The grid lives in the frame's view, and most tests drive it through its methods rather than
    // through mouse and keyboard input.
    CCellTypeDemoGrid& Grid() { return frame->m_view.m_grid; }

    // The six condition cells are on row 3 in columns 1, 3, 5, 7, 9 and 11, in the order symbol,
    // node name, category, map text, start day and end day.
    void SetConditions(const char* symbol, const char* node, const char* category, const char* text,
                       const char* start, const char* end)
    {
        const char* values[] = {symbol, node, category, text, start, end};
        for (int i = 0; i < 6; ++i)
            Grid().QuickSetText(1 + 2 * i, 3, G(values[i]));
    }

    // Result rows 7 to 106 hold one hit each, with the node text in column 1. Empty rows are
    // skipped, so a search with fewer than 100 hits compares only its hits. Sorting removes any
    // dependence on the order the query returns rows in.
    std::vector<std::string> ResultNodes()
    {
        std::vector<std::string> out;
        for (long row = 7; row <= 106; ++row) {
            const std::string text = U(CString(Grid().QuickGetText(1, row)));
            if (!text.empty())
                out.push_back(text);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Column 5 holds the map name, and its cell param carries the map id; rows without a hit are
    // expected to carry 0.
    long MapParam(long row)
    {
        CUGCell cell;
        Grid().GetCell(5, row, &cell);
        return cell.GetParam();
    }

    // Set in SetUp and asserted non-null there, so the tests use it without checking.
    CChildFrame5* frame = nullptr;
};

// Only exactly eight decimal digits forming a real date from 19000101 to 21991231 parse. The end
// form adds 86399 so that it covers the day's last second: 20110201 gives 1296518400 to
// 1296604799.
TEST(LocateSearchDays, EightDigitsWithinTheRangesAreADayAndAnythingElseIsNone)
{
    // Pinning TZ to UTC makes the expected seconds independent of the machine's time zone.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        const char* text;
        std::optional<std::int64_t> start;
    };
    // The rejected texts are a dashed date, seven or nine digits, month 13 or 0, day 0 or 32,
    // years just outside the range, a letter O in place of a zero, empty text and a leading space.
    const Case cases[] = {
        {"20110201", kFeb1},
        {"19000101", -2208988800LL},
        {"21991231", 7258032000LL},
        {"2011-2-1", std::nullopt},
        {"2011021", std::nullopt},
        {"201102011", std::nullopt},
        {"20111301", std::nullopt},
        {"20110001", std::nullopt},
        {"20110200", std::nullopt},
        {"20110232", std::nullopt},
        {"18991231", std::nullopt},
        {"22000101", std::nullopt},
        {"2011O201", std::nullopt},
        {"", std::nullopt},
        {" 2011020", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LocateSearch::ParseDay(CString(c.text), false), c.start);
        const auto end = LocateSearch::ParseDay(CString(c.text), true);
        // Every text that parses as a start also parses as an end one second before the next
        // midnight; every rejected text fails in both forms.
        if (c.start)
            EXPECT_EQ(end, *c.start + 86399);
        else
            EXPECT_FALSE(end.has_value());
    }
}

// Compose writes only placeholders into the statement and binds the typed text. The end day does
// not parse and adds nothing, which leaves five of the six fields bound.
TEST(LocateSearchStatement, TypedTextIsBoundAndNeverPartOfTheStatement)
{
    pages::LocateConditions c;
    c.symbol = Gbk("定制");
    c.nodeName = "'); drop table snode; --";
    c.category = "50%";
    c.mapText = "_";
    c.start = "20110201";
    c.end = "bad";
    const auto s = LocateSearch::Compose(c);
    EXPECT_EQ(s.sql.find("drop"), std::string::npos);
    // No percent in the statement means no pattern built from the typed text is spliced into the
    // SQL.
    EXPECT_EQ(s.sql.find('%'), std::string::npos);
    EXPECT_EQ(s.params.size(), 5u);  // start, map text, category, symbol value, node name
    // A custom symbol is compared as a lower bound on the icon value, not as an equality.
    EXPECT_NE(s.sql.find("snodeicon > ?"), std::string::npos);
    // The statement caps the hits at 100, matching the 100 result rows.
    EXPECT_NE(s.sql.find("limit 100"), std::string::npos);
}

TEST_F(LocatePage, TheFormIsLaidOutWithPromptsAndTheSymbolList)
{
    // Rows 0 to 106: the headings, condition row 3, spacer row 4 and result rows 7 to 106.
    EXPECT_EQ(Grid().GetNumberCols(), 12);
    EXPECT_EQ(Grid().GetNumberRows(), 107);
    EXPECT_EQ(U(CString(Grid().QuickGetText(1, 3))), "请选择");
    CUGCell cell;
    Grid().GetCell(1, 3, &cell);
    EXPECT_EQ(cell.GetCellType(), 1);
    // The label text lists the drop-down entries, each ended by a newline, starting with the
    // prompt itself.
    EXPECT_EQ(U(CString(cell.GetLabelText())), "请选择\nOK\n不OK\n旗子\n想法\n地址\n重要\n钥匙\n电话\n很好\n时间\n定制\n");
    // The five text condition cells carry param 120 and show the prompt until they are edited.
    for (int col : {3, 5, 7, 9, 11}) {
        Grid().GetCell(col, 3, &cell);
        EXPECT_EQ(cell.GetParam(), 120);
        EXPECT_EQ(U(cell.GetRawText()), "请输入");
    }
    // Column -1 is the row heading column. It holds the two section titles and numbers the result
    // rows 1 to 100.
    EXPECT_EQ(U(CString(Grid().QuickGetText(-1, 1))), "定位条件");
    EXPECT_EQ(U(CString(Grid().QuickGetText(-1, 5))), "定位结果");
    EXPECT_EQ(U(CString(Grid().QuickGetText(-1, 7))), "1");
    EXPECT_EQ(U(CString(Grid().QuickGetText(-1, 106))), "100");
    // The narrow column 0 and row 4 act as spacers around the form.
    EXPECT_EQ(Grid().GetColWidth(0), 10);
    EXPECT_EQ(Grid().GetColWidth(1), 150);
    EXPECT_EQ(Grid().GetRowHeight(4), 10);
}

TEST_F(LocatePage, EachFilterAloneAndTogetherFindsExactlyItsNodes)
{
    struct Case {
        const char* name;
        const char* symbol;
        const char* node;
        const char* category;
        const char* text;
        const char* start;
        const char* end;
        std::vector<std::string> found;  // sorted
    };
    const std::vector<std::string> all = {"50 percent", "it's 50%_ done", "定制节点", "旗子节点", "旧旗子", "普通"};
    // A prompt or an empty field adds no condition, and neither does an unknown symbol text. Start
    // 20110201 keeps maps 10 and 11, with map 10 at its very first second; end 20110201 keeps maps
    // 10 and 12; both together keep only map 10.
    const Case cases[] = {
        {"every field at its prompt", "请选择", "请输入", "请输入", "请输入", "请输入", "请输入", all},
        {"every field empty", "请选择", "", "", "", "", "", all},
        {"flag symbol", "旗子", "请输入", "请输入", "请输入", "请输入", "请输入", {"旗子节点", "旧旗子"}},
        {"custom symbol", "定制", "", "", "", "", "", {"定制节点"}},
        {"OK symbol", "OK", "", "", "", "", "", {"普通"}},
        {"an unknown symbol text adds no condition", "???", "", "", "", "", "", all},
        {"from a day includes maps of its first second", "", "", "", "", "20110201", "",
         {"it's 50%_ done", "定制节点", "旗子节点", "普通"}},
        {"up to a day", "", "", "", "", "", "20110201", {"50 percent", "旗子节点", "旧旗子", "普通"}},
        {"one day", "", "", "", "", "20110201", "20110201", {"旗子节点", "普通"}},
        {"contradictory days", "", "", "", "", "20110202", "20110201", {}},
        {"a dashed day is ignored", "", "", "", "", "2011-2-1", "", all},
        {"month 13 is ignored", "", "", "", "", "20111301", "", all},
        {"category", "", "", "工作", "", "", "", {"50 percent", "旗子节点", "旧旗子", "普通"}},
        {"map text", "", "", "", "项目", "", "", {"旗子节点", "普通"}},
        {"node name", "", "旗子", "", "", "", "", {"旗子节点", "旧旗子"}},
        {"quote, percent and underscore match literally", "", "it's 50%_", "", "", "", "", {"it's 50%_ done"}},
        {"a percent is no wildcard", "", "50%", "", "", "", "", {"it's 50%_ done"}},
        {"an underscore is no wildcard", "", "_", "", "", "", "", {"it's 50%_ done"}},
        {"category with quote and percent", "", "", "it's 50%_", "", "", "", {"it's 50%_ done", "定制节点"}},
        {"map text with quote", "", "", "", "it's", "", "", {"it's 50%_ done", "定制节点"}},
        {"SQL in a field stays text", "", "'); drop table snode; --", "", "", "", "", {}},
        {"a node's code is not its name", "", "N100", "", "", "", "", {}},
        {"all filters together", "旗子", "节点", "工作", "周报", "20110201", "20110201", {"旗子节点"}},
        {"filters that exclude each other", "定制", "", "工作", "", "", "", {}},
    };
    // Each case overwrites all six cells, so no condition carries over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetConditions(c.symbol, c.node, c.category, c.text, c.start, c.end);
        // RunSearch returns the hit count, which must match the rows filled.
        EXPECT_EQ(Grid().RunSearch(), static_cast<int>(c.found.size()));
        EXPECT_EQ(ResultNodes(), c.found);
    }
    // The SQL-looking text removed nothing: both tables still hold every seeded row.
    EXPECT_EQ(Int("select count(*) from snode"), 6);
    EXPECT_EQ(Int("select count(*) from sinfo where sid >= 10"), 3);
}

// A hit puts the node text in column 1, the map name in 5 and the category in 9, and the map-name
// cell's param holds the map id, here 11 for 杂记.
TEST_F(LocatePage, ResultRowsCarryMapNameCategoryAndMapId)
{
    SetConditions("定制", "", "", "", "", "");
    ASSERT_EQ(Grid().RunSearch(), 1);
    EXPECT_EQ(U(CString(Grid().QuickGetText(1, 7))), "定制节点");
    EXPECT_EQ(U(CString(Grid().QuickGetText(5, 7))), "杂记");
    EXPECT_EQ(U(CString(Grid().QuickGetText(9, 7))), "it's 50%_家");
    EXPECT_EQ(MapParam(7), 11);
}

TEST_F(LocatePage, AtMostAHundredRowsAndAShorterSearchEmptiesTheRowsBelowWithTheirMapIds)
{
    // 150 more nodes on map 12 make 156 in total, well above the limit.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(Exec("insert into snode values(12, ?, ?, ?, 0, 0, ?)",
                         {G("工作"), G("旧图"), std::string("n").append(std::to_string(i)),
                          std::string("N").append(std::to_string(i))}));
    SetConditions("", "", "", "", "", "");
    // Only 100 come back, and the last result row, 106, is filled completely.
    EXPECT_EQ(Grid().RunSearch(), 100);
    EXPECT_FALSE(CString(Grid().QuickGetText(1, 106)).IsEmpty());
    EXPECT_EQ(MapParam(106), 12);
    // A two-hit search must blank rows 9 to 106 left over from the previous search, including the
    // map-id params, so that no stale id remains behind an empty row.
    SetConditions("旗子", "", "", "", "", "");
    EXPECT_EQ(Grid().RunSearch(), 2);
    for (long row = 9; row <= 106; ++row) {
        ASSERT_TRUE(CString(Grid().QuickGetText(1, row)).IsEmpty()) << row;
        ASSERT_TRUE(CString(Grid().QuickGetText(5, row)).IsEmpty()) << row;
        ASSERT_TRUE(CString(Grid().QuickGetText(9, row)).IsEmpty()) << row;
        ASSERT_EQ(MapParam(row), 0) << row;
    }
}

TEST_F(LocatePage, DoubleClickOnAMapNameOpensItAndElsewhereNothing)
{
    OpenRecorder recorder;
    ASSERT_TRUE(recorder.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // Open requests go to the recorder so that the test can read which maps were asked for.
    Grid().SetOpenTarget(&recorder);
    SetConditions("旗子", "", "", "", "", "");
    ASSERT_EQ(Grid().RunSearch(), 2);
    Grid().OnDClicked(1, 7, nullptr, nullptr, FALSE);  // node text
    Grid().OnDClicked(9, 7, nullptr, nullptr, FALSE);  // category
    // Row 50 is below the two hits, so its param is 0 and nothing opens.
    Grid().OnDClicked(5, 50, nullptr, nullptr, FALSE); // an empty row
    EXPECT_TRUE(recorder.opened.empty());
    Grid().OnDClicked(5, 7, nullptr, nullptr, FALSE);
    // The map-name cell spans column 6 as well, so a click there opens row 8's map.
    Grid().OnDClicked(6, 8, nullptr, nullptr, FALSE);  // inside the joined map-name cell
    EXPECT_EQ(recorder.opened.size(), 2u);
    // The two flag nodes are on maps 10 and 12, and their row order is not fixed, so each id is
    // checked against both.
    for (LPARAM id : recorder.opened)
        EXPECT_TRUE(id == 10 || id == 12) << id;
    // A double click on a prompt clears it.
    Grid().OnDClicked(3, 3, nullptr, nullptr, FALSE);
    EXPECT_TRUE(CString(Grid().QuickGetText(3, 3)).IsEmpty());
    // The window is destroyed before the CWnd object leaves scope.
    recorder.DestroyWindow();
}

TEST_F(LocatePage, ChoosingASymbolShowsItsPicture)
{
    CUGCell cell;
    Grid().GetCell(1, 3, &cell);
    // Even with no symbol chosen the cell has a picture, so the checks compare pointers rather
    // than test for null.
    CBitmap* none = cell.GetBitmap();
    ASSERT_NE(none, nullptr);
    CString chosen = G("旗子");
    Grid().QuickSetText(1, 3, chosen);
    // Notification 101 with a known symbol text swaps the picture and returns 1.
    EXPECT_EQ(Grid().OnCellTypeNotify(1, 1, 3, 101, reinterpret_cast<LONG_PTR>(&chosen)), 1);
    Grid().GetCell(1, 3, &cell);
    EXPECT_NE(cell.GetBitmap(), none);
    EXPECT_NE(cell.GetBitmap(), nullptr);
    // Another notification leaves the picture alone.
    CBitmap* flag = cell.GetBitmap();
    CString other = G("OK");
    // Code 103 with another text is not a choice, so the flag picture must stay.
    Grid().OnCellTypeNotify(1, 1, 3, 103, reinterpret_cast<LONG_PTR>(&other));
    Grid().GetCell(1, 3, &cell);
    EXPECT_EQ(cell.GetBitmap(), flag);
}

// Saving under an existing name replaces the old search and its conditions with the new ones under
// a freshly allocated, larger id.
TEST_F(LocatePage, SavingTwiceUnderOneNameKeepsOneSearchUnderTheNewerId)
{
    // The first save holds a quote, a percent and SQL-looking text to show that these do not
    // disturb the replacement.
    SetConditions("旗子", "it's 50%_", "", "'); drop table scond; --", "20110201", "");
    ASSERT_TRUE(Grid().SaveSearchAs(G("周报's"), G("描述 50%")));
    const int first = Int("select sid from slook where sname = ?", {G("周报's")});
    EXPECT_GT(first, 0);
    SetConditions("定制", "", "", "", "", "20111231");
    ASSERT_TRUE(Grid().SaveSearchAs(G("周报's"), G("第二次")));
    EXPECT_EQ(Int("select count(*) from slook"), 1);
    const int second = Int("select sid from slook");
    EXPECT_GT(second, first);
    EXPECT_EQ(Text("select sdesc from slook"), "第二次");
    // Six condition rows per saved search, one per condition cell, all with srow 3 and ordered by
    // scol.
    EXPECT_EQ(Int("select count(*) from scond"), 6);
    EXPECT_EQ(Int("select count(*) from scond where sid = ? and srow = 3", {second}), 6);
    EXPECT_EQ(Texts("select svalue from scond order by scol"),
              (std::vector<std::string>{"定制", "", "", "", "", "20111231"}));
    // Saved text that looks like SQL stays text.
    SetConditions("请选择", "a'b", "50%_", "'); drop table scond; --", "请输入", "请输入");
    // A different name adds a second search instead of replacing one; an empty description is
    // accepted.
    ASSERT_TRUE(Grid().SaveSearchAs(G("其他"), G("")));
    EXPECT_EQ(Int("select count(*) from slook"), 2);
    const int third = Int("select sid from slook where sname = ?", {G("其他")});
    EXPECT_EQ(Texts("select svalue from scond where sid = ? order by scol", {third}),
              (std::vector<std::string>{"请选择", "a'b", "50%_", "'); drop table scond; --", "请输入", "请输入"}));
    // qsid holds the last id handed out, so after these saves it equals the newest search's id.
    EXPECT_EQ(Int("select qid from qsid"), third);
}

// With the counter row gone, NextSearchId restarts above the highest saved sid and recreates the
// row, so later ids keep rising and no saved search shares an id.
TEST_F(LocatePage, ACounterWithoutItsRowStartsAboveEverySavedSearch)
{
    ASSERT_TRUE(Grid().SaveSearchAs(G("一"), G("")));
    ASSERT_TRUE(Grid().SaveSearchAs(G("二"), G("")));
    const int highest = Int("select max(sid) from slook");
    ASSERT_TRUE(Exec("delete from qsid"));
    EXPECT_EQ(Grid().NextSearchId(), highest + 1);
    EXPECT_EQ(Int("select count(*) from qsid"), 1);
    EXPECT_EQ(Grid().NextSearchId(), highest + 2);
    ASSERT_TRUE(Grid().SaveSearchAs(G("三"), G("")));
    EXPECT_EQ(Int("select count(distinct sid) from slook"), 3);
    // Three searches with six condition rows each make 18.
    EXPECT_EQ(Int("select count(*) from scond"), 18);
}

TEST_F(LocatePage, ASavedSearchComesBackCellByCellWithItsPicture)
{
    SetConditions("定制", "it's", "工作", "周报", "20110201", "20110202");
    ASSERT_TRUE(Grid().SaveSearchAs(G("找"), G("")));
    const int id = Int("select sid from slook where sname = ?", {G("找")});
    // Resetting every cell to its prompt first proves that the loaded values come from the store.
    SetConditions("请选择", "请输入", "请输入", "请输入", "请输入", "请输入");
    CUGCell cell;
    Grid().GetCell(1, 3, &cell);
    CBitmap* none = cell.GetBitmap();
    // Each stored value goes back into its cell, and the symbol cell gets its picture again.
    Grid().LoadSavedSearch(id);
    const auto c = Grid().Conditions();
    EXPECT_EQ(U(c.symbol), "定制");
    EXPECT_EQ(U(c.nodeName), "it's");
    EXPECT_EQ(U(c.category), "工作");
    EXPECT_EQ(U(c.mapText), "周报");
    EXPECT_EQ(U(c.start), "20110201");
    EXPECT_EQ(U(c.end), "20110202");
    Grid().GetCell(1, 3, &cell);
    EXPECT_NE(cell.GetBitmap(), none);
    EXPECT_EQ(Grid().RunSearch(), 0);  // "it's" is in no node of map 10
    // An unknown symbol text keeps the picture.
    CBitmap* custom = cell.GetBitmap();
    // The arguments are row 3, then column 1: the symbol cell.
    Grid().LoadSearchCell(3, 1, "???");
    Grid().GetCell(1, 3, &cell);
    EXPECT_EQ(cell.GetBitmap(), custom);
}

TEST_F(LocatePage, TheSaveDialogTakesNameAndDescriptionAndCancelStoresNothing)
{
    // The hook fires once when the modal dialog opens and clears itself first, so it cannot
    // re-enter; the text is typed and then Escape cancels.
    modal::SetEnterHook([&](HWND) {
        modal::SetEnterHook(nullptr);
        backend.TypeText("x");
        backend.PressKey(VK_ESCAPE);
    });
    // A cancelled dialog returns false and writes no row.
    EXPECT_FALSE(Grid().SaveSearch());
    EXPECT_EQ(Int("select count(*) from slook"), 0);
    modal::SetEnterHook([&](HWND dialog) {
        modal::SetEnterHook(nullptr);
        ::SetWindowText(::GetDlgItem(dialog, CLocatorDlg::kNameId), G("名称'一"));
        ::SetWindowText(::GetDlgItem(dialog, CLocatorDlg::kDescriptionId), G("描述"));
        // Return takes the dialog's OK path with both fields filled.
        backend.PressKey(VK_RETURN);
    });
    EXPECT_TRUE(Grid().SaveSearch());
    // The quote in the name is stored as typed.
    EXPECT_EQ(Text("select sname from slook"), "名称'一");
    EXPECT_EQ(Text("select sdesc from slook"), "描述");
    EXPECT_EQ(Int("select count(*) from scond"), 6);
}

TEST_F(LocatePage, TheFirstCharacterTypedIntoAConditionStartsTheEditorAndStaysWhole)
{
    // Typing into a cell that is not being edited: whole characters as the input method hands
    // them over (Chinese ones as WM_IME_CHAR, several at once), or a double-byte character as
    // its two WM_CHAR bytes. Enter ends each edit.
    struct Case {
        const char* name;
        int col;
        const char* text;
        bool asBytes;
    };
    const Case cases[] = {
        {"Chinese through the input method", 3, "预算", false},
        {"Latin keys after it", 5, "Budget", false},
        {"Chinese and Latin in one go", 7, "预算Budget", false},
        {"double-byte characters as two WM_CHARs", 3, "预算x", true},
        {"Latin after the byte pairs", 5, "Budget", true},
    };
    // Keys go to the inner grid window, where the grid handles typing.
    CUGGrid* cells = Grid().GetGridWnd();
    ASSERT_NE(cells, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on the condition row with no editor open, so the first character has to
        // open the editor.
        Grid().GotoCell(c.col, CCellTypeDemoGrid::kConditionRow);
        cells->SetFocus();
        backend.RunUntilIdle();
        ASSERT_EQ(Grid().IsEditing(), 0);
        if (c.asBytes) {
            // The bytes of each double-byte character are posted one by one, and the editor must
            // join each pair into one character rather than starting on half of it.
            const std::string bytes = G(c.text).GetString();
            for (char byte : bytes)
                cells->PostMessage(WM_CHAR, static_cast<BYTE>(byte), 1);
        } else {
            backend.TypeText(c.text);
        }
        backend.RunUntilIdle();
        EXPECT_EQ(Grid().IsEditing(), 1);
        backend.PressKey(VK_RETURN);
        backend.RunUntilIdle();
        // After Enter the cell must hold exactly the typed text, with no character lost or split
        // at the start.
        EXPECT_EQ(U(CString(Grid().QuickGetText(c.col, CCellTypeDemoGrid::kConditionRow))), c.text);
    }
}

TEST_F(LocatePage, ASearchIsNeverSavedUnderAnEmptyOrBlankName)
{
    const char* blanks[] = {"", "   ", "\t \t"};
    for (const char* blank : blanks) {
        SCOPED_TRACE(std::string("name '") + blank + "'");
        // boxes records the message boxes shown; clearing it checks each blank name on its own.
        boxes.asked.clear();
        // OK with the blank name is refused with a warning and the dialog stays open; the
        // user then cancels it.
        bool refusedAndOpen = false;
        // Sending IDOK directly lets the hook check, before cancelling, that the refused dialog is
        // still open.
        modal::SetEnterHook([&](HWND dialog) {
            modal::SetEnterHook(nullptr);
            ::SetWindowText(::GetDlgItem(dialog, CLocatorDlg::kNameId), blank);
            ::SetWindowText(::GetDlgItem(dialog, CLocatorDlg::kDescriptionId), G("描述"));
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
            refusedAndOpen = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
            backend.PressKey(VK_ESCAPE);
        });
        EXPECT_FALSE(Grid().SaveSearch());
        EXPECT_TRUE(refusedAndOpen);
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_EQ(boxes.asked[0].text, "名称为空!");
        EXPECT_EQ(boxes.asked[0].caption, "警告");
        // Stored directly, the name is refused as well.
        EXPECT_FALSE(Grid().SaveSearchAs(CString(blank), G("描述")));
        EXPECT_EQ(Int("select count(*) from slook"), 0);
        EXPECT_EQ(Int("select count(*) from scond"), 0);
    }
    // A name with blanks around it is a name.
    EXPECT_TRUE(Grid().SaveSearchAs(CString(" a "), CString("")));
    // Names are stored untrimmed.
    EXPECT_EQ(Text("select sname from slook"), " a ");
}

TEST_F(LocatePage, ScreenshotWithResults)
{
    SetConditions("旗子", "", "", "", "", "");
    // Row first, then column: this sets the symbol cell and its picture.
    Grid().LoadSearchCell(3, 1, G("旗子"));
    // Column 9 of row 3 is the start-day cell, so the screenshot shows a filled date.
    Grid().QuickSetText(9, 3, "20110101");
    Grid().RunSearch();
    backend.RunUntilIdle();
    ::UpdateWindow(main->m_hWnd);
    const auto file = folder_ / "locate.png";
    ASSERT_TRUE(headless::SaveWindowPng(main->m_hWnd, file.string()));
    // The 定位 button shows its drop part: the arrow, and the separator before it.
    FooButton& button = frame->m_view.m_button;
    // The low four style bits hold the button type, and owner drawing is what lets the page paint
    // the drop part.
    EXPECT_EQ(button.GetStyle() & 0xF, static_cast<DWORD>(BS_OWNERDRAW));
    CRect r;
    button.GetClientRect(&r);
    HDC dc = ::GetDC(button.m_hWnd);
    // The arrow is painted in the button text colour near the bottom-right corner, and the
    // separator in the shadow colour further left at mid-height.
    EXPECT_EQ(::GetPixel(dc, r.right - 8, r.bottom - 7), ::GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(::GetPixel(dc, r.right - 15, r.Height() / 2), ::GetSysColor(COLOR_BTNSHADOW));
    ::ReleaseDC(button.m_hWnd, dc);
}

} // namespace
