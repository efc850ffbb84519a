// The library tree pane over a real store in a private folder: loading, saving, renaming,
// moving, tag search and notes, each checked afterwards by reading the store directly.
#include "SidebarsTestSupport.h"

using namespace sidebarstest;

// Adds nothing of its own; it only gives the tests below a suite name over SidebarsTest, whose
// pane, windows and store helpers they all use.
class LibraryPane : public SidebarsTest {};

TEST_F(LibraryPane, NewStoreShowsTheRootWithTheDefaultFolder)
{
    OpenPane();
    // Each line is "depth:name" in tree order, so the root is at depth 0 and the default folder,
    // sid 1, sits one level below it.
    EXPECT_EQ(TreeLines(), Lines({"0:所有", "1:未分类"}));
    // The item's data is packed into the LPARAM the tree holds and unpacked back into sid, kind
    // and a present flag.
    const MapTreeItemData root =
        MapTreeItemData::Unpack(static_cast<LPARAM>(pane.Tree().GetItemData(pane.Tree().GetRootItem())));
    EXPECT_TRUE(root.present);
    EXPECT_EQ(root.sid, 0);
    EXPECT_EQ(root.kind, kKindRoot);
}

TEST_F(LibraryPane, RowsLoadInAnyOrderAndStrayRowsShowAtTheTop)
{
    OpenPane();
    // The first OpenPane already loaded the tree, so the window is destroyed and rebuilt to make a
    // fresh pane read the rows inserted next.
    pane.DestroyWindow();
    // A folder moved under a newer folder, with a map inside it; a row whose parent is gone;
    // two folders that name each other as parent.
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist) values (20, 1, 'newer', 0, 0), "
                    "(5, 20, 'older', 0, 0), (6, 5, 'map in older', 9, 0), (30, 99, 'orphan', 9, 0), "
                    "(40, 41, 'loop a', 0, 0), (41, 40, 'loop b', 0, 0)"));
    // CreatePane comes first and OpenDatabase second; the tree is only filled by the second call.
    ASSERT_TRUE(pane.CreatePane(&parent, CRect(0, 0, 260, 420), 100));
    pane.OpenDatabase();
    const std::vector<std::string> lines = TreeLines();
    // Nesting follows spid, not sid order: older (sid 5) sits under newer (sid 20) at depth 3, and
    // map 6 under older at depth 4.
    const std::vector<std::string> expectedStart =
        Lines({"0:所有", "1:未分类", "2:newer", "3:older", "4:map in older"});
    ASSERT_GE(lines.size(), expectedStart.size());
    // Only the first five lines are compared here; the stray rows after them are checked on their
    // own below.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expectedStart);
    // Nothing is lost: the stray rows hang under the root after the rest, a loop entered
    // at one of its rows with the other beneath it.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
              (std::vector<std::string>{"1:loop b", "2:loop a", "1:orphan"}));
}

TEST_F(LibraryPane, AwkwardTextIsStoredExactlyByEveryWrite)
{
    OpenPane();
    // These cover a quote, LIKE wildcards, SQL text, non-ASCII text and a 10000-character string,
    // so any write that altered them would show up in the read-back checks.
    const std::vector<std::string> texts = {"it's", "100%", "a_b", G("中文'标签"), "'; drop table sinfo; --",
                                            std::string(10000, 'x')};
    for (const std::string& text : texts) {
        // The trace is cut to 30 characters so the long string does not flood the failure output.
        SCOPED_TRACE(text.substr(0, 30));
        // The result must be above 1 so it cannot be the root (0) or the default folder (1).
        const int sid = pane.InsertMap(0, 1, CString(text.c_str()), CString(text.c_str()),
                                       CString(("<map t='" + text + "'/>").c_str()), kKindMap, 0);
        ASSERT_GT(sid, 1);
        EXPECT_EQ(Text("select sname from sinfo where sid = ?", {sid}), text);
        EXPECT_EQ(Text("select stag from sinfo where sid = ?", {sid}), text);
        EXPECT_EQ(Text("select sxml from sinfo where sid = ?", {sid}), "<map t='" + text + "'/>");
        // RenameMap reports success with 0.
        ASSERT_EQ(pane.RenameMap(sid, CString((text + "2").c_str())), 0);
        EXPECT_EQ(Text("select sname from sinfo where sid = ?", {sid}), text + "2");
        ItemSave save;
        save.id = sid;
        save.name = CString(text.c_str());
        save.tag = CString("t");
        // SaveMap writes save.name back, which undoes the rename above; that is why NameExists
        // below finds the plain text.
        save.xml = ChunkedText(std::string(text));
        ASSERT_TRUE(pane.SaveMap(save));
        EXPECT_EQ(Text("select sxml from sinfo where sid = ?", {sid}), text);
        EXPECT_EQ(pane.NameExists(CString(text.c_str())), 1);
    }
    // Two rows (root and default folder) plus one per text: each SaveMap updated the inserted row
    // and added none.
    EXPECT_EQ(Int("select count(*) from sinfo"), 2 + static_cast<int>(texts.size()));
}

TEST_F(LibraryPane, FirstSaveStoresUnderTheDefaultFolderLaterSavesUpdate)
{
    OpenPane();
    // NextMapId hands out an id that has no row yet, so the first SaveMap below has to insert.
    const int sid = pane.NextMapId(0);
    ASSERT_GT(sid, 1);
    // The pane takes its timestamp from now, which lets sdate be checked exactly.
    pane.now = 1000;
    ItemSave save;
    save.id = sid;
    save.name = Gbk("计划");
    save.tag = CString("work");
    save.xml = ChunkedText(std::string("<x/>"));
    ASSERT_TRUE(pane.SaveMap(save));
    EXPECT_EQ(Int("select spid from sinfo where sid = ?", {sid}), 1);
    EXPECT_EQ(Int("select stree from sinfo where sid = ?", {sid}), kKindMap);
    EXPECT_EQ(TreeLines(), Lines({"0:所有", "1:未分类", "2:计划"}));
    HTREEITEM item = pane.FindItemBySid(sid);
    ASSERT_NE(item, nullptr);
    int image = -1, selected = -1;
    pane.Tree().GetItemImage(item, image, selected);
    // A map item shows image 1.
    EXPECT_EQ(image, 1);

    // Saving the same id again must update the row: sdate becomes 2000 and there is still one row.
    pane.now = 2000;
    save.name = Gbk("计划二");
    save.xml = ChunkedText(std::string("<y/>"));
    ASSERT_TRUE(pane.SaveMap(save));
    EXPECT_EQ(Int("select count(*) from sinfo where sid = ?", {sid}), 1);
    EXPECT_EQ(Int("select sdate from sinfo where sid = ?", {sid}), 2000);
    EXPECT_EQ(Text("select sxml from sinfo where sid = ?", {sid}), "<y/>");
    EXPECT_EQ(TreeLines().size(), 3u);  // no second tree item
}

TEST_F(LibraryPane, NameExistsCountsOnlyListedMapsDirectlyInTheDefaultFolder)
{
    OpenPane();
    // Only row 10 should count: 11 has slist 1, 12 sits under the root, and 13 differs in case, so
    // the match is case-sensitive.
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist) values "
                    "(10, 1, 'same', 9, 0), (11, 1, 'same', 9, 1), (12, 0, 'same', 9, 0), (13, 1, 'SAME', 9, 0)"));
    EXPECT_EQ(pane.NameExists(CString("same")), 1);
    EXPECT_EQ(pane.NameExists(CString("other")), 0);
}

TEST_F(LibraryPane, AFailedMoveLeavesEveryRowWhereItWas)
{
    OpenPane();
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist) values "
                    "(10, 1, 'a', 9, 0), (11, 1, 'b', 9, 0), (12, 1, 'c', 9, 0), (20, 0, 'target', 0, 0)"));
    // The store refuses the last row of the move part-way through.
    ASSERT_TRUE(Sql("create trigger refuse before update of spid on sinfo when new.sid = 12 "
                    "begin select raise(abort, 'refused'); end"));
    // Rows 10 and 11 are updated before 12 is refused, yet all three stay under folder 1, so the
    // whole move succeeds or none of it does.
    EXPECT_FALSE(pane.MoveMaps({{10, 20}, {11, 20}, {12, 20}}));
    EXPECT_EQ(Int("select count(*) from sinfo where spid = 20"), 0);
    EXPECT_EQ(Int("select count(*) from sinfo where spid = 1"), 3);

    ASSERT_TRUE(Sql("drop trigger refuse"));
    // With the trigger gone the same batch succeeds, which shows the earlier failure came only
    // from the refusal.
    EXPECT_TRUE(pane.MoveMaps({{10, 20}, {11, 20}, {12, 20}}));
    EXPECT_EQ(Int("select count(*) from sinfo where spid = 20"), 3);
    EXPECT_TRUE(pane.MoveMap(10, 1));
    EXPECT_EQ(Int("select spid from sinfo where sid = 10"), 1);
}

TEST_F(LibraryPane, AddMapItemTakesTheIdAndWritesTheRowTogether)
{
    OpenPane();
    // zid holds the id the next AddMapItem will take.
    const int next = Int("select zid from zsid");
    // The store refuses the row: no id is used up and the tree gains nothing.
    ASSERT_TRUE(Sql("create trigger refuse before insert on sinfo begin select raise(abort, 'refused'); end"));
    // A refused insert makes AddMapItem return -1.
    EXPECT_EQ(pane.AddMapItem(CString("kept out"), CString("t"), CString("<x/>"), 86400), -1);
    // The counter is unchanged, so taking the id and inserting the row succeed or fail together.
    EXPECT_EQ(Int("select zid from zsid"), next);
    EXPECT_EQ(pane.FindItemBySid(next), nullptr);
    ASSERT_TRUE(Sql("drop trigger refuse"));

    // The last argument is stored as sdate, as the check below shows.
    const int sid = pane.AddMapItem(CString("dated"), CString("t"), CString("<x/>"), 86400);
    EXPECT_EQ(sid, next);
    EXPECT_EQ(Int("select zid from zsid"), next + 1);
    EXPECT_EQ(Int("select count(*) from sinfo where sid = ? and spid = 1 and sdate = 86400 and sname = 'dated' "
                  "and stag = 't' and sxml = '<x/>' and stree = 9",
                  {sid}),
              1);
    ASSERT_NE(pane.FindItemBySid(sid), nullptr);
    // New maps hang under the default folder's item.
    EXPECT_EQ(pane.Tree().GetParentItem(pane.FindItemBySid(sid)), pane.FindItemBySid(1));
}

TEST_F(LibraryPane, DeleteAndRemoveTakeTheRowAndTheItem)
{
    OpenPane();
    const int sid = pane.AddMapItem(CString("gone"), CString(""), CString(""), 86400);
    ASSERT_GT(sid, 1);
    ASSERT_NE(pane.FindItemBySid(sid), nullptr);
    // DataOf reads the same packed item data as Unpack above.
    EXPECT_EQ(pane.Tree().DataOf(pane.FindItemBySid(sid)).sid, sid);
    // DeleteMap only changes the store; RemoveMapItem has to be called as well to drop the tree
    // item.
    EXPECT_TRUE(pane.DeleteMap(sid));
    pane.RemoveMapItem(sid);
    EXPECT_EQ(pane.FindItemBySid(sid), nullptr);
    // For a sid with no row, MapExists gives 0 and LoadMapText gives an empty string.
    EXPECT_EQ(pane.MapExists(sid), 0);
    EXPECT_EQ(pane.LoadMapText(sid), CString(""));
}

TEST_F(LibraryPane, DeletedMapsTakeTheirNodeSearchRowsAndOpeningDropsRowsOfMissingMaps)
{
    OpenPane();
    // Maps 40, 41 and 42 with their node rows; node rows of a map 99 that is no longer there.
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist) values "
                    "(40, 1, 'a', 9, 0), (41, 1, 'b', 9, 0), (42, 1, 'c', 9, 0)"));
    ASSERT_TRUE(Sql("insert into snode(sid, sname, snodeid, snodelevel, snodetext) values "
                    "(40, 'a', 1, 0, 'a'), (40, 'a', 2, 1, 'a1'), (41, 'b', 1, 0, 'b'), (42, 'c', 1, 0, 'c'), "
                    "(99, 'gone', 1, 0, 'gone'), (99, 'gone', 2, 1, 'gone1')"));
    // This lists the snode sids in order, comma-joined; it starts as "40,40,41,42,99,99".
    const char* nodeRows = "select group_concat(sid) from (select sid from snode order by sid, snodeid)";

    // Both of map 40's node rows go with it.
    EXPECT_TRUE(pane.DeleteMap(40));
    EXPECT_EQ(Int("select count(*) from sinfo where sid = 40"), 0);
    EXPECT_EQ(Text(nodeRows), "41,42,99,99");
    // Several at once, one of them not stored at all.
    EXPECT_EQ(pane.DeleteRows({41, 4242}), 0);
    EXPECT_EQ(Int("select count(*) from sinfo where sid = 41"), 0);
    EXPECT_EQ(Text(nodeRows), "42,99,99");

    // The next start removes the rows of the map that is gone and keeps the others.
    pane.DestroyWindow();
    ASSERT_TRUE(pane.CreatePane(&parent, CRect(0, 0, 260, 420), 100));
    pane.OpenDatabase();
    // On reopening, 99's rows are dropped because sinfo has no sid 99, and 42's row is kept.
    EXPECT_EQ(Text(nodeRows), "42");
}

TEST_F(LibraryPane, TagSearchMatchesPlainTextOnly)
{
    OpenPane();
    struct Row {
        int sid;
        const char* tag;
    };
    // The near misses "100x" and "axb" show whether "%" and "_" are read as wildcards.
    const Row rows[] = {{10, "it's"}, {11, "100%"}, {12, "100x"}, {13, "a_b"}, {14, "axb"}, {15, "工作 计划"},
                        {16, "plain"}};
    // Every row gets sdate 1294999200 + sid and scolor 2, so the results sort by sid.
    for (const Row& row : rows)
        ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stag, sdate, scolor, stree, slist) "
                        "values (?, 1, ?, ?, ?, 2, 9, 0)",
                        {row.sid, std::string("m").append(std::to_string(row.sid)), G(row.tag), 1294999200 + row.sid}));
    // A tag with a stray zero byte in it is searched whole.
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stag, sdate, scolor, stree, slist) "
                    "values (17, 1, 'm17', ?, 1294999217, 2, 9, 0)",
                    {std::string("old\0after", 9)}));
    struct Case {
        const char* text;
        std::vector<int> sids;
    };
    // "%" finds only 11 and "_" only 13, so wildcards match literally; "after" finds 17, so text
    // past the zero byte is searched too.
    const Case cases[] = {{"'", {10}}, {"%", {11}}, {"_", {13}}, {"计划", {15}}, {"100", {11, 12}},
                          {"after", {17}}, {"missing", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pane.SearchByTag(Gbk(c.text));
        const auto& lines = pane.ResultLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].kind, TagResultLine::Header);
        // The header line is the search text in square brackets.
        EXPECT_EQ(std::string(lines[0].text.GetString()), std::string("[").append(G(c.text)).append("]"));
        std::vector<int> found;
        // Header and date lines are skipped; only map lines give sids.
        for (const TagResultLine& line : lines)
            if (line.kind == TagResultLine::Map) found.push_back(line.sid);
        EXPECT_EQ(found, c.sids);
        // The list box holds exactly one entry per result line.
        EXPECT_EQ(pane.ResultList().GetCount(), static_cast<int>(lines.size()));
    }
    // A long run of "%" matches nothing and leaves only the header.
    pane.SearchByTag(CString(std::string(10000, '%').c_str()));
    EXPECT_EQ(pane.ResultLines().size(), 1u);
    // Empty search text gives the header "[...]" and nothing else.
    pane.SearchByTag(CString(""));
    ASSERT_EQ(pane.ResultLines().size(), 1u);
    EXPECT_EQ(pane.ResultLines()[0].text, CString("[...]"));
    EXPECT_EQ(pane.ResultLines()[0].kind, TagResultLine::Header);
}

TEST_F(LibraryPane, SearchLinesCarryDateTimeAndColour)
{
    OpenPane();
    // 15 January 2011, 08:05 UTC.
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stag, sdate, scolor, stree, slist) values "
                    "(10, 1, 'dated', 'k', 1295078700, 4, 9, 0), (11, 1, 'undated', 'k', 0, 2, 9, 0)"));
    pane.SearchByTag(CString("k"));
    const auto& lines = pane.ResultLines();
    // The four lines are the header, undated map 11, a date line, then map 10.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].sid, 11);  // sdate 0 sorts first and has no date line
    EXPECT_EQ(lines[2].kind, TagResultLine::Date);
    // The date line text is year, month and day with no separators.
    EXPECT_EQ(lines[2].text, CString("20110115"));
    EXPECT_EQ(lines[2].color, 3);
    EXPECT_EQ(lines[3].sid, 10);
    EXPECT_EQ(lines[3].color, 4);
    // 8 * 100 + 5 = 805, the hour and minute of the sdate.
    EXPECT_EQ(lines[3].hour * 100 + lines[3].minute, 805);
}

TEST_F(LibraryPane, DoubleClickOnAResultLinePostsAnOpenRequestToTheFrame)
{
    OpenPane();
    // This is static so the captureless lambda, turned into a plain window procedure by the unary
    // +, can reach it.
    static std::vector<std::pair<WPARAM, LPARAM>> requests;
    requests.clear();
    HWND frame = Parent(50, 50);
    // The frame's window procedure is swapped so every WM_FRAME_REQUEST it receives is recorded.
    SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                         if (m == WM_FRAME_REQUEST) requests.emplace_back(w, l);
                         return DefWindowProc(h, m, w, l);
                     }));
    pane.SetFrameWindow(frame);
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stag, sdate, scolor, stree, slist) values "
                    "(10, 1, 'one', 'k', 0, 0, 9, 0)"));
    pane.SearchByTag(CString("k"));
    // Pending messages are run so the list is filled before its row rectangle is read.
    backend.RunUntilIdle();
    CRect row;
    // Index 1 is map 10's line: sdate 0 gives it no date line, so it follows the header directly.
    pane.ResultList().SendMessage(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    const POINT at{row.left + 20, row.top + row.Height() / 2};
    // Two clicks at the same point make the double click.
    backend.Click(pane.ResultList().GetSafeHwnd(), at);
    backend.Click(pane.ResultList().GetSafeHwnd(), at);
    backend.RunUntilIdle();
    // There must be exactly one request: wParam is the open-item kind and lParam is the sid.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, kFrameRequestOpenItem);
    EXPECT_EQ(requests[0].second, 10);
    DestroyWindow(frame);
}

TEST_F(LibraryPane, MapBecomesANoteWithOneLinePerFirstLevelNode)
{
    OpenPane();
    const std::vector<CString> firstLevel = {CString("first"), G("第二'项")};
    // qsid hands out ids in order: the note takes before + 1 and its two lines take the next two.
    const int before = Int("select max(qid) from qsid");
    ASSERT_TRUE(pane.MakeNoteFromMap(G("周's 计划"), firstLevel));
    const int note = before + 1;
    EXPECT_EQ(Text("select sname from snote where sid = ?", {note}), G("周's 计划"));
    EXPECT_EQ(Int("select count(*) from sitem where sid = ?", {note}), 2);
    EXPECT_EQ(Text("select stext from sitem where scid = ?", {note + 1}), "first");
    EXPECT_EQ(Text("select stext from sitem where scid = ?", {note + 2}), G("第二'项"));
    EXPECT_EQ(Int("select max(qid) from qsid"), note + 2);
    // A current note of that name exists: nothing more is added.
    EXPECT_FALSE(pane.MakeNoteFromMap(G("周's 计划"), firstLevel));
    EXPECT_EQ(Int("select count(*) from snote"), 1);
    EXPECT_EQ(Int("select max(qid) from qsid"), note + 2);
}

TEST_F(LibraryPane, ScreenshotAfterASearch)
{
    OpenPane();
    // The maps' dates are 90000 s (25 h) apart, and their colours work out to 2, 5 and 9 (2 + 6 +
    // 1 for the last).
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stag, sdate, scolor, stree, slist) "
                        "values (?, 1, ?, ?, ?, ?, 9, 0)",
                        {10 + i, G(i == 0 ? "项目计划" : i == 1 ? "读书笔记" : "周报"), G("工作"),
                         1295078700 + i * 90000, 2 + i * 3 + (i == 2 ? 1 : 0)}));
    // The pane is rebuilt so the tree shown in the picture includes the new rows.
    pane.DestroyWindow();
    ASSERT_TRUE(pane.CreatePane(&parent, CRect(0, 0, 260, 420), 100));
    pane.OpenDatabase();
    pane.SearchByTag(Gbk("工作"));
    backend.RunUntilIdle();
    UpdateWindow(parent.GetSafeHwnd());
    // The whole parent window is saved as a PNG under OutFile.
    ASSERT_TRUE(headless::SaveWindowPng(parent.GetSafeHwnd(), OutFile("library-pane-search.png")));
}

namespace {
// These are globals because the captureless window procedure below cannot capture the pane.
CTextDataBase* g_searchPane = nullptr;
std::vector<std::pair<WPARAM, std::string>> g_searchRequests;
} // namespace

TEST_F(LibraryPane, EditingTheHeaderLineSearchesForTheNewTextAndDateLinesDoNothing)
{
    OpenPane();
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stag, sdate, scolor, stree, slist) values "
                    "(10, 1, 'one', 'alpha', 1295078700, 0, 9, 0), (11, 1, 'two', ?, 1295078760, 0, 9, 0)",
                    {G("计划 beta")}));
    g_searchPane = &pane;
    g_searchRequests.clear();
    // The frame runs the search the edited header asks for, as the program's frame does.
    HWND frame = Parent(50, 50);
    SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                         if (m != WM_FRAME_REQUEST) return DefWindowProc(h, m, w, l);
                         // lParam is read as text only for tag-search requests; other kinds record
                         // an empty string.
                         g_searchRequests.emplace_back(w, w == kFrameRequestTagSearch ? reinterpret_cast<const char*>(l) : "");
                         // The search runs inside the request, so the results are already replaced
                         // when the message returns.
                         if (w == kFrameRequestTagSearch) g_searchPane->SearchByTag(CString(reinterpret_cast<const char*>(l)));
                         return 0;
                     }));
    pane.SetFrameWindow(frame);
    pane.SearchByTag(CString("alpha"));
    backend.RunUntilIdle();
    CXListBox& list = pane.ResultList();
    // Only "alpha" matches, giving the header, a date line and map 10.
    ASSERT_EQ(list.GetCount(), 3);
    // WM_LBUTTONDBLCLK is sent straight to the list, 60 pixels into the row and 2 below its top.
    auto doubleClick = [&](int index) {
        CRect row;
        list.GetItemRect(index, &row);
        list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 60, row.top + 2));
        backend.RunUntilIdle();
    };
    doubleClick(1);  // the date line
    EXPECT_TRUE(g_searchRequests.empty());
    // -1 means no line is open for editing.
    EXPECT_EQ(list.EditedLine(), -1);

    doubleClick(0);
    ASSERT_EQ(list.EditedLine(), 0);
    // Typing and then pressing Enter commits the edited header, which posts the tag-search
    // request.
    backend.TypeText("计划");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    ASSERT_EQ(g_searchRequests.size(), 1u);
    EXPECT_EQ(g_searchRequests[0].first, kFrameRequestTagSearch);
    EXPECT_EQ(g_searchRequests[0].second, G("计划"));
    // The new results are the header, a date line and map 11, whose tag contains the text.
    ASSERT_EQ(pane.ResultLines().size(), 3u);
    EXPECT_EQ(pane.ResultLines()[0].text, Gbk("[计划]"));
    EXPECT_EQ(pane.ResultLines()[2].sid, 11);
    EXPECT_EQ(list.GetLineText(0), Gbk("[计划]"));
    EXPECT_EQ(list.GetCount(), 3);
    // The global is cleared so it does not point at this pane after the test ends.
    g_searchPane = nullptr;
    DestroyWindow(frame);
}
