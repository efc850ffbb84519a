// The options page over a real store: what it shows for the stored settings (defaults for
// missing rows, empty for values out of range), each choice and text written at once, choices
// outside a list refused, the start-up password taken twice and kept as a salted hash, text
// that looks like SQL kept as text, and Tab wrapping within the row.
#include "PagesStoreSupport.h"

#include "pages/CChildFrame8.h"
#include "platform/controls/ControlStyles.h"
#include "store/LibraryIdentity.h"
#include "store/StartPassword.h"

using namespace pagestest;

namespace {

// Each test opens the options page itself, so a test can change the store before the page first
// reads it.
class OptionsPage : public PagesStoreTest {
protected:
    // Destroying any earlier frame and opening a new one makes the page read the store again,
    // which the reopen checks rely on.
    void OpenPage()
    {
        if (frame)
            frame->DestroyWindow();
        // Lets the old frame's destruction finish before the new frame is created.
        backend.RunUntilIdle();
        frame = Open<CChildFrame8>(RUNTIME_CLASS(CChildFrame8));
        ASSERT_NE(frame, nullptr);
        main->MoveWindow(0, 0, 900, 700);
        backend.RunUntilIdle();
    }
    MyCug2& Grid() { return frame->m_view.m_grid; }
    // All values sit in one column; RowOf maps a setting's param to its row.
    std::string Value(long param) { return U(CString(Grid().QuickGetText(MyCug2::kValueCol, MyCug2::RowOf(param)))); }
    // A choice made in the drop list, as the list reports it.
    int Choose(long param, const char* utf8)
    {
        CString text = G(utf8);
        // Notification 101 is the list choice. It returns 1 and stores the setting when the text
        // is one of the choices, and 0 otherwise.
        return Grid().OnCellTypeNotify(1, MyCug2::kValueCol, MyCug2::RowOf(param), 101, reinterpret_cast<LONG_PTR>(&text));
    }
    // Text typed into a value cell and the edit ended.
    void Type(long param, const char* utf8)
    {
        const CString text = G(utf8);
        const long row = MyCug2::RowOf(param);
        // OnEditFinish stores the text; the cell is then given the text as the grid does once an
        // edit ends.
        Grid().OnEditFinish(MyCug2::kValueCol, row, nullptr, text, FALSE);
        Grid().QuickSetText(MyCug2::kValueCol, row, text);
    }
    // The mismatch marker sits beside the password row.
    std::string Mark() { return CString(Grid().QuickGetText(MyCug2::kMismatchCol, MyCug2::kPasswordRow)).str(); }

    // The settings rows the page writes; the library's own id row is not one of them.
    int SettingRows()
    {
        return Int("select count(*) from binit where bid <> ?", {store::LibraryIdentity::kRow});
    }
    CChildFrame8* frame = nullptr;
};

// A new store has no settings rows in binit, so every value shown comes from the page's defaults.
TEST_F(OptionsPage, ANewStoreShowsItsDefaultsAndAStoreWithoutBinitRowsShowsTheirs)
{
    OpenPage();
    EXPECT_EQ(Value(MyCug2::kStartMode), "正常模式");
    EXPECT_EQ(Value(MyCug2::kLeftBarPage), "名称分类");  // the default row says 1
    EXPECT_EQ(Value(MyCug2::kBlinking), "打开");
    EXPECT_EQ(Value(MyCug2::kTopicBorder), "椭圆");
    EXPECT_EQ(Value(MyCug2::kFloatWindow), "显示");
    EXPECT_EQ(Value(MyCug2::kMapFont), "新宋体");
    EXPECT_EQ(Value(MyCug2::kPassword), "");
    EXPECT_EQ(SettingRows(), 0);
    // The form: headings, descriptions and value cells with their parameters and kinds.
    EXPECT_EQ(U(CString(Grid().QuickGetText(0, 1))), "缺省的Quorvane.2 启动模式");
    EXPECT_EQ(U(CString(Grid().QuickGetText(0, 11))), "可以设置启动密码用来保护全部文件.");
    EXPECT_EQ(U(CString(Grid().QuickGetText(0, 34))), "云存储的同步目录.");
    // Each listed param has a value cell that is editable, carries its own param, and is of cell
    // type 1 exactly when the setting has choices.
    for (long param : {1011L, 1013L, 1004L, 1014L, 1012L, 1001L, 1002L, 1003L, 1022L, 1017L, 1018L, 1019L, 1021L}) {
        SCOPED_TRACE(param);
        CUGCell cell;
        Grid().GetCellIndirect(MyCug2::kValueCol, MyCug2::RowOf(param), &cell);
        EXPECT_EQ(cell.GetParam(), param);
        EXPECT_EQ(cell.GetReadOnly(), 0);
        EXPECT_EQ(cell.GetCellType() == 1, !MyCug2::Choices(param).empty());
    }
    CUGCell other;
    Grid().GetCellIndirect(0, 3, &other);
    // Cells outside the value column are read-only.
    EXPECT_NE(other.GetReadOnly(), 0);
    EXPECT_EQ(Grid().GetNumberCols(), 26);
    EXPECT_EQ(Grid().GetNumberRows(), 50);
}

TEST_F(OptionsPage, EachChoiceIsWrittenAtOnceAndShownOnReopening)
{
    OpenPage();
    struct Case {
        long param;
        const char* choice;
        const char* check;  // a query answering the stored value
        int stored;
        const char* shown;
    };
    // The stored numbers are not list positions: 大纲视图 stores 10 and 节点定位 8. 记事贴纸 stores 0, which
    // reads back as 关注列表.
    const Case cases[] = {
        {MyCug2::kStartMode, "贴纸模式", "select amode from ainit", 1, "贴纸模式"},
        {MyCug2::kBlinking, "关闭", "select ablink from ainit", 1, "关闭"},
        {MyCug2::kLeftBarPage, "大纲视图", "select abar from ainit", 10, "大纲视图"},
        {MyCug2::kLeftBarPage, "记事贴纸", "select abar from ainit", 0, "关注列表"},
        {MyCug2::kLeftBarPage, "节点定位", "select abar from ainit", 8, "节点定位"},
        {MyCug2::kTopicBorder, "圆角矩形", "select bvalue1 from binit where bid = 1", 2, "圆角矩形"},
        {MyCug2::kTopicBorder, "椭圆", "select bvalue1 from binit where bid = 1", 1, "椭圆"},
        {MyCug2::kFloatWindow, "隐藏", "select bvalue1 from binit where bid = 3", 2, "隐藏"},
        {MyCug2::kStartMode, "正常模式", "select amode from ainit", 0, "正常模式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(Choose(c.param, c.choice), 1);
        EXPECT_EQ(Int(c.check), c.stored);
        OpenPage();
        EXPECT_EQ(Value(c.param), c.shown);
    }
    // Choosing again updates the existing rows instead of adding more.
    EXPECT_EQ(Int("select count(*) from binit where bid = 1"), 1);
    EXPECT_EQ(Int("select count(*) from binit where bid = 3"), 1);
    EXPECT_EQ(Int("select count(*) from ainit"), 1);
}

TEST_F(OptionsPage, AChoiceOutsideItsListIsRefusedAndChangesNothing)
{
    OpenPage();
    ASSERT_EQ(Choose(MyCug2::kStartMode, "贴纸模式"), 1);
    // A choice must match a list entry exactly: empty text, a prefix, SQL-looking text and a
    // trailing space are all refused.
    for (const char* bad : {"", "贴纸", "'); drop table ainit; --", "正常模式 "}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Choose(MyCug2::kStartMode, bad), 0);
        EXPECT_EQ(Choose(MyCug2::kLeftBarPage, bad), 0);
        EXPECT_EQ(Choose(MyCug2::kTopicBorder, bad), 0);
    }
    // The earlier valid choice survives, and the bar keeps its default 1.
    EXPECT_EQ(Int("select amode from ainit"), 1);
    EXPECT_EQ(Int("select abar from ainit"), 1);
    // The refused border choices created no binit row.
    EXPECT_EQ(SettingRows(), 0);
}

TEST_F(OptionsPage, StoredValuesOutOfRangeShowAnEmptyCellOrTheOtherChoice)
{
    // Out-of-range numbers for list settings show an empty cell.
    ASSERT_TRUE(Exec("update ainit set abar = 11, amode = 7, ablink = -1"));
    ASSERT_TRUE(Exec("insert into binit(bid, bvalue1) values(1, 0)"));
    ASSERT_TRUE(Exec("insert into binit(bid, bvalue1) values(3, 9)"));
    ASSERT_TRUE(Exec("insert into binit(bid, bvalue2) values(2, '')"));
    OpenPage();
    EXPECT_EQ(Value(MyCug2::kLeftBarPage), "");
    EXPECT_EQ(Value(MyCug2::kStartMode), "");
    EXPECT_EQ(Value(MyCug2::kBlinking), "");
    // For these two settings an unmatched stored value shows their other choice: 0 shows 椭圆 and 9
    // shows 隐藏. An empty font shows the default font.
    EXPECT_EQ(Value(MyCug2::kTopicBorder), "椭圆");
    EXPECT_EQ(Value(MyCug2::kFloatWindow), "隐藏");
    EXPECT_EQ(Value(MyCug2::kMapFont), "新宋体");
}

TEST_F(OptionsPage, TextsAreStoredIntactWhateverTheyHoldAndTheCloudPasswordIsMasked)
{
    OpenPage();
    struct Case {
        long param;
        const char* text;
        const char* check;
    };
    // Quotes, SQL-looking text, percent and underscore, and a path are all stored byte for byte.
    // The font is typed twice to show that it replaces its single row.
    const Case cases[] = {
        {MyCug2::kMapFont, "it's 宋体", "select bvalue2 from binit where bid = 2"},
        {MyCug2::kCloudProvider, "'); drop table ainit; --", "select cloudprovider from ainit"},
        {MyCug2::kCloudName, "50%_name", "select cloudname from ainit"},
        {MyCug2::kCloudUser, "用户'一", "select clouduser from ainit"},
        {MyCug2::kCloudPassword, "p'w\"d", "select cloudpassword from ainit"},
        {MyCug2::kCloudDirectory, "/home/x/同步", "select cloudparameter from ainit"},
        {MyCug2::kMapFont, "黑体", "select bvalue2 from binit where bid = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Type(c.param, c.text);
        EXPECT_EQ(Text(c.check), c.text);
    }
    EXPECT_EQ(Int("select count(*) from binit where bid = 2"), 1);
    // The cloud password is masked both right after typing and after reopening.
    EXPECT_EQ(Value(MyCug2::kCloudPassword), "*****");
    OpenPage();
    EXPECT_EQ(Value(MyCug2::kMapFont), "黑体");
    EXPECT_EQ(Value(MyCug2::kCloudUser), "用户'一");
    EXPECT_EQ(Value(MyCug2::kCloudPassword), "*****");
}

TEST_F(OptionsPage, ThePasswordIsStoredAsASaltedHashOnlyWhenBothEntriesAgree)
{
    OpenPage();
    Type(MyCug2::kPassword, "密码'1");
    EXPECT_EQ(Value(MyCug2::kPassword), "****");  // four characters
    Type(MyCug2::kPasswordAgain, "密码'2");
    // A second entry that differs shows a red star and stores nothing.
    EXPECT_EQ(Mark(), "*");
    CUGCell mark;
    Grid().GetCell(MyCug2::kMismatchCol, MyCug2::kPasswordRow, &mark);
    EXPECT_EQ(mark.GetTextColor(), RGB(255, 0, 0));
    EXPECT_EQ(Text("select apass from ainit"), "");

    Type(MyCug2::kPasswordAgain, "密码'1");
    EXPECT_EQ(Mark(), "");
    const CString stored(Text("select apass from ainit").c_str());
    // The stored form verifies the right password, rejects the wrong one and contains none of the
    // plain text.
    EXPECT_TRUE(store::IsHashedPassword(stored));
    EXPECT_TRUE(store::CheckStartPassword(stored, G("密码'1")));
    EXPECT_FALSE(store::CheckStartPassword(stored, G("密码'2")));
    EXPECT_EQ(stored.str().find(G("密码").str()), std::string::npos);
    OpenPage();
    // After reopening the cell shows six stars rather than the password's four characters.
    EXPECT_EQ(Value(MyCug2::kPassword), "******");

    // Both entries empty take the password away.
    Type(MyCug2::kPassword, "");
    Type(MyCug2::kPasswordAgain, "");
    // Matching empty entries clear the marker and the stored password.
    EXPECT_EQ(Mark(), "");
    EXPECT_EQ(Text("select apass from ainit"), "");
}

TEST_F(OptionsPage, ChangesReachAStoreWhoseSettingsRowIsMissing)
{
    // Choices and typed text must still reach the store when ainit has no row: one row is created,
    // and both values land in it.
    ASSERT_TRUE(Exec("delete from ainit"));
    OpenPage();
    ASSERT_EQ(Choose(MyCug2::kStartMode, "贴纸模式"), 1);
    Type(MyCug2::kCloudUser, "u");
    EXPECT_EQ(Int("select count(*) from ainit"), 1);
    EXPECT_EQ(Int("select amode from ainit"), 1);
    EXPECT_EQ(Text("select clouduser from ainit"), "u");
}

TEST_F(OptionsPage, EditStylesDropListsAndTabWrapping)
{
    OpenPage();
    // List cells refuse the editor (0), while text cells open it (1). Both password cells open it
    // with ES_PASSWORD, so typed characters stay hidden.
    EXPECT_EQ(Grid().OnEditStart(MyCug2::kValueCol, MyCug2::RowOf(MyCug2::kStartMode), nullptr), 0);
    EXPECT_EQ(Grid().OnEditStart(MyCug2::kValueCol, MyCug2::RowOf(MyCug2::kPassword), nullptr), 1);
    EXPECT_EQ(Grid().EditStyle() & ES_PASSWORD, static_cast<DWORD>(ES_PASSWORD));
    EXPECT_EQ(Grid().OnEditStart(MyCug2::kValueCol, MyCug2::RowOf(MyCug2::kCloudPassword), nullptr), 1);
    EXPECT_EQ(Grid().EditStyle() & ES_PASSWORD, static_cast<DWORD>(ES_PASSWORD));
    EXPECT_EQ(Grid().OnEditStart(MyCug2::kValueCol, MyCug2::RowOf(MyCug2::kMapFont), nullptr), 1);
    EXPECT_EQ(Grid().EditStyle() & ES_PASSWORD, 0u);

    // Row 40 is a spacer: no joined cells in the way.
    Grid().GotoCell(25, 40);
    // Tab from the last column, 25, wraps to column 0 of the same row, and the next Tab moves one
    // column right.
    UINT key = VK_TAB;
    Grid().OnKeyDown(&key, FALSE);
    EXPECT_EQ(Grid().GetCurrentCol(), 0);
    EXPECT_EQ(Grid().GetCurrentRow(), 40);
    key = VK_TAB;
    Grid().OnKeyDown(&key, FALSE);
    EXPECT_EQ(Grid().GetCurrentCol(), 1);
    key = VK_LEFT;  // other keys are left to the grid
    Grid().OnKeyDown(&key, FALSE);
    // The key is left untouched, so the grid's own handling moves the cell.
    EXPECT_EQ(key, static_cast<UINT>(VK_LEFT));
    // A prompt is cleared when the cell is double-clicked.
    Grid().QuickSetText(MyCug2::kValueCol, 30, G("请输入"));
    Grid().OnDClicked(MyCug2::kValueCol, 30, nullptr, nullptr, FALSE);
    EXPECT_EQ(Value(MyCug2::kCloudUser), "");
}

TEST_F(OptionsPage, Screenshot)
{
    // Non-default settings and texts make the screenshot show the other choices and masked values.
    Exec("update ainit set amode = 1, abar = 5, cloudprovider = 'disk', clouduser = 'me', cloudpassword = 'secret'");
    OpenPage();
    Type(MyCug2::kPassword, "abc");
    // A different second entry makes the mismatch mark appear in the image.
    Type(MyCug2::kPasswordAgain, "abd");
    EXPECT_EQ(Value(MyCug2::kPasswordAgain), "***");
    Grid().RedrawAll();
    backend.RunUntilIdle();
    ::UpdateWindow(main->m_hWnd);
    ASSERT_TRUE(headless::SaveWindowPng(main->m_hWnd, (folder_ / "options.png").string()));
}

} // namespace
