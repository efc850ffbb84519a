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
#include "store/LibraryIdentity.h"
#include "store/Query.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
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
    // What happened: the recovered edits, and the save of the row after them.
    EXPECT_NE(boxes.shown[1].text.find("程序上次意外结束时留下的临时文件恢复的"), std::string::npos) << boxes.shown[1].text;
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

namespace {

// One user's two libraries in two folders, "X" and "Y": the autosave files of both share the
// user's data folder. Each library holds three maps named after it ("X1", "X2", "X3" under the
// ids 2, 3 and 4), each titled so on its central topic.
class TwoLibraries : public CrashRecovery {
protected:
    // The library in `dir` is the one the program starts on from now on.
    void In(const std::string& dir)
    {
        std::filesystem::create_directories(folder / dir);
        std::filesystem::current_path(folder / dir);
    }

    void MakeLibrary(const std::string& dir)
    {
        In(dir);
        PrepareStore({});
        ASSERT_TRUE(Start());
        for (int i = 1; i <= 3; ++i) {
            MapChildFrame* map = NewMap();
            ASSERT_NE(map, nullptr);
            CMapDocument& doc = map->Document();
            const CString name = G((dir + std::to_string(i)).c_str());
            doc.RightRoot->Title.Text = doc.LeftRoot->Title.Text = name;
            doc.AppendChild(doc.RightRoot, G("甲"), 0, true, false);
            doc.CommitChange(0);
            SaveAndClose();
            ASSERT_EQ(Text("select sname from sinfo where sid = " + std::to_string(i + 1)), U(name));
        }
        EndProgram();
    }

    // Opens the three maps of the library in `dir`, adds the branch "改动" to the second (id 3)
    // and kills the program: the autosave file of every open map stays as it was last written.
    // Their bytes, by path.
    std::map<std::filesystem::path, std::string> EditAndKill(const std::string& dir)
    {
        In(dir);
        std::map<std::filesystem::path, std::string> left;
        EXPECT_TRUE(Start());
        for (int id : {2, 3, 4}) {
            Frame().OpenItem(id);
            Settle();
            MapChildFrame* map = Frame().ActiveMapFrame();
            EXPECT_NE(map, nullptr);
            if (!map)
                return left;
            CMapDocument& doc = map->Document();
            std::optional<std::string> bytes;
            if (id == 3) {
                doc.AppendChild(doc.RightRoot, G("改动"), 0, true, false);
                doc.CommitChange(0);
                bytes = WaitForAutosave(doc);
            } else {
                bytes = WaitForAutosave(doc, StoredXml(id));
            }
            EXPECT_TRUE(bytes);
            left[AutosavePathOf(doc)] = bytes.value_or("");
        }
        EndProgram();
        for (const auto& [path, bytes] : left)
            WriteBytes(path, bytes);
        return left;
    }

    // The library's maps as stored: name and text of each row.
    std::vector<std::pair<std::string, std::string>> Rows()
    {
        std::vector<int> ids;
        {
            Database db(store::kStoreFileName);
            Query q(db);
            q.get_result("select sid from sinfo where stree = 9 order by sid");
            while (q.next_row())
                ids.push_back(q.column_int(0));
            q.release_result();
        }
        std::vector<std::pair<std::string, std::string>> rows;
        for (int id : ids)
            rows.emplace_back(Text("select sname from sinfo where sid = " + std::to_string(id)), StoredXml(id));
        return rows;
    }

    // Every autosave file of `left` is there with its bytes, and no program holds it.
    static void Untouched(const std::map<std::filesystem::path, std::string>& left)
    {
        for (const auto& [path, bytes] : left) {
            EXPECT_TRUE(ReadBytes(path) == bytes) << path;
            AutosaveLock hold;
            EXPECT_TRUE(hold.Take(path.string())) << path;
        }
    }

    // The library id the store of the current folder keeps.
    std::string LibraryId() { return Text("select bvalue2 from binit where bid = 100"); }
};

} // namespace

// The maps open in library X when the program was killed are not offered in library Y, nor in a
// file copy of X: their files stay as they were, unlocked, and Y's maps are untouched. Started in
// X, the question names the maps it offers; 取消 keeps the files, 否 deletes them, 是 brings
// each map back into its own item, where a save puts the edit.
TEST_F(TwoLibraries, AMapComesBackOnlyInTheLibraryItWasOpenIn)
{
    MakeLibrary("Y");
    MakeLibrary("X");
    const std::map<std::filesystem::path, std::string> left = EditAndKill("X");
    ASSERT_EQ(left.size(), 3u);
    const auto xRows = Rows();
    const std::string xId = LibraryId();
    ASSERT_EQ(xId.size(), 32u);

    In("Y");
    const auto yRows = Rows();
    EXPECT_NE(LibraryId(), xId);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    EXPECT_EQ(Frame().ItemCount(), 0);
    EndProgram();
    Untouched(left);
    EXPECT_EQ(Rows(), yRows);

    std::filesystem::create_directories(folder / "X-copy");
    std::filesystem::copy_file(folder / "X" / store::kStoreFileName, folder / "X-copy" / store::kStoreFileName);
    In("X-copy");
    EXPECT_EQ(LibraryId(), xId);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    EXPECT_EQ(Frame().ItemCount(), 0);
    EndProgram();
    Untouched(left);
    EXPECT_EQ(Rows(), xRows);

    struct Case {
        const char* name;
        int answer;
        bool filesKept;
        int tabs;
    };
    for (const Case c : {Case{"取消", store::kCustomButton3, true, 0}, Case{"否", store::kCustomButton2, false, 0},
                         Case{"是", store::kCustomButton1, false, 3}}) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, bytes] : left)
            WriteBytes(path, bytes);
        In("X");
        boxes.answers = {c.answer};
        ASSERT_TRUE(Start());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "发现可以恢复的临时文件:\n    “X1”\n    “X2”\n    “X3”\n"
                                       "选择[是]进行恢复, 选择[否]会删除这些临时文件, 选择[取消]留待以后处理!");
        EXPECT_EQ(boxes.shown[0].buttons, "是\n否\n取消");
        ASSERT_EQ(Frame().ItemCount(), c.tabs);
        for (const auto& [path, bytes] : left)
            EXPECT_EQ(ReadBytes(path) == bytes, c.filesKept) << path;
        if (c.tabs == 0) {
            EndProgram();
            EXPECT_EQ(Rows(), xRows);
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Frame().ItemIdAt(i), i + 2);
            EXPECT_NE(TabTexts()[static_cast<size_t>(i)].find("X" + std::to_string(i + 1)), std::string::npos);
        }
        auto* x2 = dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(3));
        ASSERT_NE(x2, nullptr);
        EXPECT_EQ(Titles(x2->Document()), (std::vector<std::string>{"甲", "改动"}));
        // What it writes from now on names this library.
        const std::string written = WaitForAutosave(x2->Document()).value_or("");
        EXPECT_NE(written.find("<Library Id=\"" + xId + "\""), std::string::npos) << written.substr(written.size() - 400);
        Frame().ActivateTab(&x2->View());
        Command(shell::ID_ITEM_SAVE);
        EXPECT_EQ(boxes.shown.size(), 1u) << boxes.shown.back().text;
        EXPECT_FALSE(x2->IsModified());
        CMapDocument stored;
        ASSERT_TRUE(stored.LoadMapXmlText(CString(StoredXml(3))));
        EXPECT_EQ(Titles(stored), (std::vector<std::string>{"甲", "改动"}));
        EXPECT_EQ(Maps(), 3);
        EndProgram();
    }
    In("Y");
    EXPECT_EQ(Rows(), yRows);
}

// A file that names no library (an earlier version wrote it), and one written for the store that
// was at this library's place before it was replaced, are offered as new maps: they take neither
// the id nor the name of the item they name, and a save stores a new item.
TEST_F(TwoLibraries, AFileOfNoLibraryThatCanBeToldComesBackAsANewMap)
{
    struct Case {
        const char* name;
        const char* startIn;
        bool legacy;              // the file's library taken out; else the store at X replaced
        const char* savedAs;      // the name the save stores it under
        bool nameTaken;           // the plain save meets the name of a stored map first
    };
    for (const Case c : {Case{"an earlier version's file, in another library", "Y", true, "X2", false},
                         Case{"an earlier version's file, in its own library", "X", true, "X2 恢复", true},
                         Case{"the store replaced since", "X", false, "X2 恢复", true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeLibrary("Y");
        MakeLibrary("X");
        std::map<std::filesystem::path, std::string> left = EditAndKill("X");
        // Only X2's file is left.
        for (auto it = left.begin(); it != left.end();) {
            if (it->second.find(G("改动").str()) == std::string::npos) {
                std::filesystem::remove(it->first);
                it = left.erase(it);
            } else {
                ++it;
            }
        }
        ASSERT_EQ(left.size(), 1u);
        std::string& bytes = left.begin()->second;
        if (c.legacy) {
            const size_t from = bytes.rfind("\t<Library ");
            ASSERT_NE(from, std::string::npos);
            bytes.erase(from, bytes.find("\r\n", from) + 2 - from);
            ASSERT_NE(bytes.find("<Item Sid=\"3\""), std::string::npos);
            WriteBytes(left.begin()->first, bytes);
        } else {
            Database db(store::kStoreFileName);
            Query q(db);
            ASSERT_TRUE(store::LibraryIdentity::RenewId(q));
        }
        In(c.startIn);
        const auto rows = Rows();
        boxes.answers = {store::kCustomButton1};
        ASSERT_TRUE(Start());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find("“X2” (作为新的导图)"), std::string::npos) << boxes.shown[0].text;
        ASSERT_EQ(Frame().ItemCount(), 1);
        EXPECT_EQ(TabTexts()[0], "*  新建导图    ");
        EXPECT_GT(Frame().ItemIdAt(0), 4);
        MapChildFrame* map = Frame().ActiveMapFrame();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(Titles(map->Document()), (std::vector<std::string>{"甲", "改动"}));
        EXPECT_FALSE(std::filesystem::exists(left.begin()->first));

        Command(shell::ID_ITEM_SAVE);
        if (c.nameTaken) {
            ASSERT_EQ(boxes.shown.size(), 2u);
            EXPECT_EQ(boxes.shown[1].text, "名称已经存在!");
            EXPECT_TRUE(map->IsModified());
            AnswerNextDialog(c.savedAs);
            Command(shell::ID_ITEM_SAVE_AS);
        }
        EXPECT_FALSE(map->IsModified());
        EXPECT_EQ(Rows().size(), rows.size() + 1);
        const int saved = Frame().ItemIdAt(0);
        EXPECT_GT(saved, 4);
        EXPECT_EQ(Text("select sname from sinfo where sid = " + std::to_string(saved)), c.savedAs);
        CMapDocument stored;
        ASSERT_TRUE(stored.LoadMapXmlText(CString(StoredXml(saved))));
        EXPECT_EQ(Titles(stored), (std::vector<std::string>{"甲", "改动"}));
        auto now = Rows();
        now.pop_back();
        EXPECT_EQ(now, rows);
    }
}
