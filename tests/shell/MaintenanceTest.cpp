// The store maintenance commands against real stores in a scratch folder: sample items loaded
// from a sample store (twice without duplicates, missing, damaged, under another key, without
// samples), the samples and all data deleted with their node-search rows, a map's node-search
// rows written again with quotes in its names, templates, custom symbols and shared images.
#include "ShellTestSupport.h"

#include "imaging/CxImage.h"
#include "mapdoc/CMapDocument.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/MessageBox.h"
#include "platform/shell/FileDialogs.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/ShellServices.h"
#include "shell/StoreMaintenance.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <fstream>

using namespace shelltest;
using namespace shell;

namespace {

// The warning text the case loop compares whole, so it must match the program's message byte for
// byte, including the newline and the spaces around it.
const char* const kNoSamples = "没有合法的Quorvane.2样本文件(sample.qvs) 或者\n 样本文件中无数据!";
// The restart question shown after each successful load. A repeated load shows it again rather
// than being refused.
const char* const kRestartForSamples = "必须重启Quorvane.2才能激活样本数据!";

// A sample store: the library's tables with `count` sample maps (ids from 9000001), each with
// two node-search rows, and one item that is no sample.
void MakeSampleStore(const std::string& path, int count)
{
    // Database opens or creates the file at `path`. The callers pass kSampleFileName, which the
    // load command reads, or another name that a test copies into place later.
    Database db(path.c_str());
    Query q(db);
    // Uses the library's own table statements, so the sample store has the same tables as the
    // user's store.
    for (const char* sql : CTextDataBaseCore::TableStatements())
        ASSERT_TRUE(q.execute(sql));
    for (int i = 0; i < count; ++i) {
        // Ids start at 9000001 so tests can find samples with "sid > 9000000". For example, count
        // 3 gives 9000001, 9000002 and 9000003.
        const int sid = 9000001 + i;
        // asample = 1 marks the rows the loader copies. Each name is the same prefix followed by
        // the index.
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist, asample) values (?, 1, ?, 9, 0, 1)",
                              {sid, G("范例") + CString(std::to_string(i).c_str())}));
        // Two node rows per sample: three samples give the six rows that
        // SamplesLoadedTwiceAreThereOnce counts.
        for (int n = 0; n < 2; ++n)
            ASSERT_TRUE(q.execute("insert into snode values(?, 'f', 'm', ?, 1, 0, ?)", {sid, G("节点"), n}));
    }
    // asample = 0, so the loader must skip this row; the tests check that sid 8000000 never
    // reaches the user's store.
    ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist, asample) values (8000000, 1, 'x', 9, 0, 0)"));
}

class Maintenance : public ShellTest {
protected:
    // Every test starts with the user's own item 5 and one of its node rows, so each test can
    // check that loads and deletes leave user data alone.
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({"insert into sinfo(sid, spid, sname, stree, slist) values (5, 1, 'mine', 9, 0)",
                      "insert into snode values(5, 'f', 'mine', 'a', 1, 0, 'N1')"});
    }
    // Start must come first, because Frame() needs the running main frame. The counting restarter
    // then takes the place of a real restart and reports success.
    void StartProgram()
    {
        ASSERT_TRUE(Start());
        Frame().Services()->SetRestarter([this] {
            ++restarts;
            return TRUE;
        });
    }
    // Box texts in the order the boxes were shown.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ShownBox& box : boxes.shown)
            texts.push_back(box.text);
        return texts;
    }
    // Incremented by the restarters installed in StartProgram and in the restart test, which reset
    // it per case.
    int restarts = 0;
};

} // namespace

TEST_F(Maintenance, SamplesLoadedTwiceAreThereOnce)
{
    MakeSampleStore(kSampleFileName, 3);
    StartProgram();
    // One answer per load. kCustomButton2 declines the restart, so restarts must stay 0 after both
    // loads.
    boxes.answers = {store::kCustomButton2, store::kCustomButton2};
    Command(ID_LOAD_SAMPLES);
    Command(ID_LOAD_SAMPLES);
    EXPECT_EQ(Texts(), (std::vector<std::string>{kRestartForSamples, kRestartForSamples}));
    EXPECT_EQ(boxes.shown[0].buttons, "立刻重启Quorvane.2\n忽略");
    // MB_DEFBUTTON2 alone: the second button is the default, with no icon flag.
    EXPECT_EQ(boxes.shown[0].style, static_cast<UINT>(MB_DEFBUTTON2));
    // Three samples, not six: the second load replaced the first load's rows instead of adding to
    // them.
    EXPECT_EQ(Count("select count(*) from sinfo where asample = 1"), 3);
    EXPECT_EQ(Count("select count(*) from snode where sid > 9000000"), 6);
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 8000000"), 0);  // not a sample
    // The user's item 5 survives both loads.
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 5"), 1);
    EXPECT_EQ(restarts, 0);
    // The countdown (or "立刻重启") restarts.
    Command(ID_LOAD_SAMPLES);
    // The third box gets no scripted answer, and the restart is counted exactly once.
    EXPECT_EQ(restarts, 1);
}

// A sample's node rows written with room between their rowids, not in the order of their
// rowids (as saves leave them), load in their order: by rowid and by a read without an order.
TEST_F(Maintenance, SampleNodeRowsWithRoomBetweenTheirRowidsLoadInTheirOrder)
{
    // An ordinary sample store, to which a second sample with id 9000009 is added directly below.
    MakeSampleStore(kSampleFileName, 1);
    {
        Database db(kSampleFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist, asample) values (9000009, 1, 'g', 9, 0, 1)"));
        // Rows are written in the order 50000, 10000, 30000, 30001, so insertion order gives
        // "3,1,2,2b" while rowid order gives "1,2,2b,3". The loader must keep rowid order.
        for (const auto& [rowid, title] : {std::pair{50000, "3"}, {10000, "1"}, {30000, "2"}, {30001, "2b"}})
            ASSERT_TRUE(q.execute("insert into snode(rowid, sid, sname, pname, snodeid, snodelevel, snodeicon, "
                                  "snodetext) values (?, 9000009, 'f', 'g', ?, 0, 0, 'N')",
                                  {rowid, title}));
    }
    StartProgram();
    boxes.answers = {store::kCustomButton2};
    Command(ID_LOAD_SAMPLES);
    EXPECT_EQ(Text("select group_concat(snodeid, ',') from (select snodeid from snode where sid = 9000009 order by rowid)"),
              "1,2,2b,3");
    // A read without "order by" must give the same sequence, so the copied rows have to sit in the
    // user's store in that order.
    EXPECT_EQ(Text("select group_concat(snodeid, ',') from (select snodeid from snode where sid = 9000009)"), "1,2,2b,3");
}

TEST_F(Maintenance, SampleStoreProblemsWarnAfterTheOldSamplesAreGone)
{
    // good.qvs refills the sample file before each case. empty.qvs has the tables but no samples.
    MakeSampleStore("good.qvs", 2);
    MakeSampleStore("empty.qvs", 0);
    {
        // 4096 bytes of 'x': a file of the right name whose content the store cannot open.
        std::ofstream damaged("damaged.qvs", std::ios::binary);
        damaged << std::string(4096, 'x');
    }
    StartProgram();
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Each case leaves kSampleFileName unusable in one way. The file is removed just before `make`
    // runs.
    const Case cases[] = {
        {"missing", [] { std::filesystem::remove(kSampleFileName); }},
        {"damaged", [] { std::filesystem::copy_file("damaged.qvs", kSampleFileName); }},
        {"without samples", [] { std::filesystem::copy_file("empty.qvs", kSampleFileName); }},
        {"under another key",
         [] {
             // The sample store is written under a different password, then the usual key is set
             // back so later opens of the user's store still succeed.
             store::SetStorePassword("another key");
             MakeSampleStore(kSampleFileName, 2);
             store::SetStorePassword("quelmoth");
         }},
    };
    // Each case first loads good samples, so there are old samples for the failing load to remove.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kSampleFileName);
        std::filesystem::copy_file("good.qvs", kSampleFileName);
        boxes.answers = {store::kCustomButton2};
        Command(ID_LOAD_SAMPLES);
        ASSERT_EQ(Count("select count(*) from sinfo where asample = 1"), 2);
        std::filesystem::remove(kSampleFileName);
        c.make();
        // Clears the shown boxes so that only the failing load's boxes are compared.
        boxes.shown.clear();
        Command(ID_LOAD_SAMPLES);
        // The warning is the only box: no restart question follows a failed load.
        EXPECT_EQ(Texts(), std::vector<std::string>{kNoSamples});
        EXPECT_EQ(boxes.shown.at(0).caption, "警告");
        // The old samples are gone even though no new ones came in.
        EXPECT_EQ(Count("select count(*) from sinfo where asample = 1"), 0);
        EXPECT_EQ(Count("select count(*) from snode where sid > 9000000"), 0);
        EXPECT_EQ(Count("select count(*) from sinfo where sid = 5"), 1);
    }
    // Leaves no sample file behind once all the cases have run.
    std::filesystem::remove(kSampleFileName);
}

TEST_F(Maintenance, ASampleWithAUsersIdStaysOut)
{
    MakeSampleStore(kSampleFileName, 2);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stree, slist) values (9000001, 1, 'user', 9, 0)"));
    }
    int loaded = 0;
    // Called directly on StoreMaintenance without starting the program. The number of samples
    // copied is written through the pointer.
    EXPECT_EQ(StoreMaintenance().LoadSamples(kSampleFileName, &loaded), SampleLoad::Loaded);
    // Only 9000002 was copied: the sample whose id the user's row already holds is skipped, not
    // overwritten.
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 9000001"), 1);
    EXPECT_EQ(Text("select sname from sinfo where sid = 9000001"), "user");
    // The skipped sample's node rows do not land under the user's item either.
    EXPECT_EQ(Count("select count(*) from snode where sid = 9000001"), 0);
    EXPECT_EQ(Count("select count(*) from snode where sid = 9000002"), 2);
}

TEST_F(Maintenance, DeletingSamplesAndAllDataTakesTheirSearchRowsAndNodePagesAlong)
{
    MakeSampleStore(kSampleFileName, 2);
    StartProgram();
    boxes.answers = {store::kCustomButton2};
    Command(ID_LOAD_SAMPLES);
    // Node pages of a sample map, of the user's map 5 and of a new map not saved yet (no row).
    const char* pages[] = {"yfile", "yfile2", "xfile", "xfile2"};
    {
        // Writes one row per page table for each of three ids: a sample, the user's map 5, and
        // 8000, which has no sinfo row.
        Database db(store::kStoreFileName);
        Query q(db);
        for (const char* table : pages) {
            const std::string insert = std::string("insert into ") + table + "(sid, nodeid) values (?, 1)";
            for (int sid : {9000001, 5, 8000})
                ASSERT_TRUE(q.execute(insert.c_str(), {sid}));
        }
    }
    // Sums rows over the four page tables, so an id that is untouched counts 4.
    const auto pageRows = [&](int sid) {
        int rows = 0;
        for (const char* table : pages)
            rows += Count(std::string("select count(*) from ") + table + " where sid = " + std::to_string(sid));
        return rows;
    };
    // Deleting samples takes the sample's page rows along and leaves map 5's page rows.
    Command(ID_DELETE_SAMPLES);
    EXPECT_EQ(Count("select count(*) from sinfo where asample = 1"), 0);
    EXPECT_EQ(Count("select count(*) from snode where sid > 9000000"), 0);
    EXPECT_EQ(Count("select count(*) from snode where sid = 5"), 1);
    EXPECT_EQ(pageRows(9000001), 0);
    EXPECT_EQ(pageRows(5), 4);
    // Delete-all keeps only ids 0 and 1, as the checks below show.
    Command(ID_DELETE_ALL_DATA);
    EXPECT_EQ(Count("select count(*) from sinfo"), 2);  // the root and the default folder
    EXPECT_EQ(Count("select count(*) from sinfo where sid in (0, 1)"), 2);
    EXPECT_EQ(Count("select count(*) from snode"), 0);
    EXPECT_EQ(pageRows(5), 0);
    // Page rows of an id with no sinfo row are kept by delete-all.
    EXPECT_EQ(pageRows(8000), 4);
    // The single box is the restart question from the load. Neither delete asked anything.
    EXPECT_TRUE(boxes.shown.size() == 1);  // no question before either
}

TEST_F(Maintenance, DeleteAllIsOneTransaction)
{
    // A trigger makes the second statement fail: nothing of the first may stay.
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // This trigger aborts every delete on snode.
        ASSERT_TRUE(q.execute("create trigger refuse before delete on snode begin select raise(abort, 'no'); end"));
    }
    // The failure is reported as false.
    EXPECT_FALSE(StoreMaintenance().DeleteAllData());
    // Item 5's sinfo row is still there, so whatever was deleted before the failing statement was
    // rolled back.
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 5"), 1);
}

TEST_F(Maintenance, TemplatesNeedANameAndTakeTheMapsText)
{
    StartProgram();
    Command(ID_FILE_NEW);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    // Both roots are emptied, because the template name is taken from the map's title.
    map->Document().LeftRoot->Title.Text = CString();
    map->Document().RightRoot->Title.Text = CString();
    Command(ID_SAVE_AS_TEMPLATE);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "名称为空!");
    // The refused save wrote nothing.
    EXPECT_EQ(Count("select count(*) from sbuff"), 0);

    // A two-line title; only its first line becomes the template's name.
    map->Document().LeftRoot->Title.Text = G("周计划\n第二行");
    map->Document().RightRoot->Title.Text = G("周计划\n第二行");
    // Count reads the single counter value from qsid before the save.
    const int qid = Count("select qid from qsid");
    Command(ID_SAVE_AS_TEMPLATE);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(Count("select count(*) from sbuff"), 1);
    EXPECT_EQ(Text("select sname from sbuff"), "周计划");
    // The template takes the counter's value as its id, and the counter advances by one.
    EXPECT_EQ(Count("select sid from sbuff"), qid);
    EXPECT_EQ(Count("select qid from qsid"), qid + 1);
    // The stored text holds the map's XML.
    EXPECT_NE(Text("select sxml from sbuff").find("<Map"), std::string::npos);
}

namespace {

// Writes a small picture file of the given type (CxImage numbers) through the image library.
void WritePicture(const std::filesystem::path& path, int type, COLORREF colour)
{
    CxImage picture;
    // An 8 by 8 picture in 24 bits. For type 5 the picture is created as type 4, while Save below
    // is still given 5.
    ASSERT_TRUE(picture.Create(8, 8, 24, static_cast<DWORD>(type == 5 ? 4 : type)));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            picture.SetPixelColor(x, y, colour);
    // The UTF-8 path is converted to the code page before it is handed to the image library.
    ASSERT_TRUE(picture.Save(codepage::Utf8ToGbk(path.string()).c_str(), static_cast<DWORD>(type)));
}

} // namespace

TEST_F(Maintenance, ImportedIconsReplaceTheOldOnesNumberedFromZero)
{
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // An old icon at aid 9 that the import must replace.
        ASSERT_TRUE(q.execute("insert into xicon(aid, ainfo) values (9, x'00')"));
    }
    for (int i = 0; i < 3; ++i)
        WritePicture(folder / std::string("s").append(std::to_string(i)).append(".ico"), 5, RGB(40 * i, 0, 0));
    // A file with the right extension but text content, which the import must skip.
    std::ofstream(folder / "not-an-icon.ico") << "text";
    StartProgram();
    FileDialogAnswer answer;
    answer.ok = true;
    // The bad file sits between valid ones, so its skip must not leave a gap in the numbering.
    answer.paths = {(folder / "s0.ico").string(), (folder / "not-an-icon.ico").string(), (folder / "s1.ico").string(),
                    (folder / "s2.ico").string()};
    ScriptFileDialog(answer);
    Command(ID_IMPORT_CUSTOM_ICONS);
    EXPECT_EQ(Count("select count(*) from xicon"), 3);
    // Numbered 0, 1 and 2 in list order; the old aid 9 is gone.
    EXPECT_EQ(Count("select count(*) from xicon where aid in (0, 1, 2)"), 3);
    // Each stored icon starts with the PNG header, whatever type its file had.
    EXPECT_EQ(Count("select count(*) from xicon where hex(substr(ainfo, 2, 3)) = '504E47'"), 3);  // PNG
    Command(ID_CLEAR_CUSTOM_ICONS);
    EXPECT_EQ(Count("select count(*) from xicon"), 0);
}

TEST_F(Maintenance, SharedImagesAreStoredInTheirOwnTypeUnderTheCounter)
{
    // A PNG written as type 4, and a bitmap with an upper-case extension written as type 1.
    WritePicture(folder / "a.png", 4, RGB(0, 200, 0));
    WritePicture(folder / "b.BMP", 1, RGB(0, 0, 200));
    std::ofstream(folder / "c.txt") << "text";
    // The image counter before the import.
    const int before = Count("select max(yid) from ysid");
    // Returns how many files were stored: the text file is skipped.
    EXPECT_EQ(StoreMaintenance().ImportSharedImages(
                  {(folder / "a.png").string(), (folder / "c.txt").string(), (folder / "b.BMP").string()}),
              2);
    EXPECT_EQ(Count("select count(*) from yicon"), 2);
    // Ids follow the list order after the counter, with no id used up by the skipped file.
    EXPECT_EQ(Count("select btype from yicon where bid = " + std::to_string(before + 1)), 4);
    EXPECT_EQ(Count("select btype from yicon where bid = " + std::to_string(before + 2)), 1);
    // The counter advances by the number of images stored.
    EXPECT_EQ(Count("select max(yid) from ysid"), before + 2);
    EXPECT_TRUE(StoreMaintenance().ClearSharedImages());
    EXPECT_EQ(Count("select count(*) from yicon"), 0);
}

TEST_F(Maintenance, TheShippedSampleStoreHoldsMapsADocumentAndATable)
{
    // The sample store the build provides, rather than one made by MakeSampleStore.
    std::filesystem::copy_file(BRELLIX_SAMPLE_STORE, kSampleFileName);
    StartProgram();
    boxes.answers = {store::kCustomButton2};
    Command(ID_LOAD_SAMPLES);
    EXPECT_EQ(Texts(), std::vector<std::string>{kRestartForSamples});
    // The shipped samples are three items with slist 0, one with slist 1 and one with slist 2.
    EXPECT_EQ(Count("select count(*) from sinfo where asample = 1 and slist = 0"), 3);
    EXPECT_EQ(Count("select count(*) from sinfo where asample = 1 and slist = 1"), 1);
    EXPECT_EQ(Count("select count(*) from sinfo where asample = 1 and slist = 2"), 1);
    EXPECT_EQ(Text("select sname from sinfo where sid = 9000001"), "本周计划");
    // Twelve topics and the central topic: one row per node.
    EXPECT_EQ(Count("select count(*) from snode where sid = 9000001"), 13);
    EXPECT_EQ(Count("select count(*) from snode where sid = 9000001 and snodeid = '本周计划'"), 1);
    EXPECT_EQ(Count("select count(*) from snode where sid = 9000002 and snodeid = '分支与层次'"), 1);
    // One item's text is RTF, another's holds table text; both are copied along with the maps.
    EXPECT_NE(Text("select stag from sinfo where sid = 10900001").find("\\rtf1"), std::string::npos);
    EXPECT_NE(Text("select stag from sinfo where sid = 15900001").find("房租"), std::string::npos);
    // A sample map opens like any other.
    Frame().OpenOrActivateItem(9000003);
    // Lets the opening finish before the active frame is read.
    Settle();
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(U(map->Document().GetTitleText()), "项目启动会");
}


// "立刻重启" starts the new instance only as the program really closes: with an unsaved map the
// close prompt comes first, and 否 keeps the program running with no new instance started (so a
// later "立刻重启" still works); 是 closes and restarts once; a new instance that cannot be
// started is said, and the program stays.
TEST_F(Maintenance, ARestartStartsTheNewInstanceOnlyAsTheProgramCloses)
{
    struct Case {
        const char* name;
        int closeAnswer;  // to "有文件尚未保存,是否丢弃!"
        BOOL started;     // what starting the new instance gives
        int restarts;
        bool closed;
    };
    // kCustomButton2 at the close prompt keeps the program; kCustomButton1 discards the unsaved
    // map and closes.
    const Case cases[] = {
        {"否 keeps the program", store::kCustomButton2, TRUE, 0, false},
        {"是 closes and restarts", store::kCustomButton1, TRUE, 1, true},
        {"no new instance could start", store::kCustomButton1, FALSE, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt for each case, because an earlier case may have closed the
        // program.
        TearDown();
        SetUp();
        restarts = 0;
        MakeSampleStore(kSampleFileName, 2);
        StartProgram();
        // This restarter returns the case's result, so starting the new instance can be made to
        // fail.
        Frame().Services()->SetRestarter([this, &c] {
            ++restarts;
            return c.started;
        });
        MapChildFrame* map = NewMap();
        ASSERT_NE(map, nullptr);
        // An unsaved node makes the close prompt appear before the program can close.
        map->Document().AppendChild(map->Document().RightRoot, G("未保存"), 0, true, false);
        map->Document().CommitChange(0);
        boxes.answers = {store::kCustomButton1, c.closeAnswer};  // 立刻重启, then the close prompt
        Command(ID_LOAD_SAMPLES);
        EXPECT_EQ(restarts, c.restarts);
        // A null main window means the program closed.
        EXPECT_EQ(app->m_pMainWnd == nullptr, c.closed);
        ASSERT_GE(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, "有文件尚未保存,是否丢弃!");
        // A failed start adds a third box, the one saying the restart could not happen.
        EXPECT_EQ(boxes.shown.size(), c.started ? 2u : 3u);
        EXPECT_EQ(BoxSaid("无法重新启动"), !c.started);
        if (c.closed)
            continue;
        // Still running: the restart can be asked for again, and goes through this time.
        Frame().Services()->SetRestarter([this] {
            ++restarts;
            return TRUE;
        });
        // The restart again, then discarding the unsaved map; this time the restart goes through
        // and the program closes.
        boxes.answers = {store::kCustomButton1, store::kCustomButton1};
        Command(ID_LOAD_SAMPLES);
        EXPECT_EQ(restarts, c.restarts + 1);
        EXPECT_EQ(app->m_pMainWnd, nullptr);
    }
}
