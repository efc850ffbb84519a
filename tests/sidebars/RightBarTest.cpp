// The right property bar over a real store: the map's row read into the view's record, the map
// properties shown (the password never), every selection kind relabelling the node section,
// edits reaching a recording view (or nowhere without one), the custom symbol icons, and
// screenshots for a thinking point and a relation line.
#include "SidebarsTestSupport.h"

#include "controls/CPropTreeItemColor.h"
#include "controls/CPropTreeItemColor2.h"
#include "controls/CPropTreeItemCombo.h"
#include "controls/CPropTreeItemCombo2.h"
#include "controls/CPropTreeItemEdit.h"
#include "controls/CPropTreeItemEdit2.h"
#include "controls/CPropTreeItemStatic.h"
#include "imaging/CxImage.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/MapCanvasPropertyView.h"
#include "tests/mapview/StandInShell.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace sidebarstest;

namespace {

// A view that records the calls the bar makes.
class RecordingView : public PropertyBarView {
public:
    MapPropertiesRecord record;
    Selection selection = Node;
    bool branch = true;
    std::vector<std::string> calls;

    MapPropertiesRecord& MapProperties() override { return record; }
    Selection Selected() const override { return selection; }
    bool WholeBranch() const override { return branch; }
    void SetMapPassword(const CString& typed) override { record.spass = "hash of " + typed; }
    void MapPropertiesChanged() override {}
    void SetSelectionTitle(const CString& text) override { calls.push_back("title " + text.str()); }
    void SetNodeFont(const CString& face, bool b) override { Log("font " + face.str(), b); }
    void SetNodeTextColor(COLORREF c, bool b) override { Log("node text " + std::to_string(c), b); }
    void SetNodeBorderColor(COLORREF c, bool b) override { Log("node border " + std::to_string(c), b); }
    void SetNodeType(int t, bool b) override { Log("node type " + std::to_string(t), b); }
    void SetFreeNodeTextColor(COLORREF c) override { calls.push_back("free text " + std::to_string(c)); }
    void SetFrameColor(COLORREF c) override { calls.push_back("frame colour " + std::to_string(c)); }
    void SetFrameType(int t) override { calls.push_back("frame type " + std::to_string(t)); }
    void SetLineTextColor(COLORREF c) override { calls.push_back("line text " + std::to_string(c)); }
    void SetLineColor(COLORREF c) override { calls.push_back("line colour " + std::to_string(c)); }
    void SetLineType(int t) override { calls.push_back("line type " + std::to_string(t)); }
    void Repaint() override { calls.push_back("repaint"); }

private:
    void Log(const std::string& what, bool b) { calls.push_back(what + (b ? " branch" : "")); }
};

class RightBar : public SidebarsTest {
protected:
    void MakeBar()
    {
        OpenPane(10, 10);
        host.Attach(Parent(260, 520));
        ASSERT_TRUE(bar.Create(&host, CRect(0, 0, 260, 520), 125));
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        if (bar.GetSafeHwnd())
            bar.DestroyWindow();
        if (host.GetSafeHwnd())
            host.Detach();
        SidebarsTest::TearDown();
    }
    static std::string Label(CPropTreeItem* item) { return item->GetLabelText(); }
    void Shot(const char* name)
    {
        backend.RunUntilIdle();
        bar.UpdateWindow();
        bar.Tree().GetList().UpdateWindow();
        ASSERT_TRUE(headless::SaveWindowPng(bar.GetSafeHwnd(), OutFile(name)));
    }

    CWnd host;
    CMyBarRight bar;
};

// Inserts map row 50 straight into the store, binding the three GBK texts in order to sname, stxt
// and sresource; the stored spercent of 60.7 is expected back as 60.
TEST_F(RightBar, TheMapRowFillsTheRecordAndAMissingRowLeavesIt)
{
    MakeBar();
    ASSERT_TRUE(Sql("insert into sinfo(sid, spid, sname, stree, slist, srcid, desid, sdate, schange, stxt, scolor, "
                    "sstate, spass, sdate1, sdate2, spercent, sresource, sshape) values (50, 1, ?, 9, 0, 3, 4, "
                    "1294999200, 1295000000, ?, 2, 5, 'hash', 20110305, 20110401, 60.7, ?, 1)",
                    {G("季度计划"), G("预算 评审"), G("张三")}));
    RecordingView view;
    // LoadMapRow copies the row into the view's record and reports whether a row with that id was
    // found.
    ASSERT_TRUE(CMyBarRight::LoadMapRow(50, &view));
    const MapPropertiesRecord& r = view.record;
    EXPECT_EQ(r.srcid, 3);
    EXPECT_EQ(r.desid, 4);
    EXPECT_EQ(r.sdate.str(), "1294999200");
    EXPECT_EQ(r.sname.str(), G("季度计划"));
    EXPECT_EQ(r.stxt.str(), G("预算 评审"));
    EXPECT_EQ(r.scolor, 2);
    EXPECT_EQ(r.sstate, 5);
    EXPECT_EQ(r.sdate1, 20110305);
    EXPECT_EQ(r.spercent, 60);  // numbers are truncated
    EXPECT_EQ(r.sresource.str(), G("张三"));

    // ShowMapProperties fills the map items from the record the view hands out. The state, start
    // and percent items are checked against the values just loaded.
    bar.ShowMapProperties(&view);
    EXPECT_EQ(bar.StateItem()->GetValue(), 5);
    EXPECT_EQ(bar.StartItem()->GetValue(), 20110305);
    EXPECT_EQ(bar.PercentItem()->GetValue(), 60);
    // The stored password is not shown.
    EXPECT_EQ(bar.PasswordItem()->DisplayText(), CString());
    // The SelectionProperties fields are, in order: kind, shape, title, font, text colour and
    // border colour. The second test compares the last two with TextColorItem and BorderColorItem.
    bar.BuildNodeProperties(SelectionProperties{0, 2, CString(G("预算").c_str()), CString("DejaVu Sans"),
                                                RGB(0, 0, 160), RGB(0, 128, 0)});
    Shot("rightbar-node.png");

    // A marker value in the record shows that a failed load writes nothing. Id 51 has no row, so
    // LoadMapRow returns false and sname stays "kept".
    view.record.sname = "kept";
    EXPECT_FALSE(CMyBarRight::LoadMapRow(51, &view));
    EXPECT_EQ(view.record.sname.str(), "kept");
}

// One bar is rebuilt for each case in turn, so each BuildNodeProperties must reset the labels, the
// type entries and the read-only flags left by the case before it.
TEST_F(RightBar, EachSelectionKindRelabelsTheNodeSection)
{
    MakeBar();
    struct Case {
        int kind;
        int shape;
        const char* section;
        const char* colourLabel;
        const char* typeLabel;
        std::vector<std::string> entries;
        // The combo value expected for the given shape. For kind 0, shape 2 shows 1 and shape 1
        // shows 0. This matches the write path, where value 1 sets node type 2.
        LPARAM typeValue;
        // Only the picture case (kind 3) is read-only: font, text colour and title lock, the font
        // reads "-" and the text colour reads 0xFF, while the border colour and title still show
        // the given values.
        bool readOnly;
    };
    const std::vector<Case> cases = {
        {0, 2, "节点", "边框颜色", "边框类型", Lines({"平滑线", "圆角矩形"}), 1, false},
        {10, 1, "节点", "边框颜色", "边框类型", Lines({"椭圆", "圆角矩形"}), 0, false},
        {2, 2, "连接", "连线颜色", "曲线类型", Lines({"虚线", "实线"}), 1, false},
        {1, 1, "自由节点", "边框颜色", "边框类型", Lines({"无", "圆角矩形"}), 1, false},
        {3, 0, "图像", "边框颜色", "边框类型", Lines({"无", "圆角矩形"}), 0, true},
        // Back to a thinking point after a relation line.
        {0, 1, "节点", "边框颜色", "边框类型", Lines({"平滑线", "圆角矩形"}), 0, false},
    };
    for (const Case& c : cases) {
        SelectionProperties p{c.kind, c.shape, CString(G("标题").c_str()), CString("Arial"), RGB(1, 2, 3),
                              RGB(4, 5, 6)};
        bar.BuildNodeProperties(p);
        // Tags any failure below with the case's kind, because the section labels alone repeat
        // across cases.
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Label(bar.NodeSection()), G(c.section));
        EXPECT_EQ(Label(bar.BorderColorItem()), G(c.colourLabel));
        EXPECT_EQ(Label(bar.TypeItem()), G(c.typeLabel));
        std::vector<std::string> entries;
        for (const CString& e : bar.TypeEntries())
            entries.push_back(e.str());
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(bar.TypeItem()->GetValue(), c.typeValue);
        EXPECT_EQ(bar.FontItem()->IsReadOnly() != FALSE, c.readOnly);
        EXPECT_EQ(bar.TextColorItem()->IsReadOnly() != FALSE, c.readOnly);
        EXPECT_EQ(bar.TitleItem()->IsReadOnly() != FALSE, c.readOnly);
        // Text items hold a character pointer in their LPARAM value, so it is read back as a C
        // string.
        EXPECT_EQ(std::string(reinterpret_cast<LPCSTR>(bar.FontItem()->GetValue())), c.readOnly ? "-" : "Arial");
        EXPECT_EQ(static_cast<COLORREF>(bar.TextColorItem()->GetValue()), c.readOnly ? 0xFFu : RGB(1, 2, 3));
        EXPECT_EQ(static_cast<COLORREF>(bar.BorderColorItem()->GetValue()), RGB(4, 5, 6));
        EXPECT_EQ(std::string(reinterpret_cast<LPCSTR>(bar.TitleItem()->GetValue())), G("标题"));
        // Only the relation-line case is saved as a picture.
        if (c.kind == 2)
            Shot("rightbar-relation-line.png");
    }
}

TEST_F(RightBar, EditsReachTheViewThroughItsSetters)
{
    MakeBar();
    RecordingView view;
    // Without a view every edit is dropped.
    bar.KeywordsItem()->SetValue(reinterpret_cast<LPARAM>("x"));
    bar.ApplyItem(bar.KeywordsItem());
    // From here on the bar writes through this view. Its record is empty, so the map items start
    // blank.
    bar.ShowMapProperties(&view);

    struct Case {
        PropertyBarView::Selection selection;
        CPropTreeItem* item;
        LPARAM value;
        std::vector<std::string> calls;
    };
    // Static, so the pointer stored in the item's LPARAM stays valid for as long as the bar may
    // read it.
    static const CString face("DejaVu Sans");
    // The view's branch flag is true, so node setters log " branch". The free-node, line and
    // picture setters take no such flag. TypeItem value 1 becomes node type 2 for a node but frame
    // type 1 for a free node. Every edit ends in one repaint.
    const std::vector<Case> cases = {
        {PropertyBarView::Node, bar.FontItem(), reinterpret_cast<LPARAM>(face.GetString()),
         {"font DejaVu Sans branch", "repaint"}},
        {PropertyBarView::Node, bar.TextColorItem(), 255, {"node text 255 branch", "repaint"}},
        {PropertyBarView::FreeNode, bar.TextColorItem(), 7, {"free text 7", "repaint"}},
        {PropertyBarView::Line, bar.TextColorItem(), 8, {"line text 8", "repaint"}},
        {PropertyBarView::Node, bar.BorderColorItem(), 9, {"node border 9 branch", "repaint"}},
        {PropertyBarView::Picture, bar.BorderColorItem(), 10, {"frame colour 10", "repaint"}},
        {PropertyBarView::Node, bar.TypeItem(), 1, {"node type 2 branch", "repaint"}},
        {PropertyBarView::FreeNode, bar.TypeItem(), 1, {"frame type 1", "repaint"}},
        {PropertyBarView::Node, bar.TitleItem(), reinterpret_cast<LPARAM>("Budget"), {"title Budget", "repaint"}},
        {PropertyBarView::FreeNode, bar.TitleItem(), reinterpret_cast<LPARAM>("Free"), {"title Free", "repaint"}},
        {PropertyBarView::Line, bar.TitleItem(), reinterpret_cast<LPARAM>("Link"), {"title Link", "repaint"}},
        // A picture has no title.
        {PropertyBarView::Picture, bar.TitleItem(), reinterpret_cast<LPARAM>("Pic"), {"repaint"}},
    };
    // The selection is changed before each apply with no rebuild, so the setter is chosen by what
    // the view reports at apply time, not by the section last built.
    for (const Case& c : cases) {
        view.calls.clear();
        view.selection = c.selection;
        c.item->SetValue(c.value);
        bar.ApplyItem(c.item);
        // Streams the item's label, so a failing case can be told apart.
        EXPECT_EQ(view.calls, c.calls) << c.item->GetLabelText();
    }

    // A relation line's own rows.
    bar.BuildNodeProperties(SelectionProperties{2, 1, CString(), CString(), 0, 0});
    view.selection = PropertyBarView::Line;
    view.calls.clear();
    bar.TypeItem()->SetValue(0);
    bar.ApplyItem(bar.TypeItem());
    bar.BorderColorItem()->SetValue(RGB(0, 0, 9));
    bar.ApplyItem(bar.BorderColorItem());
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"line type 1", "repaint", "line colour " + std::to_string(RGB(0, 0, 9)),
                                        "repaint"}));

    // Map properties change the record only; an empty password keeps the stored one, a typed
    // one is handed over to be hashed and does not stay in the bar.
    view.record.spass = "stored";
    // An empty string counts as nothing typed: SetMapPassword is not called and "stored" survives.
    bar.PasswordItem()->SetValue(reinterpret_cast<LPARAM>(""));
    bar.ApplyItem(bar.PasswordItem());
    EXPECT_EQ(view.record.spass.str(), "stored");
    bar.PasswordItem()->SetValue(reinterpret_cast<LPARAM>("new secret"));
    bar.ApplyItem(bar.PasswordItem());
    EXPECT_EQ(view.record.spass.str(), "hash of new secret");
    // After the typed password is handed over, the item shows nothing, so the plain text does not
    // stay on screen.
    EXPECT_EQ(bar.PasswordItem()->DisplayText(), CString());
    bar.StateItem()->SetValue(4);
    bar.ApplyItem(bar.StateItem());
    bar.PercentItem()->SetValue(75);
    bar.ApplyItem(bar.PercentItem());
    // The keywords item writes the record's stxt field.
    bar.KeywordsItem()->SetValue(reinterpret_cast<LPARAM>("tag"));
    bar.ApplyItem(bar.KeywordsItem());
    EXPECT_EQ(view.record.sstate, 4);
    EXPECT_EQ(view.record.spercent, 75);
    EXPECT_EQ(view.record.stxt.str(), "tag");
}

TEST_F(RightBar, CommittingARowInTheTreeAppliesIt)
{
    MakeBar();
    RecordingView view;
    bar.ShowMapProperties(&view);
    // Drives the item the way a user would: it opens the in-place control, picks the fourth entry
    // and commits.
    bar.StateItem()->ActivateItem();
    bar.StateItem()->SetCurSel(3);
    bar.StateItem()->CommitChanges();
    // Lets any message the commit posts be handled before the record is read. The chosen index 3
    // is expected as sstate 3.
    backend.RunUntilIdle();
    EXPECT_EQ(view.record.sstate, 3);
}

TEST_F(RightBar, EditsChangeTheSelectedNodeOfARealMap)
{
    MakeBar();
    StandInShell shell;
    MapCanvas canvas(shell);
    CMapDocument& doc = canvas.Document();
    CTreeNode* a = doc.AppendChild(doc.RightRoot, "a", 0x800080, true, false);
    // a1 is a child of a, so it shows whether an edit stayed on the node or spread over its
    // branch.
    CTreeNode* a1 = doc.AppendChild(a, "a1", 0x800080, true, false);
    MapCanvasPropertyView view(canvas);
    // The node is selected before the bar is used, so the view's Selected already reports Node.
    canvas.SelectNode(a);
    EXPECT_EQ(view.Selected(), PropertyBarView::Node);
    bar.ShowMapProperties(&view);
    // The section is built from the node's own fields, so only the values set below differ from
    // what it started with.
    bar.BuildNodeProperties(SelectionProperties{0, a->Type, a->Title.Text, a->Font, a->Color, a->Border});

    static const CString face("DejaVu Serif");
    bar.FontItem()->SetValue(reinterpret_cast<LPARAM>(face.GetString()));
    bar.ApplyItem(bar.FontItem());
    bar.TextColorItem()->SetValue(RGB(10, 20, 30));
    bar.ApplyItem(bar.TextColorItem());
    // Value 1 is expected to become Type 2 on the real node, as with the recording view.
    bar.TypeItem()->SetValue(1);
    bar.ApplyItem(bar.TypeItem());
    EXPECT_EQ(a->Font, face);
    EXPECT_EQ(a->Color, RGB(10, 20, 30));
    EXPECT_EQ(a->Type, 2);
    EXPECT_NE(a1->Color, RGB(10, 20, 30));  // the branch only when the view says so

    // With the whole-branch flag on, the border edit reaches both a and its child a1.
    view.SetWholeBranch(true);
    bar.BorderColorItem()->SetValue(RGB(1, 99, 1));
    bar.ApplyItem(bar.BorderColorItem());
    EXPECT_EQ(a->Border, RGB(1, 99, 1));
    EXPECT_EQ(a1->Border, RGB(1, 99, 1));

    // A typed title renames the selected node as one undo step; the same text again changes
    // nothing; the central topic is renamed on both its halves.
    const size_t steps = doc.UndoList.size();
    // Static, so the pointer kept in the title item stays valid.
    static const std::string renamed = G("预算 2026");
    bar.TitleItem()->SetValue(reinterpret_cast<LPARAM>(renamed.c_str()));
    bar.ApplyItem(bar.TitleItem());
    EXPECT_EQ(a->Title.Text.str(), renamed);
    EXPECT_EQ(a1->Title.Text.str(), "a1");
    EXPECT_EQ(doc.UndoList.size(), steps + 1);
    // Applying the same text again adds no undo step.
    bar.ApplyItem(bar.TitleItem());
    EXPECT_EQ(doc.UndoList.size(), steps + 1);
    // Selecting the right root renames it, and the left root gets the same title too.
    canvas.SelectNode(doc.RightRoot);
    bar.TitleItem()->SetValue(reinterpret_cast<LPARAM>("Centre"));
    bar.ApplyItem(bar.TitleItem());
    EXPECT_EQ(doc.RightRoot->Title.Text.str(), "Centre");
    EXPECT_EQ(doc.LeftRoot->Title.Text.str(), "Centre");
    // Puts the selection back on a, so the map edits below run with a node selected.
    canvas.SelectNode(a);

    // Map properties land in the view's record; a password only as its hash.
    bar.PercentItem()->SetValue(30);
    bar.ApplyItem(bar.PercentItem());
    EXPECT_EQ(view.MapProperties().spercent, 30);
    bar.PasswordItem()->SetValue(reinterpret_cast<LPARAM>("pw"));
    bar.ApplyItem(bar.PasswordItem());
    // Without a hasher the typed password leaves spass empty; it is never stored as typed.
    EXPECT_EQ(view.MapProperties().spass, CString());
    view.SetPasswordHasher([](const CString& typed) { return CString("#") + typed; });
    bar.PasswordItem()->SetValue(reinterpret_cast<LPARAM>("pw"));
    bar.ApplyItem(bar.PasswordItem());
    EXPECT_EQ(view.MapProperties().spass, CString("#pw"));
}

TEST_F(RightBar, SymbolIconsAreKeptAsPng)
{
    MakeBar();
    // Each test works in a fresh folder, so the store starts with no symbol icons.
    EXPECT_EQ(CMyBarRight::CountSymbolIcons(), 0);
    CxImage picture;
    // A blank 16×16, 24-bit picture written as an ICO file is enough to be converted.
    ASSERT_TRUE(picture.Create(16, 16, 24, CxImageFormat::Ico));
    const std::string path = "symbol.ico";  // in the test's working folder
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(picture.Encode(file, CxImageFormat::Ico));
    std::fclose(file);

    ASSERT_TRUE(CMyBarRight::StoreSymbolIcon(7, path.c_str()));
    // A path with no file fails and stores nothing, so the count below stays at one.
    EXPECT_FALSE(CMyBarRight::StoreSymbolIcon(8, "missing.ico"));
    EXPECT_EQ(CMyBarRight::CountSymbolIcons(), 1);
    const std::vector<BYTE> png = CMyBarRight::LoadSymbolIcon(7);
    ASSERT_GT(png.size(), 8u);
    // A PNG file starts with one byte and then the letters "PNG", so this shows the icon was
    // stored as PNG rather than as the ICO bytes.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // An id that was never stored gives an empty vector, not a failure.
    EXPECT_TRUE(CMyBarRight::LoadSymbolIcon(99).empty());
    EXPECT_TRUE(CMyBarRight::ClearSymbolIcons());
    EXPECT_EQ(CMyBarRight::CountSymbolIcons(), 0);
}

} // namespace
