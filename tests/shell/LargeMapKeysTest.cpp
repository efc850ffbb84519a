// Keys typed one right after another into a large map in the program's own map tab: each edit's
// undo step is printed apart while the next keys are already coming. The undo and redo walks and
// the autosave file must end as they do when every key waits until the step before it is kept.
#include "ShellTestSupport.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/CTreeNode.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "tests/mapview/LargeMap.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>

using namespace shelltest;
using namespace shell;

namespace {

// A key, or a text typed into the map (the editor opens with its first character).
struct Keyed {
    UINT key;
    const char* text;
};

// Insert, Return and Delete on new nodes, titles typed and ended with Return, as a user types
// them without waiting: every key that changes the map follows a commit still being printed.
const std::vector<Keyed>& QuickRun()
{
    static const std::vector<Keyed> keys{
        {VK_INSERT, nullptr}, {0, "abc"}, {VK_RETURN, nullptr}, {VK_RETURN, nullptr}, {0, "def"},
        {VK_RETURN, nullptr}, {VK_RETURN, nullptr}, {0, "ghi"}, {VK_RETURN, nullptr}, {VK_INSERT, nullptr},
        {0, "jkl"}, {VK_RETURN, nullptr}, {VK_RETURN, nullptr}, {VK_DELETE, nullptr}, {0, "mno"},
        {VK_RETURN, nullptr},
    };
    return keys;
}

// The nodes the run made: every child of the central topic on either side that is not one of the
// map's own branches, with what lies below it, in the fixture's compact form.
std::string NewNodes(const CMapDocument& doc)
{
    std::string out;
    for (const CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (const CTreeNode* n = root->FirstChild; n; n = n->NextSibling) {
            const std::string title = codepage::GbkToUtf8(n->Title.Text.view());
            if (title.rfind("branch ", 0) == 0)
                continue;
            out += title;
            out += "[";
            for (const CTreeNode* c = n->FirstChild; c; c = c->NextSibling)
                out += codepage::GbkToUtf8(c->Title.Text.view()) + ",";
            out += "] ";
        }
    return out;
}

// A map text with its node codes left out: the two runs' maps are made apart, and a node's code
// comes from the time it was made.
std::string WithoutNodeCodes(const std::string& text)
{
    static const std::string kCode = "Code=\"N";
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(kCode); at != std::string::npos; at = text.find(kCode, from)) {
        at += kCode.size();
        out.append(text, from, at - from);
        from = text.find('"', at);
        if (from == std::string::npos)
            return out;
    }
    return out.append(text, from, std::string::npos);
}

// What a run leaves: the new nodes at each step of undoing to the start and redoing to the end,
// and the autosave file once the run is over, its node codes left out.
struct Outcome {
    std::vector<std::string> walked;
    std::string autosave;
};

class LargeMapKeys : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({});
        ASSERT_TRUE(Start());
    }

    // A new map tab holding more nodes than a map whose commits stay whole, its history starting
    // at the filled map, the central topic selected and the map's view holding the keyboard.
    CMapDocument& NewLargeMap()
    {
        Command(ID_FILE_NEW);
        MapChildFrame* map = Frame().ActiveMapFrame();
        EXPECT_NE(map, nullptr);
        CMapDocument& doc = map->Document();
        FillLargeMap(doc, 101);
        doc.UndoList.clear();
        doc.CommitChange(1);
        map->View().Canvas().SelectNode(doc.RightRoot);
        map->View().SetFocus();
        Settle();
        EXPECT_TRUE(doc.CommitsPrintedApart());
        return doc;
    }

    // A new large map saved to the library, the program ended and started again: the map's id,
    // and the XML its row holds.
    std::pair<int, std::string> SavedLargeMapAfterRestart()
    {
        NewLargeMap();
        MapChildFrame* made = Frame().ActiveMapFrame();
        Frame().SaveItemAs(0);
        Settle();
        const int id = Frame().GetChildFrameId(made);
        EXPECT_GT(id, 0);
        EndProgram();
        EXPECT_TRUE(Start());
        return {id, StoredXml(id)};
    }

    // The run typed into a new large map; `settle` lets each key's commit be kept before the
    // next key comes. `walkAtOnce` starts the undo and redo walk right after the run's last key,
    // its commits still being printed, and reads the autosave file after the walk.
    Outcome RunKeys(bool settle, bool walkAtOnce = false)
    {
        CMapDocument& doc = NewLargeMap();
        for (const Keyed& k : QuickRun()) {
            if (k.text)
                backend.TypeText(k.text);
            else
                backend.PressKey(k.key);
            if (settle) {
                Settle();
                doc.SettleCommit();
            }
        }
        Outcome outcome;
        if (!walkAtOnce) {
            Settle();
            doc.SettleCommit();
            outcome.autosave = AutosaveText(doc);
        }
        for (UINT key : {'Z', 'Y'})
            for (size_t i = 0; i < QuickRun().size(); ++i) {
                backend.PressKey(key, headless::kControl);
                Settle();
                outcome.walked.push_back(NewNodes(doc));
            }
        if (walkAtOnce)
            outcome.autosave = AutosaveText(doc);
        return outcome;
    }

    static std::string AutosaveText(CMapDocument& doc)
    {
        return WithoutNodeCodes(WaitForAutosave(doc).value_or("(no autosave file)"));
    }
};

} // namespace

TEST_F(LargeMapKeys, QuickKeysLeaveTheUndoStepsAndAutosaveFileOfKeysThatWaitForEachStep)
{
    const Outcome quick = RunKeys(false);
    const Outcome slow = RunKeys(true);
    // The run's own steps, one undo each: the walk down passes through every edit of the run.
    ASSERT_FALSE(slow.walked.empty());
    EXPECT_EQ(slow.walked[0], "abc[] def[] ghi[jkl,] ");
    EXPECT_NE(slow.autosave.find("jklmno"), std::string::npos);
    ASSERT_EQ(quick.walked.size(), slow.walked.size());
    for (size_t i = 0; i < quick.walked.size(); ++i)
        EXPECT_EQ(quick.walked[i], slow.walked[i]) << "step " << i << " of the undo and redo walk";
    EXPECT_TRUE(quick.autosave == slow.autosave);
}

// Undo pressed right after the run's last key, while its commits are still queued to be printed:
// the walk passes through the same maps, and the autosave file ends the same, as when every key
// waited for its step.
TEST_F(LargeMapKeys, UndoRightAfterQuickKeysWalksTheStepsOfKeysThatWaitForEachStep)
{
    const Outcome quick = RunKeys(false, true);
    const Outcome slow = RunKeys(true, true);
    ASSERT_FALSE(slow.walked.empty());
    EXPECT_EQ(slow.walked[0], "abc[] def[] ghi[jkl,] ");
    ASSERT_EQ(quick.walked.size(), slow.walked.size());
    for (size_t i = 0; i < quick.walked.size(); ++i)
        EXPECT_EQ(quick.walked[i], slow.walked[i]) << "step " << i << " of the undo and redo walk";
    EXPECT_NE(slow.autosave.find("jklmno"), std::string::npos);
    EXPECT_TRUE(quick.autosave == slow.autosave);
}

// A large map opened from the library, keys typed into it at once: its oldest step is printed apart
// while they come. That step is the text the stored text gives, the autosave file holds the stored
// text, the first edit's step holds anew little more than the piece the edit changed, and undo
// goes back to the opened map, redo to the edit.
TEST_F(LargeMapKeys, AKeyTypedIntoALargeMapJustOpenedSharesTheOpenedStepAndUndoGoesBackToIt)
{
    const auto [id, stored] = SavedLargeMapAfterRestart();
    ASSERT_GT(id, 0);
    CMapDocument read;
    ASSERT_TRUE(read.LoadMapXmlText(CString(stored)));
    const std::string fromStored = read.MapToSnapshotXml().str();

    Frame().OpenOrActivateItem(id);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    ASSERT_TRUE(doc.CommitsPrintedApart());
    EXPECT_FALSE(doc.CanUndo());
    map->View().Canvas().SelectNode(doc.RightRoot);
    map->View().SetFocus();
    backend.PressKey(VK_INSERT);
    backend.TypeText("abc");
    backend.PressKey(VK_RETURN);
    Settle();
    doc.SettleCommit();
    EXPECT_EQ(NewNodes(doc), "abc[] ");
    ASSERT_GE(doc.UndoList.size(), 2u);
    EXPECT_TRUE(doc.UndoList.back() == fromStored);
    EXPECT_TRUE(doc.UndoList.front() == doc.MapToSnapshotXml());
    std::set<const char*> opened;
    for (const ChunkedText::Piece& piece : doc.UndoList.back().Pieces())
        opened.insert(piece.data());
    size_t fresh = 0;
    for (const ChunkedText::Piece& piece : doc.UndoList.front().Pieces())
        fresh += opened.count(piece.data()) ? 0 : piece.size();
    EXPECT_LT(fresh, doc.UndoList.front().size() / 8);

    for (size_t undos = doc.UndoList.size() - 1; undos > 0; --undos) {
        backend.PressKey('Z', headless::kControl);
        Settle();
    }
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.MapToSnapshotXml().str(), fromStored);
    EXPECT_TRUE(WaitForAutosave(doc, fromStored));
    while (!doc.RedoList.empty()) {
        backend.PressKey('Y', headless::kControl);
        Settle();
    }
    EXPECT_EQ(NewNodes(doc), "abc[] ");
}

// The autosave file of a large map just opened is the stored text as the opening wrote it: the
// step printed apart afterwards leaves it alone.
TEST_F(LargeMapKeys, TheAutosaveFileOfALargeMapJustOpenedHoldsItsStoredText)
{
    const auto [id, stored] = SavedLargeMapAfterRestart();
    ASSERT_GT(id, 0);
    Frame().OpenOrActivateItem(id);
    Settle();
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    // The stored text with lines ended CR LF, up to the map's end, before which the file holds the
    // library item (the row's gaps, and the spaces after the map's end, are kept).
    std::string start;
    for (char c : std::string_view(stored).substr(0, stored.rfind("</Map>")))
        start += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::optional<std::string> file =
        WaitForFile(AutosavePathOf(doc), [&](const std::string& bytes) { return bytes.starts_with(start); });
    ASSERT_TRUE(file);
    struct stat before {};
    ASSERT_EQ(::stat(AutosavePathOf(doc).c_str(), &before), 0);
    doc.SettleCommit();
    ASSERT_EQ(doc.UndoList.size(), 1u);
    EXPECT_FALSE(doc.UndoList.back().IsEmpty());
    EXPECT_TRUE(files::ReadAll(AutosavePathOf(doc)).value_or("") == *file);
    struct stat after {};
    ASSERT_EQ(::stat(AutosavePathOf(doc).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}
