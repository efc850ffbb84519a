// The framework's toolbar on a frame: loading from a toolbar resource, layout with the status bar
// and the view, commands routed like menu commands, buttons brought up to date at idle time,
// tips from the command strings, drop-downs reflected to the bar, and a screenshot.
#include "MfcTestSupport.h"
#include "ShownTip.h"

#include "platform/base/CodePage.h"
#include "platform/base/Resources.h"
#include "platform/controls/Tooltip.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "platform/mfc/CToolBar.h"
#include "platform/mfc/ToolBarResources.h"

#include <set>

using namespace mfctest;

namespace {

// This is the id SetUp registers the resource under, and the id that BarFrame and MdiMain load.
// LoadToolBar fails unless it is registered first.
constexpr UINT kToolBarId = 700;
constexpr UINT kOpen = 41001;
constexpr UINT kCut = 41002;
constexpr UINT kBold = 41003;       // checked by its update handler while `bold` is set
constexpr UINT kGone = 41004;       // disabled by its update handler
constexpr UINT kNoHandler = 41005;  // nobody handles it: greyed at idle
// In the resource this is a plain button at index 7 with picture 5. The drop-down tests add
// TBSTYLE_DROPDOWN themselves.
constexpr UINT kNew = 57600;        // a drop-down

// Picture n of the strip: a coloured square with a dark border on the key colour.
COLORREF PictureColour(int n)
{
    static const COLORREF colours[] = {RGB(0, 128, 255), RGB(255, 96, 0), RGB(0, 160, 0), RGB(200, 0, 200),
                                       RGB(0, 0, 160), RGB(220, 200, 0)};
    // n % 6 wraps any index onto the six colours; picture 5 belongs to kNew.
    return colours[n % 6];
}

// Builds a 32-bit strip of `pictures` cells, each 16 by 16. Each cell has key grey around a 12 by
// 12 square from 2 to 13, with a one-pixel dark border and the cell's colour inside. For x = 37, y
// = 8 the cell is 37 / 16 = 2 and px = 5, inside the border, so the pixel is RGB(0, 160, 0).
HBITMAP Strip(int pictures)
{
    BITMAPINFO info = TopDownInfo32(16 * pictures, 16);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<uint32_t*>(bits);
    // Rows are 16 * pictures pixels long, so pixel (x, y) sits at y * 16 * pictures + x.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 * pictures; ++x) {
            const int px = x % 16;
            COLORREF c = RGB(192, 192, 192);
            if (px >= 2 && px <= 13 && y >= 2 && y <= 13)
                c = (px == 2 || px == 13 || y == 2 || y == 13) ? RGB(32, 32, 32) : PictureColour(x / 16);
            // COLORREF keeps red in its low byte, but the 32-bit DIB word keeps blue there. The
            // channels are therefore moved by hand, with the alpha byte set full.
            pixels[y * 16 * pictures + x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        }
    return bitmap;
}

// Catches TBN_DROPDOWN on the bar itself through ON_NOTIFY_REFLECT. It keeps a copy of each
// NMTOOLBAR so the test can read the item and button rectangle after the notification returns.
class BarToolBar : public CToolBar {
public:
    std::vector<NMTOOLBAR> dropDowns;
    void OnDropDown(NMHDR* header, LRESULT* result)
    {
        dropDowns.push_back(*reinterpret_cast<NMTOOLBAR*>(header));
        *result = TBDDRET_DEFAULT;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarToolBar, CToolBar)
    ON_NOTIFY_REFLECT(TBN_DROPDOWN, &BarToolBar::OnDropDown)
END_MESSAGE_MAP()

class BarFrame : public CFrameWnd {
public:
    BarToolBar toolbar;
    CStatusBar status;
    // Read by OnUpdateBold on each idle update pass.
    bool bold = false;

    // Runs the base OnCreate first, then creates the toolbar and loads it from kToolBarId, then
    // adds the status bar with one pane. Any failure returns -1, which fails Create and the
    // assertion in SetUp.
    int OnCreate(LPCREATESTRUCT cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        if (!toolbar.CreateEx(this, 0x8810, 0x50002834, CRect(0, 0, 0, 0), 0xE800) || !toolbar.LoadToolBar(kToolBarId))
            return -1;
        // The flat style is why the screenshot's normal button shows no frame.
        toolbar.ModifyStyle(0, TBSTYLE_FLAT);
        if (!status.CreateEx(this, 0, 0x50008200, 0xE801))
            return -1;
        const UINT indicator = 0;
        status.SetIndicators(&indicator, 1);
        return 0;
    }
    void OnOpen() { Trail().push_back("open"); }
    void OnCut() { Trail().push_back("cut"); }
    void OnBold() { Trail().push_back("bold"); }
    void OnGone() { Trail().push_back("gone"); }
    void OnNew() { Trail().push_back("new"); }
    // The check follows `bold`, so a change shows on the button only after the next Idle().
    void OnUpdateBold(CCmdUI* ui) { ui->SetCheck(bold ? 1 : 0); }
    // Disables kGone even though OnGone is mapped, so clicking it runs nothing.
    void OnUpdateGone(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(kOpen, &BarFrame::OnOpen)
    ON_COMMAND(kCut, &BarFrame::OnCut)
    ON_COMMAND(kBold, &BarFrame::OnBold)
    ON_COMMAND(kGone, &BarFrame::OnGone)
    ON_COMMAND(kNew, &BarFrame::OnNew)
    ON_UPDATE_COMMAND_UI(kBold, &BarFrame::OnUpdateBold)
    ON_UPDATE_COMMAND_UI(kGone, &BarFrame::OnUpdateGone)
END_MESSAGE_MAP()

class ToolBars : public MfcTest {
protected:
    // The resource is registered before Create because BarFrame::OnCreate loads it. Its eight
    // entries include two separators, leaving six buttons for the six pictures of Strip(6). The
    // view gets AFX_IDW_PANE_FIRST so that RecalcLayout gives it the space between the bars.
    void SetUp() override
    {
        MfcTest::SetUp();
        ToolBarResource resource;
        resource.imageSize = CSize(16, 16);
        resource.commands = {kOpen, kCut, ID_SEPARATOR, kBold, kGone, kNoHandler, ID_SEPARATOR, kNew};
        resource.bitmap = [] { return Strip(6); };
        RegisterToolBarResource(kToolBarId, resource);
        frame = new BarFrame;
        ASSERT_TRUE(frame->Create(nullptr, "toolbar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 420, 200}));
        // Set so that app.OnIdle in Idle() updates the bars of this frame.
        app.m_pMainWnd = frame;
        const char* white = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(view.CreateEx(0, white, "", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 1, 1}, frame,
                                  AFX_IDW_PANE_FIRST));
        ::SetActiveWindow(frame->m_hWnd);
        frame->RecalcLayout();
        backend.RunUntilIdle();
    }
    // The view member loses its window before the frame goes. IsWindow skips a frame that never
    // got a window or that a test already destroyed.
    void TearDown() override
    {
        view.DestroyWindow();
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        MfcTest::TearDown();
    }
    // Button rectangles and states are asked of the control by command id, not by index.
    CToolBarCtrl& Ctrl() { return frame->toolbar.GetToolBarCtrl(); }
    RECT ButtonRect(UINT id)
    {
        RECT r{};
        Ctrl().GetRect(static_cast<int>(id), &r);
        return r;
    }
    // Takes the integer midpoint, so RECT{23, 0, 46, 23} gives (34, 11).
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    RECT InFrame(CWnd& wnd)
    {
        RECT r;
        wnd.GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r;
    }
    // Calls OnIdle directly instead of waiting for the loop to go idle. That pass runs the update
    // handlers for the buttons, and RunUntilIdle lets the repaint happen.
    void Idle()
    {
        app.OnIdle(0);
        backend.RunUntilIdle();
    }
    // Reads through a DC of the toolbar, so x and y are toolbar client coordinates.
    COLORREF ToolbarPixel(int x, int y)
    {
        HDC dc = GetDC(frame->toolbar.m_hWnd);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(frame->toolbar.m_hWnd, dc);
        return c;
    }

    CWinApp app;
    BarFrame* frame = nullptr;
    CWnd view;
};

// RECT has no ==, so the fields are compared one by one.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ToolBars, LoadsItsResourceAndAnswersAboutItsButtons)
{
    CToolBar& bar = frame->toolbar;
    EXPECT_EQ(bar.GetCount(), 8);
    EXPECT_EQ(bar.GetItemID(0), kOpen);
    EXPECT_EQ(bar.GetItemID(2), ID_SEPARATOR);
    EXPECT_EQ(bar.CommandToIndex(kNew), 7);
    EXPECT_EQ(bar.CommandToIndex(1), -1);
    EXPECT_EQ(bar.GetButtonStyle(2), TBBS_SEPARATOR);
    EXPECT_EQ(Ctrl().GetButtonSize(), CSize(23, 23));  // the pictures plus 7 each way
    EXPECT_EQ(Ctrl().GetBitmap(static_cast<int>(kNew)), 5);  // pictures skip the separators
    EXPECT_NE(Ctrl().GetToolTips(), nullptr);             // CBRS_TOOLTIPS makes a tooltip
    EXPECT_EQ(bar.GetBarStyle(), 0x2834u);
    EXPECT_TRUE(bar.GetStyle() & TBSTYLE_FLAT);
    RECT r;
    bar.GetItemRect(1, &r);
    // Button 0 spans 0 to 23, so button 1 starts at 23 and is 23 wide and high.
    EXPECT_TRUE(SameRect(r, RECT{23, 0, 46, 23}));

    // Styles round-trip with the state in the high word, TBBS_DISABLED meaning "not enabled".
    struct Case {
        UINT style;
        BOOL enabled;
        BOOL checked;
    };
    // Each case restyles index 1, which is kCut, overwriting the case before. The enabled and
    // checked states are read back by command id.
    const Case cases[] = {
        {TBBS_CHECKBOX | TBBS_CHECKED, TRUE, TRUE},
        {TBBS_BUTTON | TBBS_DISABLED, FALSE, FALSE},
        {TBBS_DROPDOWN, TRUE, FALSE},
    };
    for (const Case& c : cases) {
        bar.SetButtonStyle(1, c.style);
        EXPECT_EQ(bar.GetButtonStyle(1), c.style) << c.style;
        EXPECT_EQ(Ctrl().IsButtonEnabled(static_cast<int>(kCut)), c.enabled) << c.style;
        EXPECT_EQ(Ctrl().IsButtonChecked(static_cast<int>(kCut)), c.checked) << c.style;
    }
    EXPECT_FALSE(bar.LoadToolBar(9999));  // not registered
}

// kPlain has no strip and, at first, no bitmap, so the bare bar loads with an empty image list.
// Registering a 32 by 16 bitmap under the same id then gives the next bar 32 / 16 = 2 pictures of
// the 16 by 16 image size.
TEST_F(ToolBars, WithoutItsOwnStripTheBarTakesTheBitmapRegisteredUnderItsId)
{
    constexpr UINT kPlain = 4711;
    ToolBarResource plain;
    plain.imageSize = CSize(16, 16);
    plain.commands = {kOpen, ID_SEPARATOR, kCut};
    RegisterToolBarResource(kPlain, plain);

    CToolBar bare;
    ASSERT_TRUE(bare.CreateEx(frame, 0x8810, 0x50002834, CRect(0, 0, 0, 0), 0xE800 + 7));
    EXPECT_TRUE(bare.LoadToolBar(kPlain));  // no strip anywhere: pictures come from image lists
    EXPECT_EQ(ImageList_GetImageCount(bare.GetToolBarCtrl().GetImageList()), 0);

    resources::RegisterBitmap(kPlain, resources::Drawn(SIZE{32, 16}, [](HDC dc, int width, int height) {
        RECT all{0, 0, width, height};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
    }));
    CToolBar drawn;
    ASSERT_TRUE(drawn.CreateEx(frame, 0x8810, 0x50002834, CRect(0, 0, 0, 0), 0xE800 + 8));
    EXPECT_TRUE(drawn.LoadToolBar(kPlain));
    EXPECT_EQ(ImageList_GetImageCount(drawn.GetToolBarCtrl().GetImageList()), 2);
}

TEST_F(ToolBars, FramePlacesToolbarOnTopStatusBarBelowAndTheViewBetween)
{
    // Three sizes, one of them taller than wide, show that the layout follows each resize.
    const SIZE sizes[] = {{420, 200}, {640, 300}, {260, 480}};
    for (const SIZE& size : sizes) {
        frame->MoveWindow(0, 0, size.cx, size.cy);
        backend.RunUntilIdle();
        RECT client;
        frame->GetClientRect(&client);
        const RECT bar = InFrame(frame->toolbar);
        const RECT status = InFrame(frame->status);
        const RECT pane = InFrame(view);
        // 23-pixel buttons and the etched bottom edge (CBRS_BORDER_BOTTOM) of 2.
        EXPECT_TRUE(SameRect(bar, RECT{0, 0, client.right, 25})) << size.cx;
        EXPECT_EQ(status.bottom, client.bottom) << size.cx;
        EXPECT_EQ(status.left, 0) << size.cx;
        EXPECT_EQ(status.right, client.right) << size.cx;
        // This is only a lower bound; the status bar's exact height is not fixed here.
        EXPECT_GT(status.bottom - status.top, 10) << size.cx;
        // The view fills from the toolbar's bottom at 25 down to the status bar's top, across the
        // full width.
        EXPECT_TRUE(SameRect(pane, RECT{0, 25, client.right, status.top})) << size.cx;
    }
}

// The enabled sets leave out kGone, which its update handler disables, and kNoHandler, which
// nobody handles. kNew stays enabled because the frame handles it. Only kBold's checked state
// follows `bold`.
TEST_F(ToolBars, IdleUpdateGreysAndChecksButtonsThroughTheUpdateHandlers)
{
    struct Step {
        bool bold;
        std::set<UINT> enabled;
        bool boldChecked;
    };
    const Step steps[] = {
        {true, {kOpen, kCut, kBold, kNew}, true},
        {false, {kOpen, kCut, kBold, kNew}, false},
    };
    for (const Step& s : steps) {
        frame->bold = s.bold;
        Idle();
        for (UINT id : {kOpen, kCut, kBold, kGone, kNoHandler, kNew})
            EXPECT_EQ(Ctrl().IsButtonEnabled(static_cast<int>(id)) != FALSE, s.enabled.count(id) == 1) << id;
        EXPECT_EQ(Ctrl().IsButtonChecked(static_cast<int>(kBold)) != FALSE, s.boldChecked);
    }

    // Clicks run the frame's handlers, as the menu would; greyed buttons run nothing.
    struct Click {
        UINT id;
        std::vector<std::string> trail;
    };
    // kGone has a command handler but is disabled, so, like kNoHandler, its click runs nothing.
    const Click clicks[] = {{kOpen, {"open"}}, {kGone, {}}, {kNoHandler, {}}, {kNew, {"new"}}};
    for (const Click& c : clicks) {
        Trail().clear();
        backend.Click(frame->toolbar.m_hWnd, Centre(ButtonRect(c.id)));
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.trail) << c.id;
    }
}

TEST_F(ToolBars, DropDownArrowIsReflectedToTheBar)
{
    // As a bar that gives one button a drop-down menu does it.
    CToolBar& bar = frame->toolbar;
    // With TBSTYLE_EX_DRAWDDARROWS, a TBSTYLE_DROPDOWN button gets a separate arrow part. The
    // button widens from 23 to 35, so the arrow is its right-hand 12 pixels.
    Ctrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    const int index = bar.CommandToIndex(kNew);
    bar.SetButtonStyle(index, bar.GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    const RECT whole = ButtonRect(kNew);
    EXPECT_EQ(whole.right - whole.left, 35);
    Trail().clear();
    // Three pixels in from the right edge lands on the arrow. That sends TBN_DROPDOWN instead of
    // the button's command, so the trail stays empty.
    backend.Click(bar.m_hWnd, POINT{whole.right - 3, 10});
    backend.RunUntilIdle();
    ASSERT_EQ(frame->toolbar.dropDowns.size(), 1u);
    // iItem carries the command id, not the button's index.
    EXPECT_EQ(frame->toolbar.dropDowns[0].iItem, static_cast<int>(kNew));
    EXPECT_TRUE(SameRect(frame->toolbar.dropDowns[0].rcButton, whole));
    EXPECT_TRUE(Trail().empty());
}

TEST_F(ToolBars, FrameGivesTheCommandsTipAfterTheHoverDelay)
{
    // The part after the "\n" is the tip. kCut's string has no such part and kBold has no string
    // at all, so neither shows a tip.
    resources::RegisterString(kOpen, Gbk("打开一个文件\n打开"));
    resources::RegisterString(kCut, Gbk("只有提示行"));  // no tip part
    HWND tip = Ctrl().GetToolTips();
    struct Case {
        UINT id;
        const char* tip;  // null: nothing shows
    };
    const Case cases[] = {{kOpen, "打开"}, {kCut, nullptr}, {kBold, nullptr}};
    for (const Case& c : cases) {
        // Moving past the last button and waiting 1000 ms ends the previous case's hover, so each
        // case starts its delay anew. The tip must not show 400 ms into the hover, but must show
        // by 600 ms.
        backend.MouseMove(frame->toolbar.m_hWnd, POINT{400, 5});
        backend.RunUntilIdle();
        backend.AdvanceClock(1000);
        backend.MouseMove(frame->toolbar.m_hWnd, Centre(ButtonRect(c.id)));
        backend.RunUntilIdle();
        backend.AdvanceClock(400);
        EXPECT_FALSE(tiptest::TipShown(tip)) << c.id;
        backend.AdvanceClock(200);
        const auto shown = tiptest::TipShown(tip);
        EXPECT_EQ(shown.has_value(), c.tip != nullptr) << c.id;
        if (c.tip && shown) {
            // The tip text is compared in the code page that Gbk converts to.
            EXPECT_EQ(shown->text, codepage::Utf8ToGbk(c.tip));
        }
    }
}

// Sets up one button per look: bold checked through Idle(), kCut held down, and the mouse over
// kOpen for the hot look and, after 600 ms, its tip. kGone is disabled by its handler, and kNew
// stays normal.
TEST_F(ToolBars, ScreenshotShowsEveryButtonLook)
{
    resources::RegisterString(kOpen, Gbk("打开一个文件\n打开文件"));
    CToolBar& bar = frame->toolbar;
    Ctrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    const int index = bar.CommandToIndex(kNew);
    bar.SetButtonStyle(index, bar.GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    frame->bold = true;
    Idle();
    Ctrl().PressButton(static_cast<int>(kCut));
    backend.MouseMove(bar.m_hWnd, Centre(ButtonRect(kOpen)));  // hot, and its tip after the delay
    backend.RunUntilIdle();
    backend.AdvanceClock(600);
    HWND tip = Ctrl().GetToolTips();
    ASSERT_TRUE(tiptest::TipShown(tip));
    frame->UpdateWindow();
    ASSERT_TRUE(headless::SaveWindowPng(bar.m_hWnd, OutPath("toolbar.png")));

    // The frame with its tip over it, in one picture.
    RECT frameRect, tipRect;
    frame->GetWindowRect(&frameRect);
    GetWindowRect(tip, &tipRect);
    RECT all;
    UnionRect(&all, &frameRect, &tipRect);
    // The sheet is as large as the union of the frame and the tip. Each window is copied from its
    // window DC to its offset from the union's top-left, for example frameRect.left - all.left.
    // WS_EX_NOACTIVATE with SW_SHOWNOACTIVATE keeps the frame active while the sheet is shown.
    HWND sheet = CreateWindowEx(WS_EX_NOACTIVATE, "MfcTestParent", "", WS_POPUP, 0, 0, all.right - all.left,
                                all.bottom - all.top, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(sheet, SW_SHOWNOACTIVATE);
    backend.RunUntilIdle();
    HDC to = GetDC(sheet);
    HDC fromFrame = GetWindowDC(frame->m_hWnd);
    HDC fromTip = GetWindowDC(tip);
    BitBlt(to, frameRect.left - all.left, frameRect.top - all.top, frameRect.right - frameRect.left,
           frameRect.bottom - frameRect.top, fromFrame, 0, 0, SRCCOPY);
    BitBlt(to, tipRect.left - all.left, tipRect.top - all.top, tipRect.right - tipRect.left,
           tipRect.bottom - tipRect.top, fromTip, 0, 0, SRCCOPY);
    ReleaseDC(tip, fromTip);
    ReleaseDC(frame->m_hWnd, fromFrame);
    ReleaseDC(sheet, to);
    EXPECT_TRUE(headless::SaveWindowPng(sheet, OutPath("toolbar-frame-with-tip.png")));
    DestroyWindow(sheet);

    // Read from the system, so the checks follow its current button colours.
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW);
    struct Look {
        const char* name;
        UINT id;
        POINT offset;  // from the button's top-left corner
        COLORREF colour;
    };
    const Look looks[] = {
        {"hot: raised", kOpen, {0, 0}, light},
        {"hot: raised, shadow side", kOpen, {22, 22}, shadow},
        {"pressed: sunken", kCut, {0, 0}, shadow},
        {"pressed: picture moved down and right", kCut, {6, 8}, RGB(32, 32, 32)},
        {"checked: sunken", kBold, {0, 0}, shadow},
        {"checked: dithered face", kBold, {1, 1}, light},
        {"normal flat: no frame", kNew, {0, 0}, face},
        {"normal: picture", kNew, {10, 10}, PictureColour(5)},
        {"disabled: embossed highlight", kGone, {17, 17}, light},
        {"disabled: embossed shadow", kGone, {16, 16}, shadow},
    };
    for (const Look& l : looks) {
        const RECT r = ButtonRect(l.id);
        EXPECT_EQ(ToolbarPixel(r.left + l.offset.x, r.top + l.offset.y), l.colour) << l.name;
    }
    // A disabled picture keeps none of its colours.
    const RECT gone = ButtonRect(kGone);
    // Every pixel of the disabled button must be face, highlight or shadow. Any picture colour
    // stops the test at once through ASSERT.
    for (int y = gone.top; y < gone.bottom; ++y)
        for (int x = gone.left; x < gone.right; ++x) {
            const COLORREF c = ToolbarPixel(x, y);
            ASSERT_TRUE(c == face || c == light || c == shadow) << x << "," << y;
        }
    // The separator between the pressed and the checked button is an etched line.
    RECT separator;
    bar.GetItemRect(2, &separator);
    // The etched line is a shadow column one left of the separator's centre, with a highlight
    // column beside it.
    const int middle = (separator.left + separator.right) / 2 - 1;
    EXPECT_EQ(ToolbarPixel(middle, 10), shadow);
    EXPECT_EQ(ToolbarPixel(middle + 1, 10), light);
}

// ---- an MDI frame: the buttons ask the active child's view and frame before the main frame ----

class MdiView : public CWnd {
    // Lets MdiChild::OnCreateClient create this view through RUNTIME_CLASS. Its kCut handler comes
    // ahead of the main frame's.
    DECLARE_DYNCREATE(MdiView)
public:
    void OnCut() { Trail().push_back("view cut"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MdiView, CWnd)
BEGIN_MESSAGE_MAP(MdiView, CWnd)
    ON_COMMAND(kCut, &MdiView::OnCut)
END_MESSAGE_MAP()

class MdiChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(MdiChild)
public:
    // Each child gets one MdiView as its active view.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override
    {
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(MdiView);
        return CreateView(&context) != nullptr;
    }
    // Checks kBold even though none of MdiView, MdiChild or MdiMain maps a command for it, so the
    // button shows checked but a click records nothing.
    void OnUpdateBold(CCmdUI* ui) { ui->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(MdiChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(MdiChild, CMDIChildWnd)
    ON_UPDATE_COMMAND_UI(kBold, &MdiChild::OnUpdateBold)
END_MESSAGE_MAP()

class MdiMain : public CMDIFrameWnd {
public:
    CToolBar toolbar;
    // Creates and loads the same toolbar resource as BarFrame. It returns 0 only if both steps
    // succeed; otherwise -1 fails Create.
    int OnCreate(LPCREATESTRUCT cs)
    {
        if (CMDIFrameWnd::OnCreate(cs) == -1)
            return -1;
        return toolbar.CreateEx(this, 0x8810, 0x50002834, CRect(0, 0, 0, 0), 0xE800) && toolbar.LoadToolBar(kToolBarId)
                   ? 0
                   : -1;
    }
    void OnOpen() { Trail().push_back("main open"); }
    void OnCut() { Trail().push_back("main cut"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MdiMain, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(kOpen, &MdiMain::OnOpen)
    ON_COMMAND(kCut, &MdiMain::OnCut)
END_MESSAGE_MAP()

TEST_F(ToolBars, MdiButtonsAreUpdatedAndRoutedThroughTheActiveChildFirst)
{
    // main replaces frame as m_pMainWnd so that Idle() updates this toolbar. That idle pass asks
    // the active child's view and frame before the main frame, the same order clicks are routed
    // in.
    auto* main = new MdiMain;
    ASSERT_TRUE(main->Create(nullptr, "mdi", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 420, 260}));
    app.m_pMainWnd = main;
    ASSERT_NE(main->CreateNewChild(RUNTIME_CLASS(MdiChild), 0), nullptr);
    backend.RunUntilIdle();
    Idle();
    CToolBarCtrl& ctrl = main->toolbar.GetToolBarCtrl();
    struct Case {
        UINT id;
        BOOL enabled;
        BOOL checked;
        std::vector<std::string> click;
    };
    const Case cases[] = {
        {kOpen, TRUE, FALSE, {"main open"}},  // only the main frame handles it
        {kCut, TRUE, FALSE, {"view cut"}},    // the active child's view comes first
        {kBold, TRUE, TRUE, {}},              // the child's update handler checks it, nobody runs it
        {kNoHandler, FALSE, FALSE, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ctrl.IsButtonEnabled(static_cast<int>(c.id)) != FALSE, c.enabled != FALSE) << c.id;
        EXPECT_EQ(ctrl.IsButtonChecked(static_cast<int>(c.id)) != FALSE, c.checked != FALSE) << c.id;
        Trail().clear();
        RECT r{};
        ctrl.GetRect(static_cast<int>(c.id), &r);
        backend.Click(main->toolbar.m_hWnd, Centre(r));
        backend.RunUntilIdle();
        EXPECT_EQ(Trail(), c.click) << c.id;
    }
    // m_pMainWnd goes back to the fixture's frame before main is destroyed, so the application
    // never points at a destroyed window.
    app.m_pMainWnd = frame;
    main->DestroyWindow();
    backend.RunUntilIdle();
}

} // namespace
