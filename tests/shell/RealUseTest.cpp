// Work that must not be lost and input that must land on what the user points at, in the running
// program over a store in a private folder: quitting with the property bar floating beside two
// maps, the property bar following the selection (first show, undo, import, undone import) and
// its edits going to the node it shows, the attachment mark as a change of the map, a rename in
// the library keeping a changed map's "*", a double click in the library tree that opens an item
// without renaming it, a click after Esc closed a menu, documents longer than 32,767 characters
// (and a refusal that says why), and the library tree after the samples were deleted.
#include "ShellTestSupport.h"

#include "controls/CPropTreeItemEdit.h"
#include "mapdoc/CMapDocument.h"
#include "pages/CChildView6.h"
#include "pages/PageIds.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menus.h"
#include "platform/shell/FileDialogs.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace shelltest;
using namespace shell;

namespace {

// A map text whose central topic is `centre` with one child per title.
CString MapXml(const char* centre, std::initializer_list<const char*> children)
{
    CMapDocument doc;
    doc.NewMap();
    doc.LeftRoot->Title.Text = G(centre);
    doc.RightRoot->Title.Text = G(centre);
    for (const char* child : children)
        doc.AppendChild(doc.RightRoot, G(child), 0, true, false);
    return doc.ExportMapXml();
}

class RealUse : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }
    void StoreMap(int sid, const char* name, const CString& xml, int sample = 0)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, sxml, stree, slist, asample) "
                              "values (?, 1, ?, ?, 9, 0, ?)",
                              {sid, G(name), xml, sample}));
    }
    MapChildFrame* Map(int sid) { return dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(sid)); }
    CMyBarRight& Bar() { return *Frame().DockedBars()->RightContent(); }
    std::string BarTitle() { return U(reinterpret_cast<LPCSTR>(Bar().TitleItem()->GetValue())); }
    CTextDataBase& Library() { return *Frame().DockedBars()->Library(); }
    CTreeCtrlDrag& Tree() { return Library().Tree(); }
    HTREEITEM Item(int sid) { return Library().FindItemBySid(sid); }
    // The middle of an item's label in the tree, scrolled into view first.
    CPoint OnLabel(HTREEITEM item)
    {
        Tree().EnsureVisible(item);
        Settle();
        CRect label;
        EXPECT_TRUE(Tree().GetItemRect(item, &label, TRUE));
        return label.CenterPoint();
    }
    static void Answer(const std::filesystem::path& path)
    {
        FileDialogAnswer answer;
        answer.ok = true;
        answer.paths = {path.string()};
        ScriptFileDialog(answer);
    }
    void Shot(const char* name)
    {
        Settle();
        Frame().UpdateWindow();
        ASSERT_TRUE(backend.SaveScreenPng((OutFolder() / name).string()));
    }
    std::vector<std::filesystem::path> AutosaveFiles()
    {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        // Each autosave file is held by a lock file beside it while its map is open.
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder(), error))
            if (entry.path().extension() != ".lock")
                files.push_back(entry.path().filename());
        return files;
    }
};

// The main window closed with two changed maps open and the property and bottom bars floating:
// the frame asks, the maps close one after the other while the bars' windows are gone already,
// and nothing is left for a recovery at the next start.
TEST_F(RealUse, QuittingWithTheFloatingPropertyBarAndTwoMapsEndsCleanly)
{
    PrepareStore({});
    StoreMap(81, "One", MapXml("一号", {"a"}));
    StoreMap(82, "Two", MapXml("二号", {"b"}));
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    Frame().m_bottomBarShown = 1;
    for (int sid : {81, 82}) {
        Frame().OpenItem(sid);
        Settle();
        ASSERT_NE(Map(sid), nullptr);
        Map(sid)->Document().AppendChild(Map(sid)->Document().RightRoot, G("新"), 0, true, false);
        Map(sid)->Document().CommitChange(0);
    }
    CSizingControlBarG& bar = Frame().DockedBars()->RightBar();
    ASSERT_TRUE(bar.IsWindowVisible());
    Frame().FloatControlBar(&bar, CPoint(400, 300));
    CSizingControlBarG& bottom = Frame().DockedBars()->BottomBar();
    ASSERT_TRUE(bottom.IsWindowVisible());
    Frame().FloatControlBar(&bottom, CPoint(300, 500));
    Settle();
    ASSERT_TRUE(bar.IsFloating());
    ASSERT_TRUE(bottom.IsFloating());
    // One autosave file a changed map (its writer may keep the file it wrote before beside it, under
    // a private name, for the next write).
    const auto files = AutosaveFiles();
    EXPECT_EQ(std::count_if(files.begin(), files.end(), [](const auto& f) { return f.extension() == ".txx"; }), 2);
    Shot("quit-floating-bar.png");

    // The desktop closes the main window (Alt+F4 on it is driven under GTK).
    Frame().PostMessage(WM_CLOSE);
    Settle();
    ASSERT_EQ(boxes.shown.size(), 1u);  // unsaved maps: asked once, and 是 discards them
    EXPECT_EQ(boxes.shown[0].text, "有文件尚未保存,是否丢弃!");
    EXPECT_FALSE(::IsWindow(app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr));
    EXPECT_TRUE(AutosaveFiles().empty());
}

// The bar always shows the selected node: on the first show of a map (its own central title),
// after an undo, an import and an undone import; typed into 文字, a title goes to that node.
TEST_F(RealUse, ThePropertyBarFollowsTheSelectionAndEditsTheNodeItShows)
{
    PrepareStore({});
    StoreMap(83, "Gamma", MapXml("伽马", {"Kid"}));
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    Frame().OpenItem(83);
    Settle();
    MapChildFrame* map = Map(83);
    ASSERT_NE(map, nullptr);
    CMapDocument& doc = map->Document();
    EXPECT_EQ(BarTitle(), "伽马");

    // A child selected as a click does, and retitled in the bar: an undo step.
    CTreeNode* kid = doc.RightRoot->FirstChild;
    ASSERT_NE(kid, nullptr);
    map->View().Canvas().SelectNode(kid);
    map->View().Canvas().NotifySelectionProperties(0, 0);
    Settle();
    EXPECT_EQ(BarTitle(), "Kid");
    Bar().TitleItem()->SetValue(reinterpret_cast<LPARAM>("Kid2"));
    Bar().ApplyItem(Bar().TitleItem());
    Settle();
    EXPECT_EQ(U(doc.RightRoot->FirstChild->Title.Text), "Kid2");

    // Undone: the map goes back and selects its central topic; the bar shows it, and what is
    // typed into the bar renames what it shows.
    Command(shell::ID_EDIT_UNDO);
    ASSERT_NE(doc.GetSelectedNode(), nullptr);
    EXPECT_EQ(BarTitle(), U(doc.GetSelectedNode()->Title.Text));
    EXPECT_EQ(U(doc.RightRoot->FirstChild->Title.Text), "Kid");
    Bar().TitleItem()->SetValue(reinterpret_cast<LPARAM>("Shown"));
    Bar().ApplyItem(Bar().TitleItem());
    Settle();
    EXPECT_EQ(U(doc.GetSelectedNode()->Title.Text), "Shown");
    EXPECT_EQ(BarTitle(), "Shown");

    // An import replaces the map: the bar shows the imported central topic; undone, the map's own.
    const std::filesystem::path file = folder / "imported.tmap";
    ASSERT_TRUE(files::WriteAtomically(file.string(), MapXml("导入的", {"x", "y"}).str()));
    Answer(file);
    Command(ID_MAP_IMPORT_TMAP);
    EXPECT_EQ(U(doc.GetTitleText()), "导入的");
    EXPECT_EQ(BarTitle(), "导入的");
    Command(shell::ID_EDIT_UNDO);
    EXPECT_EQ(U(doc.GetTitleText()), "Shown");
    EXPECT_EQ(BarTitle(), U(doc.GetSelectedNode()->Title.Text));
    Shot("bar-after-undone-import.png");
}

// The attachment mark ("+" on the symbol page) is saved with the node: the tab shows "*", the
// mark is one undo step, and a save stores it.
TEST_F(RealUse, TheAttachmentMarkIsAChangeOfTheMap)
{
    PrepareStore({});
    StoreMap(84, "Delta", MapXml("德尔塔", {"kid"}));
    ASSERT_TRUE(Start());
    Frame().OpenItem(84);
    Settle();
    MapChildFrame* map = Map(84);
    ASSERT_NE(map, nullptr);
    CTreeNode* kid = map->Document().RightRoot->FirstChild;
    map->View().Canvas().SelectNode(kid);
    const size_t steps = map->Document().UndoList.size();
    ASSERT_EQ(TabTexts()[0].front(), ' ');

    Frame().SendMessage(WM_FORWARD_TO_VIEW, kForwardAttachmentMark, 0);
    Settle();
    EXPECT_EQ(kid->Attachment.Id, 4);
    EXPECT_EQ(TabTexts()[0].front(), '*');
    EXPECT_TRUE(map->IsModified());
    EXPECT_EQ(map->Document().UndoList.size(), steps + 1);

    Command(ID_ITEM_SAVE);
    const std::string xml = Text("select sxml from sinfo where sid = 84");
    const size_t node = xml.find("Name=\"kid\"");
    ASSERT_NE(node, std::string::npos) << xml.substr(0, 400);
    EXPECT_NE(xml.find("4", node), std::string::npos);
    // Undone, the mark goes again.
    Command(shell::ID_EDIT_UNDO);
    EXPECT_NE(map->Document().RightRoot->FirstChild->Attachment.Id, 4);
}

// A map with unsaved edits renamed in the library keeps its "*" on the new name.
TEST_F(RealUse, ARenamedMapWithUnsavedEditsKeepsItsMark)
{
    PrepareStore({});
    StoreMap(85, "Alpha", MapXml("阿尔法", {}));
    ASSERT_TRUE(Start());
    Frame().OpenItem(85);
    Settle();
    MapChildFrame* map = Map(85);
    ASSERT_NE(map, nullptr);
    map->Document().AppendChild(map->Document().RightRoot, G("改"), 0, true, false);
    map->Document().CommitChange(0);
    ASSERT_EQ(TabTexts()[0].front(), '*');

    Tree().SelectItem(Item(85));
    Tree().SetFocus();
    Settle();
    backend.PressKey(VK_F2);
    Settle();
    ASSERT_NE(Tree().SendMessage(TVM_GETEDITCONTROL), 0);
    backend.TypeText("新名字");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(Text("select sname from sinfo where sid = 85"), "新名字");
    EXPECT_EQ(TabTexts(), std::vector<std::string>{"* 新名字  "});
    EXPECT_TRUE(map->IsModified());
}

// A double click on the selected map opens it and starts no rename: nothing typed afterwards
// reaches the item's name.
TEST_F(RealUse, ADoubleClickOpensALibraryItemWithoutRenamingIt)
{
    PrepareStore({});
    StoreMap(86, "Epsilon", MapXml("艾普西隆", {}));
    ASSERT_TRUE(Start());
    const CPoint at = OnLabel(Item(86));
    backend.Click(Tree().m_hWnd, at);  // selects it
    Settle();
    backend.AdvanceClock(2000);
    ASSERT_EQ(Tree().GetSelectedItem(), Item(86));
    backend.Click(Tree().m_hWnd, at);
    backend.Click(Tree().m_hWnd, at);  // the same instant: a double click
    Settle();
    backend.AdvanceClock(2000);
    Settle();
    ASSERT_NE(Map(86), nullptr);
    EXPECT_EQ(Tree().SendMessage(TVM_GETEDITCONTROL), 0);
    backend.TypeText("zz");
    backend.PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(U(Tree().GetItemText(Item(86))), "Epsilon");
    EXPECT_EQ(Text("select sname from sinfo where sid = 86"), "Epsilon");
    Shot("double-click-opened.png");
}

// Esc closes the open menu; the next click selects the tree item it lands on instead of only
// closing what is left of the menu.
TEST_F(RealUse, AClickAfterEscClosedAMenuGoesWhereItPoints)
{
    PrepareStore({});
    StoreMap(87, "Zeta", MapXml("泽塔", {}));
    ASSERT_TRUE(Start());
    const HWND bar = Frame().GetMenuBar() ? Frame().GetMenuBar()->m_hWnd : nullptr;
    ASSERT_NE(bar, nullptr);
    const CPoint item = OnLabel(Item(87));
    ASSERT_NE(Tree().GetSelectedItem(), Item(87));
    static HWND s_tree = nullptr;
    static CPoint s_item;
    static headless::HeadlessBackend* s_backend = nullptr;
    static bool s_clicked = false;
    static HWND s_bar = nullptr;
    s_bar = bar;
    s_tree = Tree().m_hWnd;
    s_item = item;
    s_backend = &backend;
    s_clicked = false;
    const RECT title = menus::BarItemRect(bar, 0);
    backend.Click(bar, POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    backend.PressKey(VK_ESCAPE);
    // The click comes while the menu loop waits, as a user's click does.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        // Esc closed the popup; the loop still holds the title it came from.
        s_clicked = menus::TrackingWindow() == nullptr && menus::SelectedTitle(s_bar) == 0;
        s_backend->Click(s_tree, s_item);
    });
    Settle();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(s_clicked) << "the click did not come after Esc, with the menu loop waiting";
    EXPECT_EQ(menus::SelectedTitle(bar), -1);
    EXPECT_EQ(Tree().GetSelectedItem(), Item(87));
    EXPECT_EQ(::GetCapture(), nullptr);
}

// A document takes a 40 KB paste and a long RTF file, and typing after them; what passes its
// limit is refused with a sentence that says why.
TEST_F(RealUse, DocumentsHoldMoreThan32767CharactersAndSayWhyTheyRefuse)
{
    PrepareStore({});
    ASSERT_TRUE(Start());
    Command(ID_NEW_DOCUMENT);
    auto* view = dynamic_cast<CChildView6*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    DocumentEdit& edit = view->Edit();
    ASSERT_NO_FATAL_FAILURE(PutOnClipboard(std::string(40000, 'p')));
    edit.SetFocus();
    Command(pages::ID_DOC_PASTE);
    EXPECT_EQ(edit.GetTextLength(), 40000);

    // An RTF file of 100,000 characters replaces it, and keys are still taken.
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 1000; ++i)
        rtf += std::string(99, 'r') + "\\par ";
    rtf += "}";
    const std::filesystem::path file = folder / "long.rtf";
    ASSERT_TRUE(files::WriteAtomically(file.string(), rtf));
    Answer(file);
    Command(pages::ID_DOC_IMPORT_RTF);
    const long imported = edit.GetTextLength();
    EXPECT_GE(imported, 99000);
    edit.SetFocus();
    edit.SetSel(0, 0);
    backend.TypeText("K");
    Settle();
    EXPECT_EQ(edit.GetTextLength(), imported + 1);
    Command(pages::ID_DOC_SAVE);
    EXPECT_GE(Count("select max(length(stag)) from sinfo where slist = 1"), 99000);

    // Past the limit (lowered here) a key is refused and the user is told the document's size;
    // a deletion is still taken.
    edit.LimitText(1000);
    boxes.shown.clear();
    backend.TypeText("L");
    Settle();
    EXPECT_EQ(edit.GetTextLength(), imported + 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(std::to_string(DocumentEdit::kMaxCharacters)), std::string::npos)
        << boxes.shown[0].text;
    backend.PressKey(VK_DELETE);
    Settle();
    EXPECT_EQ(edit.GetTextLength(), imported);
}

// 删除范例 takes the samples out of the tree as out of the store; the user's own map stays.
TEST_F(RealUse, TheTreeAfterDeletingTheSamplesShowsWhatTheStoreHolds)
{
    PrepareStore({});
    StoreMap(88, "Mine", MapXml("我的", {}));
    StoreMap(89, "Sample", MapXml("范例", {}), 1);
    ASSERT_TRUE(Start());
    ASSERT_NE(Item(89), nullptr);
    Command(ID_DELETE_SAMPLES);
    EXPECT_EQ(Count("select count(*) from sinfo where sid = 89"), 0);
    EXPECT_EQ(Item(89), nullptr);
    ASSERT_NE(Item(88), nullptr);
    EXPECT_EQ(U(Tree().GetItemText(Item(88))), "Mine");
}

} // namespace
