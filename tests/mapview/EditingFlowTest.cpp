// Editing texts in place, driven by scripted keys and text through the headless back end: F2 and
// typing open the editor, Enter stores the text with one undo step, Esc changes nothing, the
// central topic's two heads edit together, free nodes, memos and relation-line texts edit the
// same way, and an editor whose node was deleted meanwhile closes without touching it.
#include "ViewFixture.h"

#include "mapdoc/MapText.h"
#include "mapview/CChildView.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

using headless::kControl;
using headless::kShift;

TEST(EditingFlow, F2SelectsDefaultTitlesAndPutsTheCaretBehindOthers)
{
    ViewFixture f;
    f.Select("a");
    f.Key(VK_INSERT);  // a new "新思考点"
    f.Key(VK_F2);
    ASSERT_TRUE(f.EditorOpen());
    const CBasicEdit* e = f.canvas->Editor();
    EXPECT_EQ(f.EditorText(), "新思考点");
    EXPECT_TRUE(e->Selected());
    EXPECT_EQ(e->Anchor().x, 0);
    EXPECT_EQ(e->Caret().x, 8);
    f.Key(VK_ESCAPE);
    EXPECT_FALSE(f.EditorOpen());

    f.Select("b");
    f.Key(VK_F2);
    ASSERT_TRUE(f.EditorOpen());
    EXPECT_FALSE(f.canvas->Editor()->Selected());
    EXPECT_EQ(f.canvas->Editor()->Caret().x, 1);
    // The editor lies over the node's title, left of it by the margins, and has the focus.
    EXPECT_EQ(GetFocus(), f.canvas->Editor()->m_hWnd);
}

TEST(EditingFlow, TypingAppendsCommitsOnceAndReports)
{
    ViewFixture f;
    f.Select("b");
    FindTitle(f.Doc(), "b")->Title.Text = "abc";
    f.Type("x");
    ASSERT_TRUE(f.EditorOpen());
    EXPECT_EQ(f.EditorText(), "abcx");
    f.Type("yz");
    f.Key(VK_RETURN);
    EXPECT_FALSE(f.EditorOpen());
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2],abcxyz] L:C[c[c1],d]");
    EXPECT_EQ(f.Depth(), 2);
    ASSERT_FALSE(f.shell.reports.empty());
    EXPECT_EQ(f.shell.reports.back().Kind, 0);
    EXPECT_EQ(f.shell.reports.back().Title, "abcxyz");
    // The focus is back on the canvas: the next Enter inserts a node.
    EXPECT_EQ(GetFocus(), f.hwnd);
    f.Key(VK_RETURN);
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2],abcxyz,下平行思考点] L:C[c[c1],d]");
}

TEST(EditingFlow, NewNodeTitleIsReplacedByTyping)
{
    ViewFixture f;
    f.Select("a");
    f.Key(VK_RETURN);
    f.Type("中文 text");
    f.Key(VK_RETURN);
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2],中文 text,b] L:C[c[c1],d]");
    EXPECT_EQ(f.Depth(), 3);
    // Its style string covers the typed bytes in the node's text colour (new nodes: purple).
    const CTreeNode* n = FindTitle(f.Doc(), "中文 text");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(std::string(n->Title.Style.GetString()), "000008#800080");
}

TEST(EditingFlow, CtrlEnterBreaksTheLineAndEscChangesNothing)
{
    ViewFixture f;
    f.Select("b");
    f.Type("1");
    f.Key(VK_RETURN, kControl);
    f.Type("2");
    f.Key(VK_RETURN);
    EXPECT_EQ(codepage::GbkToUtf8(FindTitle(f.Doc(), "<R>")->FirstChild->NextSibling->Title.Text.view()), "b1\n2");
    const int depth = f.Depth();
    const std::string before = Shape(f.Doc());
    f.Select("a");
    f.Type("zzz");
    f.Key(VK_ESCAPE);
    EXPECT_FALSE(f.EditorOpen());
    EXPECT_EQ(Shape(f.Doc()), before);
    EXPECT_EQ(f.Depth(), depth);
}

TEST(EditingFlow, TheCentralTopicEditsBothHeads)
{
    ViewFixture f;
    f.Select("<L>");
    f.Key(VK_F2);
    f.Key(VK_END);
    f.Type("!");
    f.Key(VK_RETURN);
    EXPECT_EQ(f.Doc().LeftRoot->Title.Text, "C!");
    EXPECT_EQ(f.Doc().RightRoot->Title.Text, "C!");
    EXPECT_EQ(f.shell.reports.back().Kind, 10);
}

TEST(EditingFlow, FreeNodesOldAndNew)
{
    ViewFixture f;
    f.Doc().SelectedNode = nullptr;
    f.canvas->SetPendingFreeNode(POINT{40, 50}, SIZE{60, 20});
    f.Type("free");
    f.Key(VK_ESCAPE);
    EXPECT_EQ(f.Doc().FloatNodes.size(), 0u);
    EXPECT_EQ(f.Depth(), 1);

    f.canvas->SetPendingFreeNode(POINT{40, 50}, SIZE{60, 20});
    f.Type("free");
    f.Key(VK_RETURN);
    ASSERT_EQ(f.Doc().FloatNodes.size(), 1u);
    CFloatNode* free = f.Doc().SelectedFloat;
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->Title.Text, "free");
    EXPECT_EQ(free->XRef, 40);
    EXPECT_EQ(free->YRef, 50);
    EXPECT_EQ(free->Color, RGB(0, 0, 128));
    EXPECT_FALSE(f.canvas->PendingFreeNode());
    EXPECT_EQ(f.shell.reports.back().Kind, 1);
    EXPECT_EQ(f.Depth(), 2);

    // Typing on the selected free node edits it.
    f.Type("!");
    f.Key(VK_RETURN);
    EXPECT_EQ(free->Title.Text, "free!");
    EXPECT_EQ(f.Depth(), 3);
}

TEST(EditingFlow, MemoAndRelationLineTexts)
{
    ViewFixture f;
    f.Select("a");
    f.canvas->ToggleMemo();
    CTreeNode* a = FindTitle(f.Doc(), "a");
    ASSERT_TRUE(a->Memo);
    f.canvas->EditMemo();
    ASSERT_EQ(f.canvas->EditingKind(), EditKind::Memo);
    f.Type("memo");  // the default memo text is selected and replaced
    f.Key(VK_RETURN);
    EXPECT_EQ(a->Memo->Text, "memo");

    const int slot = f.Doc().TakeLineSlot();
    CLinkLine& line = f.Doc().RelationLines[static_cast<size_t>(slot)];
    line.Start = a;
    line.End = FindTitle(f.Doc(), "b");
    line.Type = 1;
    line.Text = "old";
    f.Doc().SelectedNode = nullptr;
    f.Doc().SelectedLine = slot;
    UpdateWindow(f.hwnd);
    f.canvas->EditLinkText();
    ASSERT_EQ(f.canvas->EditingKind(), EditKind::LinkText);
    f.Type("er");
    f.Key(VK_RETURN);
    EXPECT_EQ(line.Text, "older");
    EXPECT_EQ(f.shell.reports.back().Kind, 2);
}

TEST(EditingFlow, ANodeDeletedUnderAnOpenEditorIsLeftAlone)
{
    ViewFixture f;
    f.Select("a1");
    f.Type("q");
    ASSERT_TRUE(f.EditorOpen());
    // The branch goes while the editor is open (a command from the main window, say).
    f.Doc().DeleteBranch(FindTitle(f.Doc(), "a"), true);
    const int depth = f.Depth();
    SetFocus(f.canvas->Editor()->m_hWnd);
    f.Key(VK_RETURN);
    EXPECT_FALSE(f.EditorOpen());
    EXPECT_EQ(Shape(f.Doc()), "R:C[b] L:C[c[c1],d]");
    EXPECT_EQ(f.Depth(), depth);
}

TEST(EditingFlow, APressOnTheCanvasCommitsAndSelects)
{
    ViewFixture f;
    f.Select("b");
    f.Type("!");
    ASSERT_TRUE(f.EditorOpen());
    const HitRecord* rec = f.canvas->Layout().RightHitMap.Find(FindTitle(f.Doc(), "a"));
    ASSERT_NE(rec, nullptr);
    const POINT at{rec->X + f.canvas->Layout().ScrollOriginX + 3, rec->Y + f.canvas->Layout().ScrollOriginY + 3};
    f.backend.Click(f.hwnd, at);
    f.backend.RunUntilIdle();
    EXPECT_FALSE(f.EditorOpen());
    EXPECT_EQ(Shape(f.Doc()), "R:C[a[a1,a2],b!] L:C[c[c1],d]");
    EXPECT_EQ(SelectedName(f.Doc()), "a");
    EXPECT_EQ(GetFocus(), f.hwnd);
}

TEST(EditingFlow, ScreenshotOfTheEditorOverANode)
{
    ViewFixture f;
    CTreeNode* b = FindTitle(f.Doc(), "b");
    b->Title.Text = Gbk("红绿 blue 标题");
    b->Title.Style = "000003#FF0000005008#0000FF010013#00A000";
    f.canvas->SelectNode(b);
    UpdateWindow(f.hwnd);
    f.Key(VK_F2);
    ASSERT_TRUE(f.EditorOpen());
    f.Key(VK_HOME);
    f.Key(VK_RIGHT, kShift);
    f.Key(VK_RIGHT, kShift);
    f.Key(VK_RIGHT, kShift);
    EXPECT_EQ(f.canvas->Editor()->Caret().x, 5);
    UpdateWindow(f.hwnd);
    EXPECT_TRUE(headless::SaveWindowPng(f.hwnd, TestOut("mapview-editor-over-node.png")));
    // The editor sits over the node on the canvas.
    RECT editor{};
    GetWindowRect(f.canvas->Editor()->m_hWnd, &editor);
    RECT canvas{};
    GetWindowRect(f.hwnd, &canvas);
    EXPECT_GT(editor.left, canvas.left);
    EXPECT_LT(editor.right, canvas.right);
}

TEST(EditingFlow, TextColourCommandColoursTheEditorsSelection)
{
    ViewFixture f;
    f.Select("b");
    FindTitle(f.Doc(), "b")->Title.Text = "abcd";
    FindTitle(f.Doc(), "abcd")->Title.Style = "000003#000080";
    f.Key(VK_F2);
    f.Key(VK_HOME);
    f.Key(VK_RIGHT, kShift);
    f.Key(VK_RIGHT, kShift);
    f.canvas->SetNodeTextColor(RGB(255, 0, 0), false);
    f.Key(VK_RETURN);
    const CTreeNode* b = FindTitle(f.Doc(), "abcd");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::string(b->Title.Style.GetString()), "000001#FF0000002003#000080");
}

} // namespace

namespace {

// A map view put into any frame window edits with the keyboard with nothing wired beyond the
// shell interface: keys, typed text and the editor's notices all reach it through its own messages.
TEST(EditingFlow, AViewInAnyFrameEditsWithTheKeyboard)
{
    headless::HeadlessBackend backend;
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = &DefWindowProc;
        wc.lpszClassName = "AnyFrame";
        return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    HWND frame = CreateWindowEx(0, "AnyFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr,
                                nullptr, nullptr);
    ReportingShell shell;
    {
        CChildView view(shell);
        FillSmallMap(view.Document());
        ASSERT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), CWnd::FromHandle(frame),
                                59648));
        view.Document().CommitChange(1);
        view.SetFocus();
        view.Canvas().SelectNode(FindTitle(view.Document(), "b"));
        backend.PressKey(VK_INSERT);
        backend.RunUntilIdle();
        backend.TypeText("x");
        backend.RunUntilIdle();
        backend.PressKey(VK_RETURN);
        backend.RunUntilIdle();
        EXPECT_EQ(Shape(view.Document()), "R:C[a[a1,a2],b[x]] L:C[c[c1],d]");
        EXPECT_EQ(view.Document().UndoList.size(), 3u);
        EXPECT_EQ(view.Canvas().Editor(), nullptr);
        EXPECT_FALSE(shell.reports.empty());
        EXPECT_EQ(GetFocus(), view.m_hWnd);
    }
    DestroyWindow(frame);
    backend.RunUntilIdle();
}

} // namespace

namespace {

// A node deleted and pressed on before any repaint: no hit record, hover or selection keeps it.
TEST(EditingFlow, APressBeforeTheRepaintFindsNoDeletedNode)
{
    ViewFixture f;
    CTreeNode* a1 = FindTitle(f.Doc(), "a1");
    const HitRecord* rec = f.canvas->Layout().RightHitMap.Find(a1);
    ASSERT_NE(rec, nullptr);
    const POINT at{rec->X + f.canvas->Layout().ScrollOriginX + 3, rec->Y + f.canvas->Layout().ScrollOriginY + 3};
    f.canvas->Layout().HoverNode = a1;
    f.Select("a");
    f.canvas->DeleteSelection();  // no repaint in between
    EXPECT_EQ(f.canvas->Layout().RightHitMap.Find(a1), nullptr);
    EXPECT_EQ(f.canvas->Layout().HoverNode, nullptr);
    SendMessage(f.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_NE(SelectedName(f.Doc()), "a1");
}

} // namespace

// A title typed into a new node, into a node whose text was made red, and into the central
// topic is styled in the node's text colour, which is what the map keeps of a title's colour:
// an undo followed by a redo reads the map back and shows every title as it was typed.
TEST(EditingFlow, TypedTitlesKeepTheirColourThroughUndoAndRedo)
{
    ViewFixture f;
    struct Case {
        const char* name;
        const char* select;
        UINT key;          // a key before typing (0: none)
        COLORREF colour;   // the node's text colour before typing (CLR_INVALID: as it is)
        const char* read;  // the node after the map is read back
    };
    const Case cases[] = {
        {"a new child", "a", VK_INSERT, CLR_INVALID, "typed"},
        {"a red node", "b", 0, RGB(255, 0, 0), "typed"},
        {"the central topic", "<R>", 0, CLR_INVALID, "<R>"},
    };
    auto utf8 = [](const CString& s) { return codepage::GbkToUtf8(s.view()); };
    for (const Case& c : cases) {
        f.Select(c.select);
        if (c.key)
            f.Key(c.key);
        CTreeNode* node = f.Doc().SelectedNode;
        ASSERT_NE(node, nullptr) << c.name;
        if (c.colour != CLR_INVALID) {
            f.canvas->SetNodeTextColor(c.colour, false);
            f.canvas->CommitChange();
        }
        const COLORREF colour = node->Color;
        f.Key(VK_F2);
        f.Key('A', kControl);
        f.Type("typed");
        f.Key(VK_RETURN);
        ASSERT_FALSE(f.EditorOpen()) << c.name;
        const std::string shown = utf8(node->Title.Style);
        EXPECT_EQ(shown, utf8(BuildLineStyleCodes(node->Title.Text, colour))) << c.name;

        f.Doc().OnUndo();
        f.Doc().OnRedo();
        CTreeNode* read = FindTitle(f.Doc(), c.read);
        ASSERT_NE(read, nullptr) << c.name;
        EXPECT_EQ(utf8(read->Title.Text), "typed") << c.name;
        EXPECT_EQ(utf8(read->Title.Style), shown) << c.name;
        // The next case finds its own "typed".
        f.canvas->SelectNode(read);
        f.canvas->SetSelectedNodeText(Gbk(c.name));
        f.canvas->CommitChange();
    }
}

// A free point typed on the canvas, and one whose text colour was changed, show their titles in
// the same colour after an undo and a redo have read the map back.
TEST(EditingFlow, FreeNodeTitlesKeepTheirColourThroughUndoAndRedo)
{
    ViewFixture f;
    f.Doc().SelectedNode = nullptr;
    f.canvas->SetPendingFreeNode(POINT{40, 50}, SIZE{60, 20});
    f.Type("free");
    f.Key(VK_RETURN);
    ASSERT_NE(f.Doc().SelectedFloat, nullptr);
    f.Doc().SelectedFloat = nullptr;  // as a click on empty canvas leaves it
    f.canvas->SetPendingFreeNode(POINT{40, 150}, SIZE{60, 20});
    f.Type("green");
    f.Key(VK_RETURN);
    ASSERT_NE(f.Doc().SelectedFloat, nullptr);
    f.canvas->SetFreeNodeTextColor(RGB(0, 160, 0));
    f.canvas->CommitChange();
    auto styles = [&f] {
        std::vector<std::string> out;
        for (const NodeRegistryEntry& entry : f.Doc().FloatNodes) {
            const auto* n = static_cast<const CFloatNode*>(entry.Node);
            out.push_back(codepage::GbkToUtf8(n->Title.Text.view()) + " " + codepage::GbkToUtf8(n->Title.Style.view()));
        }
        return out;
    };
    const std::vector<std::string> typed = styles();
    ASSERT_EQ(typed, (std::vector<std::string>{"free 000003#000080", "green 000004#00A000"}));
    f.Doc().OnUndo();
    f.Doc().OnRedo();
    EXPECT_EQ(styles(), typed);
}

namespace {

// The colours of a line-style string's runs.
std::set<std::string> RunColours(const CString& style)
{
    std::set<std::string> colours;
    const std::string text = style.GetString();
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1))
        colours.insert(text.substr(at, 7));
    return colours;
}

} // namespace

// Words typed at the start of a relation line's text, a connection word, a memo and a free
// node are in the colour the map keeps for each: the editor shows them so, and an undo and a
// redo, which read the map back, show them the same.
TEST(EditingFlow, EveryTextTypedKeepsItsColourThroughUndoAndRedo)
{
    ViewFixture f;
    CMapDocument& doc = f.Doc();
    CTreeNode* a = FindTitle(doc, "a");
    CTreeNode* b = FindTitle(doc, "b");
    // A relation line with a text colour of its own and a line colour apart from it.
    const int slot = doc.TakeLineSlot();
    CLinkLine& line = doc.RelationLines[static_cast<size_t>(slot)];
    line.Start = a;
    line.End = b;
    line.Type = 1;
    line.Color = RGB(0, 120, 0);
    line.LineColor = RGB(255, 128, 128);
    line.Text = "words";
    line.Style = BuildLineStyleCodes(line.Text, line.Color);
    const int armSlot = doc.TakeArmSlot();
    doc.NodeArms[static_cast<size_t>(armSlot)].Target = b;
    b->Conn = 1;
    doc.SelectedNode = a;
    f.canvas->ToggleMemo();
    CFloatNode* free = doc.AddFloatNode(300, 200, "free", RGB(0, 160, 0));
    f.canvas->Invalidate();
    f.canvas->CommitChange();
    f.backend.RunUntilIdle();

    // Each text's style as the map holds it now (read afresh after an undo and a redo).
    auto lineStyle = [&] { return doc.RelationLines[static_cast<size_t>(slot)].Style; };
    auto armStyle = [&] { return doc.NodeArms[static_cast<size_t>(armSlot)].Style; };
    auto memoStyle = [&] { return FindTitle(doc, "a")->Memo->Style; };
    auto freeStyle = [&] {
        return static_cast<CFloatNode*>(doc.FloatNodes.begin()->Node)->Title.Style;
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<CString()> style;
        const char* colour;
    };
    const Case cases[] = {
        {"relation line", [&] { doc.ClearSelectionWords(); doc.SelectedLine = slot; f.canvas->EditLinkText(); },
         lineStyle, "#007800"},
        {"connection word", [&] { doc.ClearSelectionWords(); doc.SelectedArm = armSlot; f.canvas->EditNodeArm(); },
         armStyle, "#000000"},
        {"memo", [&] { doc.ClearSelectionWords(); f.canvas->SelectNode(FindTitle(doc, "a")); f.canvas->EditMemo(); },
         memoStyle, "#FF0000"},
        {"free node", [&] { doc.ClearSelectionWords(); doc.SelectedFloat = free; f.canvas->EditFloatNode(); },
         freeStyle, "#00A000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWindow(f.hwnd);
        c.open();
        ASSERT_TRUE(f.EditorOpen());
        f.Key(VK_HOME);
        f.Type("x");
        const std::set<std::string> colour{c.colour};
        EXPECT_EQ(RunColours(f.canvas->Editor()->GetLineStyles()), colour);
        f.Key(VK_RETURN);
        ASSERT_FALSE(f.EditorOpen());
        EXPECT_EQ(RunColours(c.style()), colour);
        doc.OnUndo();
        doc.OnRedo();
        free = static_cast<CFloatNode*>(doc.FloatNodes.begin()->Node);
        EXPECT_EQ(RunColours(c.style()), colour);
    }
}
