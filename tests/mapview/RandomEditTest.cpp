// A seeded random run of 2,000 keys, typed text, clicks and commands on a canvas in the headless
// back end. After every step the trees must be well linked and owned by the map, the hit maps
// must hold only live nodes, the selection must be live, and the undo list must stay within its
// bound with a snapshot that loads back.
#include "ViewFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

namespace {

using headless::kControl;
using headless::kShift;

// Checks the map after a step; returns an empty string when sound.
std::string Check(MapCanvas& canvas)
{
    CMapDocument& doc = canvas.Document();
    std::unordered_set<const CTreeNode*> seen;
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        if (!root || root->Parent)
            return "root";
        std::vector<CTreeNode*> stack{root};
        while (!stack.empty()) {
            CTreeNode* n = stack.back();
            stack.pop_back();
            if (!seen.insert(n).second)
                return "node reached twice";
            if (n != root && !doc.OwnsNode(n))
                return "node not owned";
            if (seen.size() > doc.NodeCount() + 2)
                return "cycle";
            for (CTreeNode* c = n->FirstChild; c; c = c->NextSibling) {
                if (c->Parent != n)
                    return "parent link";
                stack.push_back(c);
            }
        }
    }
    for (const HitMap* map : {&canvas.Layout().RightHitMap, &canvas.Layout().LeftHitMap})
        for (const HitRecord& r : map->Records())
            if (!seen.count(r.Node))
                return "hit record of a node not in the trees";
    if (doc.SelectedNode && !seen.count(doc.SelectedNode))
        return "selection not in the trees";
    if (doc.SelectedFloat && !doc.FloatNodes.Contains(doc.SelectedFloat))
        return "free node selection";
    if (doc.UndoList.empty() || doc.UndoList.size() > 11)
        return "undo list size";
    if (canvas.Editor() && canvas.EditingKind() == EditKind::None)
        return "editor without a kind";
    return std::string();
}

TEST(RandomEdit, TwoThousandSteps)
{
    // A small window keeps the many repaints cheap.
    ViewFixture f(true, nullptr, SIZE{480, 320});
    std::mt19937 rng(20);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    struct KeyStep {
        UINT vk;
        UINT mods;
    };
    const KeyStep keys[] = {
        {VK_RETURN, 0},        {VK_RETURN, kShift},    {VK_INSERT, 0},      {VK_INSERT, kShift},
        {VK_DELETE, 0},        {VK_DELETE, kShift},    {VK_UP, 0},          {VK_DOWN, 0},
        {VK_LEFT, 0},          {VK_RIGHT, 0},          {VK_UP, kControl},   {VK_DOWN, kControl},
        {VK_LEFT, kControl},   {VK_RIGHT, kControl},   {VK_UP, kControl | kShift},
        {VK_DOWN, kControl | kShift},                  {'3', kControl},     {'C', kControl},
        {'K', kControl},       {'X', kControl},        {'D', kControl},     {'V', kControl},
        {'T', kControl},       {VK_F2, 0},             {VK_F5, 0},          {VK_OEM_PLUS, 0},
        {VK_OEM_MINUS, 0},     {VK_ESCAPE, 0},         {VK_BACK, 0},        {VK_HOME, kShift},
        {VK_RETURN, kControl},
    };
    const char* texts[] = {"x", "ab", "中文", "€1", "\t", "+"};
    PutClipboardText("p\r\n\tq\r\n\t\tr\r\ns\r\n");
    int grown = 0;
    for (int step = 0; step < 2000; ++step) {
        const int kind = pick(20);
        std::string what;
        if (kind < 12) {
            KeyStep k = keys[pick(static_cast<int>(std::size(keys)))];
            // A big map only shrinks, so the run stays quick.
            if (f.Doc().NodeCount() > 150 && (k.vk == VK_INSERT || k.vk == 'V' || k.vk == 'T' || k.vk == VK_RETURN))
                k = KeyStep{VK_DELETE, 0};
            what = "key " + std::to_string(k.vk) + "/" + std::to_string(k.mods);
            f.Key(k.vk, k.mods);
        } else if (kind < 15) {
            what = std::string("text ") + texts[pick(static_cast<int>(std::size(texts)))];
            f.Type(what.substr(5));
        } else if (kind < 17) {
            const POINT at{pick(480), pick(320)};
            what = "click";
            f.backend.Click(f.hwnd, at);
            f.backend.RunUntilIdle();
        } else {
            const int command = pick(10);
            what = "command " + std::to_string(command);
            switch (command) {
            case 0: f.canvas->ToggleMemo(); break;
            case 1: f.canvas->EditMemo(); break;
            case 2: f.canvas->ToggleAttachmentMark(); break;
            case 3: f.canvas->SetNodeTextColor(RGB(pick(256), 0, 0), pick(2) == 1); break;
            case 4: f.canvas->CopyFormat(), f.canvas->PasteFormat(); break;
            case 5: f.Doc().OnUndo(); break;
            case 6: f.Doc().OnRedo(); break;
            case 7: f.canvas->OnContextCommand(static_cast<UINT>(1622 + pick(13))); break;
            case 8: f.canvas->ToggleMosaic(), f.canvas->ToggleBlink(); break;
            default: f.canvas->DeleteSelection(); break;
            }
            f.backend.RunUntilIdle();
        }
        const std::string problem = Check(*f.canvas);
        ASSERT_EQ(problem, "") << "step " << step << ": " << what;
        grown = std::max(grown, static_cast<int>(f.Doc().NodeCount()));
        if (step % 100 == 0) {
            CMapDocument check;
            ASSERT_TRUE(check.LoadSnapshotXmlText(f.Doc().UndoList.front().Joined())) << "step " << step;
        }
    }
    EXPECT_GT(grown, 12);  // the run did edit the map
}

} // namespace
