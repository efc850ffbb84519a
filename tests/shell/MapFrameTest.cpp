// The map frame's menu in the running program: undo and redo with their menu states, the
// format commands and the propagation switch, imports and exports through scripted file
// dialogs (a failed import leaves the map and its history alone), pictures, the connection
// word, the date, the side-bar commands and the question before a modified map closes.
#include "ShellTestSupport.h"

#include "controls/CProgressWnd.h"
#include "mapdoc/CMapDocument.h"
#include "platform/base/Clock.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menus.h"
#include "platform/mfc/CCmdUI.h"
#include "platform/shell/FileDialogs.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ProgressAfterWait.h"
#include "shell/ShellIds.h"
#include "tests/mapdoc/AutosaveWait.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;
using namespace shell;

namespace {

// Whether a library whose file name contains `name` is mapped into this process.
bool LibraryMapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

struct RecordingBars : QuietBars {
    std::vector<std::string> calls;
    void ShowBottomBar(int show, const CString& id, const CString& name, const CString& title,
                       const CString& code) override
    {
        calls.push_back("bottom " + std::to_string(show) + " " + U(id) + " " + U(name) + " " + U(title) + " " + U(code));
    }
    void SetMapWatched(int id, bool watched) override
    {
        calls.push_back("watch " + std::to_string(id) + (watched ? " on" : " off"));
    }
    void AddStickyNoteFromMap(const CString& title, const std::vector<CString>& lines) override
    {
        std::string s = "note ";
        s.append(U(title));
        for (const CString& l : lines)
            s.append(" ").append(U(l));
        calls.push_back(s);
    }
    void NodePageCommand(UINT id) override { calls.push_back("page " + std::to_string(id)); }
};

// Update-UI answers as a menu asks for them.
struct ProbeUI : CCmdUI {
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
};

class MapFrame : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(Start());
        Frame().SetSideBars(&bars);
        Command(ID_FILE_NEW);
        ASSERT_NE(Map(), nullptr);
        shell::ClearFileDialogScript();
    }
    void TearDown() override
    {
        shell::ClearFileDialogScript();
        if (app && app->MainFrame())
            Frame().SetSideBars(nullptr);
        ShellTest::TearDown();
    }
    MapChildFrame* Map() { return Frame().ActiveMapFrame(); }
    CMapDocument& Doc() { return Map()->Document(); }
    CTreeNode* Add(CTreeNode* parent, const char* utf8)
    {
        CTreeNode* n = Doc().AppendChild(parent, G(utf8), 0, true, false);
        Doc().CommitChange(0);
        return n;
    }
    ProbeUI Probe(UINT id)
    {
        ProbeUI ui;
        ui.m_nID = id;
        Map()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui;
    }
    std::string Titles()
    {
        std::string s;
        for (const CTreeNode* n = Doc().RightRoot->FirstChild; n; n = n->NextSibling)
            s += U(n->Title.Text) + ",";
        for (const CTreeNode* n = Doc().LeftRoot->FirstChild; n; n = n->NextSibling)
            s += U(n->Title.Text) + ",";
        return s;
    }
    std::string Path(const std::string& name) { return (folder / name).string(); }
    void ChooseFile(const std::string& path, int filter = 0)
    {
        shell::FileDialogAnswer answer;
        answer.ok = true;
        answer.paths = {path};
        answer.filterIndex = filter;
        shell::ScriptFileDialog(answer);
    }
    RecordingBars bars;
};

} // namespace

TEST_F(MapFrame, UndoKeepsElevenSnapshotsAndRedoFollowsIt)
{
    const size_t start = Doc().UndoList.size();
    EXPECT_EQ(Probe(shell::ID_EDIT_UNDO).enabled, start > 1 ? 1 : 0);
    EXPECT_EQ(Probe(shell::ID_EDIT_REDO).enabled, 0);
    for (int i = 0; i < 12; ++i)
        Add(Doc().RightRoot, std::string("n").append(std::to_string(i)).c_str());
    EXPECT_EQ(Doc().UndoList.size(), 11u);
    int undos = 0;
    while (Probe(shell::ID_EDIT_UNDO).enabled == 1 && undos < 20) {
        Command(shell::ID_EDIT_UNDO);
        ++undos;
    }
    EXPECT_EQ(undos, 10);
    EXPECT_EQ(Titles(), "n0,n1,");
    EXPECT_EQ(Probe(shell::ID_EDIT_REDO).enabled, 1);
    Command(shell::ID_EDIT_REDO);
    EXPECT_EQ(Titles(), "n0,n1,n2,");
    Add(Doc().RightRoot, "new");
    EXPECT_EQ(Probe(shell::ID_EDIT_REDO).enabled, 0);
}

TEST_F(MapFrame, RedFollowsThePropagationSwitch)
{
    CTreeNode* a = Add(Doc().RightRoot, "a");
    CTreeNode* a1 = Add(a, "a1");
    Doc().SelectedNode = a;
    Command(ID_MAP_RED);
    EXPECT_EQ(a->Color, 0x0000FFu);
    EXPECT_NE(a1->Color, 0x0000FFu);
    EXPECT_EQ(Probe(ID_MAP_PROPAGATE).checked, 0);
    Command(ID_MAP_PROPAGATE);
    EXPECT_EQ(Probe(ID_MAP_PROPAGATE).checked, 1);
    Command(ID_MAP_BLACK);
    EXPECT_EQ(a->Color, 0u);
    EXPECT_EQ(a1->Color, 0u);
}

TEST_F(MapFrame, DisplayTogglesAreUndoStepsAndMarkTheMap)
{
    CTreeNode* a = Add(Doc().RightRoot, "a");
    Doc().SelectedNode = a;
    for (UINT id : {ID_MAP_MOSAIC, ID_MAP_HIDE_LINES, ID_MAP_BLINK, ID_MAP_CLEAR_SYMBOL, ID_MAP_BOUNDARY}) {
        SCOPED_TRACE(id);
        Doc().Modified = 0;
        const ChunkedText before = Doc().UndoList.front();
        Command(id);
        EXPECT_EQ(Doc().Modified, 1);
        if (id != ID_MAP_CLEAR_SYMBOL) {
            EXPECT_NE(Doc().UndoList.front(), before);
        }
    }
}

// A MindManager map is an archive: the archive library is opened by the first archive read (the
// map's own export writes it without it), and the map reads back whole.
TEST_F(MapFrame, TheArchiveLibraryIsOpenedByTheFirstArchiveRead)
{
    Add(Doc().RightRoot, "甲");
    Add(Doc().RightRoot, "乙");
    ChooseFile(Path("plan.mmap"));
    Command(ID_MAP_EXPORT_MMAP);
    ASSERT_TRUE(std::filesystem::exists(Path("plan.mmap")));
    EXPECT_FALSE(LibraryMapped("/libminizip.so"));

    Command(ID_MAP_CLEAR);
    ChooseFile(Path("plan.mmap"));
    Command(ID_MAP_IMPORT_MMAP);
    EXPECT_TRUE(LibraryMapped("/libminizip.so"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Titles(), "甲,乙,");
}

TEST_F(MapFrame, ExportAndImportTheOwnFormatThroughTheDialogs)
{
    Doc().RightRoot->Title.Text = Doc().LeftRoot->Title.Text = G("计划");
    Add(Doc().RightRoot, "甲");
    Add(Doc().LeftRoot, "乙");
    ChooseFile(Path("plan.tmap"));
    Command(ID_MAP_EXPORT_TMAP);
    ASSERT_FALSE(shell::FileDialogRequests().empty());
    EXPECT_EQ(shell::FileDialogRequests().back().defaultName, "计划.tmap");
    ASSERT_TRUE(std::filesystem::exists(Path("plan.tmap")));

    Command(ID_MAP_CLEAR);
    EXPECT_EQ(Titles(), "");
    const size_t depth = Doc().UndoList.size();
    ChooseFile(Path("plan.tmap"));
    Command(ID_MAP_IMPORT_TMAP);
    EXPECT_EQ(Titles(), "甲,乙,");
    EXPECT_EQ(U(Doc().RightRoot->Title.Text), "计划");
    EXPECT_EQ(Doc().UndoList.size(), std::min<size_t>(depth + 1, 11));

    // Cancel does nothing.
    Command(ID_MAP_IMPORT_MM);
    EXPECT_EQ(Titles(), "甲,乙,");
}

// A project planner's file opens with its summary task at level 0: the menu's import
// makes it the central topic and its phases the first nodes.
TEST_F(MapFrame, ImportsAProjectPlannersMpxFile)
{
    ChooseFile(BRELLIX_FIXTURES_DIR "/mpx/mpxj-calendarExceptions.mpx");
    Command(ID_MAP_IMPORT_MPX);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Titles(), "Task One,");
    EXPECT_EQ(U(Doc().RightRoot->Title.Text), "caltest98");
}

// An MPX file cut short is refused with its cause, and the map and its history stay as they were;
// the whole file imports.
TEST_F(MapFrame, AnMpxFileCutShortIsRefusedWithItsCause)
{
    Add(Doc().RightRoot, "甲");
    Add(Doc().RightRoot, "乙, \"丙\"");
    ChooseFile(Path("plan.mpx"));
    Command(ID_MAP_EXPORT_MPX);
    const std::string whole = files::ReadAll(Path("plan.mpx")).value_or("");
    const size_t firstTask = whole.find("\r\n70,");
    const size_t quoted = whole.find("\"", whole.find(G("乙").str()) - 1);
    ASSERT_NE(firstTask, std::string::npos);
    ASSERT_NE(quoted, std::string::npos);
    struct Case {
        const char* name;
        std::string bytes;
        const char* cause;  // empty: the file imports
    };
    const Case cases[] = {
        {"cut before its first task", whole.substr(0, firstTask + 2), "文件中没有任务记录"},
        {"cut inside a quoted title", whole.substr(0, quoted + 4), "带引号的字段中间结束"},
        {"whole", whole, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Command(ID_MAP_CLEAR);
        Add(Doc().RightRoot, "原来的");
        const size_t depth = Doc().UndoList.size();
        boxes.shown.clear();
        std::ofstream(Path("cut.mpx"), std::ios::binary | std::ios::trunc) << c.bytes;
        ChooseFile(Path("cut.mpx"));
        Command(ID_MAP_IMPORT_MPX);
        if (*c.cause == 0) {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(Titles(), "甲,乙, \"丙\",");
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, "错误");
        EXPECT_NE(boxes.shown[0].text.find("无法打开!"), std::string::npos);
        EXPECT_NE(boxes.shown[0].text.find(c.cause), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(Titles(), "原来的,");
        EXPECT_EQ(Doc().UndoList.size(), depth);
    }
}

// A tab-indented outline as a Linux editor saves it (UTF-8 without a mark) reads as the one
// in the program's own code page; a file that is not UTF-8 is code-page text as before.
TEST_F(MapFrame, OutlinesInUtf8AndInTheCodePageImportAlike)
{
    struct Case {
        const char* file;
        const char* central;
        const char* titles;
    };
    const Case cases[] = {
        {"outline-vim-utf8.txt", "项目计划", "需求,设计,风险,"},
        {"outline-gbk.txt", "项目计划", "需求,设计,风险,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ChooseFile(std::string(BRELLIX_FIXTURES_DIR "/text/") + c.file);
        Command(ID_MAP_IMPORT_TEXT);
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_EQ(U(Doc().RightRoot->Title.Text), c.central);
        EXPECT_EQ(Titles(), c.titles);
        EXPECT_EQ(U(Doc().RightRoot->FirstChild->FirstChild->Title.Text), "访谈用户");
    }
    // Latin-1 bytes are not UTF-8: they stay the bytes they were, as the code page reads them.
    ChooseFile(BRELLIX_FIXTURES_DIR "/text/outline-latin1.txt");
    Command(ID_MAP_IMPORT_TEXT);
    EXPECT_EQ(Doc().RightRoot->Title.Text.str(), "Caf\xE9 cr\xE8me");
}

// Titles read from other tools' files look the same after the map is read back from its
// snapshot (an undo and a redo) as right after the import.
TEST_F(MapFrame, ImportedTitlesKeepTheirLookThroughUndoAndRedo)
{
    struct Case {
        UINT command;
        const char* file;
    };
    const Case cases[] = {
        {ID_MAP_IMPORT_MM, BRELLIX_FIXTURES_DIR "/freemind/freemind-testmap.mm"},
        {ID_MAP_IMPORT_MPX, BRELLIX_FIXTURES_DIR "/mpx/mpxj-sample.mpx"},
    };
    auto styles = [this] {
        std::vector<std::string> out;
        std::vector<const CTreeNode*> stack{Doc().RightRoot, Doc().LeftRoot};
        while (!stack.empty()) {
            const CTreeNode* n = stack.back();
            stack.pop_back();
            out.push_back(U(n->Title.Text) + " " + U(n->Title.Style));
            for (const CTreeNode* c = n->FirstChild; c; c = c->NextSibling)
                stack.push_back(c);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Add(Doc().RightRoot, "before");
        ChooseFile(c.file);
        Command(c.command);
        ASSERT_TRUE(boxes.shown.empty());
        const std::vector<std::string> imported = styles();
        ASSERT_GT(imported.size(), 3u);
        Command(shell::ID_EDIT_UNDO);
        Command(shell::ID_EDIT_REDO);
        EXPECT_EQ(styles(), imported);
    }
}

// A FreeMind file large enough for its undo step to be printed in pieces while the map is
// drawn: the step, the autosave file and an undo and redo right after the import all hold the
// map as it was read, and the map before the import is one undo away.
TEST_F(MapFrame, ALargeImportKeepsItsUndoStepAndAutosaveFile)
{
    std::string file = "<map><node ID=\"c\" TEXT=\"&#x4E2D;&#x5FC3;\">";
    for (int branch = 0; branch < 30; ++branch) {
        file += "<node ID=\"b" + std::to_string(branch) + "\" TEXT=\"\xE5\x88\x86\xE6\x94\xAF " +
                std::to_string(branch) + "\" POSITION=\"" + (branch % 2 ? "left" : "right") + "\" COLOR=\"#0000ff\">";
        if (branch == 7)
            file += "<arrowlink DESTINATION=\"b3\" STARTINCLINATION=\"10;20;\"/>";
        for (int leaf = 0; leaf < 800; ++leaf)
            file += "<node TEXT=\"leaf " + std::to_string(leaf) + " &amp; more\"/>";
        file += "</node>";
    }
    file += "</node></map>";
    { std::ofstream(Path("large.mm"), std::ios::binary) << file; }
    Add(Doc().RightRoot, "before");
    const ChunkedText before = Doc().UndoList.front();
    const size_t depth = Doc().UndoList.size();
    ChooseFile(Path("large.mm"));
    Command(ID_MAP_IMPORT_MM);
    ASSERT_TRUE(boxes.shown.empty());
    ASSERT_EQ(Doc().NodeCount(), 2u + 30u * 801u);
    const CString imported = Doc().MapToSnapshotXml();
    EXPECT_EQ(Doc().UndoList.size(), depth + 1);
    EXPECT_TRUE(Doc().UndoList.front() == imported);
    ASSERT_TRUE(WaitForAutosave(Doc()));
    std::string crlf;
    for (char c : imported.view())
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The undo step's text, with what it leaves out (the connection words and digests) before
    // the map's end.
    const std::string autosaved = files::ReadAll(files::NativePath((Doc().DataFolder + Doc().AutosaveName).view())).value_or("");
    EXPECT_TRUE(autosaved.starts_with(std::string_view(crlf).substr(0, crlf.rfind("</Map>"))));
    EXPECT_NE(autosaved.find("<CurvSet />\r\n"), std::string::npos);
    EXPECT_TRUE(autosaved.ends_with("</Map>\r\n"));
    Command(shell::ID_EDIT_UNDO);
    EXPECT_EQ(Titles(), "before,");
    EXPECT_TRUE(Doc().MapToSnapshotXml() == before);
    Command(shell::ID_EDIT_REDO);
    EXPECT_TRUE(Doc().MapToSnapshotXml() == imported);
}

TEST_F(MapFrame, FailedImportKeepsTheMapAndItsHistory)
{
    Add(Doc().RightRoot, "keep");
    const ChunkedText before = Doc().UndoList.front();
    const size_t depth = Doc().UndoList.size();
    { std::ofstream(Path("broken.mmap")) << "not a zip archive"; }
    { std::ofstream(Path("broken.mm")) << "<map><node TEXT='x'"; }
    for (auto [id, name] : {std::pair{ID_MAP_IMPORT_MMAP, "broken.mmap"}, std::pair{ID_MAP_IMPORT_MM, "broken.mm"},
                            std::pair{ID_MAP_IMPORT_TMAP, "missing.tmap"}}) {
        SCOPED_TRACE(name);
        boxes.shown.clear();
        ChooseFile(Path(name));
        Command(id);
        EXPECT_EQ(Titles(), "keep,");
        EXPECT_EQ(Doc().UndoList.size(), depth);
        EXPECT_EQ(Doc().UndoList.front(), before);
        // One message: the reader's own, or the frame's.
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_NE(boxes.shown[0].text.find(Path(name)), std::string::npos) << boxes.shown[0].text;
        EXPECT_EQ(boxes.shown[0].caption, "错误");
    }
}

TEST_F(MapFrame, ExportNamesFallBackToMyMap)
{
    Doc().RightRoot->Title.Text = Doc().LeftRoot->Title.Text = G("a/b:c");
    for (auto [id, name] : {std::pair{ID_MAP_EXPORT_TMAP, "MyMap.tmap"}, std::pair{ID_MAP_EXPORT_MM, "MyMap.mm"},
                            std::pair{ID_MAP_EXPORT_TEXT, "MyMap.txt"}, std::pair{ID_MAP_EXPORT_MPX, "MyMap.mpx"},
                            std::pair{ID_MAP_EXPORT_MMAP, "MyMap.mmap"}}) {
        Command(id);  // cancelled
        EXPECT_EQ(shell::FileDialogRequests().back().defaultName, name);
    }
}

TEST_F(MapFrame, PicturesThroughTheDialogFollowTheChosenType)
{
    Add(Doc().RightRoot, "图");
    struct {
        int filter;
        const char* chosen;
        const char* written;
    } rows[] = {{1, "map", "map.bmp"}, {2, "map", "map.jpg"}, {3, "shot.png", "shot.png"}, {4, "map", "map.gif"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.written);
        ChooseFile(Path(r.chosen), r.filter);
        Command(ID_MAP_EXPORT_IMAGE);
        EXPECT_TRUE(std::filesystem::exists(Path(r.written)));
    }
    // The PDF goes through a TIFF: the TIFF library is opened by the first PDF export.
    EXPECT_FALSE(LibraryMapped("/libtiff.so"));
    ChooseFile(Path("map"));
    Command(ID_MAP_EXPORT_PDF);
    EXPECT_TRUE(LibraryMapped("/libtiff.so"));
    std::ifstream pdf(Path("map.pdf"), std::ios::binary);
    std::string head(5, '\0');
    pdf.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_TRUE(boxes.shown.empty());
}

// Keys typed ahead in one burst, before any menu has opened: File, down to Export, its submenu,
// down to the picture entry (past the separator), Enter. Each key goes to the menu level that
// is open when its turn comes, so the picture is exported, not the PDF below it.
TEST_F(MapFrame, KeysTypedAheadThroughTheExportSubmenuChooseThePicture)
{
    Add(Doc().RightRoot, "图");
    ChooseFile(Path("typed-ahead"), 1);
    backend.PressKey('F', headless::kAlt);
    for (UINT vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN,
                    VK_RETURN})
        backend.PressKey(vk);
    Settle();
    EXPECT_TRUE(std::filesystem::exists(Path("typed-ahead.bmp")));
    EXPECT_FALSE(std::filesystem::exists(Path("typed-ahead.pdf")));
    EXPECT_EQ(menus::TrackingWindow(), nullptr);
}

TEST_F(MapFrame, ATypedPictureExtensionChoosesItsFormatOverTheFilter)
{
    Add(Doc().RightRoot, "图");
    // The first bytes of each format.
    const std::string bmp = "BM", png = "\x89PNG", jpeg = "\xFF\xD8\xFF", gif = "GIF8";
    struct {
        int filter;
        const char* typed;
        const char* written;
        const std::string& magic;
    } rows[] = {
        {1, "export1.png", "export1.png", png},
        {1, "export2.JPG", "export2.JPG", jpeg},
        {1, "export3.jpeg", "export3.jpeg", jpeg},
        {3, "export4.gif", "export4.gif", gif},
        {2, "export5.Bmp", "export5.Bmp", bmp},
        {4, "export6.png", "export6.png", png},
        // An extension the dialog does not offer leaves the choice to the filter.
        {1, "export7.txt", "export7.txt.bmp", bmp},
        {3, "export8", "export8.png", png},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        ChooseFile(Path(r.typed), r.filter);
        Command(ID_MAP_EXPORT_IMAGE);
        std::ifstream in(Path(r.written), std::ios::binary);
        std::string head(r.magic.size(), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, r.magic);
    }
    EXPECT_FALSE(std::filesystem::exists(Path("export1.png.bmp")));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(MapFrame, CopyingAPictureBeyondTheCapSaysWhy)
{
    Doc().AddFloatNode(300000, 300000, G("远处"), 0);
    Map()->View().Invalidate();
    Settle();
    Command(ID_MAP_COPY_IMAGE);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("太大"), std::string::npos) << boxes.shown[0].text;
    EXPECT_EQ(boxes.shown[0].caption, "错误");
}

TEST_F(MapFrame, ConnectionWordNeedsAPlainNodeWithoutOne)
{
    Doc().SelectedNode = Doc().RightRoot;
    Command(ID_MAP_NODE_ARM);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "提示");
    CTreeNode* a = Add(Doc().RightRoot, "a");
    Doc().SelectedNode = a;
    Command(ID_MAP_NODE_ARM);
    EXPECT_EQ(a->Conn, 1);
    int arms = 0;
    for (const CNodeArm& arm : Doc().NodeArms)
        arms += arm.InUse && arm.Target == a;
    EXPECT_EQ(arms, 1);
    Command(ID_MAP_NODE_ARM);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(MapFrame, DateBecomesTheSelectedTitle)
{
    CTreeNode* a = Add(Doc().RightRoot, "a");
    Doc().SelectedNode = a;
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 3, t.wDay = 7, t.wHour = 9, t.wMinute = 5, t.wSecond = 1;
    Map()->OnInsertDate(&t);
    EXPECT_EQ(U(a->Title.Text), "2026-03-07 09:05:01");
    EXPECT_EQ(Doc().Modified, 1);
}

TEST_F(MapFrame, SideBarCommandsReachTheBars)
{
    Doc().RightRoot->Title.Text = Doc().LeftRoot->Title.Text = G("主题");
    Add(Doc().RightRoot, "x");
    Add(Doc().LeftRoot, "y");
    Command(ID_MAP_BOTTOM_BAR);
    Command(ID_MAP_WATCH);
    Command(ID_MAP_TO_STICKY_NOTE);
    Command(ID_NODE_EXPORT_TEXT);
    const std::string id = U(Map()->IdText());
    ASSERT_EQ(bars.calls.size(), 4u);
    EXPECT_EQ(bars.calls[0], "bottom -1 " + id + " " + U(Map()->Name()) + " 未选择 N1217");
    EXPECT_EQ(bars.calls[1], "watch " + id + " on");
    EXPECT_EQ(bars.calls[2], "note 主题 x y");
    EXPECT_EQ(bars.calls[3], "page 32930");
}

TEST_F(MapFrame, ClosingAModifiedMapAsksFirst)
{
    Add(Doc().RightRoot, "a");
    ASSERT_TRUE(Map()->IsModified());
    boxes.answers = {store::kCustomButton2};  // 否
    Map()->SendMessage(WM_CLOSE);
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "有文件尚未保存,是否丢弃!");
    EXPECT_EQ(boxes.shown[0].caption, "提示");
    EXPECT_EQ(boxes.shown[0].buttons, "是\n否");
    ASSERT_NE(Map(), nullptr);
    boxes.answers = {store::kCustomButton1};  // 是
    Map()->SendMessage(WM_CLOSE);
    Settle();
    EXPECT_EQ(Map(), nullptr);

    // An unmodified map closes without a question.
    Command(ID_FILE_NEW);
    boxes.shown.clear();
    Map()->SendMessage(WM_CLOSE);
    Settle();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Map(), nullptr);
}

// The wait of an import counts from the user's answer in the file dialog, not from when the
// dialog handed the path back: a dialog that took longer than the untold part of the wait after
// the answer leaves the progress window due at once; one that handed back at the answer leaves a
// short read untold. The virtual clock stands still while the file is read.
TEST_F(MapFrame, AnImportsProgressIsTimedFromTheAnswerInTheDialog)
{
    struct Case {
        ULONGLONG answeredBeforeHandBack;
        bool progressShown;
    };
    for (const Case& c : {Case{shell::ProgressAfterWait::kUntoldMs + 50, true}, Case{0, false}}) {
        SCOPED_TRACE(c.answeredBeforeHandBack);
        Command(ID_MAP_CLEAR);
        backend.AdvanceClock(1000);  // an answer at 0 would read as "when handed back"
        shell::FileDialogAnswer answer;
        answer.ok = true;
        answer.paths = {BRELLIX_FIXTURES_DIR "/freemind/freemind-testmap.mm"};
        answer.answeredAt = ::GetTickCount64();
        shell::ScriptFileDialog(answer);
        backend.AdvanceClock(c.answeredBeforeHandBack);
        bool seen = false;
        AfterEachPaint painted;
        const auto look = [&] { seen = seen || ShownProgressWindow() != nullptr; };
        painted.Watch(Map()->View().GetSafeHwnd(), look);
        painted.Watch(Frame().GetSafeHwnd(), look);
        Command(ID_MAP_IMPORT_MM);
        EXPECT_EQ(seen, c.progressShown);
        EXPECT_EQ(ShownProgressWindow(), nullptr);
        EXPECT_GT(Doc().NodeCount(), 2u);
    }
}

// An answer given longer ago than a wait goes untold: the progress window is on the screen
// before the file is read at all, not made while the read competes with it. The file is a pipe,
// whose opening waits until this test's thread opens its other end; that thread notes then
// whether the program had presented anything since the command began (the reader refuses the pipe
// afterwards, and the map is left as it was).
TEST_F(MapFrame, AnImportAnsweredLongAgoShowsItsProgressBeforeTheFileIsRead)
{
    Command(ID_MAP_CLEAR);
    const std::string before = Titles();
    const std::filesystem::path pipe = folder / "pipe.mm";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    backend.AdvanceClock(1000);
    shell::FileDialogAnswer answer;
    answer.ok = true;
    answer.paths = {pipe.string()};
    answer.answeredAt = ::GetTickCount64();
    shell::ScriptFileDialog(answer);
    backend.AdvanceClock(shell::ProgressAfterWait::kUntoldMs + 50);
    const int presentsBefore = backend.PresentCount();
    std::atomic<int> presentsAtRead{-1};
    std::thread otherEnd([&] {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
        presentsAtRead = backend.PresentCount();
        if (fd >= 0)
            ::close(fd);
    });
    Command(ID_MAP_IMPORT_MM);
    // Had the program not opened the pipe, this opening lets the other end's go on.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    otherEnd.join();
    if (reader >= 0)
        ::close(reader);
    EXPECT_GT(presentsAtRead.load(), presentsBefore) << "nothing on the screen when the read began";
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_EQ(Titles(), before);
}

// An import whose read lasts past half a second shows the program's progress window in its
// words, and the windows are painted while the file is read: a window beside the program and the
// main window are, the map's own view only once the map is read, when it shows the map.
TEST_F(MapFrame, AnImportThatLastsShowsItsProgressWhileTheWindowsAreDrawn)
{
    ChooseFile(BRELLIX_FIXTURES_DIR "/freemind/freemind-testmap.mm");
    Command(ID_MAP_IMPORT_MM);
    const std::string expected = Titles();
    const size_t nodes = Doc().NodeCount();
    ASSERT_GT(nodes, 2u);
    Command(ID_MAP_CLEAR);

    struct Seen {
        std::string caption;
        std::string text;
    };
    std::vector<Seen> seen;
    int mainPaintsWhileUp = 0;
    std::vector<size_t> viewPaintsWhileUp;  // the nodes the map had at each
    AfterEachPaint painted;
    painted.Watch(Frame().GetSafeHwnd(), [&] { mainPaintsWhileUp += ShownProgressWindow() ? 1 : 0; });
    painted.Watch(Map()->View().GetSafeHwnd(), [&] {
        if (ShownProgressWindow())
            viewPaintsWhileUp.push_back(Doc().NodeCount());
    });
    // Each time the probe is painted while the progress window is up, what it says is noted, and
    // the main window with all its windows asks to be painted again.
    const PaintProbe probe([&](HWND) {
        const HWND progress = ShownProgressWindow();
        if (!progress)
            return;
        seen.push_back({WindowTextOf(progress), WindowTextOf(GetDlgItem(progress, CProgressWnd::kTextId))});
        ::RedrawWindow(Frame().GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    });
    ASSERT_NE(probe.Handle(), nullptr);
    Settle();
    ChooseFile(BRELLIX_FIXTURES_DIR "/freemind/freemind-testmap.mm");
    {
        LastingClock clock;
        clock.Arm([&] { ::InvalidateRect(probe.Handle(), nullptr, FALSE); });
        Map()->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_MAP_IMPORT_MM), 0), 0);
        clock.Disarm();
        Settle();
    }
    ASSERT_FALSE(seen.empty()) << "no progress window while the file was read";
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.caption.starts_with(G("导入").GetString())) << s.caption;
        EXPECT_EQ(s.text, G("正在导入...").GetString());
    }
    // The main window was painted while the progress window was up; the map's view only with
    // the whole map read.
    EXPECT_GT(mainPaintsWhileUp, 0);
    for (const size_t read : viewPaintsWhileUp)
        EXPECT_EQ(read, nodes);
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Doc().NodeCount(), nodes);
    EXPECT_EQ(Titles(), expected);
}
