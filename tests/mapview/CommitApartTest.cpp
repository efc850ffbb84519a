// A large map's edits made through the canvas's keys: the edit is handled and drawn while its undo
// step is still being printed apart, and the history and the autosave file end the same whether
// the keys come one right after the other or each after the last step was settled, with undo and
// redo pressed while a step is being printed among them.
#include "LargeMap.h"
#include "ViewFixture.h"

#include "platform/base/FileSystem.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using headless::kControl;

// A large map of 101 leaves a child, read from one text, so that every run's nodes hold the same
// codes.
const CString& CommitApartMapText()
{
    static const CString text = [] {
        CMapDocument doc;
        FillLargeMap(doc, 101);
        return doc.ExportMapXml();
    }();
    return text;
}

// One step of a run: a node selected by title (empty: the selection stays), then keys or text.
struct KeyedEdit {
    std::string select;
    std::string typed;  // typed into the title, then Return
    UINT key = 0;       // else this key
    UINT mods = 0;
};

// The large map in a canvas with its autosave file in a folder of its own, and the steps run on
// it either one right after the other or each once the last commit has settled.
struct LargeMapInView {
    ViewFixture f{false};
    std::string folder;

    explicit LargeMapInView(const std::string& name)
    {
        folder = (std::filesystem::temp_directory_path() / ("commit-apart-" + name + "-" + std::to_string(::getpid())))
                     .string();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        f.Doc().SetDataFolder(folder.c_str());
        EXPECT_TRUE(f.Doc().LoadMapXmlText(CommitApartMapText()));
        // The history starts at the map read (the fixture's empty map holds codes of its own).
        f.Doc().UndoList.clear();
        f.Doc().CommitChange(1);
        f.backend.RunUntilIdle();
    }
    ~LargeMapInView()
    {
        f.Doc().OnNcDestroy();
        std::filesystem::remove_all(folder);
    }

    // A key as the program's window takes it: Ctrl+Z and Ctrl+Y are the map frame's undo and redo
    // (the document's, then the view drawn again; this fixture has no frame), the others the
    // canvas's.
    void Press(UINT key, UINT mods)
    {
        if (mods != kControl || (key != 'Z' && key != 'Y')) {
            f.Key(key, mods);
            return;
        }
        if (key == 'Z')
            f.Doc().OnUndo();
        else
            f.Doc().OnRedo();
        InvalidateRect(f.hwnd, nullptr, FALSE);
        f.backend.RunUntilIdle();
    }

    // Runs `step`; `settle` waits for its commit before going on.
    void Run(const KeyedEdit& step, bool settle)
    {
        if (!step.select.empty())
            f.Select(step.select);
        if (!step.typed.empty()) {
            f.Type(step.typed);
            f.Key(VK_RETURN);
        } else {
            Press(step.key, step.mods);
        }
        if (!settle)
            return;
        f.Doc().SettleCommit();
        // Each step is the map as it stood once its edit was made.
        EXPECT_EQ(f.Doc().UndoList.front(), f.Doc().MapToSnapshotXml()) << step.select << step.typed;
    }

    std::string AutosaveText() { return WaitForAutosave(f.Doc()).value_or("(no autosave file)"); }
};

const std::vector<KeyedEdit>& KeyedEdits()
{
    static const std::vector<KeyedEdit> steps{
        {"leaf 7", "first title", 0, 0},
        {"child 103", "", VK_DOWN, kControl},          // moved below its next sibling
        {"leaf 15", "", VK_DELETE, 0},                 // deleted with nothing below it
        {"branch 0", "", VK_OEM_MINUS, 0},             // folded
        {"", "", 'Z', kControl},                       // undone while the fold is being printed
        {"leaf 300", "second title", 0, 0},
        {"", "", 'Z', kControl},
        {"", "", 'Z', kControl},
        {"", "", 'Y', kControl},
        {"leaf 20000", "third title", 0, 0},
        // Three changes right after one another, the first two lengthening one title: each step's
        // text is a little longer than the one before, and once the history is full the oldest
        // step's memory takes the new one.
        {"leaf 500", "a", 0, 0},
        {"leaf 500a", "bb", 0, 0},
        {"leaf 501", "", VK_DELETE, 0},
        {"child 205", "", VK_OEM_MINUS, 0},
        {"leaf 500abb", "ccc", 0, 0},
        {"", "", 'Z', kControl},
        {"leaf 700", "fourth title", 0, 0},
        {"child 307", "", VK_DOWN, kControl},
        {"leaf 900", "fifth title", 0, 0},
        {"", "", 'Z', kControl},
        {"", "", 'Y', kControl},
        {"leaf 1000", "sixth title", 0, 0},
        {"leaf 1001", "seventh title", 0, 0},
    };
    return steps;
}

// What a run of the edits leaves: the map, the history, the autosave file, and the maps that
// undoing to the start and redoing to the end pass through.
struct RunOutcome {
    std::string shape;
    std::deque<ChunkedText> undo, redo;
    std::string autosave;
    std::vector<CString> walked;
};

RunOutcome RunEdits(const std::string& name, bool settle)
{
    LargeMapInView run(name);
    EXPECT_TRUE(run.f.Doc().CommitsPrintedApart());
    for (const KeyedEdit& step : KeyedEdits())
        run.Run(step, settle);
    run.f.Doc().SettleCommit();
    RunOutcome outcome{Shape(run.f.Doc()), run.f.Doc().UndoList, run.f.Doc().RedoList, run.AutosaveText(), {}};
    for (UINT key : {'Z', 'Y'})
        for (size_t i = 0; i < 12; ++i) {
            run.Press(key, kControl);
            outcome.walked.push_back(run.f.Doc().MapToSnapshotXml());
        }
    return outcome;
}

TEST(CommitApart, QuickEditsLeaveTheHistoryAndAutosaveFileOfSlowOnes)
{
    const RunOutcome quick = RunEdits("quick", false);
    const RunOutcome slow = RunEdits("slow", true);
    EXPECT_EQ(quick.shape, slow.shape);
    EXPECT_EQ(quick.undo.size(), slow.undo.size());
    for (size_t i = 0; i < std::min(quick.undo.size(), slow.undo.size()); ++i)
        EXPECT_TRUE(quick.undo[i] == slow.undo[i]) << "undo step " << i;
    EXPECT_EQ(quick.redo.size(), slow.redo.size());
    EXPECT_TRUE(quick.redo == slow.redo);
    EXPECT_TRUE(quick.autosave == slow.autosave);
    EXPECT_NE(quick.autosave.find("leaf 1001seventh title"), std::string::npos);
    // The history was full: the oldest steps lent their memory to the newest.
    EXPECT_EQ(quick.undo.size(), 11u);
    ASSERT_EQ(quick.walked.size(), slow.walked.size());
    for (size_t i = 0; i < quick.walked.size(); ++i)
        EXPECT_TRUE(quick.walked[i] == slow.walked[i]) << "step " << i << " of the undo and redo walk";
}

// Inserts and their titles typed one right after the other, each commit printed over the one
// before (it names the nodes it changed): a child below a leaf and one below that, a parent above
// a child, a sibling after a leaf, a sibling of a branch and a child of the central topic (new
// children of a node above the pieces), and their titles. Each step holds the map as the keys
// left it (new nodes take codes from the clock, so the runs are not compared with each other).
TEST(CommitApart, InsertsAndTitlesTypedQuicklyLeaveEachStepAsTheKeysLeftTheMap)
{
    const std::vector<KeyedEdit> steps{
        {"leaf 30", "", VK_INSERT, 0},
        {"", "a", 0, 0},
        {"", "", VK_INSERT, 0},
        {"", "b", 0, 0},
        {"child 103", "", VK_INSERT, headless::kShift},
        {"", "c", 0, 0},
        {"leaf 33", "", VK_RETURN, 0},
        {"", "d", 0, 0},
        {"branch 0", "", VK_RETURN, 0},
        {"", "e", 0, 0},
        {"<R>", "", VK_INSERT, 0},
        {"", "g", 0, 0},
        {"leaf 7", "f", 0, 0},
    };
    LargeMapInView run("inserts");
    CMapDocument& doc = run.f.Doc();
    std::vector<CString> left;
    for (const KeyedEdit& step : steps) {
        run.Run(step, false);
        // What the map is once the step's printer has read it (the next key waits for that too).
        CMapDocument::FinishMapReads();
        left.push_back(doc.MapToSnapshotXml());
    }
    doc.SettleCommit();
    ASSERT_GE(doc.UndoList.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_TRUE(doc.UndoList[i] == left[left.size() - 1 - i]) << "step " << left.size() - i;
    EXPECT_NE(left.back().view().find("leaf 7f"), std::string_view::npos);
    EXPECT_TRUE(run.AutosaveText().find("leaf 7f") != std::string::npos);
    // Undone nine times (the frame's command), the map is what the second step left.
    for (int i = 0; i < 9; ++i)
        doc.OnUndo();
    EXPECT_TRUE(doc.MapToSnapshotXml() == left[left.size() - 10]);
}

TEST(CommitApart, ReturnIsDrawnAndTheNextKeysTakenWhileTheStepIsPrinted)
{
    LargeMapInView run("typed");
    CMapDocument& doc = run.f.Doc();
    const size_t depth = doc.UndoList.size();
    run.f.Select("leaf 42");
    run.f.Type(" new title");
    run.f.Key(VK_RETURN);
    // The title is on the map and drawn, and its step not yet in the history.
    EXPECT_NE(FindTitle(doc, "leaf 42 new title"), nullptr);
    EXPECT_FALSE(GetUpdateRect(run.f.hwnd, nullptr, FALSE));
    EXPECT_EQ(doc.UndoList.size(), depth);
    EXPECT_TRUE(doc.CanUndo());
    // A key that only types opens the editor at once; one that may change the map waits until the
    // step's printer has read the map, not for the step to be in the history.
    run.f.Type("x");
    EXPECT_EQ(run.f.EditorText(), "leaf 42 new titlex");
    EXPECT_EQ(doc.UndoList.size(), depth);
    run.f.Key(VK_ESCAPE);
    EXPECT_FALSE(run.f.EditorOpen());
    const CString titled = doc.MapToSnapshotXml();
    // A change right after it: the step of the title holds the map as the title left it, and
    // the change gets a step of its own after it.
    run.f.Select("leaf 43");
    run.f.Key(VK_DELETE);
    EXPECT_EQ(FindTitle(doc, "leaf 43"), nullptr);
    doc.SettleCommit();
    ASSERT_EQ(doc.UndoList.size(), depth + 2);
    EXPECT_TRUE(doc.UndoList[1] == titled);
    EXPECT_TRUE(doc.UndoList.front() == doc.MapToSnapshotXml());
    EXPECT_TRUE(doc.UndoList.front() != titled);
}

// The printer says it has read the map before it puts its printed pieces together: the map may
// change from then on, while the step is still being made. Changed right after that point (as a
// key that changes the map would) in what the step's text holds after the trees (a relation
// line's words, a free node) and in the trees (a branch deleted whole), the step still holds the
// map as the title left it, and so does the autosave file.
TEST(CommitApart, AChangeOnceTheMapIsReadLeavesTheStepAsTheEditLeftIt)
{
    LargeMapInView run("read");
    CMapDocument& doc = run.f.Doc();
    CFloatNode* free = doc.AddFloatNode(40, 60, "free words", 0);
    CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
    line.Start = FindTitle(doc, "leaf 5");
    line.End = free;
    line.Text = "linked";
    doc.CommitChange(0);
    // The map as the title will leave it, taken beforehand: the changes follow the key at once.
    CTreeNode* leaf = FindTitle(doc, "leaf 42");
    leaf->Title.Text = "leaf 42 new title";
    const CString titled = doc.MapToSnapshotXml();
    leaf->Title.Text = "leaf 42";
    ASSERT_NE(titled.view().find("free words"), std::string_view::npos);
    run.f.Select("leaf 42");
    run.f.Type(" new title");
    run.f.Key(VK_RETURN);
    CMapDocument::FinishMapReads();
    line.Text = "other words";
    doc.DeleteFloatNode(free, false);
    doc.DeleteBranch(FindTitle(doc, "branch 0"), false);
    doc.SettleCommit();
    EXPECT_TRUE(doc.UndoList.front() == titled);
    // The autosave file: the step's text, lines ended with CR LF, with what the file holds beside
    // it put in before the map's end.
    std::string expected;
    for (char c : titled.view().substr(0, titled.view().rfind("</Map>")))
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(run.AutosaveText().starts_with(expected));
}

// Changes typed one right after the other, so that several commits are printed apart at once
// (each printer reads the map while the one before it still makes its step), enough of them that
// the history fills while they are under way.
const std::vector<KeyedEdit>& QueuedEdits()
{
    static const std::vector<KeyedEdit> steps{
        {"leaf 7", "a", 0, 0},       {"leaf 8", "", VK_DELETE, 0},      {"leaf 7a", "b", 0, 0},
        {"child 103", "", VK_DOWN, kControl}, {"leaf 9", "c", 0, 0},    {"branch 0", "", VK_OEM_MINUS, 0},
        {"leaf 10", "d", 0, 0},      {"leaf 11", "", VK_DELETE, 0},     {"leaf 12", "e", 0, 0},
        {"leaf 7ab", "f", 0, 0},     {"leaf 13", "g", 0, 0},            {"leaf 14", "", VK_DELETE, 0},
        {"leaf 15", "h", 0, 0},      {"leaf 7abf", "i", 0, 0},
    };
    return steps;
}

// What is done right after a queue of commits, before any of them was waited for; it returns what
// it read (the save's text, whether the autosave file is left).
struct RightAfter {
    const char* name;
    std::string (*then)(LargeMapInView&);
};

std::string UndoTwiceRedoOnce(LargeMapInView& run)
{
    for (UINT key : {'Z', 'Z', 'Y'})
        run.Press(key, kControl);
    return run.f.Doc().CanUndo() ? "can undo" : "cannot undo";
}

std::string TakeSaveTexts(LargeMapInView& run)
{
    const MapSaveTexts texts = run.f.Doc().TakeSaveTexts();
    return texts.FullXml.Joined().str() + "\n" + texts.PlainText.str() + "\n" + std::to_string(texts.Rows.size());
}

std::string ChangeOnceMore(LargeMapInView& run)
{
    run.Run({"leaf 16", "j", 0, 0}, false);
    return {};
}

TEST(CommitApart, WhatFollowsAQueueOfCommitsFindsTheHistoryOfChangesMadeOneAtATime)
{
    const RightAfter table[] = {
        {"undo and redo", &UndoTwiceRedoOnce},
        {"save", &TakeSaveTexts},
        {"another change", &ChangeOnceMore},
    };
    for (const RightAfter& after : table) {
        SCOPED_TRACE(after.name);
        RunOutcome outcomes[2];
        std::string read[2];
        for (const bool settle : {false, true}) {
            LargeMapInView run(std::string("queue-") + (settle ? "slow" : "quick"));
            for (const KeyedEdit& step : QueuedEdits())
                run.Run(step, settle);
            read[settle] = after.then(run);
            run.f.Doc().SettleCommit();
            outcomes[settle] = RunOutcome{Shape(run.f.Doc()), run.f.Doc().UndoList, run.f.Doc().RedoList,
                                          run.AutosaveText(), {}};
        }
        const RunOutcome& quick = outcomes[0];
        const RunOutcome& slow = outcomes[1];
        EXPECT_EQ(read[0], read[1]);
        EXPECT_EQ(quick.shape, slow.shape);
        ASSERT_EQ(quick.undo.size(), slow.undo.size());
        // The history filled while the commits were queued (a step undone waits in the redo list).
        EXPECT_EQ(slow.undo.size() + slow.redo.size(), 11u);
        for (size_t i = 0; i < quick.undo.size(); ++i)
            EXPECT_TRUE(quick.undo[i] == slow.undo[i]) << "undo step " << i;
        EXPECT_TRUE(quick.redo == slow.redo);
        EXPECT_TRUE(quick.autosave == slow.autosave);
    }
}

// A map window closed right after a queue of commits: every printer has ended before the document
// goes, and none of them writes the autosave file again once it was deleted.
TEST(CommitApart, AMapClosedRightAfterAQueueOfCommitsLeavesNoAutosaveFile)
{
    LargeMapInView run("closed");
    for (const KeyedEdit& step : QueuedEdits())
        run.Run(step, false);
    const std::string path = files::NativePath((run.f.Doc().DataFolder + run.f.Doc().AutosaveName).view());
    DestroyWindow(run.f.hwnd);
    run.f.backend.RunUntilIdle();
    // Every step joined the history before the file went.
    EXPECT_EQ(run.f.Doc().UndoList.size(), 11u);
    // The close waited for the write under way, dropped any queued and took the file away.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
