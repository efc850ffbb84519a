// The canvas's whole key table as one table of cases: a key with its modifiers, pressed through
// the headless back end on a given selection, and the tree, selection, side, undo depth and
// editor that follow. The map starts committed once (undo depth 1); every key that edits ends
// with a commit (depth 2), selection moves and copies do not.
#include "ViewFixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using headless::kControl;
using headless::kShift;

// Runs each key case on a fresh ViewFixture and checks the result against its row, then chains
// several keys on one fixture in a second test. kStartTree is the map every fixture starts with,
// written as a shape string: R and L name the two sides, C is the centre, and brackets hold
// children in order. In EveryKey, each row's node is selected, its optional hook runs, the key is
// pressed, and five observable results are compared. In the second test every check depends on the
// state the earlier keys left behind.
constexpr const char* kStartTree = "R:C[a[a1,a2],b] L:C[c[c1],d]";

struct Row {
    const char* name;
    // Title of the node to select before the key. <R> and <L> name the two side roots, and -
    // clears the selection instead.
    const char* select;
    UINT key;
    UINT mods;
    const char* tree;  // nullptr: unchanged
    const char* selected;
    // Expected CurrentSide: 1 for the right side and 0 for the left, as the root-switching rows
    // show.
    int side;
    // Expected undo depth after the key. 1 means no commit happened, and 2 means exactly one
    // commit.
    int depth;
    bool editor = false;
    // Optional setup that runs after the selection and before the key, for example to fold a node
    // or fill a buffer.
    std::function<void(ViewFixture&)> before = nullptr;
};

TEST(KeyTable, EveryKey)
{
    // In expected shapes, #n marks a symbol and ~ a folded node. For example, Ctrl+Left on a1
    // lifts it into a's place, so R:C[a[a1,a2],b] becomes R:C[a1[a,a2],b], with a and a's other
    // child a2 both under a1.
    const Row rows[] = {
        {"Enter: lower parallel", "a", VK_RETURN, 0, "R:C[a[a1,a2],下平行思考点,b] L:C[c[c1],d]", "下平行思考点", 1, 2},
        {"Shift+Enter: upper parallel", "a", VK_RETURN, kShift, "R:C[上平行思考点,a[a1,a2],b] L:C[c[c1],d]",
         "上平行思考点", 1, 2},
        {"Shift+Enter on the centre: nothing, still committed", "<R>", VK_RETURN, kShift, nullptr, "<R>", 1, 2},
        {"Enter on the centre: nothing", "<L>", VK_RETURN, 0, nullptr, "<L>", 0, 2},
        {"Insert: first child", "a", VK_INSERT, 0, "R:C[a[新思考点,a1,a2],b] L:C[c[c1],d]", "新思考点", 1, 2},
        {"Insert on the centre: child on the current side", "<L>", VK_INSERT, 0,
         "R:C[a[a1,a2],b] L:C[新思考点,c[c1],d]", "新思考点", 0, 2},
        {"Shift+Insert: parent", "a1", VK_INSERT, kShift, "R:C[a[父思考点[a1],a2],b] L:C[c[c1],d]", "父思考点", 1, 2},
        {"Delete: branch", "a", VK_DELETE, 0, "R:C[b] L:C[c[c1],d]", "b", 1, 2},
        {"Delete on the centre: nothing", "<R>", VK_DELETE, 0, nullptr, "<R>", 1, 2},
        {"Shift+Delete: node only", "a", VK_DELETE, kShift, "R:C[a1,a2,b] L:C[c[c1],d]", "a1", 1, 2},
        {"Up: previous sibling", "b", VK_UP, 0, nullptr, "a", 1, 1},
        {"Up on a first child stays", "a", VK_UP, 0, nullptr, "a", 1, 1},
        {"Up on a root does nothing", "<R>", VK_UP, 0, nullptr, "<R>", 1, 1},
        {"Down: next sibling", "a", VK_DOWN, 0, nullptr, "b", 1, 1},
        {"Down on a last child stays", "b", VK_DOWN, 0, nullptr, "b", 1, 1},
        {"Ctrl+Up: swap with previous", "b", VK_UP, kControl, "R:C[b[a1,a2],a] L:C[c[c1],d]", "b", 1, 2},
        {"Ctrl+Down: swap with next", "a", VK_DOWN, kControl, "R:C[b[a1,a2],a] L:C[c[c1],d]", "a", 1, 2},
        {"Ctrl+Shift+Up: before previous", "b", VK_UP, kControl | kShift, "R:C[b,a[a1,a2]] L:C[c[c1],d]", "b", 1, 2},
        {"Ctrl+Shift+Down: after next", "a", VK_DOWN, kControl | kShift, "R:C[b,a[a1,a2]] L:C[c[c1],d]", "a", 1, 2},
        {"Ctrl+Shift+Up on a first child", "a1", VK_UP, kControl | kShift, nullptr, "a1", 1, 2},
        {"Left on the right root: left root, side 0", "<R>", VK_LEFT, 0, nullptr, "<L>", 0, 1},
        {"Right on the left root: right root, side 1", "<L>", VK_RIGHT, 0, nullptr, "<R>", 1, 1},
        {"Right on a right node: first child", "a", VK_RIGHT, 0, nullptr, "a1", 1, 1},
        {"Left on a right node: parent", "a1", VK_LEFT, 0, nullptr, "a", 1, 1},
        {"Left on a left node: first child", "c", VK_LEFT, 0, nullptr, "c1", 0, 1},
        {"Left on a left leaf stays", "d", VK_LEFT, 0, nullptr, "d", 0, 1},
        {"Right on a left node: parent", "c1", VK_RIGHT, 0, nullptr, "c", 0, 1},
        {"Right opens a folded node", "a", VK_RIGHT, 0, nullptr, "a1", 1, 1, false,
         [](ViewFixture& f) { FindTitle(f.Doc(), "a")->Open = 0; }},
        {"Ctrl+Left on a child of the right root: nothing", "a", VK_LEFT, kControl, nullptr, "a", 1, 2},
        {"Ctrl+Left on a right grandchild: towards the centre", "a1", VK_LEFT, kControl,
         "R:C[a1[a,a2],b] L:C[c[c1],d]", "a1", 1, 2},
        {"Ctrl+Left on a left node: outwards", "c", VK_LEFT, kControl, "R:C[a[a1,a2],b] L:C[c1[c],d]", "c", 0, 2},
        {"Ctrl+Left on a left leaf: nothing", "d", VK_LEFT, kControl, nullptr, "d", 0, 2},
        {"Ctrl+Shift+Left acts as Ctrl+Left", "a1", VK_LEFT, kControl | kShift, "R:C[a1[a,a2],b] L:C[c[c1],d]", "a1",
         1, 2},
        {"Ctrl+Right on a right node: outwards", "a", VK_RIGHT, kControl, "R:C[a1[a,a2],b] L:C[c[c1],d]", "a", 1, 2},
        {"Ctrl+Right on a left grandchild: towards the centre", "c1", VK_RIGHT, kControl,
         "R:C[a[a1,a2],b] L:C[c1[c],d]", "c1", 0, 2},
        {"Ctrl+3: symbol 3", "a", '3', kControl, "R:C[a#3[a1,a2],b] L:C[c[c1],d]", "a", 1, 2},
        {"Ctrl+0 on the centre: both heads", "<R>", '0', kControl, "R:C#0[a[a1,a2],b] L:C#0[c[c1],d]", "<R>", 1, 2},
        {"3 without Ctrl types", "b", '3', 0, nullptr, "b", 1, 1, true},
        {"Ctrl+C: copy, no commit", "a", 'C', kControl, nullptr, "a", 1, 1},
        {"Ctrl+K: copy node, no commit", "<R>", 'K', kControl, nullptr, "<R>", 1, 1},
        {"Ctrl+X: cut branch", "a", 'X', kControl, "R:C[b] L:C[c[c1],d]", "b", 1, 2},
        {"Ctrl+D: cut node", "a", 'D', kControl, "R:C[a1,a2,b] L:C[c[c1],d]", "a1", 1, 2},
        {"Ctrl+V: paste the copied branch", "b", 'V', kControl, "R:C[a[a1,a2],b[c[c1]]] L:C[c[c1],d]", "b", 1, 2,
         false, [](ViewFixture& f) {
             // SelectNode moves the selection to c for the copy, so b is reselected afterwards;
             // otherwise the paste would land under c.
             f.canvas->SelectNode(FindTitle(f.Doc(), "c"));
             f.canvas->CopyBranch();
             f.canvas->SelectNode(FindTitle(f.Doc(), "b"));
         }},
        {"Ctrl+V with an empty buffer: nothing, committed", "b", 'V', kControl, nullptr, "b", 1, 2},
        {"Ctrl+T: clipboard text to nodes", "b", 'T', kControl, "R:C[a[a1,a2],b[p[q],r]] L:C[c[c1],d]", "b", 1, 2,
         false, [](ViewFixture&) { PutClipboardText("p\r\n\tq\r\nr\r\n"); }},
        {"F2: editor", "a", VK_F2, 0, nullptr, "a", 1, 1, true},
        {"F5: redraw only", "a", VK_F5, 0, nullptr, "a", 1, 1},
        {"minus folds", "a", VK_OEM_MINUS, 0, "R:C[a~[a1,a2],b] L:C[c[c1],d]", "a", 1, 2},
        {"plus with Shift expands and types", "a", VK_OEM_PLUS, kShift, nullptr, "a", 1, 2, true,
         [](ViewFixture& f) { FindTitle(f.Doc(), "a")->Open = 0; }},
        {"period zooms in", "a", VK_OEM_PERIOD, 0, nullptr, "a", 1, 2},
        {"comma zooms out", "a", VK_OEM_COMMA, 0, nullptr, "a", 1, 2},
        {"letters without Ctrl type", "a", 'Q', 0, nullptr, "a", 1, 1, true},
        {"Insert without a selected node: nothing, no commit", "-", VK_INSERT, 0, nullptr, "-", 1, 1},
        {"Enter without a selected node: nothing, no commit", "-", VK_RETURN, 0, nullptr, "-", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture per row keeps edits, buffers and undo depth from leaking between cases.
        ViewFixture f;
        // The "-" sentinel leaves no node selected, which the Insert and Enter rows use to show
        // that nothing is committed.
        if (std::string(row.select) != "-")
            f.Select(row.select);
        else
            f.Doc().SelectedNode = nullptr;
        // The hook runs after selection, so anything it selects overrides row.select.
        if (row.before)
            row.before(f);
        f.Key(row.key, row.mods);
        // A null tree means the key must leave the map exactly as kStartTree.
        EXPECT_EQ(Shape(f.Doc()), row.tree ? row.tree : kStartTree);
        EXPECT_EQ(SelectedName(f.Doc()), row.selected);
        EXPECT_EQ(f.canvas->CurrentSide, row.side);
        // Depth separates keys that commit from keys that only move the selection, copy, redraw or
        // open the editor.
        EXPECT_EQ(f.Depth(), row.depth);
        EXPECT_EQ(f.EditorOpen(), row.editor);
    }
}

// Keys here share one fixture, so each check relies on the state left by the keys before it.
TEST(KeyTable, PlusTypesIntoTheEditorAndZoomKeysChangeTheZoom)
{
    ViewFixture f;
    f.Select("a");
    FindTitle(f.Doc(), "a")->Open = 0;
    f.Key(VK_OEM_PLUS, kShift);
    EXPECT_EQ(FindTitle(f.Doc(), "a")->Open, 1);
    // Shift+plus both unfolds a and opens the editor seeded with its title, with the typed
    // character appended: "a" becomes "a+".
    EXPECT_EQ(f.EditorText(), "a+");
    // The period and comma below are pressed with the editor closed, as the next check confirms.
    f.Key(VK_ESCAPE);
    EXPECT_FALSE(f.EditorOpen());
    f.Key(VK_OEM_PERIOD);
    // One period gives a zoom of exactly 120.
    EXPECT_EQ(f.canvas->Layout().Zoom, 120);
    f.Key(VK_OEM_COMMA);
    f.Key(VK_OEM_COMMA);
    // Two commas only need to bring the zoom below 100, so the size of the zoom-out step is not
    // pinned.
    EXPECT_LT(f.canvas->Layout().Zoom, 100);
}

} // namespace
