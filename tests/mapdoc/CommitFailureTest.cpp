// A large map's commits printed apart one right after the other while memory runs out for the
// middle one: its failure reaches the caller once the queue is settled, and the steps before and
// after it join the history in the order of their edits, the autosave file ending with the last.
#include "FailingAllocation.h"

#include "mapdoc/CMapDocument.h"
#include "platform/base/FileSystem.h"
#include "tests/mapdoc/AutosaveWait.h"
#include "tests/mapview/LargeMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A map text as the autosave file holds it: lines ended with CR LF, up to the map's end, before
// which the file puts what it holds beside the text.
std::string AsAutosaveStart(const CString& text)
{
    std::string out;
    for (char c : text.view().substr(0, text.view().rfind("</Map>")))
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(CommitFailure, AMiddleStepThatRunsOutOfMemoryLeavesTheStepsAroundItInOrder)
{
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("commit-failure-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    CMapDocument doc;
    doc.SetDataFolder(CString(folder));
    FillLargeMap(doc, 101);
    ASSERT_TRUE(doc.CommitsPrintedApart());
    doc.CommitChange(1);
    // The autosave file's writer has started and allocated before memory is made to run out.
    ASSERT_TRUE(WaitForAutosave(doc));
    const auto retitle = [&doc](const char* title) { doc.RightRoot->FirstChild->Title.Text = title; };

    retitle("first");
    doc.CommitChangeApart(0);
    CMapDocument::FinishMapReads();
    const CString first = doc.MapToSnapshotXml();
    // The second commit's printer (a thread new from here on) finds no memory for the buffers it
    // prints in, nor for the piece its edit changed.
    FailingAllocation::FailNextOnNewThread(1 << 16);
    retitle("second");
    doc.CommitChangeApart(0);
    FailingAllocation::WaitForFailure();
    CMapDocument::FinishMapReads();
    retitle("third");
    doc.CommitChangeApart(0);
    const CString third = doc.MapToSnapshotXml();
    EXPECT_TRUE(doc.CanUndo());

    EXPECT_THROW(doc.SettleCommit(), std::bad_alloc);
    EXPECT_NO_THROW(doc.SettleCommit()) << "the failure is reported once";
    ASSERT_EQ(doc.UndoList.size(), 3u);
    EXPECT_TRUE(doc.UndoList[0] == third);
    EXPECT_TRUE(doc.UndoList[1] == first);
    const std::string autosave = WaitForAutosave(doc).value_or("");
    EXPECT_TRUE(autosave.starts_with(AsAutosaveStart(third)));
    // Undo goes back past the step that was never made, to the map as the first edit left it.
    doc.OnUndo();
    EXPECT_TRUE(doc.MapToSnapshotXml() == first);
    // The next commit prints apart as before.
    retitle("fourth");
    doc.CommitChangeApart(0);
    doc.SettleCommit();
    ASSERT_EQ(doc.UndoList.size(), 3u);
    EXPECT_TRUE(doc.UndoList[0] == doc.MapToSnapshotXml());
    EXPECT_TRUE(doc.UndoList[1] == first);
    doc.OnNcDestroy();
    std::filesystem::remove_all(folder);
}

// A large map opened while memory runs out for the printer of its first step: the step is written
// from the stored text once an undo goes back to it, and the history walks through the same maps
// and texts as that of the same map whose step was printed.
TEST(CommitFailure, AnOpenedMapsStepThatCannotBePrintedIsWrittenFromTheStoredTextOnUndo)
{
    CMapDocument made;
    FillLargeMap(made, 101);
    made.RightRoot->FirstChild->Hgap = 37;
    const CString stored = made.ExportMapXml();
    struct Walk {
        bool stepPrinted = false;
        std::vector<std::string> texts;  // the step after the edit, the undo's, the redo's
    };
    const auto openEditAndWalk = [&stored](bool failing) {
        Walk walk;
        // No autosave file: no writer thread, the printers are the only threads started here.
        CMapDocument doc;
        EXPECT_TRUE(doc.LoadMapXmlText(stored));
        if (failing)
            FailingAllocation::FailNextOnNewThread(1 << 16);
        doc.CommitOpened(stored);
        if (failing)
            FailingAllocation::WaitForFailure();
        EXPECT_NO_THROW(doc.SettleCommit());
        walk.stepPrinted = doc.UndoList.size() == 1 && !doc.UndoList.back().IsEmpty();
        EXPECT_FALSE(doc.CanUndo());
        doc.RightRoot->FirstChild->Title.Text = "edited";
        doc.CommitChangeApart(0);
        doc.SettleCommit();
        walk.texts.push_back(doc.UndoList.front().Joined().str());
        doc.OnUndo();
        walk.texts.push_back(doc.MapToSnapshotXml().str());
        walk.texts.push_back(doc.UndoList.front().Joined().str());
        EXPECT_EQ(doc.RightRoot->FirstChild->Hgap, 37);
        doc.OnRedo();
        walk.texts.push_back(doc.MapToSnapshotXml().str());
        return walk;
    };
    const Walk printed = openEditAndWalk(false);
    const Walk written = openEditAndWalk(true);
    EXPECT_TRUE(printed.stepPrinted);
    EXPECT_FALSE(written.stepPrinted);
    ASSERT_EQ(written.texts.size(), printed.texts.size());
    for (size_t at = 0; at < printed.texts.size(); ++at)
        EXPECT_TRUE(written.texts[at] == printed.texts[at]) << "text " << at;
    EXPECT_TRUE(printed.texts[1] == printed.texts[2]);
}

} // namespace
