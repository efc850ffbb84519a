// A map open when the program was killed comes back whole from its autosave file at the next
// start: pictures as their bytes, connection words, digests. A map that was stored goes back to
// its library item, so a save updates that row (asking first when the row changed since); a map
// never saved comes back as a new one. The program is ended without closing its maps, and the
// autosave file it had written is put back, as a killed program leaves it.
#include "ShellTestSupport.h"

#include "mapdoc/AutosaveLock.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapText.h"
#include "platform/base/FileSystem.h"
#include "platform/shell/FileDialogs.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "store/Database.h"
#include "store/Query.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace shelltest;

namespace {

std::vector<std::string> Titles(const CMapDocument& doc)
{
    std::vector<std::string> titles;
    for (const CTreeNode* n = doc.RightRoot->FirstChild; n; n = n->NextSibling)
        titles.push_back(U(n->Title.Text));
    return titles;
}

// What a map holds beside its nodes, as the user reads it back.
struct Extras {
    std::vector<std::string> pictures;  // bytes
    std::vector<std::string> words;     // connection words, UTF-8
    std::string digest1, digest2;

    explicit Extras(const CMapDocument& doc) : digest1(U(doc.Digest1)), digest2(U(doc.Digest2))
    {
        for (const auto& entry : doc.ImageNodes)
            pictures.push_back(static_cast<const CImageNode*>(entry.Node)->Image.Bytes);
        for (const CNodeArm& arm : doc.NodeArms)
            if (arm.InUse && arm.Target)
                words.push_back(U(arm.Text) + " > " + U(arm.Target->Title.Text));
    }
    bool operator==(const Extras&) const = default;
};

class CrashRecovery : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        picture = ReadBytes(BRELLIX_FIXTURES_DIR "/png/basn3p08.png");
        ASSERT_GT(picture.size(), 1000u);
    }

    // A new map with a branch, a picture, a connection word and both digests, as the user makes
    // them; saved when `save` (its id then, else 0).
    int MakeMap(bool save)
    {
        MapChildFrame* map = NewMap();
        if (!map)
            return 0;
        CMapDocument& doc = map->Document();
        CTreeNode* first = doc.AppendChild(doc.RightRoot, G("甲"), 0, true, false);
        doc.AddImageNodeFromData(60, 80, picture, "PNG");
        CNodeArm& arm = doc.NodeArms[static_cast<size_t>(doc.TakeArmSlot())];
        arm.Target = first;
        arm.Text = G("因为");
        first->Conn = 1;
        doc.Digest1 = G("摘要一");
        doc.Digest2 = G("摘要二");
        doc.CommitChange(0);
        if (!save)
            return 0;
        Frame().SaveItemAs(0);
        Settle();
        return Count("select sid from sinfo where stree = 9 and sname = '中心主题'");
    }

    // One more branch, then the program is killed: the autosave file stays as written.
    void EditAndCrash(const char* title)
    {
        MapChildFrame* map = Frame().ActiveMapFrame();
        ASSERT_NE(map, nullptr);
        CMapDocument& doc = map->Document();
        doc.AppendChild(doc.RightRoot, G(title), 0, true, false);
        doc.CommitChange(0);
        const std::filesystem::path file = files::NativePath((doc.DataFolder + doc.AutosaveName).view());
        const std::string left = WaitForAutosave(doc).value_or("");
        ASSERT_FALSE(left.empty());
        EndProgram();
        ASSERT_FALSE(std::filesystem::exists(file));
        WriteBytes(file, left);
    }

    // Starts the program and answers the recovery question with 是; the recovered map.
    MapChildFrame* Recover()
    {
        boxes.answers = {store::kCustomButton1};
        EXPECT_TRUE(Start());
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(Frame().ItemCount(), 1);
        return Frame().ActiveMapFrame();
    }

    int Maps() { return Count("select count(*) from sinfo where stree = 9"); }

    std::string picture;
};

} // namespace

// The stored map comes back as the item it was, with its picture's bytes, its connection word
// and its digests; Ctrl+S updates its own row, which then holds all of them.
TEST_F(CrashRecovery, AStoredMapComesBackWholeAndSavesIntoItsOwnRow)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = MakeMap(true);
    ASSERT_GT(id, 0);
    const Extras made(Frame().ActiveMapFrame()->Document());
    ASSERT_EQ(made.pictures, std::vector<std::string>{picture});
    {
        // What the row keeps beside the map's text.
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("update sinfo set stxt = ?, spercent = 40 where sid = ?", {G("关键词"), id}));
    }
    EditAndCrash("乙");

    MapChildFrame* map = Recover();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Frame().ItemIdAt(0), id);
    EXPECT_EQ(U(map->Name()), "中心主题");
    EXPECT_NE(TabTexts()[0].find("中心主题"), std::string::npos) << TabTexts()[0];
    EXPECT_TRUE(map->IsModified());
    EXPECT_EQ(Titles(map->Document()), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_TRUE(Extras(map->Document()) == made);

    Command(shell::ID_ITEM_SAVE);
    EXPECT_EQ(boxes.shown.size(), 1u) << boxes.shown.back().text;
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(Maps(), 1);
    EXPECT_EQ(Text("select stxt from sinfo where sid = " + std::to_string(id)), "关键词");
    EXPECT_EQ(Count("select spercent from sinfo where sid = " + std::to_string(id)), 40);
    {
        CMapDocument stored;
        ASSERT_TRUE(stored.LoadMapXmlText(CString(StoredXml(id))));
        EXPECT_EQ(Titles(stored), (std::vector<std::string>{"甲", "乙"}));
        EXPECT_TRUE(Extras(stored) == made);
        EXPECT_EQ(Extras(stored).pictures, std::vector<std::string>{picture});
    }

    // Killed again after the save: the map still comes back as the item, and its next save
    // asks nothing (the row is what the map knew).
    EditAndCrash("丙");
    map = Recover();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Frame().ItemIdAt(0), id);
    Command(shell::ID_ITEM_SAVE);
    EXPECT_EQ(boxes.shown.size(), 1u) << boxes.shown.back().text;
    EXPECT_EQ(Maps(), 1);
    CMapDocument stored;
    ASSERT_TRUE(stored.LoadMapXmlText(CString(StoredXml(id))));
    EXPECT_EQ(Titles(stored), (std::vector<std::string>{"甲", "乙", "丙"}));
    EXPECT_TRUE(Extras(stored) == made);
}

// The row was saved again after the autosave file was written (by a later session, say): the
// recovered map's save asks first. 否 leaves the row alone; 是 saves the recovered map and keeps
// the row's text as a map of its own.
TEST_F(CrashRecovery, ARecoveredMapAsksBeforeItReplacesARowThatChangedSince)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    const int id = MakeMap(true);
    ASSERT_GT(id, 0);
    EditAndCrash("乙");
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("update sinfo set sdate = sdate + 60 where sid = ?", {id}));
    }
    const std::string changed = StoredXml(id);

    MapChildFrame* map = Recover();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Frame().ItemIdAt(0), id);
    boxes.answers = {store::kCustomButton2};
    Command(shell::ID_ITEM_SAVE);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].text.find("又被保存过"), std::string::npos) << boxes.shown[1].text;
    EXPECT_EQ(boxes.shown[1].buttons, "是\n否");
    EXPECT_EQ(boxes.shown[1].style & 0xF00u, 0x100u);
    EXPECT_TRUE(StoredXml(id) == changed);
    EXPECT_EQ(Maps(), 1);
    EXPECT_TRUE(map->IsModified());

    boxes.answers = {store::kCustomButton1};
    Command(shell::ID_ITEM_SAVE);
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_FALSE(map->IsModified());
    EXPECT_EQ(Maps(), 2);
    const int kept = Count("select sid from sinfo where sname = '中心主题(原稿)'");
    ASSERT_GT(kept, 0);
    EXPECT_TRUE(StoredXml(kept) == changed);
    CMapDocument stored;
    ASSERT_TRUE(stored.LoadMapXmlText(CString(StoredXml(id))));
    EXPECT_EQ(Titles(stored), (std::vector<std::string>{"甲", "乙"}));

    // Saved once, the row is what the map knows: no more questions.
    map->Document().AppendChild(map->Document().RightRoot, G("丙"), 0, true, false);
    map->Document().CommitChange(0);
    Command(shell::ID_ITEM_SAVE);
    EXPECT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(Maps(), 2);
}

// A map that has no row to go back to comes back as a new map, whole, and its save makes one
// new item.
TEST_F(CrashRecovery, AMapWithNoRowToGoBackToComesBackAsANewMap)
{
    struct Case {
        const char* name;
        bool saved;  // saved before the crash, and its row deleted since
    };
    for (const Case c : {Case{"never saved", false}, Case{"its row deleted since", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PrepareStore({});
        ASSERT_TRUE(Start());
        const int id = MakeMap(c.saved);
        const Extras made(Frame().ActiveMapFrame()->Document());
        EditAndCrash("乙");
        if (c.saved) {
            ASSERT_GT(id, 0);
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(q.execute("delete from sinfo where sid = ?", {id}));
        }
        ASSERT_EQ(Maps(), 0);

        MapChildFrame* map = Recover();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(TabTexts()[0], "*  新建导图    ");
        EXPECT_NE(Frame().ItemIdAt(0), id);
        EXPECT_TRUE(Extras(map->Document()) == made);
        Command(shell::ID_ITEM_SAVE);
        EXPECT_EQ(boxes.shown.size(), 1u) << boxes.shown.back().text;
        EXPECT_EQ(Maps(), 1);
        const int saved = Count("select sid from sinfo where stree = 9");
        EXPECT_EQ(saved, Frame().ItemIdAt(0));
        CMapDocument stored;
        ASSERT_TRUE(stored.LoadMapXmlText(CString(StoredXml(saved))));
        EXPECT_EQ(Titles(stored), (std::vector<std::string>{"甲", "乙"}));
        EXPECT_TRUE(Extras(stored) == made);
    }
}

// A map file brings its own picture for a custom symbol the store's palette lacks; the palette
// keeps it in memory only. Killed after an edit, the program gives it back with the recovered
// map: the left bar has the symbol's picture again and the save stores it in the map's text.
TEST_F(CrashRecovery, AnImportedMapsOwnSymbolPictureComesBackWithIt)
{
    constexpr int kSymbol = 1850;
    const std::string icon = ReadBytes(BRELLIX_FIXTURES_DIR "/ico/bmp-24bpp-mask.ico");
    ASSERT_FALSE(icon.empty());
    std::string text;
    {
        CMapDocument made;
        CTreeNode* node = made.AppendChild(made.RightRoot, G("甲"), 0, true, false);
        node->Symbol.Shown = 1;
        node->Symbol.Id = kSymbol;
        text = made.ExportMapXml().str();
        const std::string none = "ImageBin=\"\"";
        const size_t at = text.find(none);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, none.size(), "ImageBin=\"" + BytesToHexText(icon) + "\"");
    }
    const std::filesystem::path file = std::filesystem::path(OutFolder()) / "own-symbol.tmap";
    WriteBytes(file, text);

    PrepareStore({});
    ASSERT_TRUE(Start());
    Command(shell::ID_FILE_NEW);
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {file.string()};
    shell::ScriptFileDialog(answer);
    Command(shell::ID_MAP_IMPORT_TMAP);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->Document().RightRoot->FirstChild, nullptr);
    ASSERT_EQ(map->Document().RightRoot->FirstChild->Symbol.Id, kSymbol);
    const std::string shown = Frame().DockedBars()->SymbolIconBytes(kSymbol);
    ASSERT_FALSE(shown.empty());
    EditAndCrash("乙");

    map = Recover();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Titles(map->Document()), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(Frame().DockedBars()->SymbolIconBytes(kSymbol), shown);
    Command(shell::ID_ITEM_SAVE);
    ASSERT_EQ(Maps(), 1);
    const std::string stored = StoredXml(Count("select sid from sinfo where stree = 9"));
    EXPECT_NE(stored.find("Icon=\"1850\" ImageBin=\"" + BytesToHexText(shown) + "\""), std::string::npos) << stored;
}

// A program killed while it wrote an autosave file leaves the write's private file beside it.
// The next start removes such leftovers of maps no running program holds, with or without a
// file of their own to recover, and offers the map as before; the write of a map another running
// program has open stays.
TEST_F(CrashRecovery, UnfinishedWritesOfKilledProgramsAreRemovedAtTheNextStart)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    MakeMap(false);
    const CString folder = Frame().ActiveMapFrame()->Document().DataFolder;
    const std::filesystem::path autosave =
        files::NativePath((folder + Frame().ActiveMapFrame()->Document().AutosaveName).view());
    EditAndCrash("乙");
    const std::filesystem::path data = autosave.parent_path();
    const std::filesystem::path besideRecovered = autosave.string() + ".Ab3dE9";
    const std::filesystem::path firstWrite = data / "f1000.txx.zZ09qQ";
    const std::filesystem::path heldWrite = data / "f1001.txx.Q1w2E3";
    const std::filesystem::path notAWrite = data / "f1002.txx.long-suffix";
    for (const std::filesystem::path& left : {besideRecovered, firstWrite, heldWrite, notAWrite})
        WriteBytes(left, "<?xml version=\"1.0\" encoding=\"GBK\" ?>\r\n<Map");
    // A map of another running program, still writing.
    AutosaveLock running;
    ASSERT_TRUE(running.Take((data / "f1001.txx").string()));

    MapChildFrame* map = Recover();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Titles(map->Document()), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_FALSE(std::filesystem::exists(besideRecovered));
    EXPECT_FALSE(std::filesystem::exists(firstWrite));
    EXPECT_FALSE(std::filesystem::exists(data / "f1000.txx.lock"));
    EXPECT_TRUE(std::filesystem::exists(heldWrite));
    EXPECT_TRUE(std::filesystem::exists(notAWrite));
}
