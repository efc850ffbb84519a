// Every command that changes an item marks it, so that closing it asks and a save keeps the
// change: the map frame's node-page imports with no node selected (they fill the map's own
// pages), and the changing commands of the document and table windows, each run on a saved,
// unmarked item of the program over a real store in the test's folder.
#include "ShellTestSupport.h"

#include "imaging/CxImage.h"
#include "mapdoc/CMapDocument.h"
#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/PageIds.h"
#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"

#include <cstring>
#include <functional>

using namespace shelltest;
using namespace shell;

namespace {

enum class ItemType { Map, Document, Table };

// Three kinds of item, one per case: OpenSavedItem switches on it to build and save the item that
// the case's command then runs on.
class CommandMarks : public ShellTest {
protected:
    // Each test runs against one started program with a fixed screen. Its items are opened and
    // closed case by case, so state such as m_maps carries over from case to case.
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
        ASSERT_TRUE(Start());
    }

public:
    using ShellTest::PressCtrl;
    using ShellTest::PutOnClipboard;
    // The table's lambdas take a CommandMarks&, so this public wrapper lets them write a file in
    // the test's folder; the path it returns is what they give to AnswerFileDialog.
    std::string Write(const char* name, const std::string& bytes) { return WriteFile(name, bytes); }

    // A new item of the kind with some content, saved: open and unmarked.
    void OpenSavedItem(ItemType kind)
    {
        switch (kind) {
        case ItemType::Map: {
            MapChildFrame* map = NewMap();
            ASSERT_NE(map, nullptr);
            // Each map under a name of its own: a save refuses a name the library has.
            CMapDocument& doc = map->Document();
            // m_maps counts every map made in this test, so the five map cases get the names 图1 to
            // 图5. Both roots take the name, and NodeChanged runs for each.
            const CString name = G(("图" + std::to_string(++m_maps)).c_str());
            for (CTreeNode* root : {doc.LeftRoot, doc.RightRoot}) {
                root->Title.Text = name;
                doc.NodeChanged(root);
            }
            doc.AppendChild(doc.RightRoot, G("一个节点"), 0, true, false);
            doc.CommitChange(0);
            break;
        }
        case ItemType::Document: {
            Command(ID_NEW_DOCUMENT);
            auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive());
            ASSERT_NE(doc, nullptr);
            doc->DocumentView().Edit().SetFocus();
            backend.TypeText("文档的文字");
            break;
        }
        case ItemType::Table: {
            Command(ID_NEW_TABLE);
            auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive());
            ASSERT_NE(table, nullptr);
            // The cursor goes to the first cell and the grid takes focus before typing. Settle
            // lets that take effect, and Return ends the cell edit so the save has content.
            table->m_view.Grid().GotoCell(0, 0);
            table->m_view.Grid().SetFocus();
            Settle();
            backend.TypeText("格");
            backend.PressKey(VK_RETURN);
            break;
        }
        }
        Settle();
        PressCtrl('S');
        // On failure, the message shows the tab text and the last box's text, to tell why the save
        // left the item unsaved.
        ASSERT_FALSE(Frame().HasUnsavedItem()) << (TabTexts().empty() ? "" : TabTexts()[0])
                                                << (boxes.shown.empty() ? "" : " / " + boxes.shown.back().text);
        ASSERT_EQ(TabTexts().size(), 1u);
        // rfind("*", 0) is 0 only when the tab text starts with "*", so this asserts that the
        // saved tab has no leading star.
        ASSERT_NE(TabTexts()[0].rfind("*", 0), 0u);
    }

    // True only if all three hold: the frame reports an unsaved item, exactly one tab is open, and
    // that tab starts with "*". One tab holds because each case closes its item before the next
    // case opens one.
    bool Marked()
    {
        const std::vector<std::string> tabs = TabTexts();
        return Frame().HasUnsavedItem() && tabs.size() == 1 && tabs[0].rfind("*", 0) == 0;
    }

    std::string WritePng(const char* name)
    {
        CxImage picture;
        // A 40×30, 24-bit checkerboard of 8-pixel squares: (x/8 + y/8) % 2 picks blue when odd.
        // For example, (9,0) gives 1+0=1, blue, and (9,8) gives 1+1=2, even, cream.
        picture.Create(40, 30, 24, CxImageFormat::Png);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                picture.SetPixelColor(x, y, (x / 8 + y / 8) % 2 ? RGB(30, 110, 210) : RGB(250, 240, 200));
        const std::filesystem::path path = folder / name;
        // The save is given the path converted from UTF-8 to GBK, while the UTF-8 string is
        // returned for the file dialog answer.
        EXPECT_TRUE(picture.Save(codepage::Utf8ToGbk(path.string()).c_str(), CxImageFormat::Png));
        return path.string();
    }

    // Selects the whole text of the open document, or the first cell of the open table.
    void SelectContent()
    {
        if (auto* doc = dynamic_cast<CChildFrame6*>(Frame().MDIGetActive())) {
            doc->DocumentView().Edit().SetSel(0, -1);
            return;
        }
        if (auto* table = dynamic_cast<CChildFrame7*>(Frame().MDIGetActive())) {
            // The old selection is cleared first, so only the range starting at cell 0,0 is
            // selected.
            table->m_view.Grid().ClearSelection();
            table->m_view.Grid().GotoCell(0, 0);
            table->m_view.Grid().SelectRange(0, 0, 1, 1);
        }
    }

    int m_maps = 0;

    // Clears the canvas selection and sends empty selection properties, then checks that the
    // document agrees. The four node-page import cases need this state.
    void NoNodeSelected()
    {
        MapChildFrame* map = Frame().ActiveMapFrame();
        ASSERT_NE(map, nullptr);
        map->View().Canvas().SelectNode(nullptr);
        map->View().Canvas().NotifySelectionProperties(0, 0);
        Settle();
        ASSERT_EQ(map->Document().GetSelectedNode(), nullptr);
    }
};

} // namespace

TEST_F(CommandMarks, EveryCommandThatChangesAnItemMarksIt)
{
    struct Case {
        const char* name;
        ItemType kind;
        UINT id;
        std::function<void(CommandMarks&)> prepare;
    };
    // Builds a prepare step that writes the file and queues its path as the answer to the next
    // file dialog, with the given filter index.
    const auto file = [](const char* name, const std::string& bytes, int filter) {
        return [=](CommandMarks& t) { AnswerFileDialog({t.Write(name, bytes)}, filter); };
    };
    const auto nothing = [](CommandMarks&) {};
    const auto select = [](CommandMarks& t) { t.SelectContent(); };
    // Selects first so the paste lands on the selection, then puts GBK text with a tab on the
    // clipboard. The tab gives the table a second cell.
    const auto clipboard = [](CommandMarks& t) {
        t.SelectContent();
        t.PutOnClipboard(codepage::Utf8ToGbk("贴上的字\t第二格"));
    };
    const Case cases[] = {
        {"导入图像, no node selected", ItemType::Map, ID_NODE_IMPORT_PICTURE,
         [](CommandMarks& t) {
             t.NoNodeSelected();
             AnswerFileDialog({t.WritePng("picture.png")}, 3);
         }},
        {"导入文件, no node selected", ItemType::Map, ID_NODE_IMPORT_FILES,
         [](CommandMarks& t) {
             t.NoNodeSelected();
             AnswerFileDialog({t.Write("notes.md", "# notes")}, 1);
         }},
        {"导入文字, no node selected", ItemType::Map, ID_NODE_IMPORT_TEXT,
         [](CommandMarks& t) {
             t.NoNodeSelected();
             AnswerFileDialog({t.Write("words.txt", "imported words\r\n")}, 1);
         }},
        {"导入表格, no node selected", ItemType::Map, ID_NODE_IMPORT_TABLE,
         [](CommandMarks& t) {
             t.NoNodeSelected();
             AnswerFileDialog({t.Write("cells.csv", "a,b\r\nc,d\r\n")}, 2);
         }},
        {"map text import", ItemType::Map, ID_MAP_IMPORT_TEXT, file("outline.txt", "top\r\n\tchild\r\n", 1)},
        {"document date", ItemType::Document, pages::ID_DOC_DATE, nothing},
        {"document red", ItemType::Document, pages::ID_DOC_RED, select},
        {"document larger", ItemType::Document, pages::ID_DOC_ENLARGE, select},
        {"document smaller", ItemType::Document, pages::ID_DOC_SHRINK, select},
        {"document paste", ItemType::Document, pages::ID_DOC_PASTE, clipboard},
        {"document cut", ItemType::Document, pages::ID_DOC_CUT, select},
        {"document delete", ItemType::Document, pages::ID_DOC_DELETE, select},
        {"document clear", ItemType::Document, pages::ID_DOC_CLEAR_ALL, nothing},
        {"document import", ItemType::Document, pages::ID_DOC_IMPORT_RTF,
         file("in.rtf", "{\\rtf1\\ansi imported}", 1)},
        {"table date", ItemType::Table, pages::ID_DOC_DATE, select},
        {"table red", ItemType::Table, pages::ID_DOC_RED, select},
        {"table black", ItemType::Table, pages::ID_DOC_BLACK, select},
        {"table yellow", ItemType::Table, pages::ID_TABLE_YELLOW, select},
        {"table white", ItemType::Table, pages::ID_TABLE_WHITE, select},
        {"table larger", ItemType::Table, pages::ID_DOC_ENLARGE, select},
        {"table smaller", ItemType::Table, pages::ID_DOC_SHRINK, select},
        {"table mosaic", ItemType::Table, pages::ID_TABLE_MOSAIC, select},
        {"table paste", ItemType::Table, pages::ID_DOC_PASTE, clipboard},
        {"table cut", ItemType::Table, pages::ID_DOC_CUT, select},
        {"table delete", ItemType::Table, pages::ID_DOC_DELETE, select},
        {"table clear", ItemType::Table, pages::ID_TABLE_CLEAR_ALL, nothing},
        {"table import", ItemType::Table, pages::ID_TABLE_IMPORT, file("in.csv", "x,y\r\n", 2)},
    };
    // Each case opens a fresh saved item, prepares it, runs one command, checks the mark, then
    // closes the item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSavedItem(c.kind);
        // An ASSERT inside OpenSavedItem only returns from that helper, so the test checks for it
        // here and stops.
        if (HasFatalFailure())
            return;
        c.prepare(*this);
        Settle();
        // Preparation such as selecting or filling the clipboard must leave the item unmarked, or
        // the check after the command would prove nothing.
        ASSERT_FALSE(Marked()) << "marked before the command";
        const size_t boxesBefore = boxes.shown.size();
        Command(c.id);
        Settle();
        EXPECT_TRUE(Marked());
        // The command shows no message box. On failure, back() gives the text of the box it did
        // show.
        EXPECT_EQ(boxes.shown.size(), boxesBefore) << boxes.shown.back().text;
        // Closing asks; the first answer saves.
        PressCtrl(VK_F4);
        EXPECT_GT(boxes.shown.size(), boxesBefore) << "closing did not ask";
        // If the item is still open after the question was answered, it is saved and closed again.
        // This leaves no items and nothing unsaved, so the next case's Marked sees only its own
        // tab.
        if (Frame().ItemCount() > 0) {
            PressCtrl('S');
            PressCtrl(VK_F4);
        }
        ASSERT_EQ(Frame().ItemCount(), 0);
        ASSERT_FALSE(Frame().HasUnsavedItem());
    }
}
