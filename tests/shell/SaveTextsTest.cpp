// What a map's save stores as its texts, through the program's own save (Ctrl+S's path): the
// row's plain text (stag) and XML (sxml) are byte for byte the whole texts printed at once and
// laid out over what the row held (GappedText), as every save stored them, and the node-search
// rows are the map's nodes in order; the autosave file holds the whole XML; the map reads back
// from the row as it was saved.
#include "ShellTestSupport.h"

#include "mapdoc/MapPlainText.h"
#include "platform/base/CodePage.h"
#include "shell/MapChildFrame.h"
#include "store/Database.h"
#include "store/GappedText.h"
#include "store/Query.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace shelltest;

namespace {

// One of every kind of content the XML writer prints, on both sides: a memo, codes, colours and
// a font, a built-in and a custom symbol, a linked and a packed attachment, a title of two lines,
// titles whose characters are escaped (& < > " ' and both quotes at once), a closed node, a free
// node, a picture, a relation line, a connection word, digests and a sound.
void AddEveryKind(CMapDocument& doc)
{
    CTreeNode* a = doc.AppendChild(doc.RightRoot, G("甲 & <乙> \"丙\""), 0x123456, true, false);
    a->Memo = std::make_unique<CMemoNode>(G("备注 <一>\n第二行 'x' & \"y\""));
    a->Memo->Show = 1;
    a->Symbol.Shown = 1;
    a->Symbol.Id = 5;
    a->Attachment.Shown = 1;
    a->Attachment.Id = 4;
    a->Attachment.Text = "http://example.org/?a=1&b=2";
    a->Font = G("宋体");
    a->Size = 14;
    CTreeNode* a1 = doc.AppendChild(a, G("两行的\n标题 'single' \"double\""), 0, true, false);
    a1->Symbol.Shown = 1;
    a1->Symbol.Id = 1025;
    a1->Open = 0;
    doc.AppendChild(a1, G("关起来的"), 0, true, false);
    CTreeNode* b = doc.AppendChild(doc.LeftRoot, G("乙 >"), 0, true, false);
    b->Attachment.Shown = 1;
    b->Attachment.Id = 16;
    b->Attachment.Text = G("打包的附件文字 & 更多");
    CFloatNode* f = doc.AddFloatNode(300, 40, G("自由 \"节点\""), 0x0000FF);
    doc.AddImageNodeFromData(10, 20, std::string("\x89PNG\r\n\x1a\n", 8), "PNG");
    CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
    line.InUse = 1;
    line.Start = a;
    line.End = f;
    line.Text = G("关联 <>");
    CNodeArm& arm = doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())];
    arm.InUse = 1;
    arm.Target = b;
    arm.Text = G("因为 & 所以");
    doc.Digest1 = G("摘要一");
    doc.Digest2 = G("摘要二 <b>");
    doc.Sounds[3].InUse = 1;
    doc.Sounds[3].Data = "534E44";
}

// `count` more nodes in branches of 1 + 49 nodes, on alternate sides.
void AddBranches(CMapDocument& doc, int count)
{
    for (int b = 0; count > 0; ++b) {
        CTreeNode* branch = doc.AppendChild(b % 2 ? doc.LeftRoot : doc.RightRoot,
                                            G(("枝 " + std::to_string(b)).c_str()), 0, true, false);
        --count;
        for (int l = 0; l < 49 && count > 0; ++l, --count) {
            CTreeNode* leaf = doc.AppendChild(branch, G(("叶 " + std::to_string(l) + " <&>").c_str()), 0, true, false);
            if (l % 17 == 5) {
                leaf->Symbol.Shown = 1;
                leaf->Symbol.Id = 1026;
            }
        }
    }
}

// The text with every packed attachment's archive (hex digits of a zip archive, which carries
// the time it was made) replaced by "(zip)".
std::string WithoutArchives(std::string text)
{
    for (size_t at = text.find(" Tach=\"504B"); at != std::string::npos; at = text.find(" Tach=\"504B", at)) {
        const size_t from = at + 7;
        text.replace(from, text.find('"', from) - from, "(zip)");
        at = from;
    }
    return text;
}

// The node halfway through the right side's branches.
CTreeNode* MiddleBranch(CMapDocument& doc)
{
    CTreeNode* n = doc.RightRoot->GetFirstChild();
    for (CTreeNode* runner = n; runner && runner->GetNextSibling() && runner->GetNextSibling()->GetNextSibling();
         runner = runner->GetNextSibling()->GetNextSibling())
        n = n->GetNextSibling();
    return n;
}

bool SameRows(const std::vector<NodeIndexRow>& a, const std::vector<NodeIndexRow>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const NodeIndexRow& x, const NodeIndexRow& y) {
        return x.Title == y.Title && x.FirstLevel == y.FirstLevel && x.Icon == y.Icon && x.Code == y.Code;
    });
}

class SaveTexts : public ShellTest {
protected:
    // The map's node-search rows in rowid order, each under the names of the map and its folder
    // ("未分类") as it should be; a row that is not stands out as a title "(names)".
    std::vector<NodeIndexRow> StoredNodeRows(int id)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        std::vector<NodeIndexRow> rows;
        q.get_result("select snodeid, snodelevel, snodeicon, snodetext, "
                     "sname = ? and pname = (select sname from sinfo where sid = ?) from snode "
                     "where sid = ? order by rowid",
                     {G("未分类"), id, id});
        while (q.next_row()) {
            const char* title = q.column_text(0);
            const char* code = q.column_text(3);
            rows.push_back(NodeIndexRow{q.column_int(4) ? CString(title ? title : "") : CString("(names)"),
                                        q.column_int(1), q.column_int(2), CString(code ? code : "")});
        }
        q.release_result();
        return rows;
    }

    // Saves the active map with the save command's path and checks what its row and the autosave
    // file hold against the whole texts printed at once and laid out over what the row held
    // before (nothing for a map never saved). The map's id.
    int SaveAndCompare()
    {
        MapChildFrame* map = Frame().ActiveMapFrame();
        EXPECT_NE(map, nullptr);
        if (!map)
            return 0;
        CMapDocument& doc = map->Document();
        const int stored = Frame().GetChildFrameId(map);
        auto [expectedPlain, expectedXml] = StoredTexts(stored);
        const CString xml = doc.ExportMapXml();
        GappedText::Lay(expectedXml, xml.view());
        GappedText::Lay(expectedPlain, MapPlainText(doc).GetMapPlainText().view());
        doc.BuildNodeIndexRows();
        const std::vector<NodeIndexRow> expectedRows = std::move(doc.NodeRowList);
        doc.NodeRowList.clear();
        const size_t boxesBefore = boxes.shown.size();
        Frame().SaveItemAs(0);
        Settle();
        EXPECT_EQ(boxes.shown.size(), boxesBefore) << boxes.shown.back().text;
        EXPECT_FALSE(map->IsModified());
        const int id = Frame().GetChildFrameId(map);
        EXPECT_GT(id, 0);
        const auto [plain, storedXml] = StoredTexts(id);
        EXPECT_EQ(storedXml.size(), expectedXml.size());
        EXPECT_TRUE(storedXml == expectedXml) << "the stored XML differs";
        EXPECT_EQ(plain.size(), expectedPlain.size());
        EXPECT_TRUE(plain == expectedPlain) << "the stored plain text differs";
        EXPECT_TRUE(SameRows(StoredNodeRows(id), expectedRows)) << "the stored node rows differ";
        EXPECT_TRUE(WaitForAutosave(doc, xml.view())) << "the autosave file does not hold the saved text";
        return id;
    }
};

} // namespace

// A small map, one just below the size whose trees are printed in pieces on several threads and
// one above it, each holding every kind of content, saved first as a new item and then after no
// change, a changed title, a node inserted mid-map and a branch deleted (each save laying its
// texts over what the save before left in memory), then after the program started again (the
// save reads the row's texts back).
TEST_F(SaveTexts, EverySaveStoresTheWholeTextsLaidOverWhatTheRowHeld)
{
    struct MapCase {
        const char* what;
        int nodes;
        const char* topic;  // the central topic, and so the name it is saved under
    };
    const MapCase maps[] = {
        {"small", 40, "小图"},
        {"below the large-map size", kLargeMapNodes - 100, "中图 & <一>"},
        {"above the large-map size", kLargeMapNodes + 5000, "大图 \"二\""},
    };
    struct Edit {
        const char* what;
        std::function<void(CMapDocument&)> change;
    };
    const Edit edits[] = {
        {"no change", [](CMapDocument&) {}},
        {"one title", [](CMapDocument& doc) { MiddleBranch(doc)->Title.Text += G("改 &"); }},
        {"a node inserted mid-map",
         [](CMapDocument& doc) { doc.InsertSiblingAfter(MiddleBranch(doc), G("新的 <节点>"), 0, true, false); }},
        {"a branch deleted", [](CMapDocument& doc) { doc.DeleteBranch(MiddleBranch(doc)->GetNextSibling(), false); }},
    };
    PrepareStore({});
    for (const MapCase& m : maps) {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(Start());
        MapChildFrame* map = NewMap();
        ASSERT_NE(map, nullptr);
        CMapDocument& doc = map->Document();
        doc.RightRoot->Title.Text = G(m.topic);
        doc.LeftRoot->Title.Text = G(m.topic);
        AddEveryKind(doc);
        AddBranches(doc, m.nodes - static_cast<int>(doc.NodeCount()));
        doc.CommitChange(0);
        const int id = SaveAndCompare();
        ASSERT_GT(id, 0);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.what);
            edit.change(doc);
            doc.CommitChange(0);
            EXPECT_EQ(SaveAndCompare(), id);
        }
        EndProgram();
        ASSERT_TRUE(Start());
        Frame().OpenOrActivateItem(id);
        Settle();
        MapChildFrame* reopened = Frame().ActiveMapFrame();
        ASSERT_NE(reopened, nullptr);
        CMapDocument& read = reopened->Document();
        {
            SCOPED_TRACE("a title after the program started again");
            edits[1].change(read);
            read.CommitChange(0);
            EXPECT_EQ(SaveAndCompare(), id);
        }
        const std::string saved = WithoutArchives(read.ExportMapXml().str());
        EndProgram();
        ASSERT_TRUE(Start());
        Frame().OpenOrActivateItem(id);
        Settle();
        ASSERT_NE(Frame().ActiveMapFrame(), nullptr);
        EXPECT_TRUE(WithoutArchives(Frame().ActiveMapFrame()->Document().ExportMapXml().str()) == saved)
            << "the map read back differs";
        EndProgram();
    }
}
