// The page selector: the left bar's set-up (all buttons compact, one tooltip each), moving
// buttons between the stack and the row, the divider drag rounding, the button looks and
// colours, clicks, hover, and how it looks.
#include "TabTestSupport.h"

#include "docking/OutlookTabCtrl.h"
#include "platform/controls/Tooltip.h"
#include "platform/mfc/CWinApp.h"

using namespace tabtest;

namespace {

// Counts selections, and lets a test say whether something is pressed.
class CountingSelector : public OutlookTabCtrl {
public:
    // Builds a page selector on a parent window, fills it with static-window pages and one-colour
    // image lists, and drives it by direct calls or by mouse events through the headless back end.
    // The checks cover the number of large and compact buttons, button rectangles, selection,
    // hover state and painted pixels. The Selector fixture owns the control and its page windows:
    // Make creates the control, installs the images and then adds the items, in that order.
    // CountingSelector records every item passed to OnItemSelected and lets a test set the pressed
    // target directly. Several tests also save screenshots next to their checks.
    void OnItemSelected(HITEM item) override { selected.push_back(item); }
    // Writes the base's pressed target directly, so GetButtonLook can be checked against each
    // value without a real mouse press.
    void SetPressed(Target target) { m_pressed = target; }
    // Every item OnItemSelected received, in order; tests compare its size to count the selections
    // so far.
    std::vector<HITEM> selected;
};

class Selector : public TabTest {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        // 800x700 leaves room for the control Make places at (10,10), whose outer size is 282x602
        // by default.
        MoveWindow(parent, 0, 0, 800, 700, TRUE);
        SetActiveWindow(parent);
        // Drains pending messages so that the mouse input and painting in each test start from a
        // settled window.
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        // The control goes first, while the page windows it manages still exist; the pages are
        // destroyed only if they are still windows.
        selector.reset();
        for (HWND page : pages)
            if (IsWindow(page))
                DestroyWindow(page);
        pages.clear();
        TabTest::TearDown();
    }
    // A selector with `count` items (pages are static windows of the parent) and images of
    // the given size, one colour each.
    CountingSelector& Make(int count, int imageWidth = 16, int imageHeight = 16, int width = 280, int height = 600)
    {
        // Each call replaces any earlier control, so a test holds one selector at a time.
        selector = std::make_unique<CountingSelector>();
        // Width and height get 2 extra pixels for the WS_BORDER frame, so the client is exactly
        // width x height; with the defaults that is 280x600, which is why tests expect buttons
        // ending at x 280 and at bottom 600.
        EXPECT_TRUE(selector->Create(CWnd::FromHandle(parent), WS_CHILD | WS_VISIBLE | WS_BORDER,
                                     CRect(10, 10, 10 + width + 2, 10 + height + 2), 2001));
        CImageList images;
        MakeImages(images, count, imageWidth, imageHeight);
        // The same list serves as both the large and the compact pictures, so button sizes depend
        // on the one image size passed in.
        selector->SetImageLists(&images, &images, nullptr, nullptr);
        // Items come after the images; item i uses picture i for both looks.
        AddItems(count);
        return *selector;
    }
    // Fills `images` with `count` pictures of the given size, one colour each (ImageColour).
    static void MakeImages(CImageList& images, int count, int width, int height)
    {
        // Emptying the list first lets the function refill a list that already holds pictures.
        images.DeleteImageList();
        images.Create(width, height, ILC_COLOR32 | ILC_MASK, count, 0);
        for (int i = 0; i < count; ++i) {
            // Every pixel starts as magenta, the mask colour given to ImageList_AddMasked, so it
            // turns transparent; only the part inset by 2 pixels on each side is coloured, e.g. a
            // 12x12 square from (2,2) to (13,13) in a 16x16 picture.
            std::vector<std::uint32_t> bits(static_cast<std::size_t>(width * height), 0xFFFF00FF);
            // The top byte is set so the coloured pixels are fully opaque.
            const std::uint32_t colour = 0xFF000000u | ImageColour(i);
            for (int y = 2; y < height - 2; ++y)
                for (int x = 2; x < width - 2; ++x)
                    bits[static_cast<std::size_t>(y * width + x)] = colour;
            HBITMAP bitmap = CreateBitmap(width, height, 1, 32, bits.data());
            ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
            // The image list keeps its own copy of the picture, so the bitmap is freed at once.
            DeleteObject(bitmap);
        }
    }
    // Picture i's colour as 0xRRGGBB.
    static std::uint32_t ImageColour(int i) { return (static_cast<std::uint32_t>(i * 20) << 16) | 0x4080u; }
    void AddItems(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Captions repeat every 12 items through kNames.
            const std::string caption = G(kNames[i % 12]);
            HWND page = CreateWindowEx(0, "STATIC", caption.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                       nullptr, nullptr, nullptr);
            pages.push_back(page);
            // Picture index i is given for both the large and the compact look.
            selector->AddItem(page, caption.c_str(), i, i);
        }
    }
    // Returns null for positions outside the items, as the left-bar test checks.
    OutlookTabCtrl::HITEM Item(int i) const { return selector->GetItemHandle(i); }
    // The centre is in the control's client coordinates, which is what the back end's mouse calls
    // take.
    CPoint Centre(int i) const { return Item(i)->button.CenterPoint(); }

    static constexpr const char* kNames[12] = {"文件夹", "日历", "待办", "笔记", "收藏", "模板",
                                               "图片", "查询", "标签", "最近", "回收站", "设置"};
    std::unique_ptr<CountingSelector> selector;
    std::vector<HWND> pages;
    CWinApp app;
};

TEST_F(Selector, LeftBarSetUpMakesEveryButtonCompactWithATip)
{
    // ShowFewerButtons is called once per item, so all twelve move to the compact row.
    Make(12);
    selector->ShowMenuButton(false);
    selector->SetButtonsAlign(1);
    for (int i = 0; i < 12; ++i)
        selector->ShowFewerButtons();
    selector->Update();
    EXPECT_EQ(selector->GetLargeButtonCount(), 0);
    EXPECT_EQ(selector->GetCompactButtonCount(), 12);
    EXPECT_EQ(selector->GetLargeArea().Height(), 0);
    EXPECT_TRUE(selector->GetMenuButtonRect().IsRectEmpty());
    const int w = selector->GetCompactButtonWidth();
    // A compact button is 6 pixels wider than its 16-pixel picture, so button i starts at x =
    // 22*i; for example, item 11 starts at 242, and the twelve fill 264 of the 280 pixels.
    EXPECT_EQ(w, 22);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(Item(i)->button.left, i * w) << i;  // from the left end
        EXPECT_EQ(Item(i)->button.bottom, 600);
    }
    ASSERT_NE(selector->GetToolTip(), nullptr);
    // There is one tool per button.
    EXPECT_EQ(selector->GetToolTip()->GetToolCount(), 12);
    TOOLINFO info;
    info.hwnd = selector->GetSafeHwnd();
    // Tool id 4 returns the fourth caption (kNames[3]), so tool ids count from 1, not 0.
    info.uId = 4;
    char text[80] = {};
    info.lpszText = text;
    selector->GetToolTip()->SendMessage(TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::string(text), G("笔记"));
    // The first page shows in the page area; the others wait hidden.
    EXPECT_EQ(selector->GetSelectedItem(), Item(0));
    EXPECT_TRUE(IsWindowVisible(pages[0]));
    for (int i = 1; i < 12; ++i)
        EXPECT_FALSE(IsWindowVisible(pages[static_cast<std::size_t>(i)])) << i;
    CRect page;
    GetWindowRect(pages[0], &page);
    // The page is moved into the control's page rectangle, so it is compared in the control's
    // client coordinates.
    selector->ScreenToClient(&page);
    EXPECT_EQ(page, selector->GetPageRect());
    // Top to bottom the layout is caption, page and then a 7-pixel divider.
    EXPECT_EQ(selector->GetPageRect().top, selector->GetCaptionRect().bottom);
    EXPECT_EQ(selector->GetPageRect().bottom, selector->GetDividerRect().top);
    EXPECT_EQ(selector->GetDividerRect().Height(), 7);

    // Switching pages as the left bar does; a position outside the items selects nothing.
    selector->SelectItem(selector->GetItemHandle(3));
    EXPECT_TRUE(IsWindowVisible(pages[3]));
    EXPECT_FALSE(IsWindowVisible(pages[0]));
    // Positions 12 and -1 are outside the twelve items and give null.
    EXPECT_EQ(selector->GetItemHandle(12), nullptr);
    EXPECT_EQ(selector->GetItemHandle(-1), nullptr);
    // Selecting the null handle keeps item 3 selected.
    selector->SelectItem(selector->GetItemHandle(99));
    EXPECT_EQ(selector->GetSelectedItem(), Item(3));
    selector->Update();
    backend.RunUntilIdle();
    ASSERT_TRUE(headless::SaveWindowPng(selector->GetSafeHwnd(), OutPath("selector-compact.png")));
}

TEST_F(Selector, FewerButtonsAndLargeCountsMoveButtonsBetweenStackAndRow)
{
    Make(5);
    selector->Update();
    struct Step {
        const char* name;
        std::function<void()> act;
        int large;
    };
    // Steps run in order on one control, each starting from the state the step before left; "fewer
    // than none" stays at 0, and asking for 9 of 5 gives 5.
    const Step steps[] = {
        {"all large at first", [] {}, 5},
        {"one fewer", [&] { selector->ShowFewerButtons(); }, 4},
        {"two fewer", [&] { selector->ShowFewerButtons(); }, 3},
        {"set one", [&] { selector->SetLargeButtonCount(1); }, 1},
        {"set none", [&] { selector->SetLargeButtonCount(0); }, 0},
        {"fewer than none", [&] { selector->ShowFewerButtons(); }, 0},
        {"set more than there are", [&] { selector->SetLargeButtonCount(9); }, 5},
    };
    // Read once: the height depends on the picture size, not on how many buttons are large.
    const int h = selector->GetLargeButtonHeight();
    for (const Step& s : steps) {
        s.act();
        selector->Update();
        EXPECT_EQ(selector->GetLargeButtonCount(), s.large) << s.name;
        EXPECT_EQ(selector->GetCompactButtonCount(), 5 - s.large) << s.name;
        // Each large button takes h plus a 1-pixel line, so 3 large buttons give 3*(h+1).
        EXPECT_EQ(selector->GetLargeArea().Height(), (h + 1) * s.large) << s.name;
        if (s.large > 0) {
            // The first large button spans the full 280-pixel width from the top of the large
            // area.
            EXPECT_EQ(Item(0)->button, CRect(0, selector->GetLargeArea().top, 280, selector->GetLargeArea().top + h + 1))
                << s.name;
        }
    }
}

TEST_F(Selector, DraggingTheDividerCountsWholeButtonsRoundedAwayFromZero)
{
    // 19-pixel-high pictures are chosen to get an even unit of 26.
    Make(5, 20, 19);
    selector->SetLargeButtonCount(3);
    selector->Update();
    const int unit = selector->GetLargeButtonHeight() + 1;
    // Button height is picture height plus 6 (19+6 = 25), and the line below it makes 26.
    ASSERT_EQ(unit, 26);  // the 19-pixel images decide the button height
    const CPoint start = selector->GetDividerRect().CenterPoint();
    backend.MouseDown(selector->GetSafeHwnd(), start);
    backend.RunUntilIdle();
    // A press on the divider makes it the pressed target and starts the drag.
    ASSERT_EQ(selector->GetPressedTarget(), OutlookTabCtrlBase::kTargetDivider);
    struct Case {
        int dy;
        int large;
    };
    // Each dy is measured from the press point, not from the last move, and the count is 3 minus
    // dy/26 with a half rounded away from zero: 12/26 rounds to 0 (still 3), 13/26 = 0.5 becomes 1
    // (2), 39/26 = 1.5 becomes 2 (1), -13 gives -1 (4). -500 and 260 are clamped to the 5 buttons
    // and to 0.
    const Case cases[] = {
        {0, 3}, {7, 3}, {12, 3}, {13, 2},  // half a button down: one fewer large
        {38, 2}, {39, 1}, {-12, 3}, {-13, 4}, {-500, 5}, {260, 0},
    };
    for (const Case& c : cases) {
        backend.MouseMove(selector->GetSafeHwnd(), CPoint(start.x, start.y + c.dy));
        backend.RunUntilIdle();
        EXPECT_EQ(selector->GetLargeButtonCount(), c.large) << "dy " << c.dy;
    }
    // Releasing ends the drag, clears the pressed target and releases the capture.
    backend.MouseUp(selector->GetSafeHwnd(), CPoint(start.x, start.y + 260));
    backend.RunUntilIdle();
    EXPECT_EQ(selector->GetPressedTarget(), OutlookTabCtrlBase::kTargetNone);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(Selector, DoubleClickOnTheDividerMovesEveryButtonOneWay)
{
    Make(5);
    selector->SetLargeButtonCount(2);
    selector->Update();
    // Starting from 2 large, each double click sends every button one way: first all large (5),
    // then none, then all large again.
    for (int expected : {5, 0, 5}) {
        // The pause keeps this pair of clicks from pairing with the previous pair's second click.
        backend.AdvanceClock(1000);
        // Read again each time, because the divider moves when the large count changes.
        const CPoint p = selector->GetDividerRect().CenterPoint();
        // Each press is handled before its release comes, as with a real pointer.
        for (int click = 0; click < 2; ++click) {
            backend.MouseDown(selector->GetSafeHwnd(), p);
            backend.RunUntilIdle();
            backend.MouseUp(selector->GetSafeHwnd(), p);
            backend.RunUntilIdle();
        }
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
        EXPECT_EQ(selector->GetLargeButtonCount(), expected);
    }
}

TEST_F(Selector, ButtonLookTruthTable)
{
    Make(2);
    struct Case {
        bool anyPressed;
        bool selected, hot, pressed;
        bool highlighted, pushed;
    };
    // Without a press, a button is highlighted when exactly one of selected and hot holds, and
    // pushed when both do. With some target pressed, hot alone no longer highlights; hot and
    // pressed together push, and pressed without hot does neither.
    const Case cases[] = {
        {false, false, false, false, false, false}, {false, true, false, false, true, false},
        {false, false, true, false, true, false},   {false, true, true, false, false, true},
        {true, false, false, false, false, false},  {true, true, false, false, true, false},
        {true, false, true, false, false, false},   {true, false, true, true, false, true},
        {true, true, true, true, true, true},       {true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        // kTargetMenu only stands for "some target is pressed"; the looks asked for belong to no
        // real button.
        selector->SetPressed(c.anyPressed ? OutlookTabCtrlBase::kTargetMenu : OutlookTabCtrlBase::kTargetNone);
        bool highlighted = false, pushed = false;
        selector->GetButtonLook({c.selected, c.hot, c.pressed}, &highlighted, &pushed);
        EXPECT_EQ(highlighted, c.highlighted) << c.anyPressed << c.selected << c.hot << c.pressed;
        EXPECT_EQ(pushed, c.pushed) << c.anyPressed << c.selected << c.hot << c.pressed;
    }
    // Reset so that later painting sees no pressed target.
    selector->SetPressed(OutlookTabCtrlBase::kTargetNone);
}

TEST_F(Selector, HotAndPushedColoursMixFromTheSystemColours)
{
    struct Case {
        COLORREF window, face, highlight, hot, pushed;
    };
    // With all three inputs white, hot stays white but pushed is 221 grey, so pushed is still
    // darker; all black gives black for both.
    const Case cases[] = {
        {RGB(255, 255, 255), RGB(212, 208, 200), RGB(10, 36, 106), RGB(179, 186, 208), RGB(155, 161, 180)},
        {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(221, 221, 221)},
        {RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Both start at 1, a value no case expects, so an output MixColours leaves unwritten fails
        // the check.
        COLORREF hot = 1, pushed = 1;
        OutlookTabCtrl::MixColours(c.window, c.face, c.highlight, &hot, &pushed);
        EXPECT_EQ(hot, c.hot);
        EXPECT_EQ(pushed, c.pushed);
    }
}

TEST_F(Selector, ClicksSelectOnlyAnotherButtonReleasedWherePressed)
{
    Make(5);
    selector->SetLargeButtonCount(2);
    selector->Update();
    const HWND hwnd = selector->GetSafeHwnd();
    struct Case {
        const char* name;
        int press;
        int release;
        int selected;
        std::size_t selections;
    };
    // The cases share one control, and the selection count is cumulative: pressing the already
    // selected item again adds no selection, releasing on another button than the pressed one
    // selects nothing, and only the compact button brings the count to 2.
    const Case cases[] = {
        {"another large button", 1, 1, 1, 1},
        {"the selected one", 1, 1, 1, 1},
        {"pressed on one, released on another", 2, 3, 1, 1},
        {"a compact button", 4, 4, 4, 2},
    };
    for (const Case& c : cases) {
        // The pause keeps two clicks from counting as a double click.
        backend.AdvanceClock(1000);
        backend.MouseDown(hwnd, Centre(c.press));
        backend.RunUntilIdle();
        backend.MouseUp(hwnd, Centre(c.release));
        backend.RunUntilIdle();
        EXPECT_EQ(selector->GetSelectedItem(), Item(c.selected)) << c.name;
        EXPECT_EQ(selector->selected.size(), c.selections) << c.name;
        EXPECT_TRUE(IsWindowVisible(pages[static_cast<std::size_t>(c.selected)])) << c.name;
        // Each release clears the pressed target, whether or not it selected.
        EXPECT_EQ(selector->GetPressedTarget(), OutlookTabCtrlBase::kTargetNone) << c.name;
    }
    // Focus goes to the page of the last selected item.
    EXPECT_EQ(GetFocus(), pages[4]);
    EXPECT_FALSE(IsWindowVisible(pages[0]));
    EXPECT_FALSE(IsWindowVisible(pages[1]));
}

TEST_F(Selector, HoverLastsWhileThePointerIsOverAButton)
{
    Make(5);
    selector->SetLargeButtonCount(3);
    selector->Update();
    const HWND hwnd = selector->GetSafeHwnd();
    backend.MouseMove(hwnd, Centre(1));
    backend.RunUntilIdle();
    // Moving onto button 1 makes it the hot target, and its look is then highlighted.
    EXPECT_EQ(selector->GetHotTarget(), OutlookTabCtrlBase::TargetOf(Item(1)));
    bool highlighted = false, pushed = false;
    selector->GetButtonLookOf(Item(1), &highlighted, &pushed);
    EXPECT_TRUE(highlighted);
    // The clock runs 50 ms with the pointer still on the button; the hot target stays.
    backend.AdvanceClock(50);
    EXPECT_EQ(selector->GetHotTarget(), OutlookTabCtrlBase::TargetOf(Item(1)));
    backend.RunUntilIdle();
    ASSERT_TRUE(headless::SaveWindowPng(hwnd, OutPath("selector-hot.png")));
    // Off the buttons (over the caption line) the timer lets it go.
    backend.MouseMove(hwnd, CPoint(5, 5));
    backend.RunUntilIdle();
    // Once the pointer has left the buttons, 30 ms is enough for the hover timer to clear the hot
    // target.
    backend.AdvanceClock(30);
    EXPECT_EQ(selector->GetHotTarget(), OutlookTabCtrlBase::kTargetNone);
}

// Pictures left to be made when drawn: the layout reckons with the announced sizes, and each kind
// is made once, when a button of that kind is first painted (the left bar starts all compact, so
// its large pictures wait for a large button).
TEST_F(Selector, PicturesLeftToBeDrawnAreMadeWhenTheirFirstButtonIsPainted)
{
    // Built without Make, so no pictures exist until a callback makes them.
    selector = std::make_unique<CountingSelector>();
    ASSERT_TRUE(selector->Create(CWnd::FromHandle(parent), WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 292, 612),
                                 2001));
    int largeMade = 0, compactMade = 0;
    CImageList large, compact;
    // Each callback counts its runs, makes its list and installs it in only its own slot, passing
    // null for the others.
    selector->SetImageListsWhenDrawn(
        CSize(24, 24),
        [&] {
            ++largeMade;
            MakeImages(large, 5, 24, 24);
            selector->SetImageLists(&large, nullptr, nullptr, nullptr);
        },
        CSize(16, 16),
        [&] {
            ++compactMade;
            MakeImages(compact, 5, 16, 16);
            selector->SetImageLists(nullptr, &compact, nullptr, nullptr);
        });
    AddItems(5);
    for (int i = 0; i < 5; ++i)
        selector->ShowFewerButtons();
    // RecalcLayout lays out without painting, so no callback may run yet.
    selector->RecalcLayout();
    EXPECT_EQ(selector->GetCompactButtonWidth(), 22);
    // Announced sizes give the same plus-6 rule as real pictures: 16 becomes 22 wide and 24
    // becomes 30 high.
    EXPECT_EQ(selector->GetLargeButtonHeight(), 30);
    const CRect row = selector->GetCompactRow();
    EXPECT_EQ(largeMade + compactMade, 0);  // laid out, not yet painted
    // false asks about the compact pictures and true about the large ones, as the checks after
    // painting show.
    EXPECT_TRUE(selector->ImagesPending(false));

    selector->Update();
    backend.RunUntilIdle();
    // Painting the compact row runs only the compact callback, once.
    EXPECT_EQ(compactMade, 1);
    EXPECT_EQ(largeMade, 0);
    EXPECT_FALSE(selector->ImagesPending(false));
    EXPECT_TRUE(selector->ImagesPending(true));
    // The row is unchanged after the real 16x16 pictures replace the announced size.
    EXPECT_EQ(selector->GetCompactRow(), row);  // the made pictures have the announced size
    // Reads the painted pixel through a window DC, released right after.
    const auto colourAt = [&](CPoint p) {
        HDC dc = GetDC(selector->GetSafeHwnd());
        const COLORREF c = GetPixel(dc, p.x, p.y);
        ReleaseDC(selector->GetSafeHwnd(), dc);
        return c;
    };
    // Converts 0xRRGGBB to a COLORREF, which keeps red in its low byte.
    const auto rgb = [](std::uint32_t c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); };
    // The picture is drawn centred in its compact button, so the centre pixel has its colour.
    EXPECT_EQ(colourAt(Centre(3)), rgb(ImageColour(3)));

    // The first large buttons make the large pictures needed, which runs the large callback.
    selector->SetLargeButtonCount(2);
    selector->Update();
    backend.RunUntilIdle();
    EXPECT_EQ(largeMade, 1);
    EXPECT_EQ(compactMade, 1);
    // The pages (children of the parent here) shrank over the selector: it is painted again.
    selector->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    backend.RunUntilIdle();
    ASSERT_TRUE(headless::SaveWindowPng(selector->GetSafeHwnd(), OutPath("selector-drawn-later.png")));
    const CRect button = Item(1)->button;
    // The large picture starts 5 pixels in from the button's left, and 12 more reaches the middle
    // of the 24-pixel picture, at x = left + 17.
    EXPECT_EQ(colourAt(CPoint(button.left + 5 + 12, button.CenterPoint().y)), rgb(ImageColour(1)));
    EXPECT_EQ(colourAt(Centre(4)), rgb(ImageColour(4)));
    selector->Invalidate();
    backend.RunUntilIdle();
    // Repainting uses the pictures already made: the two callbacks have still run once each.
    EXPECT_EQ(largeMade + compactMade, 2);
}

TEST_F(Selector, WithoutItemsThePageAreaIsWindowColoured)
{
    selector = std::make_unique<CountingSelector>();
    // No items are added.
    ASSERT_TRUE(selector->Create(CWnd::FromHandle(parent), WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 310), 2001));
    selector->Update();
    backend.RunUntilIdle();
    HDC dc = GetDC(selector->GetSafeHwnd());
    const CPoint page = selector->GetPageRect().CenterPoint();
    EXPECT_EQ(GetPixel(dc, page.x, page.y), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(dc, 3, 3), GetSysColor(COLOR_BTNFACE));  // an empty caption line
    // The grip dots: 10 of them, 4 pixels apart, centred on the divider.
    const CRect d = selector->GetDividerRect();
    // Ten dots 4 pixels apart span 40 pixels, so the first dot is 20 left of the divider's centre
    // and the last is 36 to its right.
    const int x = (d.left + d.right) / 2 - 4 * 10 / 2;
    EXPECT_EQ(GetPixel(dc, x, d.top + 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(GetPixel(dc, x + 2, d.top + 4), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(GetPixel(dc, x + 36, d.top + 2), GetSysColor(COLOR_3DDKSHADOW));
    // The divider's corner pixel has the button-shadow colour.
    EXPECT_EQ(GetPixel(dc, d.left, d.top), GetSysColor(COLOR_BTNSHADOW));
    ReleaseDC(selector->GetSafeHwnd(), dc);
    // MenuGlyphPixel is static and is checked at three fixed cells, two set and one clear.
    EXPECT_TRUE(OutlookTabCtrl::MenuGlyphPixel(0, 0));
    EXPECT_FALSE(OutlookTabCtrl::MenuGlyphPixel(2, 0));
    EXPECT_TRUE(OutlookTabCtrl::MenuGlyphPixel(4, 12));
    ASSERT_TRUE(headless::SaveWindowPng(selector->GetSafeHwnd(), OutPath("selector-empty.png")));
}

} // namespace
