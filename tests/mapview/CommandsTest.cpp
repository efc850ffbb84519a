// The canvas's editing commands: insert kinds, copies and pastes across two views, clipboard
// text to nodes with bad input, marks and toggles, formats, date plans with a fixed date, the
// tab-text import, the selection report, and the titled context menu with its item sets, its
// commits and a screenshot.
#include "ViewFixture.h"

#include "mapdoc/MapText.h"
#include "platform/controls/Menus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

TEST(Commands, InsertRelativeKinds)
{
    struct Case {
        int kind;
        const char* on;
        const char* tree;
    };
    const Case cases[] = {
        {0, "a", "R:C[a[n,a1,a2],b] L:C[c[c1],d]"},   {9, "a", "R:C[a[a1,a2,n],b] L:C[c[c1],d]"},
        {1, "a", "R:C[a[a1,a2],n,b] L:C[c[c1],d]"},   {3, "b", "R:C[a[a1,a2],n,b] L:C[c[c1],d]"},
        {11, "a", "R:C[a[a1,a2],n,b] L:C[c[c1],d]"},  {13, "a", "R:C[n,a[a1,a2],b] L:C[c[c1],d]"},
        {2, "b", "R:C[a[a1,a2],n[b]] L:C[c[c1],d]"},  {1, "<R>", "R:C[a[a1,a2],b] L:C[c[c1],d]"},
        {3, "<R>", "R:C[a[a1,a2],b] L:C[c[c1],d]"},   {9, "<L>", "R:C[a[a1,a2],b] L:C[c[c1],d,n]"},
        {5, "a", "R:C[a[a1,a2],b] L:C[c[c1],d]"},
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.canvas->InsertRelative(FindTitle(f.Doc(), c.on), c.kind, "n");
        EXPECT_EQ(Shape(f.Doc()), c.tree) << c.kind << " on " << c.on;
    }
}

TEST(Commands, CopyAndPasteAcrossTwoViews)
{
    ViewFixture f;
    MapCanvas other(f.shell);
    HWND second = other.Create(nullptr, RECT{0, 0, 400, 300}, 0);
    ASSERT_NE(second, nullptr);
    other.Document().RightRoot->Title.Text = "X";
    other.Document().LeftRoot->Title.Text = "X";

    // A root's branch copies nothing; a root's node copy is the central topic alone.
    f.Select("<R>");
    f.canvas->CopyBranch();
    EXPECT_TRUE(f.shell.buffer.IsEmpty());
    EXPECT_TRUE(f.canvas->CopyXml().IsEmpty());
    f.canvas->CopyNode();
    EXPECT_FALSE(f.shell.buffer.IsEmpty());
    EXPECT_EQ(f.canvas->CopyPlainText(), "C");

    f.Select("a");
    f.canvas->CopyBranch();
    EXPECT_EQ(f.canvas->CopyPlainText(), "a\r\n\ta1\r\n\ta2");
    other.SelectNode(other.Document().RightRoot);
    other.PasteFromCopyBuffer();
    EXPECT_EQ(Shape(other.Document()), "R:X[a[a1,a2]] L:X");
    // The clipboard holds the indented text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)))), "a\r\n\ta1\r\n\ta2");
    GlobalUnlock(static_cast<HGLOBAL>(GetClipboardData(CF_TEXT)));
    CloseClipboard();

    // A cut still deletes when the clipboard cannot be opened.
    f.backend.FailClipboardOpen(true);
    f.Select("b");
    f.canvas->CutBranch();
    f.backend.FailClipboardOpen(false);
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2]] L:C[c[c1],d]");
    other.SelectNode(other.Document().LeftRoot);
    other.PasteFromCopyBuffer();
    EXPECT_EQ(Shape(other.Document()), "R:X[a[a1,a2]] L:X[b]");
    DestroyWindow(second);
}

TEST(Commands, ClipboardTextBadInput)
{
    struct Case {
        const char* name;
        std::string text;
        const char* tree;  // right side after pasting under "b"
    };
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "line\r\n";
    const std::string longLine(1000, 'w');
    const Case cases[] = {
        {"nested lines", "p\n\tq\n\t\tr\n\ts\nt", "C[a[a1,a2],b[p[q[r],s],t]]"},
        {"a jump of several levels ends the import", "p\n\tq\n\t\t\tr\nt", "C[a[a1,a2],b[p[q]]]"},
        {"control characters are dropped", std::string("p\x01q\x07\n\tr\x1b", 9), "C[a[a1,a2],b[pq[r]]]"},
        {"an empty paste adds nothing", "", "C[a[a1,a2],b]"},
        {"blank lines are skipped", "\r\n\r\np\r\n", "C[a[a1,a2],b[p]]"},
        {"lines shallower than the first go under the selection", "\t\tp\nq", "C[a[a1,a2],b[p,q]]"},
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.Select("b");
        PutClipboardText(c.text);
        f.Key('T', headless::kControl);
        EXPECT_EQ(Shape(f.Doc().RightRoot), c.tree) << c.name;
        EXPECT_EQ(f.Depth(), 2) << c.name;
        // The snapshot taken is a map that loads back.
        CMapDocument check;
        EXPECT_TRUE(check.LoadSnapshotXmlText(f.Doc().UndoList.front().Joined())) << c.name;
    }
    {
        ViewFixture f;
        f.Select("b");
        PutClipboardText(many);
        f.Key('T', headless::kControl);
        EXPECT_EQ(FindTitle(f.Doc(), "b")->CountChildren(), 10000);
        EXPECT_EQ(f.Depth(), 2);
        f.Doc().OnUndo();
        EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2],b] L:C[c[c1],d]");
    }
    {
        ViewFixture f;
        f.Select("b");
        PutClipboardText(longLine + "\n\xC4\xE3\xFF\x80" + "z\n");  // a 1,000-byte line, then bytes not valid in GBK
        f.Key('T', headless::kControl);
        const CTreeNode* b = FindTitle(f.Doc(), "b");
        ASSERT_EQ(b->CountChildren(), 2);
        EXPECT_EQ(b->FirstChild->Title.Text.GetLength(), 1000);
        // Every run of the long title is 13 characters: its end column stops at 999.
        EXPECT_EQ(std::string(b->FirstChild->Title.Style.GetString()).substr(0, 6), "000999");
        EXPECT_EQ(b->FirstChild->NextSibling->Title.Text, "\xC4\xE3\xFF\x80z");
        UpdateWindow(f.hwnd);  // and it paints
        CMapDocument check;
        EXPECT_TRUE(check.LoadSnapshotXmlText(f.Doc().UndoList.front().Joined()));
    }
}

TEST(Commands, MarksTogglesAndFormats)
{
    ViewFixture f;
    f.Select("a");
    CTreeNode* a = FindTitle(f.Doc(), "a");
    f.canvas->ToggleAttachmentMark();
    EXPECT_EQ(a->Attachment.Id, 4);
    EXPECT_EQ(a->Attachment.Shown, 1);
    f.canvas->ToggleAttachmentMark();
    EXPECT_EQ(a->Attachment.Id, 0);
    EXPECT_EQ(a->Attachment.Shown, 0);

    f.canvas->ToggleMosaic();
    f.canvas->ToggleMultiLineHide();
    EXPECT_EQ(a->Password, 3);
    f.canvas->ToggleMosaic();
    EXPECT_EQ(a->Password, 2);
    f.Select("<R>");
    f.canvas->ToggleMultiLineHide();  // not for the central topic
    EXPECT_EQ(f.Doc().RightRoot->Password, 0);

    f.Select("a");
    f.canvas->ToggleBlink();
    EXPECT_EQ(a->Blink, 1);
    a->BlinkShown = 0;
    f.canvas->ToggleBlink();
    EXPECT_EQ(a->Blink, 0);
    EXPECT_EQ(a->BlinkShown, 1);
    f.canvas->ToggleBoundary();
    EXPECT_EQ(a->Round, 1);

    f.canvas->SetSymbol(7);
    EXPECT_EQ(a->Symbol.Id, 7);
    f.canvas->ClearSymbol();
    EXPECT_EQ(a->Symbol.Shown, 0);

    // Colours: the centre takes both heads, the branch flag every node below.
    f.Select("<L>");
    f.canvas->SetNodeTextColor(RGB(255, 0, 0), false);
    EXPECT_EQ(f.Doc().RightRoot->Color, RGB(255, 0, 0));
    EXPECT_EQ(std::string(f.Doc().RightRoot->Title.Style.GetString()), "000000#FF0000");
    f.Select("a");
    f.canvas->SetNodeTextColor(RGB(0, 0, 255), true);
    EXPECT_EQ(FindTitle(f.Doc(), "a2")->Color, RGB(0, 0, 255));
    EXPECT_EQ(FindTitle(f.Doc(), "b")->Color, 0x800080u);
    f.canvas->SetNodeBorderColor(0x123456, true);
    EXPECT_EQ(FindTitle(f.Doc(), "a1")->Border, 0x123456u);
    f.canvas->SetNodeType(3, false);
    EXPECT_EQ(a->Type, 3);
    f.canvas->SetNodeFont("Arial", false);
    EXPECT_EQ(a->Font, "Arial");

    // The format painter copies border, type, edge, colour, size and face.
    a->Size = 160;
    f.canvas->CopyFormat();
    f.Select("d");
    f.canvas->PasteFormat();
    const CTreeNode* d = FindTitle(f.Doc(), "d");
    EXPECT_EQ(d->Type, 3);
    EXPECT_EQ(d->Size, 160);
    EXPECT_EQ(d->Font, "Arial");
    EXPECT_EQ(d->Border, 0x123456u);

    // Memo toggle: only for non-root nodes, and back.
    f.canvas->ToggleMemo();
    ASSERT_TRUE(d->Memo);
    EXPECT_EQ(d->Memo->Text, Gbk("新备注"));
    f.canvas->ToggleMemo();
    EXPECT_FALSE(d->Memo);
}

TEST(Commands, DatePlansFromAFixedDate)
{
    std::tm wednesday{};
    wednesday.tm_year = 2026 - 1900;
    wednesday.tm_mon = 11;
    wednesday.tm_mday = 16;
    {
        ViewFixture f(false);
        f.canvas->BuildDatePlanMap(99999999, &wednesday);
        EXPECT_EQ(Shape(f.Doc()), "R:12-13 ~ 12-19\n本周计划图[12-13, 星期日,12-14, 星期一,12-15, 星期二,12-16, 星期三] "
                                  "L:12-13 ~ 12-19\n本周计划图[12-17, 星期四,12-18, 星期五,12-19, 星期六]");
    }
    {
        ViewFixture f(false);
        f.canvas->BuildDatePlanMap(99999998, &wednesday);
        const std::string shape = Shape(f.Doc());
        EXPECT_EQ(shape.substr(0, shape.find('[')), "R:12-16 ~ 12-25\n未来十天计划图");
        EXPECT_EQ(f.Doc().RightRoot->CountChildren(), 5);
        EXPECT_EQ(f.Doc().LeftRoot->CountChildren(), 5);
        EXPECT_EQ(codepage::GbkToUtf8(f.Doc().LeftRoot->GetLastChild()->Title.Text.view()), "12-25, 星期五");
    }
}

TEST(Commands, ImportTabText)
{
    ViewFixture f(false);
    const std::string path = TestOut("mapview-import.txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << "# a comment\r\nTitle\r\n\tr1\r\n\t\tr11\r\n\r\nSecond\r\n\tl1\r\nThird\r\n\tlost\r\n";
    }
    EXPECT_TRUE(f.canvas->ImportTabText(path.c_str()));
    EXPECT_EQ(Shape(f.Doc()), "R:Title[r1[r11]] L:Title[l1]");
    EXPECT_FALSE(f.canvas->ImportTabText((path + ".missing").c_str()));
    std::remove(path.c_str());
}

TEST(Commands, SelectionReports)
{
    ViewFixture f;
    f.Select("a");
    CTreeNode* a = FindTitle(f.Doc(), "a");
    a->Font = "Arial";
    f.canvas->NotifySelectionProperties(0, 0);
    ASSERT_EQ(f.shell.reports.size(), 1u);
    const SelectionProperties& p = f.shell.reports.back();
    EXPECT_EQ(p.Kind, 0);
    EXPECT_EQ(p.ShapeType, a->Type);
    EXPECT_EQ(p.Title, "a");
    EXPECT_EQ(p.FontFace, "Arial");
    EXPECT_EQ(p.TextColor, a->Color);
    EXPECT_EQ(p.BorderColor, a->Border);
    f.canvas->NotifySelectionProperties(1, 0);  // any flag but 0 sends nothing
    f.canvas->NotifySelectionProperties(0, 5);
    f.canvas->NotifySelectionProperties(0, 1);  // no free node selected
    EXPECT_EQ(f.shell.reports.size(), 1u);
    // A selection move reports too.
    f.Key(VK_DOWN);
    EXPECT_EQ(f.shell.reports.back().Title, "b");
}

// The context menu is opened with a right press; the hook reads its items and picks one.
struct MenuProbe {
    std::vector<UINT> ids;
    UINT choose = 0;
    bool screenshot = false;
    explicit MenuProbe(headless::HeadlessBackend& backend)
    {
        modal::SetEnterHook([this, &backend](HWND popup) {
            const std::vector<HMENU> open = menus::OpenMenus();
            if (!open.empty())
                for (int i = 0; i < GetMenuItemCount(open.back()); ++i)
                    ids.push_back(GetMenuItemID(open.back(), i));
            if (screenshot)
                headless::SaveWindowPng(popup, TestOut("mapview-context-menu.png"));
            if (choose) {
                // Down walks the items that can be chosen (not the title band, not separators).
                for (UINT id : ids) {
                    if (id != 0 && id != static_cast<UINT>(-1))
                        backend.PressKey(VK_DOWN);
                    if (id == choose)
                        break;
                }
                backend.PressKey(VK_RETURN);
            } else {
                backend.PressKey(VK_ESCAPE);
            }
        });
    }
    ~MenuProbe() { modal::SetEnterHook(nullptr); }
};

TEST(Commands, ContextMenuItemsPerState)
{
    struct Case {
        const char* name;
        const char* select;
        bool copied;
        std::vector<UINT> ids;  // 0: separator; the menu's empty title adds no band
    };
    const Case cases[] = {
        {"no selection", "-", false, {1625, 1634, 1635}},
        {"the central topic", "<R>", false, {1625, 1634, 1635, 0, 1622}},
        {"a node with a copied branch", "a", true,
         {1625, 1634, 1635, 0, 1622, 1624, 0, 1630, 1631, 1628, 1629, 1632, 0, 1626, 1627}},
    };
    for (const Case& c : cases) {
        ViewFixture f;
        OpenClipboard(nullptr);
        EmptyClipboard();
        CloseClipboard();
        if (c.copied) {
            f.Select("b");
            f.canvas->CopyBranch();
            OpenClipboard(nullptr);
            EmptyClipboard();
            CloseClipboard();
        }
        if (std::string(c.select) == "-")
            f.Doc().SelectedNode = nullptr;
        else
            f.Select(c.select);
        MenuProbe probe(f.backend);
        probe.screenshot = c.copied;
        f.canvas->ShowContextMenu(POINT{200, 200});
        std::vector<UINT> ids;
        for (UINT id : probe.ids)
            ids.push_back(id == static_cast<UINT>(-1) ? 0 : id);
        EXPECT_EQ(ids, c.ids) << c.name;
    }
    // Text on the clipboard adds the text paste.
    ViewFixture f;
    f.Select("a");
    PutClipboardText("t");
    MenuProbe probe(f.backend);
    f.canvas->ShowContextMenu(POINT{200, 200});
    EXPECT_NE(std::find(probe.ids.begin(), probe.ids.end(), 1633u), probe.ids.end());
}

TEST(Commands, ContextCommandsCommitEdits)
{
    ViewFixture f;
    f.Select("a");
    {
        MenuProbe probe(f.backend);
        probe.choose = 1622;
        // A right press at (5,5) opens the menu through the window's own input path, and
        // RunUntilIdle drives its modal loop. The probe lives in a block so that its destructor
        // clears the hook before the direct command calls below.
        f.backend.MouseDown(f.hwnd, POINT{5, 5}, window::input::Button::Right);
        f.backend.RunUntilIdle();
    }
    // Command 1622 inserts a new first child under the selected node "a", ahead of a1 and a2, and
    // adds one undo step.
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[新思考点,a1,a2],b] L:C[c[c1],d]");
    EXPECT_EQ(f.Depth(), 2);
    f.canvas->OnContextCommand(1628);  // a copy: no undo step
    EXPECT_EQ(f.Depth(), 2);
    // Unlike 1628, command 1626 changes the map and so adds a history step, taking the depth from
    // 2 to 3.
    f.canvas->OnContextCommand(1626);
    EXPECT_EQ(f.Depth(), 3);
    f.canvas->OnContextCommand(1700);  // inside the range, no command
    EXPECT_EQ(f.Depth(), 3);
    f.canvas->OnContextCommand(1625);  // a free node at the pointer
    EXPECT_EQ(f.Doc().FloatNodes.size(), 1u);
    // The free node is reported with Kind 1, where the tree node in the selection test reported
    // Kind 0.
    EXPECT_EQ(f.shell.reports.back().Kind, 1);
}

} // namespace
