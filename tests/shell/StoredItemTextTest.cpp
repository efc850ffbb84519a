// Documents, tables and maps whose stored text comes back from the store damaged (a zero byte in
// it, cut short, noise from a damaged page, or NULL), as the program started over a real store in
// the test's folder opens, shows and saves them: what can be read is shown with the cause, a
// save asks first and keeps the stored text byte for byte, and nothing opens empty in its place.
#include "ShellTestSupport.h"
#include "StoreDamage.h"

#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/controls/MessageBox.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

#include <optional>
#include <string>
#include <vector>

using namespace shelltest;
using shell::ID_NEW_DOCUMENT;
using shell::ID_NEW_TABLE;

namespace {

enum class Harm { ZeroByte, Cut };

class StoredItemText : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({});
        ASSERT_TRUE(Start());
    }

    CTextDataBase& Library() { return *Frame().DockedBars()->Library(); }

    // The active tab's item id.
    int ActiveId() { return Frame().GetChildFrameId(Frame().MDIGetActive()); }

    // A document of `lines` typed lines, saved with Ctrl+S and closed; its id.
    int SaveDocument(int lines)
    {
        Command(shell::ID_NEW_DOCUMENT);
        auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive());
        EXPECT_NE(doc, nullptr);
        if (!doc)
            return 0;
        const int id = ActiveId();
        doc->View().SetFocus();
        for (int i = 0; i < lines; ++i) {
            backend.TypeText(LineText(i));
            backend.PressKey(VK_RETURN);
        }
        Settle();
        PressCtrl('S');
        PressCtrl(VK_F4);
        return id;
    }

    // A table of `rows` rows typed into its first column, saved with Ctrl+S and closed; its id.
    int SaveTable(int rows)
    {
        Command(shell::ID_NEW_TABLE);
        auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
        EXPECT_NE(table, nullptr);
        if (!table)
            return 0;
        const int id = ActiveId();
        MyCug& grid = table->m_view.Grid();
        if (grid.GetNumberRows() < rows)
            grid.SetNumberRows(rows);
        for (int i = 0; i < rows; ++i)
            grid.QuickSetText(0, i, G(LineText(i).c_str()));
        grid.SelectRange(0, 0, 0, 0);
        Command(pages::ID_DOC_RED);  // a user's change: the tab is marked
        PressCtrl('S');
        PressCtrl(VK_F4);
        return id;
    }

    // A map of `branches` branches saved with Ctrl+S and closed; its id.
    int SaveMapItem(int branches)
    {
        MapChildFrame* map = NewMap();
        if (!map)
            return 0;
        const int id = ActiveId();
        CMapDocument& doc = map->Document();
        for (int i = 0; i < branches; ++i)
            doc.AppendChild(doc.RightRoot, G(LineText(i).c_str()), 0, true, false);
        doc.CommitChange(0);
        PressCtrl('S');
        PressCtrl(VK_F4);
        return id;
    }

    // The ASCII part of a line, found in a stored text whatever its form (a document's RTF
    // escapes the Chinese characters).
    static std::string Marker(int i)
    {
        char text[32];
        std::snprintf(text, sizeof text, "line%03d", i);
        return text;
    }
    static std::string LineText(int i) { return "第" + Marker(i) + "行"; }

    // Opens an item as a user does from the library tree: selects it and presses Enter.
    void OpenFromLibrary(int id)
    {
        HTREEITEM item = Library().FindItemBySid(id);
        ASSERT_NE(item, nullptr);
        Library().Tree().SelectItem(item);
        Library().Tree().SetFocus();
        backend.PressKey(VK_RETURN);
        Settle();
    }

    // Every byte of a row's text column; nullopt for NULL.
    std::optional<std::string> Stored(int id, const char* column)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        std::optional<std::string> text;
        const std::string sql = std::string("select ") + column + " is null, " + column + " from sinfo where sid = ?";
        if (q.get_result(sql.c_str(), {id}) && q.next_row() && q.column_int(0) == 0)
            text = std::string(q.column_view(1));
        CheckRead(q, sql);
        q.release_result();
        return text;
    }

    // Puts `bytes` (NULL when nullopt) into a row's text column, as damage of the store leaves it.
    void Overwrite(int id, const char* column, const std::optional<std::string>& bytes)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        const std::string sql = std::string("update sinfo set ") + column + " = ? where sid = ?";
        ASSERT_TRUE(bytes ? q.execute(sql.c_str(), {*bytes, id}) : q.execute(sql.c_str(), {nullptr, id}));
    }

    // All library rows as they stand, every byte of their texts.
    std::string Rows()
    {
        return Text("select group_concat(sid || ' ' || spid || ' ' || sname || ' ' || slist || ' ' || "
                    "coalesce(hex(stag), 'null') || ' ' || coalesce(hex(sxml), 'null'), ';') from "
                    "(select * from sinfo order by sid)");
    }

    // The text the open item shows: a document's characters, or a table's cells row by row.
    std::string ShownText()
    {
        if (auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive())) {
            CString text;
            doc->DocumentView().Edit().GetTextRange(0, doc->DocumentView().Edit().GetTextLength(), text);
            return U(text);
        }
        std::string text;
        if (auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive())) {
            MyCug& grid = table->m_view.Grid();
            for (long row = 0; row < grid.GetNumberRows(); ++row) {
                for (int col = 0; col < grid.GetNumberCols(); ++col) {
                    const char* cell = grid.QuickGetText(col, row);
                    if (cell && *cell)
                        text += U(CString(cell)) + "\n";
                }
            }
        }
        return text;
    }

    // The user's change to the open item: a typed character, or a cell typed into the table.
    void Edit(const char* utf8)
    {
        if (auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive())) {
            doc->DocumentView().Edit().SetFocus();
            doc->DocumentView().Edit().SetSel(0, 0);
            backend.TypeText(utf8);
        } else if (auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive())) {
            table->m_view.Grid().QuickSetText(3, 0, G(utf8));
            table->m_view.Grid().SelectRange(3, 0, 3, 0);
            Command(pages::ID_DOC_RED);
        }
        Settle();
    }
};

} // namespace

// A document or table whose stored text has a zero byte in it or is cut short opens with what
// can be read and a warning that names the cause. A save, plain or after a change, asks first:
// 否 leaves the store as it was; 是 keeps the stored text byte for byte as "<name>(原稿)" beside
// the new text, and the item then reads whole.
TEST_F(StoredItemText, ADamagedDocumentOrTableShowsWhatCanBeReadAndKeepsTheStoredText)
{
    struct Case {
        const char* name;
        bool table;
        Harm damage;
        const char* cause;
    };
    const Case cases[] = {
        {"document with a zero byte", false, Harm::ZeroByte, "零字节"},
        {"document cut short", false, Harm::Cut, "结尾缺失"},
        {"table with a zero byte", true, Harm::ZeroByte, "零字节"},
        {"table cut short", true, Harm::Cut, "结尾缺失"},
    };
    constexpr int kLines = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = c.table ? SaveTable(kLines) : SaveDocument(kLines);
        ASSERT_GT(id, 0);
        const std::string name = c.table ? "新建表格" : "新建文档";
        ASSERT_EQ(Text("select sname from sinfo where sid = " + std::to_string(id)), name);
        ASSERT_EQ(Frame().ItemCount(), 0);
        const std::string whole = Stored(id, "stag").value_or("");
        ASSERT_NE(whole.find(Marker(kLines - 1)), std::string::npos);
        // The damage lies at 40 % of the text (a zero byte) or cuts it at 60 %.
        std::string damaged = whole;
        if (c.damage == Harm::ZeroByte)
            damaged[whole.size() * 2 / 5] = '\0';
        else
            damaged.resize(whole.size() * 3 / 5);
        Overwrite(id, "stag", damaged);
        const std::string before = Rows();

        boxes.shown.clear();
        OpenFromLibrary(id);
        ASSERT_EQ(Frame().ItemCount(), 1);
        ASSERT_EQ(ActiveId(), id);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "警告");
        EXPECT_NE(boxes.shown[0].text.find("无法完整读取"), std::string::npos) << boxes.shown[0].text;
        EXPECT_NE(boxes.shown[0].text.find(c.cause), std::string::npos) << boxes.shown[0].text;
        // The first lines are shown, the last ones (past the damage) are not.
        const std::string shown = ShownText();
        EXPECT_NE(shown.find(LineText(0)), std::string::npos) << shown;
        EXPECT_NE(shown.find(LineText(5)), std::string::npos) << shown;
        EXPECT_EQ(shown.find(LineText(kLines - 1)), std::string::npos) << shown;

        // A plain Ctrl+S asks; 否 writes nothing.
        boxes.answers = {store::kCustomButton2};
        PressCtrl('S');
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_NE(boxes.shown[1].text.find("没有完整读取"), std::string::npos) << boxes.shown[1].text;
        EXPECT_NE(boxes.shown[1].buttons.find("否"), std::string::npos);
        EXPECT_EQ(boxes.shown[1].style & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2)) << "否 is the default";
        EXPECT_TRUE(Rows() == before);

        // Changed, then saved: asked again, and 否 still writes nothing.
        Edit("新");
        boxes.answers = {store::kCustomButton2};
        PressCtrl('S');
        EXPECT_EQ(boxes.shown.size(), 3u);
        EXPECT_TRUE(Rows() == before);
        EXPECT_TRUE(Frame().HasUnsavedItem());

        // 是: the stored text is kept as an item of the same kind, byte for byte.
        boxes.answers = {store::kCustomButton1};
        PressCtrl('S');
        EXPECT_EQ(boxes.shown.size(), 4u);
        const int kept = Count("select max(sid) from sinfo where sname = '" + name + "(原稿)'");
        ASSERT_GT(kept, 0);
        EXPECT_EQ(shell::ItemKindOfId(kept), shell::ItemKindOfId(id));
        EXPECT_EQ(Count("select slist from sinfo where sid = " + std::to_string(kept)), c.table ? 2 : 1);
        EXPECT_EQ(Count("select spid from sinfo where sid = " + std::to_string(kept)), 1);
        EXPECT_EQ(ByteHex(Stored(kept, "stag").value_or("")), ByteHex(damaged));
        EXPECT_NE(Library().FindItemBySid(kept), nullptr) << "the kept text is in the library";
        const std::string saved = Stored(id, "stag").value_or("");
        EXPECT_NE(saved.find(Marker(5)), std::string::npos);
        EXPECT_EQ(saved.find('\0'), std::string::npos);
        EXPECT_FALSE(Frame().HasUnsavedItem());

        // Saved once, the item is what is stored: the next save asks nothing, and it reads whole.
        Edit("再");
        PressCtrl('S');
        EXPECT_EQ(boxes.shown.size(), 4u);
        PressCtrl(VK_F4);
        OpenFromLibrary(id);
        ASSERT_EQ(Frame().ItemCount(), 1);
        EXPECT_EQ(boxes.shown.size(), 4u);
        EXPECT_NE(ShownText().find("再"), std::string::npos);
        PressCtrl(VK_F4);
        ASSERT_EQ(Frame().ItemCount(), 0);
    }
}

// A document kept as plain text by an earlier version, with pasted control characters as raw
// bytes at its start, in its middle and at its end, is no damaged text: it opens whole without
// a word, and a save after a change asks nothing and keeps no "(原稿)".
TEST_F(StoredItemText, APlainTextDocumentWithRawControlBytesOpensWhole)
{
    const int id = SaveDocument(3);
    ASSERT_GT(id, 0);
    Overwrite(id, "stag", codepage::Utf8ToGbk("\x01第一行\r\n第\x1B二行\x02\x0B\r\n末尾\x1F"));
    boxes.shown.clear();
    OpenFromLibrary(id);
    ASSERT_EQ(Frame().ItemCount(), 1);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    const std::string shown = ShownText();
    for (const char* part : {"第一行", "二行", "末尾"})
        EXPECT_NE(shown.find(part), std::string::npos) << shown;
    Edit("新");
    PressCtrl('S');
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    EXPECT_FALSE(Frame().HasUnsavedItem());
    EXPECT_EQ(Count("select count(*) from sinfo where sname like '%(原稿)'"), 0);
}

// A table whose text runs over pages of the store, one of them damaged as a failing disk leaves
// it: the rows before the damage are shown, and 是 keeps the damaged text as it came from the
// store.
TEST_F(StoredItemText, ATableOverADamagedPageKeepsItsStoredText)
{
    constexpr int kRows = 400;
    const int id = SaveTable(kRows);
    ASSERT_GT(id, 0);
    Frame().Library().CloseStore();  // the kept connection would still have the page as it was
    ASSERT_GT(storedamage::DamagePageHolding(Marker(250)), 1);
    const std::string damaged = Stored(id, "stag").value_or("");
    ASSERT_EQ(damaged.find(Marker(250)), std::string::npos);

    boxes.shown.clear();
    OpenFromLibrary(id);
    ASSERT_EQ(Frame().ItemCount(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("无法完整读取"), std::string::npos) << boxes.shown[0].text;
    const std::string shown = ShownText();
    EXPECT_NE(shown.find(LineText(100)), std::string::npos);
    EXPECT_EQ(shown.find(LineText(kRows - 1)), std::string::npos);

    Edit("新");
    boxes.answers = {store::kCustomButton1};
    PressCtrl('S');
    const int kept = Count("select sid from sinfo where sname = '新建表格(原稿)'");
    ASSERT_GT(kept, 0);
    EXPECT_TRUE(Stored(kept, "stag") == damaged);
    EXPECT_NE(Stored(id, "stag").value_or("").find(Marker(100)), std::string::npos);
}

// A document or table whose stored text is NULL opens no empty tab (a save would store that over it): the
// user is told why, and the store stays as it was.
TEST_F(StoredItemText, AnItemWithoutAStoredTextOpensNothingAndSaysWhy)
{
    struct Case {
        const char* name;
        int id;
        const char* column;
        const char* opening;
    };
    const Case cases[] = {
        {"document", SaveDocument(3), "stag", "文档无法打开"},
        {"table", SaveTable(3), "stag", "表格无法打开"},
        // A map whose text is gone while its plain text remains.
        {"map", SaveMapItem(3), "sxml", "导图无法打开"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.id, 0);
        Overwrite(c.id, c.column, std::nullopt);
        const std::string before = Rows();
        boxes.shown.clear();
        OpenFromLibrary(c.id);
        EXPECT_EQ(Frame().ItemCount(), 0);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "错误");
        EXPECT_NE(boxes.shown[0].text.find(c.opening), std::string::npos) << boxes.shown[0].text;
        EXPECT_NE(boxes.shown[0].text.find("没有保存"), std::string::npos) << boxes.shown[0].text;
        EXPECT_TRUE(Rows() == before);
    }
}

// A map row made without a text (as the calendar page names a map) is a new map, not a damaged
// one: it opens empty under its id with no word.
TEST_F(StoredItemText, AMapRowMadeWithoutATextOpensEmpty)
{
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist, scolor, sstate) "
                              "values (77, 1, ?, 9, 0, 0, 0)",
                              {G("日历导图")}));
    }
    boxes.shown.clear();
    Frame().OpenOrActivateItem(77);
    Settle();
    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(Frame().ItemCount(), 1);
    EXPECT_EQ(ActiveId(), 77);
    ASSERT_NE(Frame().ActiveMapFrame(), nullptr);
}
