// The sticky-notes window over a real store in a private folder: listing, searching, making,
// renaming, grading, archiving and deleting notes, editing their lines, and the window's own
// commands, each checked afterwards by reading the store; screenshots in one to three columns.
#include "CardTestSupport.h"

#include "controls/CInPlaceEdit3.h"
#include "platform/controls/Menus.h"
#include "sidebars/CThinkingList.h"
#include "store/CTextDataBaseCore.h"

using namespace sidebarstest;

namespace {

// Brings a new store up the way the left bar does, without a tree to fill.
class StoreOnly : public CTextDataBaseCore {
public:
    // The tree insert does nothing, so OpenDatabase can create and fill the store with no tree
    // control present.
    void InsertTreeItem(int, int, const CString&, int, int) override {}
};

// One line of a note: its text in UTF-8 and the scid it is stored under.
struct Line {
    std::string text;
    int scid;
};

} // namespace

class StickyNotes : public SidebarsTest {
protected:
    // The base SetUp moves into the test's private folder first, so the store StoreOnly opens is
    // created there. The application object exists before any window is made.
    void SetUp() override
    {
        SidebarsTest::SetUp();
        app = std::make_unique<CWinApp>("sticky");
        StoreOnly().OpenDatabase();
    }
    // Destroys the window and drains the queue before the base TearDown restores the working
    // folder. Messages the destruction posts are then handled while the test's store is still the
    // current one.
    void TearDown() override
    {
        if (window && window->GetSafeHwnd())
            window->DestroyWindow();
        window.reset();
        backend.RunUntilIdle();
        SidebarsTest::TearDown();
    }
    // Writes a note row and its lines straight into the store. It then raises the qsid counter to
    // at least sid + 100, so ids the window hands out later do not clash with the ones written
    // here; for example, sid 10 lifts it to 110. stype 1 marks a note archived.
    static void AddNote(int sid, const char* name, int colour, int percent, std::vector<Line> lines, int stype = 0)
    {
        ASSERT_TRUE(Sql("insert into snote(sid, sname, scolor, spercent, stype) values(?, ?, ?, ?, ?)",
                        {sid, G(name), colour, percent, stype}));
        for (const Line& l : lines)
            ASSERT_TRUE(Sql("insert into sitem(sid, scid, stext, stype) values(?, ?, ?, 0)", {sid, l.scid, G(l.text.c_str())}));
        ASSERT_TRUE(Sql("update qsid set qid = max(qid, ?)", {sid + 100}));
    }
    void Open()
    {
        // Creates the window modeless with no parent, then drains the queue, so the first listing
        // is done before the test looks.
        window = std::make_unique<CThinkingList>();
        ASSERT_TRUE(window->Create(CThinkingList::IDD, nullptr));
        window->ShowWindow(SW_SHOW);
        backend.RunUntilIdle();
    }
    CWndDirectUI& Cards() { return window->Cards(); }
    // The group titles in display order, as GBK bytes.
    std::vector<std::string> Titles()
    {
        std::vector<std::string> out;
        for (auto& g : Cards().Groups())
            out.push_back(g->m_title.GetString());
        return out;
    }
    // The texts of one note's items. Every listed note starts with a "+" item.
    std::vector<std::string> LinesOf(int index)
    {
        std::vector<std::string> out;
        for (auto& item : Cards().Groups()[static_cast<size_t>(index)]->m_items)
            out.push_back(item->GetText().GetString());
        return out;
    }
    // SendMessage handles the command at once, and the drain then runs anything it posts.
    void Command(UINT id) { window->SendMessage(WM_COMMAND, id, 0); backend.RunUntilIdle(); }
    void Shot(const std::string& name)
    {
        backend.RunUntilIdle();
        ::RedrawWindow(window->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        backend.RunUntilIdle();
        ASSERT_TRUE(headless::SaveWindowPng(window->GetSafeHwnd(), OutFile(name)));
    }

    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CThinkingList> window;
};

TEST_F(StickyNotes, AnEmptyStoreShowsNoCardsAndNoSlider)
{
    // An empty store lists no cards and hides the slider; the list mode is 3.
    Open();
    EXPECT_TRUE(Cards().Groups().empty());
    EXPECT_FALSE(Cards().Slider().IsWindowVisible());
    EXPECT_EQ(Cards().GetListMode(), 3);
}

TEST_F(StickyNotes, NotesAreListedWithTheirLinesAndTheFirstIsOpen)
{
    AddNote(10, "购物", 2, 40, {{"牛奶", 11}, {"it's bread", 12}});
    AddNote(20, "alpha", 1, 100, {});
    AddNote(30, "archived", 0, 0, {{"x", 31}}, 1);
    AddNote(40, "alpha", 1, 100, {{"twin", 41}});  // same title, grade and percent
    AddNote(50, "zz odd", 9, 250, {{"z", 51}});     // values another program wrote
    Open();
    // The archived note (stype 1) is not listed. The two notes titled "alpha" come first and the
    // GBK title comes last.
    ASSERT_EQ(Titles(), (std::vector<std::string>{"alpha", "alpha", "zz odd", G("购物")}));
    // Note 50 was written with colour 9 and percent 250, and is expected to show as priority 3 and
    // percent 100.
    EXPECT_EQ(Cards().Groups()[2]->m_priority, 3);
    EXPECT_EQ(Cards().Groups()[2]->m_percent, 100);
    Cards().ExpandGroup(Cards().Groups()[2]->m_id, TRUE);
    Cards().UpdateWindow();  // paints without reading outside its tables
    // Empties the cards and lists again, so the checks below hold for a listing built from
    // scratch.
    Cards().RemoveAllGroups();
    window->ListNotes();
    // Notes of the same title stay whole; a note without lines has one empty line.
    EXPECT_EQ(LinesOf(0), (std::vector<std::string>{"+", ""}));
    EXPECT_EQ(LinesOf(1), (std::vector<std::string>{"+", "twin"}));
    EXPECT_EQ(LinesOf(3), Lines({"+", "牛奶", "it's bread"}));
    const auto& g = Cards().Groups();
    // Only the first note starts expanded; the next one is collapsed.
    EXPECT_EQ(g[0]->m_collapsed, 0);
    EXPECT_EQ(g[1]->m_collapsed, 1);
    EXPECT_EQ(g[3]->m_priority, 2);
    EXPECT_EQ(g[3]->m_percent, 40);
    // A group carries its note's sid, and each item carries its line's scid: note 10's second line
    // is 12.
    EXPECT_EQ(g[3]->m_data, 10);
    EXPECT_EQ(g[3]->ItemAt(2)->m_data, 12);
    EXPECT_EQ(g[0]->ItemAt(1)->m_data, -1);  // no line stands behind it yet
    // After listing, the first note is current and no line is.
    EXPECT_EQ(Cards().CurrentGroup(), g[0].get());
    EXPECT_EQ(Cards().CurrentItem(), nullptr);
}

TEST_F(StickyNotes, SearchFindsTitlesAndLinesAsTyped)
{
    AddNote(10, "it's done", 0, 0, {{"a", 11}, {"b", 12}});
    AddNote(20, "plain", 0, 0, {{"don't", 21}, {"other", 22}});
    AddNote(30, "中文", 0, 0, {{"100%_x", 31}});
    AddNote(40, "nothing", 0, 0, {{"zz", 41}});
    Open();
    // A single quote is searched as typed. A title match shows all of its note's lines; a line
    // match shows only the lines that match.
    window->Search(CString("'"));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"it's done", "plain"}));
    EXPECT_EQ(LinesOf(0), (std::vector<std::string>{"+", "a", "b"}));  // found by its title
    EXPECT_EQ(LinesOf(1), (std::vector<std::string>{"+", "don't"}));   // found by one line
    window->Search(Gbk("中"));
    EXPECT_EQ(Titles(), Lines({"中文"}));
    window->Search(CString("%"));
    EXPECT_EQ(Titles(), Lines({"中文"}));  // no wildcards
    // An underscore too is taken as itself and finds only the line holding it.
    window->Search(CString("_"));
    EXPECT_EQ(Titles(), Lines({"中文"}));
    // An empty search lists every unarchived note again.
    window->Search(CString(""));
    EXPECT_EQ(Titles().size(), 4u);
    // Enter in the search box searches.
    window->SearchBox().SetWindowText("zz");
    window->SearchBox().SetFocus();
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"nothing"}));
    ASSERT_TRUE(window->GetSafeHwnd());  // Enter never ends the window
}

TEST_F(StickyNotes, TheSearchBoxPromptsUntilTypedIntoAndSearchesOnEnter)
{
    AddNote(10, "购物", 0, 0, {{"牛奶", 11}});
    AddNote(20, "work", 0, 0, {{"report", 21}});
    Open();
    CXEditPrompt& box = window->SearchBox();
    // Empty and without the focus: the grey prompt shows, and the box's text reads empty.
    EXPECT_TRUE(box.InPromptMode());
    EXPECT_EQ(std::string(box.PromptText().GetString()), G("请输入查询文字"));
    EXPECT_EQ(std::string(box.GetText().GetString()), "");
    EXPECT_EQ(box.GetWindowTextLength(), 0);
    Shot("sticky-notes-search-prompt.png");
    // Enter on the prompt searches for nothing: every note stays.
    box.SetFocus();
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_EQ(Titles().size(), 2u);
    // Typed into, the prompt goes; Enter searches for what was typed and the window stays.
    backend.TypeText("牛");
    backend.RunUntilIdle();
    // Typing clears the prompt mode, and the box's text becomes the typed GBK text.
    EXPECT_FALSE(box.InPromptMode());
    EXPECT_EQ(std::string(box.GetText().GetString()), G("牛"));
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    EXPECT_EQ(Titles(), Lines({"购物"}));
    ASSERT_TRUE(window->GetSafeHwnd());
    // The search button searches with the same text.
    Command(CThinkingList::kSearch);
    EXPECT_EQ(Titles(), Lines({"购物"}));
}

TEST_F(StickyNotes, NewNoteTakesTheNextIdAndIsNamedInPlace)
{
    Open();
    // New ids come from the qsid counter, so the new note should take the current maximum plus
    // one.
    const int before = Int("select max(qid) from qsid");
    Command(CThinkingList::kNewNote);
    const int sid = before + 1;
    EXPECT_EQ(Int("select max(qid) from qsid"), sid);
    // The new note gets the default title and is not archived.
    EXPECT_EQ(Text("select sname from snote where sid = ?", {sid}), G("新贴纸"));
    EXPECT_EQ(Int("select stype from snote where sid = ?", {sid}), 0);
    CInPlaceEdit3* title = Cards().TitleEditor();
    ASSERT_NE(title, nullptr);
    // The title editor opens focused, so typing goes straight into it.
    EXPECT_EQ(::GetFocus(), title->GetSafeHwnd());
    // Quotes, a double quote and Chinese text are typed to show that the title is stored byte for
    // byte.
    backend.TypeText("Bob's \"list\" 清单");
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    // Enter closes the editor and stores the name; the window itself stays open.
    EXPECT_EQ(Cards().TitleEditor(), nullptr);
    const std::string typed = G("Bob's \"list\" 清单");
    EXPECT_EQ(Text("select sname from snote where sid = ?", {sid}), typed);
    EXPECT_EQ(Titles(), (std::vector<std::string>{typed}));
    ASSERT_TRUE(window->GetSafeHwnd());
}

TEST_F(StickyNotes, ATitleLeftByAClickKeepsItsOldName)
{
    AddNote(10, "keep", 0, 0, {{"a", 11}});
    Open();
    // Opens the title editor on the current note, the first one.
    Cards().BeginEditGroupTitle();
    ASSERT_NE(Cards().TitleEditor(), nullptr);
    backend.TypeText("changed");
    // Moving focus away closes the editor without saving, so the store still holds "keep".
    Cards().SetFocus();
    backend.RunUntilIdle();
    EXPECT_EQ(Cards().TitleEditor(), nullptr);
    EXPECT_EQ(Text("select sname from snote where sid = 10"), "keep");
}

TEST_F(StickyNotes, LinesAreAddedEditedAndDeleted)
{
    AddNote(10, "a", 0, 0, {{"one", 11}, {"two", 12}});
    AddNote(20, "b", 0, 0, {{"x", 21}});
    Open();
    // The second note is collapsed: adding a line to it does nothing.
    Cards().SetCurrent(Cards().Groups()[1].get(), nullptr);
    Command(CThinkingList::kAddLine);
    // The collapsed note still has only its one line in the store.
    EXPECT_EQ(Int("select count(*) from sitem where sid = 20"), 1);

    // Clears the current note; adding a line then goes to the first note, which is open.
    Cards().ResetCurrent();
    Command(CThinkingList::kAddLine);
    const int scid = Int("select max(scid) from sitem where sid = 10");
    // The new line takes its id from the counter, which is above the scids written by AddNote.
    EXPECT_GT(scid, 12);
    // The new line is expected to be current with its editor open.
    auto* line = static_cast<CDirectUIItemEdit*>(Cards().CurrentItem());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->Editor(), nullptr);
    backend.TypeText("it's 三");
    backend.PressKey(VK_TAB);  // stores it and moves on to the first line
    backend.RunUntilIdle();
    EXPECT_EQ(Text("select stext from sitem where scid = ?", {scid}), G("it's 三"));
    EXPECT_EQ(Cards().CurrentItem()->GetText(), CString("one"));
    // Ctrl+Tab goes backwards and wraps from the first line to the last one, the new line.
    backend.PressKey(VK_TAB, headless::kControl);  // back to the last line
    backend.RunUntilIdle();
    EXPECT_EQ(Cards().CurrentItem()->m_data, scid);

    // Shift+Delete in the editor deletes the line; the next wraps to the first line. The keys
    // go one at a time: a key queued for an editor that closes meanwhile is not delivered.
    backend.KeyDown(VK_SHIFT);
    backend.KeyDown(VK_DELETE);
    backend.RunUntilIdle();
    backend.KeyUp(VK_DELETE);
    backend.KeyUp(VK_SHIFT);
    backend.RunUntilIdle();
    // A negative GetKeyState means the key is down, so this checks that Shift was released.
    EXPECT_GE(::GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(Int("select count(*) from sitem where scid = ?", {scid}), 0);
    ASSERT_NE(Cards().CurrentItem(), nullptr);
    EXPECT_EQ(Cards().CurrentItem()->GetText(), CString("one"));
    // Each command deletes the current line. Two of them empty note 10, leaving just the "+" item
    // and nothing current.
    Command(CThinkingList::kDeleteLine);
    Command(CThinkingList::kDeleteLine);
    EXPECT_EQ(Int("select count(*) from sitem where sid = 10"), 0);
    EXPECT_EQ(LinesOf(0), (std::vector<std::string>{"+"}));
    EXPECT_EQ(Cards().CurrentItem(), nullptr);
}

// A note without lines shows one empty line; what is typed into it is a new line of the note,
// stored as a line added with "+" is, and a second edit changes that line.
TEST_F(StickyNotes, TextTypedIntoTheEmptyLineOfANoteWithoutLinesIsStored)
{
    AddNote(10, "empty", 0, 0, {});
    Open();
    ASSERT_EQ(LinesOf(0), (std::vector<std::string>{"+", ""}));
    CDirectUIGroup* note = Cards().Groups()[0].get();
    auto* line = static_cast<CDirectUIItemEdit*>(note->ItemAt(1));
    // The counter before any typing, to show where the new line's id comes from.
    const int before = Int("select max(qid) from qsid");
    // The first pass creates the line and the second changes it. The count stays at one after
    // both.
    for (const char* typed : {"first 一", "二"}) {
        Cards().SetCurrent(note, line);
        // Opens the editor on the empty line directly, at the cards' current scroll position.
        line->OpenEditor(0, Cards().ScrollPosition());
        backend.RunUntilIdle();
        ASSERT_NE(line->Editor(), nullptr);
        backend.TypeText(typed);
        backend.PressKey(VK_TAB, headless::kShift);  // leaves the line: it is stored
        backend.RunUntilIdle();
        EXPECT_EQ(line->Editor(), nullptr);
        EXPECT_EQ(Int("select count(*) from sitem where sid = 10"), 1) << typed;
        EXPECT_EQ(Text("select stext from sitem where sid = 10"), line->GetText().GetString()) << typed;
        // Only requires the typed text to appear in the line's text, while the store must hold
        // that text exactly.
        EXPECT_NE(line->GetText().Find(CString(G(typed).c_str())), -1) << typed;
    }
    // The line took a new id from the counter, and is listed again from the store.
    EXPECT_EQ(Int("select scid from sitem where sid = 10"), before + 1);
    EXPECT_EQ(line->m_data, before + 1);
    const CString stored = line->GetText();
    // Listing again re-reads the store, so a matching text shows the edit was stored.
    window->ListNotes();
    EXPECT_EQ(Cards().Groups()[0]->ItemAt(1)->GetText(), stored);
}

TEST_F(StickyNotes, PercentIsStoredWhenTheSliderIsReleased)
{
    AddNote(10, "a", 0, 20, {{"one", 11}});
    Open();
    // While the slider is dragged, only the current card's percent changes; the store keeps 20.
    window->SendMessage(WM_SLIDER_MOVING, 1111, 70);
    EXPECT_EQ(Cards().CurrentGroup()->m_percent, 70);
    EXPECT_EQ(Int("select spercent from snote where sid = 10"), 20);
    // Releasing the slider stores the value.
    window->SendMessage(WM_SLIDER_MOVED, 1111, 100);
    EXPECT_EQ(Int("select spercent from snote where sid = 10"), 100);
    window->SendMessage(WM_SLIDER_MOVED, 1112, 5);  // another control: ignored
    window->SendMessage(WM_SLIDER_MOVED, 1111, 250);
    EXPECT_EQ(Int("select spercent from snote where sid = 10"), 100);  // kept inside 0..100
    // A negative value is stored as 0.
    window->SendMessage(WM_SLIDER_MOVED, 1111, -3);
    EXPECT_EQ(Int("select spercent from snote where sid = 10"), 0);
}

TEST_F(StickyNotes, DeletingAndArchivingMoveToTheNextNote)
{
    AddNote(10, "a", 0, 0, {{"one", 11}});
    AddNote(20, "b", 0, 0, {{"two", 21}});
    AddNote(30, "c", 0, 0, {});
    Open();
    // Deletes the current note, the first one, together with its lines. The next note becomes
    // current.
    Command(CThinkingList::kDeleteNote);
    EXPECT_EQ(Int("select count(*) from snote where sid = 10"), 0);
    EXPECT_EQ(Int("select count(*) from sitem where sid = 10"), 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Cards().CurrentGroup()->m_title, CString("b"));
    // Archiving sets stype to 1 and keeps the note's lines, but the note leaves the list.
    Command(CThinkingList::kArchive);
    EXPECT_EQ(Int("select stype from snote where sid = 20"), 1);
    EXPECT_EQ(Int("select count(*) from sitem where sid = 20"), 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"c"}));
    Command(CThinkingList::kArchive);
    EXPECT_TRUE(Titles().empty());
    Command(CThinkingList::kArchive);  // nothing current: nothing happens
    Command(CThinkingList::kDeleteNote);
    // Both archived notes are still in the store; only note 10 was deleted.
    EXPECT_EQ(Int("select count(*) from snote"), 2);
}

TEST_F(StickyNotes, CardKeysReachTheWindow)
{
    AddNote(10, "a", 0, 0, {{"one", 11}});
    Open();
    Cards().SetFocus();
    // Insert on the focused cards makes a new note and opens its title editor.
    backend.PressKey(VK_INSERT);
    backend.RunUntilIdle();
    EXPECT_EQ(Int("select count(*) from snote"), 2);
    ASSERT_NE(Cards().TitleEditor(), nullptr);
    // Enter commits the default title, so Delete below acts on the cards again.
    backend.PressKey(VK_RETURN);
    backend.RunUntilIdle();
    Cards().SetFocus();
    backend.PressKey(VK_DELETE);
    backend.RunUntilIdle();
    // Delete removes the current note, bringing the count back to one.
    EXPECT_EQ(Int("select count(*) from snote"), 1);
}

TEST_F(StickyNotes, ButtonsTakeOneOrTwoRowsAndTheWidthCommandsSizeTheWindow)
{
    Open();
    const SIZE base = window->BaseClientSize();
    // The base client width equals the minimum track width; the column commands multiply it.
    EXPECT_EQ(base.cx, CThinkingList::kMinTrackWidth);
    auto top = [&](UINT id) {
        CRect r;
        ::GetWindowRect(::GetDlgItem(window->GetSafeHwnd(), static_cast<int>(id)), &r);
        window->ScreenToClient(&r);
        return r.TopLeft();
    };
    // At 600 wide the buttons take two rows, so the first button starts at y 30.
    window->SendMessage(WM_SIZE, 0, MAKELPARAM(600, 400));
    EXPECT_EQ(top(CThinkingList::kNewNote), CPoint(4, 30));
    EXPECT_EQ(top(CThinkingList::kSearch), CPoint(312, 30));
    // From 601 wide they fit in one row, starting at x 200.
    window->SendMessage(WM_SIZE, 0, MAKELPARAM(601, 400));
    EXPECT_EQ(top(CThinkingList::kNewNote), CPoint(200, 4));
    EXPECT_EQ(top(CThinkingList::kExit), CPoint(581, 4));
    for (int n : {2, 3, 1}) {
        // The column commands are consecutive ids starting at kOneColumn. Each one sizes the
        // client to n base widths and one base height, in the order 2, 3, 1.
        Command(CThinkingList::kOneColumn + static_cast<UINT>(n - 1));
        CRect client;
        window->GetClientRect(&client);
        EXPECT_EQ(client.Width(), n * base.cx) << n;
        EXPECT_EQ(client.Height(), base.cy) << n;
    }
    MINMAXINFO info{};
    window->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The minimum track width reported to the system is 360.
    EXPECT_EQ(info.ptMinTrackSize.x, 360);
}

TEST_F(StickyNotes, TransparencyAndMaximiseToggle)
{
    Open();
    // The window opens kept above other windows.
    EXPECT_TRUE(backend.KeptAbove(window->GetSafeHwnd()));
    Command(CThinkingList::kTransparency);
    EXPECT_TRUE(window->Transparent());
    EXPECT_TRUE(window->GetExStyle() & WS_EX_LAYERED);
    // Transparency makes the window layered at opacity 200; the second toggle removes the layered
    // style again.
    EXPECT_EQ(backend.OpacityOf(window->GetSafeHwnd()), 200);
    Command(CThinkingList::kTransparency);
    EXPECT_FALSE(window->Transparent());
    EXPECT_FALSE(window->GetExStyle() & WS_EX_LAYERED);
    Command(CThinkingList::kMaximise);
    // The maximise command is expected to zoom the window.
    EXPECT_TRUE(window->Maximised());
    EXPECT_TRUE(window->IsZoomed());
    Command(CThinkingList::kTwoColumns);  // restores first
    EXPECT_FALSE(window->Maximised());
}

TEST_F(StickyNotes, EndingTheModeEndsTheModalWindow)
{
    AddNote(10, "a", 0, 0, {{"one", 11}});
    // Ending the mode with wParam 1 gives IDOK, and with 0 gives IDCANCEL.
    for (auto [wParam, expected] : {std::pair<WPARAM, INT_PTR>{1, IDOK}, {0, IDCANCEL}}) {
        // The hook runs as the modal loop starts and posts the end message to the new window, so
        // DoModal returns without any input.
        modal::SetEnterHook([wParam = wParam](HWND hwnd) {
            ::PostMessage(hwnd, sidebar::WM_END_STICKY_MODE, wParam, 0);
        });
        CThinkingList modalWindow;
        HWND attached = nullptr;
        // The attach handler is expected to get the window's handle.
        modalWindow.SetAttachHandler([&](HWND h) { attached = h; });
        EXPECT_EQ(modalWindow.DoModal(), expected);
        EXPECT_NE(attached, nullptr);
        // Clears the hook, so no later modal loop ends by itself.
        modal::SetEnterHook(nullptr);
    }
}

TEST_F(StickyNotes, ScreenshotsInOneTwoAndThreeColumns)
{
    AddNote(10, "购物清单", 2, 40, {{"牛奶两盒", 11}, {"面包", 12}, {"it's a long line that needs more room than one card", 13}});
    AddNote(20, "完成的计划", 1, 100, {{"写报告", 21}, {"发邮件", 22}});
    AddNote(30, "收起的笔记", 3, 10, {{"看不见的行", 31}});
    AddNote(40, "读书", 0, 65, {{"第一章", 41}, {"第二章", 42}});
    AddNote(50, "周末", 1, 0, {{"爬山", 51}});
    Open();
    // Open every note but one, the one at 100 % among them.
    for (auto& g : Cards().Groups())
        Cards().ExpandGroup(g->m_id, g->m_title != Gbk("收起的笔记"));
    // Makes the second note current before the pictures are taken.
    Cards().SetCurrent(Cards().Groups()[1].get(), nullptr);
    for (int n : {1, 2, 3}) {
        Command(CThinkingList::kOneColumn + static_cast<UINT>(n - 1));
        Shot("sticky-notes-" + std::to_string(n) + "-columns.png");
        EXPECT_EQ(Cards().ColumnCount(), n);
    }
    // The note at 100 % and the collapsed note are in their places.
    CDirectUIGroup* collapsed = Cards().FindGroup(Cards().FindGroupIdByTitle(Gbk("收起的笔记")));
    ASSERT_NE(collapsed, nullptr);
    // The collapsed card is only as tall as its header.
    EXPECT_EQ(collapsed->m_rect.Height(), collapsed->HeaderHeight());
    EXPECT_TRUE(Cards().Slider().IsWindowVisible());
}

TEST_F(StickyNotes, TenThousandNotesListAndScroll)
{
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // All the inserts run in one transaction, so ten thousand rows cost a single commit.
        ASSERT_TRUE(q.execute("begin"));
        for (int i = 0; i < 10000; ++i) {
            ASSERT_TRUE(q.execute("insert into snote(sid, sname, scolor, spercent, stype) values(?, ?, 0, 0, 0)",
                                  {1000 + i, "note " + std::to_string(i)}));
            ASSERT_TRUE(q.execute("insert into sitem(sid, scid, stext, stype) values(?, ?, 'line', 0)",
                                  {1000 + i, 100000 + i}));
        }
        ASSERT_TRUE(q.execute("commit"));
    }
    Open();
    EXPECT_EQ(Cards().Groups().size(), 10000u);
    Cards().UpdateWindow();
    // Scrolls to the bottom, which must lay out every card.
    Cards().SendMessage(WM_VSCROLL, SB_BOTTOM);
    Cards().UpdateWindow();
    // The scroll range must exceed 20 per note, so all ten thousand cards take room.
    EXPECT_GT(Cards().ScrollPosition(), 10000 * 20);
}
