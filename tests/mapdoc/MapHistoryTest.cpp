#include "MapFixtures.h"
#include "tests/mapdoc/AutosaveWait.h"
#include "tests/mapview/LargeMap.h"

#include "mapdoc/AutosaveSummary.h"
#include "mapdoc/MapPlainText.h"
#include "mapdoc/MapText.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <deque>
#include <set>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

unsigned Permissions(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

struct MapHistory : ::testing::Test {
    FakeMapHost host;
    CMapDocument doc{&host};
    std::string folder = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/data";

    void SetUp() override { doc.SetDataFolder(CString(folder)); }
    void TearDown() override { doc.OnNcDestroy(); }

    std::string AutosavePath() const { return files::NativePath((doc.DataFolder + doc.AutosaveName).view()); }
    void Edit(const char* title)
    {
        doc.AppendChild(doc.RightRoot, CString(title), 0, true, false);
        doc.CommitChange(0);
    }
};

} // namespace

TEST_F(MapHistory, OpeningCommitTakesTheFirstSnapshot)
{
    doc.CommitChange(1);
    EXPECT_EQ(doc.UndoList.size(), 1u);
    EXPECT_EQ(doc.Modified, 0);
    EXPECT_EQ(host.tabMarks, 0);
    EXPECT_TRUE(std::filesystem::exists(AutosavePath()));
}

TEST_F(MapHistory, ElevenSnapshotsAndTenUndos)
{
    doc.CommitChange(1);
    for (int i = 0; i < 12; ++i)
        Edit(std::to_string(i).c_str());
    EXPECT_EQ(doc.UndoList.size(), 11u);
    for (int i = 0; i < 10; ++i)
        doc.OnUndo();
    EXPECT_EQ(ChildTitles(doc.RightRoot), "0,1");
    EXPECT_EQ(doc.RedoList.size(), 10u);
    doc.OnUndo();  // a single snapshot left: nothing happens
    EXPECT_EQ(ChildTitles(doc.RightRoot), "0,1");
    EXPECT_EQ(doc.UndoList.size(), 1u);
    ExpectConsistent(doc);
}

TEST_F(MapHistory, UndoRedoAndAnEditInBetween)
{
    doc.CommitChange(1);
    Edit("a");
    Edit("b");
    const CString afterB = doc.MapToSnapshotXml();
    doc.OnUndo();
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a");
    const auto redoBefore = doc.RedoList;
    doc.OnUndo();
    doc.OnRedo();
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a");
    EXPECT_EQ(doc.RedoList, redoBefore);
    doc.OnRedo();
    EXPECT_EQ(doc.MapToSnapshotXml(), afterB);
    EXPECT_TRUE(doc.RedoList.empty());
    doc.OnRedo();  // nothing left to redo
    EXPECT_EQ(doc.MapToSnapshotXml(), afterB);

    doc.OnUndo();
    Edit("c");
    EXPECT_TRUE(doc.RedoList.empty());
    EXPECT_EQ(ChildTitles(doc.RightRoot), "a,c");
    ExpectConsistent(doc);
}

TEST_F(MapHistory, TabIsMarkedOnceAndUndoKeepsTheMapModified)
{
    doc.CommitChange(1);
    Edit("a");
    Edit("b");
    EXPECT_EQ(host.tabMarks, 1);
    EXPECT_EQ(doc.Modified, 1);
    doc.TakeSaveTexts();
    EXPECT_EQ(doc.Modified, 0);
    doc.OnUndo();  // the map now differs from the saved one
    EXPECT_EQ(doc.Modified, 1);
    EXPECT_EQ(host.tabMarks, 2);
    doc.OnRedo();
    EXPECT_EQ(doc.Modified, 1);
    EXPECT_EQ(host.tabMarks, 2);
}

TEST_F(MapHistory, SaveHandsFullTextAndStructuredRows)
{
    CTreeNode* a = doc.AppendChild(doc.RightRoot, "it's; drop table", 0, true, false);
    a->Symbol.Shown = 1;
    a->Symbol.Id = 12;
    doc.AppendChild(a, "deep", 0, true, false);
    doc.AppendChild(doc.LeftRoot, "left", 0, true, false);
    const MapSaveTexts texts = doc.TakeSaveTexts();
    EXPECT_EQ(texts.FullXml, doc.ExportMapXml());
    // One row per node: the central topic once (LeftRoot is the same topic).
    ASSERT_EQ(texts.Rows.size(), 4u);
    const NodeIndexRow& row = texts.Rows[1];
    EXPECT_EQ(row.Title, "it's; drop table");
    EXPECT_EQ(row.FirstLevel, 1);
    EXPECT_EQ(row.Icon, 12);
    EXPECT_EQ(row.Code, a->Code);
    EXPECT_EQ(texts.Rows[0].FirstLevel, 0);  // the centre
    EXPECT_EQ(texts.Rows[2].FirstLevel, 0);
    EXPECT_EQ(texts.Rows[3].Title, "left");
    EXPECT_EQ(texts.Rows[3].FirstLevel, 1);
}

// A large map's plain text and rows are taken beside its XML, on a thread of their own: what the
// save gets is still what each of them gives alone, in the same order, and the map counts as saved.
TEST_F(MapHistory, ALargeMapsSaveTextsAreWhatEachGivesAlone)
{
    int made = 0;
    for (int b = 0; b < 400; ++b) {
        CTreeNode* branch = doc.AppendChild(b % 3 ? doc.RightRoot : doc.LeftRoot,
                                            CString("branch " + std::to_string(b) + "\nsecond line"), 0, true, false);
        ++made;
        for (int l = 0; l < 60; ++l, ++made) {
            CTreeNode* leaf = doc.AppendChild(branch, CString("leaf " + std::to_string(made)), 0, true, false);
            leaf->Symbol.Shown = made % 7 == 0 ? 1 : 0;
            leaf->Symbol.Id = made % 40;
        }
    }
    ASSERT_GT(made, 20000);
    doc.Modified = 1;
    const std::string xml(doc.ExportMapXml().view());
    const std::string plain(MapPlainText(doc).GetMapPlainText().view());
    doc.BuildNodeIndexRows();
    const std::vector<NodeIndexRow> rows = doc.NodeRowList;
    const MapSaveTexts texts = doc.TakeSaveTexts();
    EXPECT_TRUE(texts.FullXml == xml);
    EXPECT_TRUE(texts.PlainText.view() == plain);
    ASSERT_EQ(texts.Rows.size(), rows.size());
    ASSERT_EQ(rows.size(), static_cast<size_t>(made) + 1);
    for (size_t at = 0; at < rows.size(); ++at) {
        SCOPED_TRACE(at);
        EXPECT_EQ(texts.Rows[at].Title, rows[at].Title);
        EXPECT_EQ(texts.Rows[at].FirstLevel, rows[at].FirstLevel);
        EXPECT_EQ(texts.Rows[at].Icon, rows[at].Icon);
        EXPECT_EQ(texts.Rows[at].Code, rows[at].Code);
    }
    EXPECT_EQ(doc.Modified, 0);
}

// A commit after its memory was made ready (as an import does) keeps the same undo step and
// autosave file as one without, whatever the room was made for: fewer nodes than the map holds,
// as many, or more; titles long enough to fill the buffers the threads print in.
TEST_F(MapHistory, ARoomMadeReadyForACommitChangesNothingItKeeps)
{
    int made = 0;
    for (int b = 0; b < 300; ++b) {
        CTreeNode* branch = doc.AppendChild(b % 4 ? doc.RightRoot : doc.LeftRoot,
                                            CString("branch " + std::to_string(b)), 0, true, false);
        for (int l = 0; l < 80; ++l, ++made) {
            const std::string title = l % 3 == 0 ? std::string(1500, static_cast<char>('a' + l % 26)) : "leaf";
            doc.AppendChild(branch, CString(title + std::to_string(made)), 0, true, false);
        }
    }
    ASSERT_GT(made, 20000);
    const std::string expected(doc.MapToSnapshotXml().view());
    std::string expectedFile;  // the autosave file ends its lines with CR LF
    for (char c : expected)
        expectedFile += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const size_t nodes : {size_t{100}, doc.NodeCount(), doc.NodeCount() * 3}) {
        SCOPED_TRACE(nodes);
        doc.PrepareSnapshotRoom(nodes);
        doc.CommitChangeWhile(0, [] {});
        ASSERT_FALSE(doc.UndoList.empty());
        EXPECT_TRUE(doc.UndoList.front() == expected);
        const auto autosaved = WaitForAutosave(doc);
        ASSERT_TRUE(autosaved);
        // The undo step's text, with what it leaves out put in before the map's end.
        const size_t end = expectedFile.rfind("</Map>");
        EXPECT_TRUE(autosaved->starts_with(std::string_view(expectedFile).substr(0, end)));
        EXPECT_TRUE(autosaved->ends_with("</Map>\r\n"));
    }
    // A room made ready and not used is let go by the next commit.
    doc.PrepareSnapshotRoom(doc.NodeCount());
    Edit("after");
    EXPECT_TRUE(doc.UndoList.front() == doc.MapToSnapshotXml());
}

TEST_F(MapHistory, AutosaveFileLife)
{
    EXPECT_EQ(doc.AutosaveName.Left(2), "\\f");
    EXPECT_EQ(doc.AutosaveName.Right(4), ".txx");
    doc.RightRoot->Title.Text = "50% done";
    doc.CommitChange(1);
    auto bytes = WaitForAutosave(doc);
    ASSERT_TRUE(bytes);
    // The undo step's text with CR LF, and the map's connection words and digests (none here)
    // before its end.
    std::string expected;
    const CString step = doc.UndoList.front().Joined();
    for (char c : step.view())
        expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    expected.insert(expected.rfind("</Map>"), "\t<CurvSet />\r\n\t<Digest1>\r\n\t\t<Digest Text=\"\" />\r\n\t</Digest1>\r\n"
                                              "\t<Digest2>\r\n\t\t<Digest Text=\"\" />\r\n\t</Digest2>\r\n");
    EXPECT_EQ(*bytes, expected);
    EXPECT_EQ(Permissions(AutosavePath()), 0600u);
    EXPECT_EQ(Permissions(folder), 0700u);

    Edit("more");
    bytes = WaitForAutosave(doc);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("more"), std::string::npos);

    doc.OnNcDestroy();
    EXPECT_FALSE(std::filesystem::exists(AutosavePath()));
    doc.OnNcDestroy();  // nothing left to delete
}

TEST_F(MapHistory, AutosaveNamesAreUnique)
{
    doc.CommitChange(1);
    CMapDocument second;
    second.SetDataFolder(CString(folder));
    EXPECT_NE(second.AutosaveName, doc.AutosaveName);

    // A file left by an earlier run under the name this map would take is not touched.
    CMapDocument third;
    third.SetDataFolder(CString(folder));
    const std::string taken = files::NativePath((third.DataFolder + third.AutosaveName).view());
    std::ofstream(taken) << "recovered";
    third.CommitChange(1);
    EXPECT_EQ(*files::ReadAll(taken), "recovered");
    EXPECT_NE(third.AutosaveName.Mid(1), CString(std::filesystem::path(taken).filename().string()));
    EXPECT_TRUE(std::filesystem::exists(files::NativePath((third.DataFolder + third.AutosaveName).view())));
    third.OnNcDestroy();
    second.OnNcDestroy();
}

TEST_F(MapHistory, NothingIsWrittenWithoutDataFolder)
{
    CMapDocument loose;
    const auto before = std::filesystem::current_path();
    loose.CommitChange(1);
    EXPECT_EQ(loose.UndoList.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/") / files::NativePath(loose.AutosaveName.view())));
    EXPECT_FALSE(std::filesystem::exists(before / files::NativePath(loose.AutosaveName.Mid(1).view())));
}

TEST_F(MapHistory, UndoKeepsWhatSnapshotsDoNotCarry)
{
    BuildSampleMap(doc);
    doc.CommitChange(1);
    CTreeNode* b = doc.RightRoot->FirstChild->NextSibling;
    doc.AppendChild(b, "x", 0, true, false);
    doc.CommitChange(0);
    doc.OnUndo();
    doc.OnRedo();
    doc.OnUndo();
    ExpectConsistent(doc);

    // Connection words, digests and pictures survive the reload...
    b = doc.RightRoot->FirstChild->NextSibling;
    EXPECT_EQ(doc.NodeArms[0].InUse, 1);
    EXPECT_EQ(doc.NodeArms[0].Target, b);
    EXPECT_EQ(doc.Digest1, Gbk("摘要一"));
    EXPECT_EQ(doc.Sounds[3].Data, "534E44");
    ASSERT_EQ(doc.ImageNodes.size(), 1u);
    auto* picture = static_cast<CImageNode*>(doc.ImageNodes.begin()->Node);
    EXPECT_EQ(picture->Image.Bytes, std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(picture->ImageType, "PNG");
    // ...and so does the relation line to the free node, whose code is kept.
    CBasicNode* free = doc.FindNodeByCode("N6");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(doc.RelationLines[0].End, free);

    // The next save stores all of it again.
    CMapDocument fresh;
    BuildSampleMap(fresh);
    EXPECT_EQ(WithoutArchives(doc.ExportMapXml().str()), WithoutArchives(fresh.ExportMapXml().str()));
    EXPECT_EQ(doc.RightRoot->FirstChild->NextSibling->Attachment.Text, Gbk("打包的附件文字"));
}

TEST_F(MapHistory, ConnectionWordWaitsForItsNode)
{
    doc.CommitChange(1);
    CTreeNode* a = doc.AppendChild(doc.RightRoot, "a", 0, true, false);
    doc.CommitChange(0);
    doc.NodeArms[0].InUse = 1;
    doc.NodeArms[0].Target = a;
    const CString code = a->Code;
    doc.OnUndo();  // a is gone; the word has nothing to stand on
    EXPECT_EQ(doc.NodeArms[0].Target, nullptr);
    EXPECT_EQ(doc.ExportMapXml().Find("<Curv "), -1);
    doc.OnRedo();  // a is back, and the word with it
    ASSERT_NE(doc.NodeArms[0].Target, nullptr);
    EXPECT_EQ(doc.NodeArms[0].Target->Code, code);
    ExpectConsistent(doc);
}

TEST_F(MapHistory, UndoRestoresTheCentralTopicsOwnFields)
{
    doc.CommitChange(1);
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot}) {
        root->Memo = std::make_unique<CMemoNode>("centre");
        root->Font = "Arial";
        root->Size = 140;
        root->Password = 2;
        root->Blink = 1;
    }
    doc.CommitChange(0);
    CMapDocument reopened;
    ASSERT_TRUE(reopened.LoadMapXmlText(doc.ExportMapXml()));
    for (CTreeNode* root : {reopened.RightRoot, reopened.LeftRoot}) {
        ASSERT_NE(root->Memo, nullptr);
        EXPECT_EQ(root->Memo->Text, "centre");
        EXPECT_EQ(root->Font, "Arial");
        EXPECT_EQ(root->Size, 140);
        EXPECT_EQ(root->Password, 2);
        EXPECT_EQ(root->Blink, 1);
    }
    doc.OnUndo();
    EXPECT_EQ(doc.RightRoot->Memo, nullptr);
    EXPECT_EQ(doc.RightRoot->Size, 100);
    EXPECT_EQ(doc.RightRoot->Password, 0);
    doc.OnRedo();
    ASSERT_NE(doc.LeftRoot->Memo, nullptr);
    EXPECT_EQ(doc.LeftRoot->Font, "Arial");
}

TEST_F(MapHistory, MovingToAnotherFolderLeavesNoFileBehind)
{
    doc.CommitChange(1);
    const std::string first = AutosavePath();
    ASSERT_TRUE(std::filesystem::exists(first));
    doc.SetDataFolder(CString(folder + "2"));
    doc.CommitChange(0);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(AutosavePath()));
}

// A map opened from its stored text has the history an eager first commit gives it: undoing
// back to the opened map gives it back byte for byte, however many steps lie between, and a
// history that has let the opened map drop out still undoes and redoes its own steps.
TEST_F(MapHistory, AnOpenedMapIsWhatUndoGivesBack)
{
    CMapDocument sample;
    BuildSampleMap(sample);
    sample.RightRoot->FirstChild->Hgap = 37;
    sample.RightRoot->FirstChild->Vshift = -12;
    const CString stored = sample.ExportMapXml();
    struct Case {
        int edits;
        const char* afterUndos;  // right side's titles once every possible undo is done
    };
    for (const Case c : {Case{1, "甲,乙"}, Case{3, "甲,乙"}, Case{10, "甲,乙"}, Case{12, "甲,乙,0,1"}}) {
        SCOPED_TRACE(c.edits);
        // Each case opens the map into a document of its own, as a new tab does.
        CMapDocument map{&host};
        map.SetDataFolder(CString(folder));
        ASSERT_TRUE(map.LoadMapXmlText(stored));
        const CString opened = map.MapToSnapshotXml();
        map.CommitOpened(stored);
        EXPECT_EQ(map.UndoList.size(), 1u);
        EXPECT_EQ(map.Modified, 0);
        EXPECT_TRUE(std::filesystem::exists(files::NativePath((map.DataFolder + map.AutosaveName).view())));
        for (int i = 0; i < c.edits; ++i) {
            map.AppendChild(map.RightRoot, CString(std::to_string(i).c_str()), 0, true, false);
            map.CommitChange(0);
        }
        const CString last = map.MapToSnapshotXml();
        while (map.UndoList.size() > 1)
            map.OnUndo();
        EXPECT_EQ(ChildTitles(map.RightRoot), c.afterUndos);
        if (c.edits <= 10) {
            EXPECT_EQ(map.MapToSnapshotXml(), opened);
            EXPECT_EQ(map.UndoList.front(), opened);
            EXPECT_EQ(map.RightRoot->FirstChild->Hgap, 37);
            EXPECT_EQ(map.RightRoot->FirstChild->Vshift, -12);
        }
        while (!map.RedoList.empty())
            map.OnRedo();
        EXPECT_EQ(map.MapToSnapshotXml(), last);
        ExpectConsistent(map);
        map.OnNcDestroy();
    }
}

// What a crash leaves behind is the whole map: whichever step wrote the autosave file last (a
// commit, an undo or a redo, the opening of a stored text, a save), the file reads back as the
// map that a save would have stored, pictures, connection words, digests and sounds included,
// and it names the library item the map is stored as.
TEST_F(MapHistory, TheAutosaveFileReadsBackAsTheWholeMap)
{
    const std::string picture = "\x89PNG\r\n\x1a\n" + std::string(3000, '\x7f') + std::string(1, '\0') + "end";
    BuildSampleMap(doc);
    const LibraryName here{"00112233445566778899aabbccddeeff", Gbk("/home/u/资料 & \"库\"/Vidadara.mapx")};
    doc.SetLibrary(here);
    doc.StoredAs = CMapDocument::LibraryItem{42, Gbk("计划"), "1765000000"};
    doc.CommitChange(1);
    auto edit = [this](const char* title) {
        doc.AppendChild(doc.RightRoot, Gbk(title), 0, true, false);
        doc.CommitChange(0);
    };
    struct Step {
        const char* name;
        std::function<void()> run;
        int storedAs;  // the item the file names
    };
    const Step steps[] = {
        {"a commit", [&] { edit("丁"); }, 42},
        {"a second picture and a new connection word",
         [&] {
             doc.AddImageNodeFromData(-40, 70, picture, "PNG");
             CNodeArm& arm = doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())];
             arm.InUse = 1;
             arm.Target = doc.RightRoot->FirstChild;
             arm.Text = Gbk("所以 <也>");
             doc.Digest2 = Gbk("新的摘要 & 更多");
             doc.CommitChange(0);
         },
         42},
        {"an undo", [&] { doc.OnUndo(); }, 42},
        {"a redo", [&] { doc.OnRedo(); }, 42},
        {"a save as another item",
         [&] { doc.SavedAs(CMapDocument::LibraryItem{43, Gbk("另存"), "1765000100"},
                           doc.TakeSaveTexts().FullXml); },
         43},
        {"a commit after the save", [&] { edit("戊"); }, 43},
        {"a never saved map", [&] { doc.StoredAs = {}; edit("己"); }, 0},
        {"saved again, then its store replaced by another library's",
         [&] {
             doc.SavedAs(CMapDocument::LibraryItem{44, Gbk("再存"), "1765000200"}, ChunkedText());
             doc.SetLibrary(LibraryName{"ffeeddccbbaa99887766554433221100", here.path});
             ASSERT_EQ(doc.StoredAs.Id, 0);
             edit("庚");
         },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // The file once it reads back as the map (after a save, it holds the saved text).
        const auto readsBack = [&](const std::string&) {
            FakeMapHost host;
            CMapDocument read(&host);
            return read.LoadMapXmlFile(CString(AutosavePath())) &&
                   WithoutArchives(read.ExportMapXml().str()) == WithoutArchives(doc.ExportMapXml().str());
        };
        ASSERT_TRUE(WaitForFile(AutosavePath(), readsBack));
        FakeMapHost otherHost;
        CMapDocument recovered(&otherHost);
        ASSERT_TRUE(recovered.LoadMapXmlFile(CString(AutosavePath())));
        EXPECT_EQ(WithoutArchives(recovered.ExportMapXml().str()), WithoutArchives(doc.ExportMapXml().str()));
        EXPECT_EQ(recovered.StoredAsInText.Id, step.storedAs);
        if (step.storedAs > 0) {
            EXPECT_EQ(recovered.StoredAsInText.Name, doc.StoredAs.Name);
            EXPECT_EQ(recovered.StoredAsInText.Date, doc.StoredAs.Date);
        }
        EXPECT_TRUE(recovered.LibraryInText == doc.Library());
        ExpectConsistent(recovered);
        // What start-up finds in the file without reading the map.
        const AutosaveSummary summary = AutosaveSummary::Read(AutosavePath());
        EXPECT_TRUE(summary.library == doc.Library()) << summary.library.id.str() << " " << summary.library.path.str();
        EXPECT_EQ(summary.itemId, step.storedAs);
        EXPECT_EQ(summary.itemName, step.storedAs > 0 ? doc.StoredAs.Name : CString());
        EXPECT_EQ(summary.topic, doc.RightRoot->Title.Text);
    }
    // The pictures came back as their bytes, not as places in a pool.
    FakeMapHost otherHost;
    CMapDocument recovered(&otherHost);
    ASSERT_TRUE(recovered.LoadMapXmlFile(CString(AutosavePath())));
    std::vector<std::string> pictures;
    for (const auto& entry : recovered.ImageNodes)
        pictures.push_back(static_cast<const CImageNode*>(entry.Node)->Image.Bytes);
    EXPECT_EQ(pictures, (std::vector<std::string>{std::string("\x89PNG\r\n\x1a\n", 8), picture}));
    EXPECT_EQ(recovered.Digest2, Gbk("新的摘要 & 更多"));

    // A stored text just opened is written as it is, with the item it came from.
    CMapDocument opened(&host);
    opened.SetDataFolder(CString(folder));
    const CString stored = doc.ExportMapXml();
    ASSERT_TRUE(opened.LoadMapXmlText(stored));
    opened.StoredAs = CMapDocument::LibraryItem{7, Gbk("打开的"), "1700000000"};
    opened.CommitOpened(stored);
    ASSERT_TRUE(WaitForAutosave(opened, stored.view()));
    CMapDocument again(&otherHost);
    ASSERT_TRUE(again.LoadMapXmlFile(opened.DataFolder + opened.AutosaveName));
    EXPECT_EQ(WithoutArchives(again.ExportMapXml().str()), WithoutArchives(stored.str()));
    EXPECT_EQ(again.StoredAsInText.Id, 7);
    EXPECT_EQ(again.StoredAsInText.Name, Gbk("打开的"));
    opened.OnNcDestroy();
}

// A large map's commit is printed on a thread of its own; the autosave file it writes still holds
// the pictures' bytes, the connection words, the digests and the library item.
TEST_F(MapHistory, ALargeMapsCommitPrintedApartWritesTheWholeMapToTheAutosaveFile)
{
    const std::string picture = "\x89PNG\r\n\x1a\n" + std::string(2000, '\x51') + "end";
    BuildSampleMap(doc);
    for (int i = 0; i < 20000; ++i)
        doc.AppendChild(doc.RightRoot, Gbk("节点"), 0, false, false);
    doc.StoredAs = CMapDocument::LibraryItem{42, Gbk("大图"), "1765000000"};
    doc.CommitChange(1);
    doc.AddImageNodeFromData(-40, 70, picture, "PNG");
    CNodeArm& arm = doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())];
    arm.InUse = 1;
    arm.Target = doc.RightRoot->FirstChild;
    arm.Text = Gbk("因为");
    doc.Digest1 = Gbk("大图的摘要");
    doc.CommitChangeApart(0);
    ASSERT_TRUE(WaitForAutosave(doc));
    FakeMapHost otherHost;
    CMapDocument recovered(&otherHost);
    ASSERT_TRUE(recovered.LoadMapXmlFile(CString(AutosavePath())));
    EXPECT_EQ(WithoutArchives(recovered.ExportMapXml().str()), WithoutArchives(doc.ExportMapXml().str()));
    EXPECT_EQ(recovered.StoredAsInText.Id, 42);
    EXPECT_EQ(recovered.Digest1, Gbk("大图的摘要"));
    std::vector<std::string> pictures;
    for (const auto& entry : recovered.ImageNodes)
        pictures.push_back(static_cast<const CImageNode*>(entry.Node)->Image.Bytes);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back(), picture);
}

namespace {

// A palette as the program's left bar keeps it in memory: a picture handed over is what it gives
// for that symbol afterwards; a fresh one (a program just started) has none of a map's.
struct PaletteHost : FakeMapHost {
    std::map<int, std::string> pictures;

    std::string GetSymbolIcon(int index) override
    {
        const auto found = pictures.find(index);
        return found == pictures.end() ? std::string() : found->second;
    }
    bool SetCustomSymbolIcon(int index, const std::string& bytes) override
    {
        FakeMapHost::SetCustomSymbolIcon(index, bytes);
        pictures[index] = bytes;
        return true;
    }
};

} // namespace

// A map brought custom symbol pictures in that the palette keeps only in memory: after a crash the
// autosave file gives them back to the fresh palette, so the recovered map shows them and a save
// of it stores them, also when it is recovered a second time, whether its commit was printed on
// this thread or apart (a large map).
TEST_F(MapHistory, TheAutosaveFileGivesBackTheCustomSymbolPicturesAMapBroughtIn)
{
    PaletteHost source;
    source.pictures = {{1850, std::string("ICO\0\xFF\x01", 7)}, {1901, std::string(300, '\xA5') + "end"}};
    CMapDocument made(&source);
    BuildSampleMap(made);
    for (const int symbol : {1850, 1901, 1850}) {
        CTreeNode* node = made.AppendChild(made.RightRoot, Gbk("符号"), 0, false, false);
        node->Symbol.Shown = 1;
        node->Symbol.Id = symbol;
    }
    const CString imported = made.ExportMapXml();
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "a large map's commit printed apart" : "a commit");
        PaletteHost palette;
        CMapDocument map(&palette);
        map.SetDataFolder(CString(folder));
        ASSERT_TRUE(map.LoadMapXmlText(imported));
        ASSERT_EQ(palette.pictures, source.pictures);
        for (int i = 0; large && i < 20000; ++i)
            map.AppendChild(map.RightRoot, Gbk("节点"), 0, false, false);
        map.CommitChange(1);
        map.AppendChild(map.RightRoot, Gbk("丁"), 0, true, false);
        map.CommitChangeApart(0);
        ASSERT_TRUE(WaitForAutosave(map));
        const std::string left = files::NativePath((map.DataFolder + map.AutosaveName).view());

        PaletteHost restarted;
        CMapDocument recovered(&restarted);
        ASSERT_TRUE(recovered.LoadMapXmlFile(CString(left)));
        EXPECT_EQ(restarted.pictures, source.pictures);
        const std::string text = recovered.ExportMapXml().str();
        EXPECT_EQ(WithoutArchives(text), WithoutArchives(map.ExportMapXml().str()));
        for (const auto& [symbol, picture] : source.pictures)
            EXPECT_NE(text.find("ImageBin=\"" + BytesToHexText(picture) + "\""), std::string::npos) << symbol;

        // Recovered, edited and lost again: its own autosave file holds them too.
        recovered.SetDataFolder(CString(folder));
        recovered.CommitChange(1);
        ASSERT_TRUE(WaitForAutosave(recovered));
        PaletteHost again;
        CMapDocument second(&again);
        ASSERT_TRUE(second.LoadMapXmlFile(recovered.DataFolder + recovered.AutosaveName));
        EXPECT_EQ(again.pictures, source.pictures);
        EXPECT_EQ(WithoutArchives(second.ExportMapXml().str()), WithoutArchives(text));
        recovered.OnNcDestroy();
        map.OnNcDestroy();
    }
}

namespace {

// The autosave file the whole text `text` of a map without connection words, digests or library
// item was written as: its lines with CR LF, and the empty sets the light text leaves out before
// the map's end.
std::string AutosaveFileOf(const std::string& text)
{
    std::string file;
    for (char c : text)
        file += c == '\n' ? std::string("\r\n") : std::string(1, c);
    file.insert(file.rfind("</Map>"), "\t<CurvSet />\r\n\t<Digest1>\r\n\t\t<Digest Text=\"\" />\r\n\t</Digest1>\r\n"
                                      "\t<Digest2>\r\n\t\t<Digest Text=\"\" />\r\n\t</Digest2>\r\n");
    return file;
}

// The bytes of `step`'s pieces that `before` does not hold.
size_t NewBytes(const ChunkedText& step, const ChunkedText& before)
{
    std::set<const char*> kept;
    for (const ChunkedText::Piece& piece : before.Pieces())
        kept.insert(piece.data());
    size_t bytes = 0;
    for (const ChunkedText::Piece& piece : step.Pieces())
        if (!kept.count(piece.data()))
            bytes += piece.size();
    return bytes;
}

} // namespace

// Each autosave writes over the file the one before it left aside: a text shorter than the one
// that file held leaves none of the longer one's bytes behind it, and closing the map leaves
// nothing of its writes in the folder.
TEST_F(MapHistory, EachAutosaveFileHoldsItsOwnTextWholeAndClosingLeavesNoWriteBehind)
{
    const std::string name = std::filesystem::path(AutosavePath()).filename().string();
    for (const std::string& title : {std::string(20000, 'L'), std::string(30000, 'M'), std::string("s"),
                                     std::string(""), std::string(5000, 'T')}) {
        doc.RightRoot->Title.Text = CString(title);
        doc.CommitChange(0);
        const std::string expected = AutosaveFileOf(std::string(doc.UndoList.front().Joined().view()));
        EXPECT_EQ(WaitForAutosave(doc).value_or(""), expected) << title.size();
    }
    doc.OnNcDestroy();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with(name)) << entry.path();
}

// Undo steps are kept as pieces that steps share, but what they hold is what the whole text
// printed at each edit holds: after every kind of edit, on a map printed whole and on one printed
// in pieces, committed at once or apart, the history (its steps in order, as an undo reads them)
// and the autosave file are those of the whole texts, and an undo and a redo read back the whole
// texts of the steps they go to. A step of the large map holds anew little more than what its edit
// changed.
TEST_F(MapHistory, StepsKeptAsSharedPiecesHoldTheWholeTextsOfEveryEdit)
{
    struct Edit {
        const char* name;
        std::function<void(CMapDocument&)> apply;
    };
    const auto deep = [](CMapDocument& d) { return d.RightRoot->FirstChild->NextSibling->FirstChild; };
    const std::vector<Edit> edits = {
        {"a title typed", [&](CMapDocument& d) { deep(d)->Title.Text = Gbk("改了的标题 <&\"'>"); }},
        {"a node added", [&](CMapDocument& d) { d.AppendChild(deep(d), CString("new leaf"), 0, true, false); }},
        {"a memo added", [&](CMapDocument& d) { deep(d)->Memo = std::make_unique<CMemoNode>(Gbk("备注\n第二行")); }},
        {"numbers and colours", [&](CMapDocument& d) {
             deep(d)->Hgap += 7;
             d.LeftRoot->FirstChild->Color = RGB(1, 2, 3);
             d.LeftRoot->FirstChild->Open = !d.LeftRoot->FirstChild->Open;
         }},
        {"nothing changed", [](CMapDocument&) {}},
        {"a branch deleted", [](CMapDocument& d) { d.DeleteBranch(d.LeftRoot->FirstChild->NextSibling, false); }},
        {"a node taken out, its children kept", [&](CMapDocument& d) { d.DeleteNodeKeepChildren(deep(d), false); }},
        {"a first-level branch added", [](CMapDocument& d) {
             d.InsertFirstChild(d.RightRoot, CString("first"), 0, true, false);
         }},
        {"a parent put above", [&](CMapDocument& d) { d.InsertParent(deep(d), CString("above"), 0, true, false); }},
        {"a free node and a relation line", [](CMapDocument& d) {
             d.AddFloatNode(5, 6, CString("free"), 0);
             CLinkLine& line = d.RelationLines[static_cast<size_t>(d.TakeLineSlot())];
             line.Start = d.RightRoot->FirstChild;
             line.End = d.LeftRoot->FirstChild;
         }},
        {"the central topic renamed", [](CMapDocument& d) { d.RightRoot->Title.Text = CString("centre"); }},
    };
    for (const int leaves : {20, 2000}) {
        SCOPED_TRACE(leaves);
        doc.NewMap();
        doc.UndoList.clear();
        doc.RedoList.clear();
        for (int b = 0; b < 12; ++b) {
            CTreeNode* branch = doc.AppendChild(b % 2 ? doc.LeftRoot : doc.RightRoot,
                                                CString("branch " + std::to_string(b)), 0, true, false);
            // The large map's leaves are long enough for the pieces of its first text to go into
            // blocks of huge pages.
            for (int l = 0; l < leaves; ++l)
                doc.AppendChild(branch, Gbk("叶子 " + std::to_string(l) + std::string(leaves > 1000 ? 120 : 0, 'x')), 0,
                                true, false);
        }
        EXPECT_EQ(doc.NodeCount() >= kLargeMapNodes, leaves > 1000);
        doc.CommitChange(1);
        std::deque<std::string> whole{doc.MapToSnapshotXml().str()};
        for (size_t at = 0; at < edits.size(); ++at) {
            SCOPED_TRACE(edits[at].name);
            edits[at].apply(doc);
            const ChunkedText before = doc.UndoList.front();
            if (at % 2)
                doc.CommitChange(0);
            else
                doc.CommitChangeApart(0);
            doc.SettleCommit();
            whole.push_front(doc.MapToSnapshotXml().str());
            if (whole.size() > 11)
                whole.pop_back();
            ASSERT_EQ(doc.UndoList.size(), whole.size());
            for (size_t step = 0; step < whole.size(); ++step)
                EXPECT_TRUE(doc.UndoList[step] == whole[step]) << "step " << step;
            EXPECT_EQ(WaitForAutosave(doc).value_or(""), AutosaveFileOf(whole.front()));
            if (leaves > 1000) {
                EXPECT_LT(NewBytes(doc.UndoList.front(), before), doc.UndoList.front().size() / 4);
            }
        }
        // Back through the whole history and forward again: each step reads back as its whole text.
        for (size_t step = 1; step < whole.size(); ++step) {
            doc.OnUndo();
            EXPECT_EQ(doc.MapToSnapshotXml().str(), whole[step]) << "undo " << step;
            EXPECT_TRUE(doc.RedoList.front() == whole[step - 1]);
            EXPECT_EQ(WaitForAutosave(doc, whole[step]).value_or(""), AutosaveFileOf(whole[step]));
        }
        for (size_t step = whole.size() - 1; step > 0; --step) {
            doc.OnRedo();
            EXPECT_EQ(doc.MapToSnapshotXml().str(), whole[step - 1]) << "redo " << step;
        }
        // An edit after going back shares the pieces of the step read back.
        doc.OnUndo();
        const ChunkedText readBack = doc.UndoList.front();
        deep(doc)->Title.Text = CString("after going back");
        doc.CommitChange(0);
        EXPECT_TRUE(doc.UndoList.front() == doc.MapToSnapshotXml());
        if (leaves > 1000) {
            EXPECT_LT(NewBytes(doc.UndoList.front(), readBack), doc.UndoList.front().size() / 4);
        }
    }
}

namespace {

// The stored text of a map whose commits are printed apart: the sample map (custom symbols,
// attachments, pictures, connection words, digests) with a node moved by hand and many more
// nodes.
CString LargeStoredText()
{
    CMapDocument sample;
    BuildSampleMap(sample);
    FillLargeMap(sample, 101);
    sample.RightRoot->FirstChild->Hgap = 37;
    sample.RightRoot->FirstChild->Vshift = -12;
    return sample.ExportMapXml();
}

ino_t Inode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The opened map's step as it is written from the stored text alone, by a map read on its own.
std::string StepWrittenFrom(const CString& stored)
{
    CMapDocument read;
    EXPECT_TRUE(read.LoadMapXmlText(stored));
    return read.MapToSnapshotXml().str();
}

} // namespace

// A large map just opened has its oldest step printed on a thread of its own: once it is, the step
// is the text the stored text gives, the autosave file still holds the stored text as it was
// written at opening, and the first edit's step holds anew little more than what the edit changed.
// Edits, undo back to the opened map and redo give the texts every edit printed.
TEST_F(MapHistory, ALargeMapsOpenedStepIsPrintedApartAsTheStoredTextGivesIt)
{
    const CString stored = LargeStoredText();
    const std::string fromStored = StepWrittenFrom(stored);
    ASSERT_TRUE(doc.LoadMapXmlText(stored));
    ASSERT_TRUE(doc.CommitsPrintedApart());
    doc.StoredAs = CMapDocument::LibraryItem{7, Gbk("打开的"), "1700000000"};
    doc.CommitOpened(stored);
    EXPECT_FALSE(doc.CanUndo());
    const std::optional<std::string> opened = WaitForAutosave(doc, stored.view());
    ASSERT_TRUE(opened);
    // Every write replaces the file: the one the opening wrote stays, byte for byte.
    const ino_t openedFile = Inode(AutosavePath());
    doc.SettleCommit();
    ASSERT_EQ(doc.UndoList.size(), 1u);
    EXPECT_TRUE(doc.UndoList.back() == fromStored);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.Modified, 0);
    EXPECT_EQ(host.tabMarks, 0);
    EXPECT_TRUE(files::ReadAll(AutosavePath()).value_or("") == *opened);
    EXPECT_EQ(Inode(AutosavePath()), openedFile);

    // A child of the first branch FillLargeMap made (after the sample map's two).
    const auto deep = [](CMapDocument& d) { return d.RightRoot->FirstChild->NextSibling->NextSibling->FirstChild; };
    const std::vector<std::function<void()>> edits = {
        [&] { deep(doc)->Title.Text = Gbk("改了的标题"); },
        [&] { doc.AppendChild(deep(doc), CString("new leaf"), 0, true, false); },
        [&] { doc.DeleteBranch(doc.LeftRoot->FirstChild, false); },
    };
    std::deque<std::string> whole{fromStored};
    for (size_t at = 0; at < edits.size(); ++at) {
        SCOPED_TRACE(at);
        edits[at]();
        if (at % 2)
            doc.CommitChange(0);
        else
            doc.CommitChangeApart(0);
        doc.SettleCommit();
        whole.push_front(doc.MapToSnapshotXml().str());
        ASSERT_EQ(doc.UndoList.size(), whole.size());
        for (size_t step = 0; step < whole.size(); ++step)
            EXPECT_TRUE(doc.UndoList[step] == whole[step]) << "step " << step;
        EXPECT_LT(NewBytes(doc.UndoList[0], doc.UndoList[1]), doc.UndoList[0].size() / 8);
    }
    for (size_t step = 1; step < whole.size(); ++step) {
        doc.OnUndo();
        EXPECT_EQ(doc.MapToSnapshotXml().str(), whole[step]) << "undo " << step;
    }
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(doc.RightRoot->FirstChild->Hgap, 37);
    EXPECT_EQ(doc.RightRoot->FirstChild->Vshift, -12);
    EXPECT_TRUE(WaitForAutosave(doc, fromStored));
    for (size_t step = whole.size() - 1; step > 0; --step) {
        doc.OnRedo();
        EXPECT_EQ(doc.MapToSnapshotXml().str(), whole[step - 1]) << "redo " << step;
    }
    ExpectConsistent(doc);
}

// Whatever comes right after a large map is opened, while its step is still being printed, finds
// the history an opening that waited for it gives: a commit (whose step shares the opened step's
// pieces), a save, an undo with nothing to undo, a redo, the map's window closing or the map going.
TEST_F(MapHistory, WhatComesWhileAnOpenedMapsStepIsPrintedFindsTheHistoryOfTheOpenedMap)
{
    const CString stored = LargeStoredText();
    const std::string fromStored = StepWrittenFrom(stored);
    struct Case {
        const char* name;
        std::function<void(CMapDocument&)> run;
        std::function<void(CMapDocument&)> check;
    };
    const auto retitle = [](CMapDocument& map) {
        CMapDocument::FinishMapReads();
        map.RightRoot->FirstChild->Title.Text = CString("retitled");
    };
    const auto oneEdit = [&](CMapDocument& map) {
        map.SettleCommit();
        ASSERT_EQ(map.UndoList.size(), 2u);
        EXPECT_TRUE(map.UndoList.front() == map.MapToSnapshotXml());
        EXPECT_TRUE(map.UndoList.back() == fromStored);
        EXPECT_LT(NewBytes(map.UndoList.front(), map.UndoList.back()), map.UndoList.front().size() / 8);
        EXPECT_TRUE(WaitForAutosave(map));
        map.OnUndo();
        EXPECT_EQ(map.MapToSnapshotXml().str(), fromStored);
        map.OnRedo();
        EXPECT_EQ(ChildTitles(map.RightRoot).rfind("retitled", 0), 0u);
    };
    const auto opened = [&](CMapDocument& map) {
        map.SettleCommit();
        ASSERT_EQ(map.UndoList.size(), 1u);
        EXPECT_TRUE(map.UndoList.back() == fromStored);
        EXPECT_FALSE(map.CanUndo());
        EXPECT_EQ(map.MapToSnapshotXml().str(), fromStored);
    };
    const Case cases[] = {
        {"a commit printed apart", [&](CMapDocument& map) { retitle(map); map.CommitChangeApart(0); }, oneEdit},
        {"two commits printed apart",
         [&](CMapDocument& map) {
             retitle(map);
             map.CommitChangeApart(0);
             CMapDocument::FinishMapReads();
             map.CommitChangeApart(0);
         },
         [&](CMapDocument& map) {
             map.SettleCommit();
             ASSERT_EQ(map.UndoList.size(), 3u);
             EXPECT_TRUE(map.UndoList.back() == fromStored);
             for (size_t step : {0, 1})
                 EXPECT_LT(NewBytes(map.UndoList[step], map.UndoList[2]), map.UndoList[step].size() / 8);
             map.OnUndo();
             map.OnUndo();
             EXPECT_EQ(map.MapToSnapshotXml().str(), fromStored);
         }},
        {"a commit at once", [&](CMapDocument& map) { retitle(map); map.CommitChange(0); }, oneEdit},
        {"a save",
         [&](CMapDocument& map) {
             const MapSaveTexts texts = map.TakeSaveTexts();
             EXPECT_TRUE(texts.FullXml == map.ExportMapXml());
         },
         opened},
        {"an undo", [](CMapDocument& map) { map.OnUndo(); }, opened},
        {"a redo", [](CMapDocument& map) { map.OnRedo(); }, opened},
        {"the window closing",
         [](CMapDocument& map) { map.OnNcDestroy(); },
         [](CMapDocument& map) { EXPECT_FALSE(std::filesystem::exists(AutosavePathOf(map))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapDocument map{&host};
        map.SetDataFolder(CString(folder));
        ASSERT_TRUE(map.LoadMapXmlText(stored));
        map.CommitOpened(stored);
        c.run(map);
        c.check(map);
        map.OnNcDestroy();
    }
    // A map that goes while its step is still being printed.
    {
        CMapDocument map{&host};
        ASSERT_TRUE(map.LoadMapXmlText(stored));
        map.CommitOpened(stored);
    }
}

namespace {

CTreeNode* TitledNode(CMapDocument& map, std::string_view title)
{
    for (CTreeNode* root : {map.RightRoot, map.LeftRoot})
        for (CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root))
            if (n->Title.Text.view() == title)
                return n;
    return nullptr;
}

} // namespace

// A large map's commit inside a NotedEdit prints again only the pieces of the nodes the edit named
// and takes the rest from the print before: a change it did not name, in another branch, is
// missing from its step (which is how the cases below see which way the step was printed), and
// the next commit outside one prints the whole map again. Where the print before cannot be built
// on (a node destroyed since, a change to the children of the nodes above the pieces), the whole
// map is printed and the step holds the unnamed change too.
TEST_F(MapHistory, ACommitInsideANotedEditPrintsAgainOnlyThePiecesOfTheNodesItNamed)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "a large map is printed in pieces only where several threads print it";
    CMapDocument sample{&host};
    FillLargeMap(sample, 101);
    const CString stored = sample.ExportMapXml();
    struct Case {
        const char* name;
        std::function<void(CMapDocument&)> before;  // outside the noted edit
        std::function<void(CMapDocument&)> edit;    // inside it, naming what it changes
        const char* shown;                          // a title the step holds afterwards
        bool overThePrintBefore;
    };
    const auto retitle = [](const char* title, const char* to) {
        return [=](CMapDocument& map) {
            CTreeNode* node = TitledNode(map, title);
            node->Title.Text = to;
            map.NoteNodeChanged(node);
        };
    };
    const auto insertBelow = [](const char* title) {
        return [=](CMapDocument& map) { map.InsertFirstChild(TitledNode(map, title), "new child", 0, true, false); };
    };
    const std::vector<Case> cases{
        {"a title, right after the map was opened", {}, retitle("leaf 30", "leaf thirty"), "leaf thirty", true},
        {"a title after a commit", [](CMapDocument& map) { map.CommitChangeApart(0); },
         retitle("leaf 30", "leaf thirty"), "leaf thirty", true},
        {"a child below a leaf", {}, insertBelow("leaf 30"), "new child", true},
        {"a child below a branch", {}, insertBelow("branch 0"), "new child", true},
        {"a parent above a leaf",
         {},
         [](CMapDocument& map) { map.InsertParent(TitledNode(map, "leaf 30"), "new parent", 0, true, false); },
         "new parent",
         true},
        {"the central topic's title (above the pieces)",
         {},
         [](CMapDocument& map) {
             for (CTreeNode* root : {map.RightRoot, map.LeftRoot}) {
                 root->Title.Text = "center";
                 map.NoteNodeChanged(root);
             }
         },
         "center",
         true},
        // The central topic's children change: each new one joins the piece of a sibling.
        {"a sibling after a branch",
         {},
         [](CMapDocument& map) { map.InsertSiblingAfter(TitledNode(map, "branch 0"), "new branch", 0, true, false); },
         "new branch",
         true},
        {"a first child of the central topic", {},
         [](CMapDocument& map) { map.InsertFirstChild(map.RightRoot, "new branch", 0, true, false); }, "new branch",
         true},
        {"a last child of the central topic", {},
         [](CMapDocument& map) { map.AppendChild(map.LeftRoot, "new branch", 0, true, false); }, "new branch", true},
        {"a parent above a branch",
         {},
         [](CMapDocument& map) { map.InsertParent(TitledNode(map, "branch 0"), "new parent", 0, true, false); },
         "new parent",
         true},
        {"two siblings of branches and a title",
         {},
         [&](CMapDocument& map) {
             map.InsertSiblingBefore(TitledNode(map, "branch 1021"), "new branch", 0, true, false);
             map.InsertSiblingAfter(TitledNode(map, "branch 1021"), "second branch", 0, true, false);
             retitle("leaf 30", "leaf thirty")(map);
         },
         "second branch",
         true},
        {"a title after an undo",
         [](CMapDocument& map) {
             TitledNode(map, "leaf 40")->Title.Text = "leaf forty";
             map.CommitChange(0);
             map.OnUndo();
         },
         retitle("leaf 30", "leaf thirty"), "leaf thirty", false},
        {"a title after a node was deleted",
         [](CMapDocument& map) { map.DeleteBranch(TitledNode(map, "leaf 50"), false); },
         retitle("leaf 30", "leaf thirty"), "leaf thirty", false},
        {"a title and a move", {},
         [&](CMapDocument& map) {
             retitle("leaf 30", "leaf thirty")(map);
             map.MoveNodeUnder(TitledNode(map, "leaf 60"), TitledNode(map, "leaf 61"), false);
         },
         "leaf thirty", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMapDocument map{&host};
        map.SetDataFolder(CString(folder));
        ASSERT_TRUE(map.LoadMapXmlText(stored));
        map.CommitOpened(stored);
        ASSERT_TRUE(map.CommitsPrintedApart());
        // As the window's keys do, each change waits until the commit before has read the map.
        CMapDocument::FinishMapReads();
        if (c.before)
            c.before(map);
        CMapDocument::FinishMapReads();
        CString wanted;
        {
            CMapDocument::NotedEdit noted(map);
            c.edit(map);
            // The map as the edit left it, and a change it does not name, in another branch.
            wanted = map.MapToSnapshotXml();
            TitledNode(map, "leaf 9000")->Title.Text = "leaf unnamed";
            map.CommitChangeApart(0);
        }
        map.SettleCommit();
        const CString whole = map.MapToSnapshotXml();
        const ChunkedText& step = map.UndoList.front();
        EXPECT_NE(step.Joined().view().find(c.shown), std::string_view::npos);
        if (c.overThePrintBefore)
            EXPECT_TRUE(step == wanted);
        else
            EXPECT_TRUE(step == whole);
        // The autosave file holds the step.
        EXPECT_TRUE(WaitForAutosave(map).has_value());
        // The next commit outside a noted edit holds the whole map.
        map.CommitChangeApart(0);
        map.SettleCommit();
        EXPECT_TRUE(map.UndoList.front() == whole);
        map.OnNcDestroy();
    }
}
