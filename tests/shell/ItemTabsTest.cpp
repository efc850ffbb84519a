// Item tabs against a real store in a private folder: new maps, documents and tables, saving
// in place and under a new name, the duplicate-name refusal, the "*" mark, opening and
// activating stored items, a failed save, and the tool pages as single instances.
#include "ShellTestSupport.h"

#include "grid/CUGCnrBtn.h"
#include "grid/CUGHScroll.h"
#include "grid/CUGSideHdg.h"
#include "grid/CUGTab.h"
#include "grid/CUGTopHdg.h"
#include "grid/CUGVScroll.h"
#include "mapdoc/CMapDocument.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menus.h"
#include "platform/window/Help.h"
#include "shell/CSaveAsDlg.h"
#include "shell/ShellResources.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "pages/CChildFrame2.h"
#include "pages/CChildFrame3.h"
#include "pages/CChildFrame4.h"
#include "pages/CChildFrame5.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/CChildFrame8.h"
#include "pages/CChildFrame9.h"
#include "shell/ShellIds.h"
#include "pages/PageIds.h"
#include "store/Database.h"
#include "store/Query.h"
#include "tests/mapdoc/AutosaveWait.h"

using namespace shelltest;
using namespace shell;

namespace {

class ItemTabs : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
    }
    MapChildFrame* ActiveMap() { return Frame().ActiveMapFrame(); }
    void AddChild(const char* utf8)
    {
        const CString text = G(utf8);
        Frame().SendMessage(WM_BAR_NOTIFY, kBarInsertChildText, reinterpret_cast<LPARAM>(text.GetString()));
    }
    void SetTopic(const char* utf8)
    {
        MapChildFrame* map = ActiveMap();
        ASSERT_NE(map, nullptr);
        map->Document().RightRoot->Title.Text = G(utf8);
        map->Document().LeftRoot->Title.Text = G(utf8);
        map->Document().CommitChange(0);
    }
    int ActiveId() { return Frame().GetChildFrameId(Frame().MDIGetActive()); }
    void SaveAs(const std::string& utf8)
    {
        AnswerNextDialog(utf8);
        Command(ID_ITEM_SAVE_AS);
    }
    // Saves the active map, closes its tab and opens it again from its row.
    void SaveCloseAndReopen()
    {
        Command(ID_ITEM_SAVE);
        const int id = ActiveId();
        Frame().MDIGetActive()->DestroyWindow();
        Settle();
        Frame().SendMessage(shell::WM_OPEN_ITEM, 0, id);
        Settle();
    }
    // A new map whose central topic is `utf8`.
    void NewMapTitled(const char* utf8)
    {
        Command(ID_FILE_NEW);
        SetTopic(utf8);
    }
    // A new map titled `utf8`, saved; its id.
    int SavedNewMap(const char* utf8)
    {
        NewMapTitled(utf8);
        Command(ID_ITEM_SAVE);
        return ActiveId();
    }
    // Closes an item's frame and opens item `id` again from its row: the frame it opens in.
    template <class ItemFrame>
    ItemFrame* CloseAndReopen(CWnd* frame, int id)
    {
        frame->DestroyWindow();
        Settle();
        Frame().OpenOrActivateItem(id);
        Settle();
        return dynamic_cast<ItemFrame*>(Frame().MDIGetActive());
    }
    // A column of item `id`'s row, UTF-8.
    std::string Stored(const char* column, int id)
    {
        return Text(std::string("select ") + column + " from sinfo where sid = " + std::to_string(id));
    }
    std::string RowName(int id) { return Stored("sname", id); }
};

} // namespace

TEST_F(ItemTabs, NewMapGetsTheNextIdAndItsTabAndItsMarkOnTheFirstChange)
{
    Command(ID_FILE_NEW);
    ASSERT_NE(ActiveMap(), nullptr);
    EXPECT_EQ(ActiveId(), 2);  // the map counter of a new store starts at 2
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"   新建导图    "});
    EXPECT_EQ(Frame().TabStripHeight(), kTabStripHeight);
    EXPECT_FALSE(Frame().HasUnsavedItem());
    AddChild("第一个");
    AddChild("第二个");  // the mark goes on once
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"*  新建导图    "});
    EXPECT_TRUE(Frame().HasUnsavedItem());
    Command(ID_FILE_NEW);
    EXPECT_EQ(ActiveId(), 3);
    EXPECT_EQ(Frame().ItemCount(), 2);
    EXPECT_TRUE(Frame().IsAnyMapOpen());
}

TEST_F(ItemTabs, PlainSaveStoresANewMapUnderItsTopicAndClearsTheMark)
{
    NewMapTitled("计划\n第二行");
    AddChild("分支'一'");
    Command(ID_ITEM_SAVE);
    const int id = ActiveId();
    EXPECT_EQ(RowName(id), "计划");
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"  计划  "});
    EXPECT_FALSE(Frame().HasUnsavedItem());
    EXPECT_EQ(Count("select count(*) from sinfo where sid = " + std::to_string(id) + " and spid = 1 and stree = 9"), 1);
    EXPECT_NE(Stored("sxml", id).find("分支"), std::string::npos);
    EXPECT_NE(Stored("stag", id).find("分支'一'"), std::string::npos);
    // One node-search row per tree node, under the folder and map names.
    EXPECT_EQ(Count("select count(*) from snode where sid = " + std::to_string(id)), 2);
    EXPECT_EQ(Count("select count(*) from snode where sid = " + std::to_string(id) +
                    " and sname = '未分类' and pname = '计划'"),
              Count("select count(*) from snode where sid = " + std::to_string(id)));
    // Saved again after a change: the row is updated, not doubled.
    AddChild("再加");
    Command(ID_ITEM_SAVE);
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
    EXPECT_NE(Stored("sxml", id).find("再加"), std::string::npos);
}

TEST_F(ItemTabs, NewMapWithAnEmptyTopicKeepsTheDefaultName)
{
    NewMapTitled("");
    Command(ID_ITEM_SAVE);
    EXPECT_EQ(RowName(ActiveId()), "新建导图");
}

TEST_F(ItemTabs, SaveAsMakesANewItemAndLeavesTheOldRow)
{
    const int first = SavedNewMap("原图");
    const std::string firstXml = Stored("sxml", first);
    AddChild("只在新图里");
    const std::string name = "它's 100% \"新\"";
    SaveAs(name);
    const int second = ActiveId();
    EXPECT_NE(second, first);
    EXPECT_EQ(Frame().GetChildFrameId(Frame().MDIGetActive()), second);
    EXPECT_EQ(Frame().FindFrameBySid(first), nullptr);
    EXPECT_EQ(RowName(second), name);
    EXPECT_EQ(RowName(first), "原图");
    EXPECT_EQ(Stored("sxml", first), firstXml);
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"  " + name + "  "});
    // Found again by its name.
    Database db(store::kStoreFileName);
    Query q(db);
    EXPECT_EQ(q.get_int("select sid from sinfo where sname = ?", {G(name.c_str())}), second);
}

// A stored map saved under a new name takes its node pages along in the transaction that writes
// its row. A page copy the store refuses (the files, copied last, after the row and the other
// pages) leaves nothing new beside the old map, whose row and pages stay as they were; once the
// store takes the copy, the new item holds its row and every page, and the old one keeps its own.
TEST_F(ItemTabs, SaveAsOfAStoredMapStoresItsRowAndNodePagesTogetherOrNeither)
{
    const int old = SavedNewMap("带页的图");
    const std::string key = std::to_string(old) + ", 1217";
    PrepareStore({"insert into yfile(sid, nodeid, yinfo) values (" + key + ", 'text')",
                  "insert into yfile2(sid, nodeid, yinfo) values (" + key + ", 'table')",
                  "insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (" + key +
                      ", 1, 3, 4, 'a.png', x'00')",
                  "insert into xfile2(sid, nodeid, xid, xname, xsize, xdate, xinfo) values (" + key +
                      ", 2, 'a.txt', '1', '', x'41')"});
    const std::string oldXml = Stored("sxml", old);
    // Every node page table's rows, by map, "yfile:2 yfile2:2 ...".
    const auto pageRows = [this] {
        std::string all;
        for (const char* table : {"yfile", "yfile2", "xfile", "xfile2"})
            all += std::string(all.empty() ? "" : " ") + table + ":" +
                   Text(std::string("select group_concat(sid) from (select sid from ") + table + " order by sid)");
        return all;
    };
    const std::string oldPages = pageRows();
    ASSERT_EQ(oldPages, "yfile:" + std::to_string(old) + " yfile2:" + std::to_string(old) + " xfile:" +
                            std::to_string(old) + " xfile2:" + std::to_string(old));
    AddChild("只在新图里");

    PrepareStore({"create trigger refuse before insert on xfile2 begin select raise(abort, 'refused'); end"});
    SaveAs("另存的图");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "错误");
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
    EXPECT_EQ(pageRows(), oldPages);
    EXPECT_EQ(Stored("sxml", old), oldXml);
    EXPECT_EQ(ActiveId(), old);
    EXPECT_EQ(U(ActiveMap()->Name()), "带页的图");
    EXPECT_TRUE(Frame().HasUnsavedItem());

    PrepareStore({"drop trigger refuse"});
    SaveAs("另存的图");
    const int copy = ActiveId();
    ASSERT_NE(copy, old);
    EXPECT_EQ(RowName(copy), "另存的图");
    EXPECT_NE(Stored("sxml", copy).find("只在新图里"), std::string::npos);
    EXPECT_EQ(Stored("sxml", old), oldXml);
    const std::string both = std::to_string(old) + "," + std::to_string(copy);
    EXPECT_EQ(pageRows(), "yfile:" + both + " yfile2:" + both + " xfile:" + both + " xfile2:" + both);
    EXPECT_EQ(Text("select yinfo || '|' || (select yinfo from yfile2 where sid = " + std::to_string(copy) +
                   ") || '|' || (select xdes from xfile where sid = " + std::to_string(copy) +
                   ") || '|' || (select xname || hex(xinfo) from xfile2 where sid = " + std::to_string(copy) +
                   ") from yfile where sid = " + std::to_string(copy)),
              "text|table|a.png|a.txt41");
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST_F(ItemTabs, SaveAsOfANewMapKeepsItsIdAndCancelSavesNothing)
{
    Command(ID_FILE_NEW);
    AddChild("x");
    AnswerNextDialog("", false);
    Command(ID_ITEM_SAVE_AS);
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 0);
    EXPECT_TRUE(Frame().HasUnsavedItem());
    // A new map already has the default name, so its first save under a name takes a fresh id.
    SaveAs("命名");
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
    EXPECT_EQ(RowName(ActiveId()), "命名");
}

TEST_F(ItemTabs, ADuplicateNameIsRefusedForANewItemOnly)
{
    const int stored = SavedNewMap("同名");
    NewMapTitled("同名");
    Command(ID_ITEM_SAVE);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "名称已经存在!");
    EXPECT_EQ(boxes.shown[0].caption, "警告");
    EXPECT_EQ(boxes.shown[0].style, 0x20000030u);
    EXPECT_EQ(boxes.shown[0].buttons, "取消");
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
    EXPECT_TRUE(Frame().HasUnsavedItem());
    EXPECT_EQ(TabTexts()[1].substr(0, 1), "*");
    // A stored item may keep that name.
    Frame().OpenOrActivateItem(stored);
    Settle();
    AddChild("改了");
    Command(ID_ITEM_SAVE);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(Stored("sxml", stored).find("改了"), std::string::npos);
}

TEST_F(ItemTabs, OpeningAStoredItemAndOpeningItAgain)
{
    NewMapTitled("旧的图");
    AddChild("节点甲");
    Command(ID_ITEM_SAVE);
    const int id = ActiveId();
    Frame().MDIGetActive()->DestroyWindow();
    Settle();
    EXPECT_EQ(Frame().ItemCount(), 0);
    EXPECT_EQ(Frame().TabStripHeight(), 0);  // the last tab closed: the strip collapses
    Frame().SendMessage(shell::WM_OPEN_ITEM, 0, id);
    Settle();
    ASSERT_EQ(Frame().ItemCount(), 1);
    EXPECT_EQ(TabTexts(), std::vector<std::string>{" 旧的图 "});
    EXPECT_EQ(Frame().TabStripHeight(), kTabStripHeight);
    EXPECT_NE(U(ActiveMap()->Document().ExportMapXml()).find("节点甲"), std::string::npos);
    EXPECT_FALSE(Frame().HasUnsavedItem());
    Command(ID_FILE_NEW);
    EXPECT_EQ(Frame().TabStrip().GetCurSel(), 1);
    // Asked again: its tab is activated, no second child.
    Frame().SendMessage(shell::WM_FRAME_REQUEST, kRequestOpenItem, id);
    Settle();
    EXPECT_EQ(Frame().ItemCount(), 2);
    EXPECT_EQ(Frame().TabStrip().GetCurSel(), 0);
    EXPECT_EQ(ActiveId(), id);
}

// A large stored map opened from its row: the text is read whole from the store's pages, the
// map shows it, and the autosave file holds that same text (in its CR LF form, written a piece
// at a time by the file's writer from the kept text) until the first edit, which it then follows.
// Undone, the edit gives back the opened map, whose undo step was kept as the stored text.
TEST_F(ItemTabs, AnOpenedMapIsReadWholeAndGuardedByItsAutosaveFile)
{
    CMapDocument source;
    for (int i = 0; i < 6000; ++i)
        source.AppendChild(i % 2 ? source.RightRoot : source.LeftRoot, G("节点 ") + std::to_string(i).c_str(), 0,
                           true, false);
    const CString xml = source.ExportMapXml();
    ASSERT_GT(xml.GetLength(), 1 << 20);  // more than one of the writer's pieces
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, sxml, stree, slist) values (77, 1, ?, ?, 9, 0)",
                              {G("大图"), xml}));
    }
    Frame().OpenOrActivateItem(77);
    Settle();
    MapChildFrame* map = ActiveMap();
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    EXPECT_EQ(doc.NodeCount(), source.NodeCount());
    EXPECT_EQ(doc.ExportMapXml(), xml);
    EXPECT_FALSE(Frame().HasUnsavedItem());

    const std::string autosave = files::NativePath((doc.DataFolder + doc.AutosaveName).view());
    ASSERT_TRUE(WaitForAutosave(doc, xml.view()));
    std::string crlf;
    for (char c : xml.view())
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The stored text as it is, naming the library and the item it came from before its end.
    const size_t end = crlf.rfind("</Map>");
    const LibraryName& library = Frame().Library().Name();
    ASSERT_TRUE(library.Known());
    EXPECT_EQ(files::ReadAll(autosave).value_or(""),
              crlf.substr(0, end) + "\t<Library Id=\"" + library.id.str() + "\" Path=\"" + library.path.str() + "\" />\r\n" +
                  G("\t<Item Sid=\"77\" Name=\"大图\" Date=\"\" />\r\n").str() + crlf.substr(end));

    AddChild("第一次修改");
    const std::string edited = WaitForAutosave(doc).value_or("");
    EXPECT_NE(edited.find(G("第一次修改").GetString()), std::string::npos);
    EXPECT_NE(edited.find(G("节点 5999").GetString()), std::string::npos);
    Command(shell::ID_EDIT_UNDO);
    Settle();
    EXPECT_EQ(doc.ExportMapXml(), xml);
}

// What the map's row holds reaches the map as the text column gives it: every byte of a text
// or blob (stray zero bytes included), a number as its digits, nothing for NULL.
TEST_F(ItemTabs, AMapRowIsReadAsItsTextColumnGivesIt)
{
    struct Case {
        const char* value;  // SQL
        std::string content;
    };
    const Case cases[] = {
        {"'<map>' || char(0) || 'x'", std::string("<map>\0x", 7)},
        {"cast('<m/>' as blob)", "<m/>"},
        {"12345", "12345"},
        {"2.5", "2.5"},
        {"NULL", ""},
        {"''", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        PrepareStore({"delete from sinfo where sid = 78",
                      std::string("insert into sinfo(sid, spid, sname, sxml, stree, slist) values (78, 1, 'x', ") +
                          c.value + ", 9, 0)"});
        const ItemRow row = Frame().Library().ReadMapRow(78);
        EXPECT_TRUE(row.found);
        EXPECT_EQ(row.error, 0);
        EXPECT_EQ(row.content.str(), c.content);
    }
}

// An item whose row is gone (a pane still listed it) opens nothing: an empty map in its place
// would be saved as a new item. The user is told it is gone.
TEST_F(ItemTabs, AnItemWithoutARowOpensNothingAndIsSaidToBeGone)
{
    for (int id : {4242, kFirstDocumentId + 77, kFirstTableId + 77}) {
        SCOPED_TRACE(id);
        const size_t told = boxes.shown.size();
        Frame().OpenOrActivateItem(id);
        Settle();
        EXPECT_EQ(ActiveMap(), nullptr);
        EXPECT_EQ(Frame().ItemCount(), 0);
        ASSERT_EQ(boxes.shown.size(), told + 1);
        EXPECT_EQ(boxes.shown.back().text, "这一项已从库中删除, 无法打开.");
    }
}

TEST_F(ItemTabs, LongNamesAreCutAtWholeCharacters)
{
    std::string name;
    for (int i = 0; i < 30; ++i)
        name += "长";  // 60 bytes in code page 936
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist) values (77, 1, '" + name + "', '', 9, 0)"});
    Frame().OpenOrActivateItem(77);
    Settle();
    std::string cut;
    for (int i = 0; i < 25; ++i)
        cut += "长";
    EXPECT_EQ(TabTexts(), std::vector<std::string>{" " + cut + " "});
}

TEST_F(ItemTabs, DocumentsAndTablesOpenChangeAndSave)
{
    Command(ID_NEW_DOCUMENT);
    auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive());
    ASSERT_NE(doc, nullptr);
    const int docId = ActiveId();
    EXPECT_EQ(docId, kFirstDocumentId + 1);
    Command(ID_NEW_TABLE);
    const int tableId = ActiveId();
    EXPECT_EQ(tableId, kFirstTableId + 2);  // documents and tables share one counter
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"    新建文档    ", "    新建表格    "}));
    Frame().ActivateTab(&doc->View());
    Settle();
    doc->View().SetFocus();
    backend.TypeText("it's 中文");
    Settle();
    EXPECT_EQ(TabTexts()[0], "*   新建文档    ");
    Command(ID_ITEM_SAVE);
    EXPECT_EQ(RowName(docId), "新建文档");
    // A document is stored as its RTF text: code page 936 bytes escaped, typed in bold.
    const std::string stored = Stored("stag", docId);
    EXPECT_EQ(stored.rfind("{\\rtf1", 0), 0u) << stored;
    EXPECT_NE(stored.find("\\b it's \\'d6\\'d0\\'ce\\'c4"), std::string::npos) << stored;
    EXPECT_EQ(Count("select slist from sinfo where sid = " + std::to_string(docId)), 1);
    EXPECT_EQ(TabTexts()[0], "  新建文档  ");
    // Closed and opened again from its row.
    auto* reopened = CloseAndReopen<CChildFrame6>(doc, docId);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(U(reopened->Content()), stored);
    EXPECT_EQ(reopened->m_view.modified, 0);
}

TEST_F(ItemTabs, AFailedSaveKeepsTheMarkAndTheOldRow)
{
    const int id = SavedNewMap("稳定");
    const std::string before = Stored("sxml", id);
    AddChild("不会保存");
    PrepareStore({"drop table snode"});  // the node-search rows cannot be written now
    Command(ID_ITEM_SAVE);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "错误");
    EXPECT_TRUE(Frame().HasUnsavedItem());
    EXPECT_EQ(TabTexts()[0].substr(0, 1), "*");
    EXPECT_EQ(Stored("sxml", id), before);
    // A failed save under a new name leaves the item as it was.
    SaveAs("新名字");
    EXPECT_EQ(ActiveId(), id);
    EXPECT_EQ(U(ActiveMap()->Name()), "稳定");
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9"), 1);
}

TEST_F(ItemTabs, ToolPagesAreSingleInstances)
{
    struct Page {
        UINT command;
        int id;
        const char* tab;
    };
    const Page pages[] = {
        {ID_SHOW_SHORTCUTS, kShortcutKeysPageId, "    快捷键  "}, {ID_SHOW_CALENDAR, kCalendarPageId, "    日历    "},
        {ID_SHOW_SUMMARY, kSummaryPageId, "    摘要    "},       {ID_SHOW_LOCATE, kLocatePageId, "    定位    "},
        {ID_SHOW_RECENT, kRecentPageId, "    最近    "},         {ID_SHOW_OPTIONS, kOptionsPageId, "    选项    "},
    };
    for (const Page& page : pages)
        Command(page.command);
    Command(ID_SHOW_CALENDAR);
    Command(ID_SHOW_OPTIONS);
    ASSERT_EQ(Frame().ItemCount(), 6);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Frame().ItemIdAt(static_cast<int>(i)), pages[i].id);
        EXPECT_EQ(TabTexts()[i], pages[i].tab);
    }
    EXPECT_EQ(ActiveId(), kOptionsPageId);
    EXPECT_FALSE(Frame().HasUnsavedItem());
    EXPECT_FALSE(Frame().IsAnyMapOpen());
    // Tool-page ids through the open request activate nothing.
    Frame().OpenOrActivateItem(kCalendarPageId);
    EXPECT_EQ(ActiveId(), kOptionsPageId);
}

TEST_F(ItemTabs, TabsAndListsFollowClosingChildren)
{
    Command(ID_FILE_NEW);
    Command(ID_NEW_DOCUMENT);
    Command(ID_FILE_NEW);
    ASSERT_EQ(Frame().ItemCount(), 3);
    // The strip's close button closes the active child.
    StripNotify(NM_CLICK, TabHitClose);
    Settle();
    EXPECT_EQ(Frame().ItemCount(), 2);
    EXPECT_EQ(Frame().TabStrip().GetItemCount(), 2);
    // A double click on a tab closes that tab's child.
    StripNotify(NM_DBLCLK, 0);
    Settle();
    EXPECT_EQ(Frame().ItemCount(), 1);
    EXPECT_EQ(Frame().ItemIdAt(0), kFirstDocumentId + 1);
    EXPECT_FALSE(Frame().IsAnyMapOpen());
    EXPECT_EQ(Frame().TabStripHeight(), kTabStripHeight);
    // The last one closes: the strip collapses.
    StripNotify(NM_CLICK, TabHitClose);
    Settle();
    EXPECT_EQ(Frame().ItemCount(), 0);
    EXPECT_EQ(Frame().TabStripHeight(), 0);
}

TEST(SaveAsDialog, EscapeLeavesTheNameEmptyAndOkTakesIt)
{
    headless::HeadlessBackend backend;
    controls::RegisterClasses();
    shell::RegisterShellResources();
    CSaveAsDlg cancelled;
    modal::SetEnterHook([&](HWND) {
        modal::SetEnterHook(nullptr);
        backend.TypeText("abc");
        backend.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.m_strText.IsEmpty());
    CSaveAsDlg taken;
    HWND seen = nullptr;
    modal::SetEnterHook([&](HWND dialog) {
        modal::SetEnterHook(nullptr);
        seen = dialog;
        backend.TypeText("名字");
        backend.PressKey(VK_RETURN);
    });
    EXPECT_EQ(taken.DoModal(), IDOK);
    EXPECT_EQ(U(taken.m_strText), "名字");
    ASSERT_NE(seen, nullptr);
}

TEST_F(ItemTabs, ACloseArrivingDuringASaveWaitsUntilTheSaveHasFinished)
{
    NewMapTitled("计划");
    AddChild("一");
    // The save's progress window pumps messages: the close posted now reaches the frame in the
    // middle of the save and must not take the map's frame away under it. It comes again once
    // the save is over, and with nothing unsaved the window then closes without a question.
    Frame().PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_ITEM_SAVE), 0), 0);
    Frame().PostMessage(WM_CLOSE);
    Settle();
    EXPECT_EQ(Count("select count(*) from sinfo where stree = 9 and sname = '计划'"), 1);
    EXPECT_EQ(boxes.shown.size(), 0u);
    EXPECT_EQ(app->MainFrame(), nullptr);
}

TEST_F(ItemTabs, HelpOnATablesHeadingsScrollBarsAndTabsEndsAtTheGrid)
{
    Command(ID_NEW_TABLE);
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    MyCug& grid = table->m_view.Grid();
    // The table's grid names no help ids: each part answers the request and opens nothing,
    // where an unanswered request would travel on to the frames around it.
    help::ClearRequests();
    for (CWnd* part : std::initializer_list<CWnd*>{grid.GetTopHdgWnd(), grid.GetSideHdgWnd(), grid.GetCnrBtnWnd(),
                                                   grid.GetHScrollWnd(), grid.GetVScrollWnd(), grid.GetTabWnd()}) {
        ASSERT_TRUE(part && part->m_hWnd);
        HELPINFO info;
        info.hItemHandle = part->m_hWnd;
        info.MousePos = POINT{3, 3};
        ClientToScreen(part->m_hWnd, &info.MousePos);
        EXPECT_TRUE(SendMessage(part->m_hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
        EXPECT_EQ(SendMessage(part->m_hWnd, WM_HELPHITTEST, 0, MAKELPARAM(3, 3)), 0);
    }
    EXPECT_TRUE(help::Requests().empty());
}

TEST_F(ItemTabs, TablesAreGridsStoredAsSpreadsheetXml)
{
    Command(ID_NEW_TABLE);
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    const int id = ActiveId();
    MyCug& grid = table->m_view.Grid();
    EXPECT_EQ(grid.GetNumberRows(), 50);
    EXPECT_EQ(grid.GetNumberCols(), 26);
    grid.QuickSetText(0, 0, G("收入").GetString());
    grid.QuickSetText(1, 0, "12");
    grid.SelectRange(0, 0, 1, 0);
    Command(pages::ID_DOC_RED);
    EXPECT_EQ(table->m_view.modified, 1);
    EXPECT_EQ(TabTexts()[0].substr(0, 1), "*");
    Command(pages::ID_TABLE_SUM);
    EXPECT_EQ(U(Frame().StatusBar().GetPaneText(0)), "12");
    // 计算 in the program's status bar keeps the decimals of the cells.
    grid.QuickSetText(1, 1, "20");
    grid.QuickSetText(1, 2, "30.5");
    grid.ClearSelection();
    grid.SelectRange(1, 0, 1, 2);
    Command(pages::ID_TABLE_SUM);
    EXPECT_EQ(U(Frame().StatusBar().GetPaneText(0)), "62.5");
    for (long row : {1L, 2L})
        grid.QuickSetText(1, row, "");
    Command(ID_ITEM_SAVE);
    EXPECT_EQ(table->m_view.modified, 0);
    EXPECT_EQ(RowName(id), "新建表格");
    EXPECT_EQ(TabTexts()[0], "  新建表格  ");
    const std::string stored = Stored("stag", id);
    EXPECT_NE(stored.find("<Workbook"), std::string::npos) << stored.substr(0, 200);
    EXPECT_NE(stored.find("收入"), std::string::npos);
    EXPECT_NE(stored.find("#ff0000"), std::string::npos);
    EXPECT_EQ(Count("select slist from sinfo where sid = " + std::to_string(id)), 2);

    // Closed and opened again from its row: the same cells, unchanged.
    auto* reopened = CloseAndReopen<CChildFrame7>(table, id);
    ASSERT_NE(reopened, nullptr);
    MyCug& again = reopened->m_view.Grid();
    EXPECT_EQ(U(CString(again.QuickGetText(0, 0))), "收入");
    EXPECT_EQ(std::string(again.QuickGetText(1, 0)), "12");
    CUGCell cell;
    again.GetCell(1, 0, &cell);
    EXPECT_EQ(cell.GetTextColor(), MyCug::kRedText);
    EXPECT_EQ(reopened->m_view.modified, 0);
    EXPECT_EQ(TabTexts().back().substr(0, 1), " ");
}

// A table closed and opened again from the library looks as it did when it was saved: the
// same headings and the same cells, pixel for pixel. Undo and redo, which do nothing in a
// table, are greyed while it is the active tab.
TEST_F(ItemTabs, AReopenedTableLooksAsItDidWhenSaved)
{
    Frame().MoveWindow(0, 0, 900, 600);
    Command(ID_NEW_TABLE);
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    for (UINT id : {shell::ID_EDIT_UNDO, shell::ID_EDIT_REDO}) {
        struct Probe : CCmdUI {
            int enabled = -1;
            void Enable(BOOL on) override { enabled = on ? 1 : 0; }
        } ui;
        ui.m_nID = id;
        EXPECT_TRUE(Frame().OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.enabled, 0) << id;
    }
    const int id = ActiveId();
    MyCug& grid = table->m_view.Grid();
    grid.QuickSetText(0, 0, G("收入").GetString());
    grid.QuickSetText(1, 1, "12");
    grid.QuickSetText(2, 2, "text");
    const auto look = [&](MyCug& g, const std::string& name) {
        g.RedrawAll();
        Settle();
        RECT area{};
        ::GetWindowRect(g.m_hWnd, &area);
        area.right = area.left + 400;
        area.bottom = area.top + 150;
        const std::filesystem::path path = OutFolder() / name;
        EXPECT_TRUE(backend.SaveScreenPng(path.string(), &area));
        return ReadBytes(path);
    };
    const std::string saved = look(grid, "table-before-save.png");
    const int sideWidth = grid.GetSideHdgWidth();
    const int topHeight = grid.GetTopHdgHeight();
    Command(ID_ITEM_SAVE);
    auto* reopened = CloseAndReopen<CChildFrame7>(table, id);
    ASSERT_NE(reopened, nullptr);
    MyCug& again = reopened->m_view.Grid();
    EXPECT_EQ(again.GetSideHdgWidth(), sideWidth);
    EXPECT_EQ(again.GetTopHdgHeight(), topHeight);
    EXPECT_TRUE(look(again, "table-reopened.png") == saved);
}

TEST_F(ItemTabs, AStoredTableThatCannotBeReadIsSaidSoAndKeptAsItWas)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, stag, stree, slist) values (15000005, 1, '旧表', "
                  "'<Workbook><Worksheet><Table><Row><Cell><Data>cut', 9, 2)"});
    Frame().OpenOrActivateItem(15000005);
    Settle();
    auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "警告");
    EXPECT_EQ(table->m_view.modified, 0);
    // The save asks first; 否 keeps the stored text.
    boxes.answers = {store::kCustomButton2};
    Command(ID_ITEM_SAVE);
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(Text("select stag from sinfo where sid = 15000005"), "<Workbook><Worksheet><Table><Row><Cell><Data>cut");
}

TEST_F(ItemTabs, TheLocatePageFindsASavedNodeOpensItsMapAndTakesSavedSearchesBack)
{
    NewMapTitled("周计划");
    AddChild("找我'50%");
    Command(ID_ITEM_SAVE);
    const int id = ActiveId();
    Frame().MDIGetActive()->DestroyWindow();
    Settle();
    Command(ID_SHOW_LOCATE);
    Command(ID_SHOW_LOCATE);
    ASSERT_EQ(Frame().ItemCount(), 1);
    auto* page = dynamic_cast<CChildFrame5*>(Frame().FindFrameBySid(kLocatePageId));
    ASSERT_NE(page, nullptr);
    CCellTypeDemoGrid& grid = page->m_view.m_grid;
    grid.QuickSetText(3, 3, G("找我'50%"));
    page->m_view.SendMessage(WM_COMMAND, pages::kLocateButtonId, 0);  // the button's click
    Settle();
    EXPECT_EQ(U(CString(grid.QuickGetText(1, 7))), "找我'50%");
    EXPECT_EQ(U(CString(grid.QuickGetText(5, 7))), "周计划");
    EXPECT_TRUE(CString(grid.QuickGetText(1, 8)).IsEmpty());
    ::UpdateWindow(Frame().m_hWnd);
    EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "locate-page.png").string()));

    // A saved search comes back through the left bar's request.
    ASSERT_TRUE(grid.SaveSearchAs(G("我的"), G("")));
    const int search = Count("select sid from slook");
    grid.QuickSetText(3, 3, "");
    Frame().SendMessage(shell::WM_FRAME_REQUEST, kRequestSavedSearch, search);
    Settle();
    EXPECT_EQ(U(CString(grid.QuickGetText(3, 3))), "找我'50%");
    EXPECT_EQ(Frame().ItemCount(), 1);

    // A double click on the map's name opens the map.
    grid.OnDClicked(5, 7, nullptr, nullptr, FALSE);
    Settle();
    ASSERT_EQ(Frame().ItemCount(), 2);
    EXPECT_EQ(ActiveId(), id);
}

TEST_F(ItemTabs, TheOptionsPageOpensOnceAndWritesAChoice)
{
    Command(ID_SHOW_OPTIONS);
    Command(ID_SHOW_OPTIONS);
    ASSERT_EQ(Frame().ItemCount(), 1);
    auto* page = dynamic_cast<CChildFrame8*>(Frame().FindFrameBySid(kOptionsPageId));
    ASSERT_NE(page, nullptr);
    MyCug2& grid = page->m_view.m_grid;
    EXPECT_EQ(U(CString(grid.QuickGetText(MyCug2::kValueCol, 3))), "正常模式");
    CString sticky = G("贴纸模式");
    EXPECT_EQ(grid.OnCellTypeNotify(1, MyCug2::kValueCol, 3, 101, reinterpret_cast<LONG_PTR>(&sticky)), 1);
    EXPECT_EQ(Count("select amode from ainit"), 1);
    ::UpdateWindow(Frame().m_hWnd);
    EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "options-page.png").string()));
}

// A title's colour is kept in the node's text colour: an undo, which reads the map back from
// its snapshot, and a stored map opened again show every title in the colour it had.
TEST_F(ItemTabs, TitleColoursOutliveAnUndoAndAMapOpenedAgain)
{
    NewMapTitled("彩色的图");
    AddChild("红字");
    CMapDocument& doc = ActiveMap()->Document();
    CTreeNode* red = doc.RightRoot->FirstChild;
    ASSERT_NE(red, nullptr);
    doc.SelectedNode = red;
    Command(ID_MAP_RED);
    AddChild("后来的");
    auto styles = [this] {
        const CMapDocument& d = ActiveMap()->Document();
        std::vector<std::string> out{U(d.RightRoot->Title.Style)};
        for (const CTreeNode* n = d.RightRoot->FirstChild; n; n = n->NextSibling)
            out.push_back(U(n->Title.Text) + " " + U(n->Title.Style));
        return out;
    };
    const std::vector<std::string> kept{"000007#8B0000", "红字 000003#FF0000"};

    Command(shell::ID_EDIT_UNDO);
    EXPECT_EQ(styles(), kept);

    SaveCloseAndReopen();
    ASSERT_NE(ActiveMap(), nullptr);
    EXPECT_EQ(styles(), kept);
}

// A tab opened while the main window is still hidden (a map recovered at start-up) is shown
// once the window appears maximised, as at every start: the strip is laid out above the maps.
TEST_F(ItemTabs, AStripOpenedWhileTheWindowIsHiddenIsLaidOutAboveTheMaps)
{
    Frame().ShowWindow(SW_HIDE);
    Command(ID_FILE_NEW);
    ASSERT_NE(ActiveMap(), nullptr);
    Frame().ShowWindow(SW_SHOWMAXIMIZED);
    Settle();
    RECT strip{}, client{};
    Frame().TabStrip().GetWindowRect(&strip);
    ::GetWindowRect(Frame().m_hWndMDIClient, &client);
    EXPECT_EQ(strip.bottom - strip.top, kTabStripHeight);
    EXPECT_EQ(strip.left, client.left);
    EXPECT_EQ(strip.right, client.right);
    EXPECT_EQ(strip.bottom, client.top);
}

// A stored map opened from the library: an edit and its undo give back exactly the map that
// was opened (its text, titles and the layout the user gave its nodes), and redo the edit.
TEST_F(ItemTabs, UndoAfterOpeningAStoredMapGivesBackTheOpenedMap)
{
    NewMapTitled("打开的图");
    AddChild("节点甲");
    AddChild("节点乙");
    CTreeNode* moved = ActiveMap()->Document().RightRoot->FirstChild;
    ASSERT_NE(moved, nullptr);
    moved->Hgap = 41;
    moved->Vshift = 9;
    ActiveMap()->Document().CommitChange(0);
    SaveCloseAndReopen();
    ASSERT_NE(ActiveMap(), nullptr);
    auto layout = [this] {
        const CMapDocument& d = ActiveMap()->Document();
        std::vector<std::string> out;
        for (const CTreeNode* n = d.RightRoot; n; n = CTreeNode::GetNextInSubtree(n, d.RightRoot))
            out.push_back(U(n->Title.Text) + " " + std::to_string(n->Hgap) + " " + std::to_string(n->Vshift));
        return out;
    };
    const std::vector<std::string> opened = layout();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[1], "节点甲 41 9");
    const CString openedText = ActiveMap()->Document().MapToSnapshotXml();

    AddChild("新加的");
    const std::vector<std::string> edited = layout();
    EXPECT_EQ(edited.size(), 4u);
    Command(shell::ID_EDIT_UNDO);
    EXPECT_EQ(layout(), opened);
    EXPECT_EQ(ActiveMap()->Document().MapToSnapshotXml(), openedText);
    EXPECT_EQ(ActiveMap()->Document().UndoList.size(), 1u);
    Command(shell::ID_EDIT_REDO);
    EXPECT_EQ(layout(), edited);
}
