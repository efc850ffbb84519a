// Owner-drawn bitmap buttons over a dialog with a bitmap background, the flat split button,
// the bitmap slider and its posted moves, the background placement modes and region, and the
// insert dialog, driven headlessly with scripted clicks and keys.
#include "ControlsTestSupport.h"

#include "controls/CBitmapSlider.h"
#include "controls/CBkDialogST.h"
#include "controls/CButtonST.h"
#include "controls/CInsertDlg.h"
#include "controls/FooButton.h"
#include "platform/base/Resources.h"
#include "platform/controls/Menus.h"
#include "platform/window/WindowShape.h"

#include <memory>

using namespace controlstest;

namespace {

// Resource ids that RegisterPictures fills with bitmaps drawn in code, so every pixel the tests
// expect follows from the shapes and colours drawn below.
constexpr UINT kBackground = 9101;   // 40 x 30: vertical stripes of two blues
constexpr UINT kIcon = 9102;         // 24 x 24: a green square on magenta
constexpr UINT kChannel = 9103;      // 74 x 14 grey
constexpr UINT kActive = 9104;       // 74 x 14 orange
constexpr UINT kOdd = 9105;          // 70 x 20, magenta column at x 10

// kBlue1 fills the stripes at x 0..9 and 20..29, kBlue2 those at 10..19 and 30..39, so the colour
// behind any pixel is known from its x alone.
constexpr COLORREF kBlue1 = RGB(40, 80, 160);
constexpr COLORREF kBlue2 = RGB(60, 110, 200);
constexpr COLORREF kGreen = RGB(0, 160, 0);
// The transparent colour handed to SetBitmaps and SetBitmap: where the icon or background has it,
// the tests expect whatever lies behind instead.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A brush is made for each fill and deleted right after FillRect, so no GDI object outlives the
// call.
void Fill(HDC dc, RECT r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void RegisterPictures()
{
    // Stripes every 10 pixels: x = 0, 10, 20, 30 gives (x / 10) % 2 = 0, 1, 0, 1, so kBlue1,
    // kBlue2, kBlue1, kBlue2.
    resources::RegisterBitmap(kBackground, resources::Drawn(SIZE{40, 30}, [](HDC dc, int w, int h) {
        for (int x = 0; x < w; x += 10)
            Fill(dc, RECT{x, 0, x + 10, h}, (x / 10) % 2 ? kBlue2 : kBlue1);
    }));
    resources::RegisterBitmap(kIcon, resources::Drawn(SIZE{24, 24}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, kMagenta);
        // The green square covers 6..17 of the 24 x 24 icon; every pixel outside it is magenta and
        // so transparent.
        Fill(dc, RECT{6, 6, 18, 18}, kGreen);
    }));
    resources::RegisterBitmap(kChannel, resources::Drawn(SIZE{74, 14}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, RGB(190, 190, 190));
        // Both channel bitmaps share the white top two rows; pixel reads at row 8 fall below them,
        // in the grey or orange.
        Fill(dc, RECT{0, 0, w, 2}, RGB(255, 255, 255));
    }));
    resources::RegisterBitmap(kActive, resources::Drawn(SIZE{74, 14}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, RGB(240, 140, 20));
        Fill(dc, RECT{0, 0, w, 2}, RGB(255, 255, 255));
    }));
    resources::RegisterBitmap(kOdd, resources::Drawn(SIZE{70, 20}, [](HDC dc, int w, int h) {
        Fill(dc, RECT{0, 0, w, h}, RGB(10, 20, 30));
        // A single magenta column, one pixel wide at x 10: the region tests expect exactly that
        // column cut out, with x 11 still inside.
        Fill(dc, RECT{10, 0, 11, h}, kMagenta);
    }));
}

// One message the host dialog saw, kept in arrival order so Of can filter the log by kind.
struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A dialog with the background bitmap that records commands and slider messages.
class HostDialog : public CBkDialogST {
public:
    std::vector<Posted> log;
    // For each click from `split`, whether it landed on the drop part, read while the click's
    // WM_COMMAND is being handled; once the clicks are over the test expects the flag false again.
    std::vector<bool> dropPartAtClick;
    FooButton* split = nullptr;

protected:
    // Records first, then forwards every message to CBkDialogST, so background painting and the
    // easy move still run during the tests.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            log.push_back({message, wParam, lParam});
            // The click's lParam is the control's window; only clicks from the split button add to
            // dropPartAtClick.
            if (split && reinterpret_cast<HWND>(lParam) == split->GetSafeHwnd())
                dropPartAtClick.push_back(split->IsMultiClicked());
        }
        // WM_NCLBUTTONDOWN is logged so that the easy-move tests can see the caption drag the
        // dialog asks for.
        if (message == WM_SLIDER_MOVING || message == WM_SLIDER_MOVED || message == WM_NCLBUTTONDOWN)
            log.push_back({message, wParam, lParam});
        return CBkDialogST::WindowProc(message, wParam, lParam);
    }
};

class OwnControls : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        RegisterPictures();
        // A 200 x 60 popup template; Dialog moves each dialog to 300 x 80 after creating it.
        m_frame.style = WS_POPUP | WS_VISIBLE;
        m_frame.cx = 200;
        m_frame.cy = 60;
    }

    // Creates the dialog, sets the mode without redrawing, loads the striped background and moves
    // the window to 300 x 80 at the origin, then drains the queue so that each test starts from a
    // settled, painted dialog.
    std::unique_ptr<HostDialog> Dialog(BYTE mode = CBkDialogST::BKDLGST_MODE_TILETOP)
    {
        auto dialog = std::make_unique<HostDialog>();
        EXPECT_TRUE(dialog->CreateIndirect(&m_frame));
        dialog->SetMode(mode, FALSE);
        EXPECT_EQ(dialog->SetBitmap(kBackground), CBkDialogST::BKDLGST_OK);
        dialog->MoveWindow(0, 0, 300, 80);
        backend.RunUntilIdle();
        return dialog;
    }

    HWND PlainButton(CWnd& parent, RECT r, int id, const char* text = "")
    {
        // A plain push button with the given id, which the tests then subclass into CButtonST or
        // FooButton; the id travels as the HMENU argument, as it does for every child window.
        return CreateWindowEx(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent.GetSafeHwnd(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    static COLORREF PixelOf(HWND hwnd, int x, int y)
    {
        // Reads through the window's own DC, so (x, y) are client coordinates of that window, not
        // of the dialog.
        HDC dc = GetDC(hwnd);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return c;
    }

    std::vector<Posted> Of(const HostDialog& d, UINT message)
    {
        std::vector<Posted> out;
        for (const Posted& p : d.log)
            if (p.message == message)
                out.push_back(p);
        return out;
    }

    DialogTemplate m_frame;
};

TEST_F(OwnControls, TransparentBitmapButtonShowsTheBackgroundThroughMagenta)
{
    auto dialog = Dialog();
    CButtonST button;
    ASSERT_TRUE(button.SubclassWindow(PlainButton(*dialog, RECT{10, 5, 40, 35}, 301)));
    // Subclassing turns the button owner-drawn: the type bits of its style now read BS_OWNERDRAW.
    EXPECT_EQ(button.GetStyle() & 0x1F, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_EQ(button.SetBitmaps(kIcon, kMagenta), CButtonST::BTNST_OK);
    button.DrawTransparent(TRUE);
    button.SetTooltipText(G("新便笺").c_str());
    backend.RunUntilIdle();
    UpdateWindow(dialog->GetSafeHwnd());
    // Corner: the dialog's background (stripe at x 10..20 is the second blue); centre: the icon.
    EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 1, 1), kBlue2);
    // The 24 x 24 icon sits centred in the 30 x 30 button, 3 pixels in, so its 6..17 square covers
    // 9..20 and (15, 15) is green.
    EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 15, 15), kGreen);
    EXPECT_EQ(button.Tooltip().GetToolCount(), 1);
    // Hovering repaints without a frame (flat) and keeps the background.
    backend.MouseMove(button.GetSafeHwnd(), POINT{15, 15});
    backend.RunUntilIdle();
    EXPECT_TRUE(button.IsMouseOver());
    // Button x 0 is dialog x 10, the first column of the kBlue2 stripe, so the hovered flat button
    // still shows the background.
    EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 0, 0), kBlue2);
    // The tooltip comes up after the hover delay (the moves reach it through the relay).
    backend.AdvanceClock(600);
    EXPECT_TRUE(IsWindowVisible(button.Tooltip().GetSafeHwnd()));
    backend.PointerLeaves(button.GetSafeHwnd());
    backend.RunUntilIdle();
    EXPECT_FALSE(button.IsMouseOver());
}

TEST_F(OwnControls, DarkerOutBitmapShowsWhileThePointerIsAway)
{
    auto dialog = Dialog();
    CButtonST button;
    ASSERT_TRUE(button.SubclassWindow(PlainButton(*dialog, RECT{10, 5, 40, 35}, 301)));
    HBITMAP in = LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIcon));
    // The out image is BTNST_AUTO_DARKER passed as a bitmap handle: the button makes the darker
    // copy itself from the in image.
    EXPECT_EQ(button.SetBitmaps(in, kMagenta, reinterpret_cast<HBITMAP>(CButtonST::BTNST_AUTO_DARKER), kMagenta),
              CButtonST::BTNST_OK);
    button.DrawTransparent(TRUE);
    backend.RunUntilIdle();
    UpdateWindow(dialog->GetSafeHwnd());
    // Until the pointer arrives the out image shows: green 160 less a quarter (40) reads 120.
    EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 15, 15), RGB(0, 120, 0)) << "160 less a quarter";
    backend.MouseMove(button.GetSafeHwnd(), POINT{15, 15});
    backend.RunUntilIdle();
    EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 15, 15), kGreen);
    // Pressed: the image moves by the pressed offset (1, 1).
    EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 9, 9), kGreen);
    backend.MouseDown(button.GetSafeHwnd(), POINT{15, 15});
    backend.RunUntilIdle();
    EXPECT_NE(PixelOf(button.GetSafeHwnd(), 9, 9), kGreen);
    EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 21, 21), kGreen);
    // Releasing ends the press begun above, so the button is not left pushed when the dialog goes.
    backend.MouseUp(button.GetSafeHwnd(), POINT{15, 15});
    backend.RunUntilIdle();
}

TEST_F(OwnControls, BitmapButtonResultsAndClicks)
{
    auto dialog = Dialog();
    CButtonST button;
    ASSERT_TRUE(button.SubclassWindow(PlainButton(*dialog, RECT{10, 5, 40, 35}, 301)));
    // 5 is no pressed style: refused with its own result, and TOPBOTTOM is then accepted.
    EXPECT_EQ(button.SetPressedStyle(5), CButtonST::BTNST_INVALIDPRESSEDSTYLE);
    EXPECT_EQ(button.SetPressedStyle(CButtonST::BTNST_PRESSED_TOPBOTTOM), CButtonST::BTNST_OK);
    // A handle that is no bitmap: result 1 and no images; a null one: no images.
    EXPECT_EQ(button.SetBitmaps(reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x7777)), kMagenta),
              CButtonST::BTNST_INVALIDRESOURCE);
    // 4242 is never registered: the call still returns BTNST_OK and the button keeps no images.
    EXPECT_EQ(button.SetBitmaps(static_cast<UINT>(4242), kMagenta), CButtonST::BTNST_OK) << "missing resource: none";
    // The owner-drawn button still answers WM_GETDLGCODE as a push button that is not the default.
    EXPECT_EQ(SendMessage(button.GetSafeHwnd(), WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON,
              static_cast<LRESULT>(DLGC_UNDEFPUSHBUTTON));
    // A double click counts as two clicks.
    dialog->log.clear();
    backend.Click(button.GetSafeHwnd(), POINT{5, 5});
    backend.Click(button.GetSafeHwnd(), POINT{5, 5});
    backend.RunUntilIdle();
    EXPECT_EQ(Of(*dialog, WM_COMMAND).size(), 2u);
    // A check-box button toggles.
    CButtonST check;
    HWND box = CreateWindowEx(0, "BUTTON", "x", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 50, 5, 30, 30,
                              dialog->GetSafeHwnd(), reinterpret_cast<HMENU>(302), nullptr, nullptr);
    ASSERT_TRUE(check.SubclassWindow(box));
    EXPECT_TRUE(check.IsCheckBox());
    backend.Click(box, POINT{5, 5});
    backend.RunUntilIdle();
    // One click toggles from unchecked to checked, and the subclassed box agrees with BM_GETCHECK.
    EXPECT_EQ(check.GetCheck(), 1);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(OwnControls, DropDownButtonsMadeByCreateDrawTheirArrowAndSeparator)
{
    // Made with Create, as the pages make theirs, not taken over from a dialog: the button
    // draws itself, with the arrow, and the split kind with its separator as well.
    struct Case {
        const char* name;
        int kind;
        bool separator;
    };
    const Case cases[] = {
        {"drop-down", FooButton::PushButtonDropDown, false},
        {"split", FooButton::PushButtonMulti, true},
    };
    auto dialog = Dialog();
    // Ids are pre-incremented, so the buttons get 411 and 412; each is 100 wide and left steps by
    // 110.
    int id = 410, left = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Side by side: the dialog repaints where an earlier one was, over anything there.
        FooButton button;
        ASSERT_TRUE(button.Create(G("新建").c_str(), WS_CHILD | WS_VISIBLE, CRect(left, 5, left + 100, 33), dialog.get(),
                                  ++id));
        left += 110;
        button.SetType(c.kind);
        button.Invalidate();
        button.UpdateWindow();
        backend.RunUntilIdle();
        EXPECT_EQ(button.GetStyle() & 0xF, static_cast<DWORD>(BS_OWNERDRAW));
        Shot(button.GetSafeHwnd(), std::string("foo-") + c.name + ".png");
        // The arrow's middle row starts 8 pixels in from the right, 7 up from the bottom.
        EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 100 - 8, 28 - 7), GetSysColor(COLOR_BTNTEXT));
        // Compared with c.separator so that the drop-down kind must lack the shadow-coloured
        // separator at x 85 that the split kind draws.
        EXPECT_EQ(PixelOf(button.GetSafeHwnd(), 100 - 15, 14) == GetSysColor(COLOR_BTNSHADOW), c.separator);
    }
}

TEST_F(OwnControls, SplitButtonDropPartAndKinds)
{
    auto dialog = Dialog();
    FooButton split;
    ASSERT_TRUE(split.SubclassWindow(PlainButton(*dialog, RECT{10, 5, 110, 30}, 401, G("新建").c_str())));
    split.SetType(FooButton::PushButtonMulti);
    split.m_gradient = true;
    dialog->split = &split;
    // The button is 100 wide, so its rightmost 18 pixels are x 82..99: 95 is on the drop part, 20
    // is not.
    backend.Click(split.GetSafeHwnd(), POINT{95, 10});  // within the rightmost 18 pixels
    backend.Click(split.GetSafeHwnd(), POINT{20, 10});
    backend.RunUntilIdle();
    EXPECT_EQ(dialog->dropPartAtClick, (std::vector<bool>{true, false}));
    EXPECT_FALSE(split.IsMultiClicked());
    // The owner opens its menu from the drop part.
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 7001, G("新建导图").c_str());
    // Runs when the menu's modal loop starts: Down then Return chooses the first and only item,
    // 7001.
    modal::SetEnterHook([this](HWND) { backend.PressKey(VK_DOWN); backend.PressKey(VK_RETURN); });
    EXPECT_EQ(split.TrackMenu(menu), 7001);
    modal::SetEnterHook(nullptr);
    // With no menu there is nothing to track, and the result is 0.
    EXPECT_EQ(split.TrackMenu(nullptr), 0);
    DestroyMenu(menu);

    // Kind 12 keeps the kind and clears the flags.
    split.SetType(12);
    EXPECT_EQ(split.GetType(), FooButton::PushButtonMulti);
    EXPECT_FALSE(split.m_multi || split.m_hot || split.m_dropDown || split.m_static || split.m_hyperlink);

    // Radio buttons of one group.
    FooButton a, b;
    ASSERT_TRUE(a.SubclassWindow(PlainButton(*dialog, RECT{120, 5, 180, 25}, 402, "A")));
    ASSERT_TRUE(b.SubclassWindow(PlainButton(*dialog, RECT{190, 5, 250, 25}, 403, "B")));
    a.SetType(FooButton::Radio);
    b.SetType(FooButton::Radio);
    a.SetGroup("g");
    b.SetGroup("g");
    backend.Click(a.GetSafeHwnd(), POINT{5, 5});
    backend.RunUntilIdle();
    EXPECT_TRUE(a.IsChecked());
    // Both share group "g": checking B unchecks A.
    backend.Click(b.GetSafeHwnd(), POINT{5, 5});
    backend.RunUntilIdle();
    EXPECT_TRUE(b.IsChecked());
    EXPECT_FALSE(a.IsChecked());
    // Check buttons toggle; SetType away from the check kinds clears the check.
    FooButton c;
    ASSERT_TRUE(c.SubclassWindow(PlainButton(*dialog, RECT{10, 40, 60, 60}, 404, "C")));
    c.SetType(FooButton::CheckButton);
    backend.Click(c.GetSafeHwnd(), POINT{5, 5});
    backend.Click(c.GetSafeHwnd(), POINT{5, 5});
    // Three clicks toggle on, off and on again, so the button ends checked.
    backend.Click(c.GetSafeHwnd(), POINT{5, 5});
    backend.RunUntilIdle();
    EXPECT_TRUE(c.IsChecked());
    // Moving between check kinds keeps the check; PushButton is no check kind and clears it.
    c.SetType(FooButton::HotCheckButton);
    EXPECT_TRUE(c.IsChecked());
    c.SetType(FooButton::PushButton);
    EXPECT_FALSE(c.IsChecked());
}

TEST_F(OwnControls, FlatButtonPaintingKeyPixels)
{
    auto dialog = Dialog();
    FooButton split;
    ASSERT_TRUE(split.SubclassWindow(PlainButton(*dialog, RECT{10, 40, 110, 66}, 401, G("新建").c_str())));
    split.SetType(FooButton::PushButtonMulti);
    FooButton link;
    ASSERT_TRUE(link.SubclassWindow(PlainButton(*dialog, RECT{120, 40, 220, 66}, 402, G("打开网页").c_str())));
    link.SetType(FooButton::Hyperlink);
    SendMessage(link.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(controls::DefaultFont()), FALSE);
    CButtonST disabled;
    ASSERT_TRUE(disabled.SubclassWindow(PlainButton(*dialog, RECT{230, 36, 260, 66}, 403)));
    disabled.SetBitmaps(kIcon, kMagenta);
    disabled.EnableWindow(FALSE);
    backend.RunUntilIdle();
    UpdateWindow(dialog->GetSafeHwnd());
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // The drop arrow: 5, 3 and 1 pixels from (right - 10, bottom - 8).
    EXPECT_EQ(PixelOf(split.GetSafeHwnd(), 90, 18), text);
    EXPECT_EQ(PixelOf(split.GetSafeHwnd(), 94, 18), text);
    EXPECT_EQ(PixelOf(split.GetSafeHwnd(), 92, 20), text);
    EXPECT_NE(PixelOf(split.GetSafeHwnd(), 95, 18), text);
    EXPECT_NE(PixelOf(split.GetSafeHwnd(), 91, 20), text);
    // The link's text is blue (0xE00000 as a colour value).
    RECT r;
    GetClientRect(link.GetSafeHwnd(), &r);
    HDC dc = GetDC(link.GetSafeHwnd());
    // Counts pixels of exactly RGB(0, 0, 0xE0); any drawn text gives more than ten.
    int blue = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            blue += GetPixel(dc, x, y) == RGB(0, 0, 0xE0);
    ReleaseDC(link.GetSafeHwnd(), dc);
    EXPECT_GT(blue, 10);
    // A disabled bitmap button draws its image embossed: no green left.
    EXPECT_NE(PixelOf(disabled.GetSafeHwnd(), 15, 15), kGreen);
    Shot(dialog->GetSafeHwnd(), "own-controls-flat-buttons.png");
}

TEST_F(OwnControls, SliderKeysAndMousePostTheirMoves)
{
    auto dialog = Dialog();
    CBitmapSlider slider;
    // 74 x 14, the channel's size, so pixels map one to one onto the channel bitmaps.
    ASSERT_TRUE(slider.Create("", WS_VISIBLE | SS_NOTIFY, CRect(20, 20, 94, 34), dialog.get(), 1111));
    ASSERT_TRUE(slider.SetBitmapChannel(kChannel, kActive, TRUE, 0xFF000000, 0, 0));
    slider.SetRange(0, 100);
    slider.SetPos(30);
    slider.SetPageSize(25);
    slider.SetDrawFocusRect(FALSE);
    slider.SetFocus();
    backend.RunUntilIdle();
    struct Case {
        const char* name;
        UINT key;
        int expected;
    };
    const Case cases[] = {
        {"Page Down", VK_NEXT, 55}, {"End", VK_END, 100}, {"Right at the end", VK_RIGHT, 100},
        {"Page Up", VK_PRIOR, 75},  {"Left", VK_LEFT, 74}, {"Home", VK_HOME, 0},
        {"Up below the start", VK_UP, 0}, {"Down", VK_DOWN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->log.clear();
        backend.PressKey(c.key);
        backend.RunUntilIdle();
        EXPECT_EQ(slider.GetPos(), c.expected);
        auto moved = Of(*dialog, WM_SLIDER_MOVED);
        // Exactly one WM_SLIDER_MOVED for each key, carrying the control id 1111 and the new
        // position, even when the key left the position where it was.
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0].wParam, 1111u);
        EXPECT_EQ(moved[0].lParam, c.expected);
    }
    // Without a thumb the position jumps to the pointer; moves post only when the pixel changes.
    dialog->log.clear();
    slider.SetPos(0);
    // Pixel 37 of the 74-pixel channel is the middle, position 50.
    backend.MouseDown(slider.GetSafeHwnd(), POINT{37, 5});
    backend.RunUntilIdle();
    EXPECT_EQ(slider.GetPos(), 50);
    // Only y changes, the pixel stays 37, so no WM_SLIDER_MOVING is posted for it.
    backend.MouseMove(slider.GetSafeHwnd(), POINT{37, 6});
    backend.RunUntilIdle();
    backend.MouseMove(slider.GetSafeHwnd(), POINT{200, 6});  // clamped to the end
    backend.RunUntilIdle();
    EXPECT_EQ(slider.GetPos(), 100);
    backend.MouseUp(slider.GetSafeHwnd(), POINT{200, 6});
    backend.RunUntilIdle();
    auto moving = Of(*dialog, WM_SLIDER_MOVING);
    // The press posts 50 and the clamped move posts 100; the release adds the single
    // WM_SLIDER_MOVED.
    ASSERT_EQ(moving.size(), 2u);
    EXPECT_EQ(moving[0].lParam, 50);
    EXPECT_EQ(moving[1].lParam, 100);
    EXPECT_EQ(Of(*dialog, WM_SLIDER_MOVED).size(), 1u);
    // A release without a press still posts.
    dialog->log.clear();
    // Sent straight to the slider with no press before it.
    SendMessage(slider.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    backend.RunUntilIdle();
    EXPECT_EQ(Of(*dialog, WM_SLIDER_MOVED).size(), 1u);
}

TEST_F(OwnControls, SliderRangesAndPixels)
{
    auto dialog = Dialog();
    CBitmapSlider slider;
    // Created 40 x 10; setting the channel resizes it to the bitmap's 74 x 14.
    ASSERT_TRUE(slider.Create("", WS_VISIBLE | SS_NOTIFY, CRect(20, 20, 60, 30), dialog.get(), 1111));
    EXPECT_FALSE(slider.SetBitmapChannel(4343, 0)) << "a missing channel bitmap";
    ASSERT_TRUE(slider.SetBitmapChannel(kChannel, 0));
    CRect r;
    slider.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 74) << "resized to the channel";
    EXPECT_EQ(r.Height(), 14);
    slider.SetRange(0, 100);
    slider.SetPos(30);
    // 30 of 0..100 across 74 pixels: 22.2 truncates to 22; and pixel 37 of 74 gives 50.
    EXPECT_EQ(slider.Pos2Pixel(30), 22);
    EXPECT_EQ(slider.Pixel2Pos(37), 50);
    // A range that excludes the position leaves it until the next SetPos.
    slider.SetRange(40, 60);
    EXPECT_EQ(slider.GetPos(), 30);
    slider.SetPos(slider.GetPos());
    EXPECT_EQ(slider.GetPos(), 40);
    // A zero range is no division by zero: every pixel is the minimum.
    slider.SetRange(5, 5, TRUE);
    slider.SetPos(9);
    EXPECT_EQ(slider.GetPos(), 5);
    EXPECT_EQ(slider.Pos2Pixel(5), 0);
    EXPECT_EQ(slider.Pixel2Pos(40), 5);
    slider.SetFocus();
    backend.PressKey(VK_NEXT);
    backend.MouseDown(slider.GetSafeHwnd(), POINT{30, 5});
    backend.MouseUp(slider.GetSafeHwnd(), POINT{30, 5});
    backend.RunUntilIdle();
    EXPECT_EQ(slider.GetPos(), 5);
    // A null channel is accepted and answers true.
    EXPECT_TRUE(slider.SetBitmapChannel(0));
}

TEST_F(OwnControls, BackgroundPlacementModes)
{
    const SIZE client{100, 50};
    const SIZE bitmap{40, 30};
    struct Case {
        BYTE mode;
        std::vector<RECT> expected;
    };
    auto at = [](int x, int y) { return RECT{x, y, x + 40, y + 30}; };
    // Client 100 x 50, bitmap 40 x 30. Mode 0 tiles x 0, 40, 80 by y 0, 30; 1 centres at ((100 -
    // 40) / 2, (50 - 30) / 2) = (30, 10); 2 stretches over the client; 3 and 4 tile the top row
    // and the bottom row at y 20; 5 and 6 tile the left and right columns (x 60); 7 to 12 place
    // one copy at top-left, top-right, top centre, bottom-left, bottom-right and bottom centre; 13
    // places none.
    const Case cases[] = {
        {0, {at(0, 0), at(40, 0), at(80, 0), at(0, 30), at(40, 30), at(80, 30)}},
        {1, {at(30, 10)}},
        {2, {RECT{0, 0, 100, 50}}},
        {3, {at(0, 0), at(40, 0), at(80, 0)}},
        {4, {at(0, 20), at(40, 20), at(80, 20)}},
        {5, {at(0, 0), at(0, 30)}},
        {6, {at(60, 0), at(60, 30)}},
        {7, {at(0, 0)}},
        {8, {at(60, 0)}},
        {9, {at(30, 0)}},
        {10, {at(0, 20)}},
        {11, {at(60, 20)}},
        {12, {at(30, 20)}},
        {13, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto got = CBkDialogST::Placements(c.mode, client, bitmap);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i].left == c.expected[i].left && got[i].top == c.expected[i].top &&
                        got[i].right == c.expected[i].right && got[i].bottom == c.expected[i].bottom)
                << i;
    }
    // With a zero-sized bitmap no mode yields any rectangle.
    EXPECT_TRUE(CBkDialogST::Placements(0, client, SIZE{0, 0}).empty()) << "a bitmap of no size draws nothing";
}

TEST_F(OwnControls, BackgroundBitmapRegionAndResults)
{
    CBkDialogST dialog;
    EXPECT_EQ(dialog.SetBitmap(kOdd, kMagenta), CBkDialogST::BKDLGST_OK);
    ASSERT_NE(dialog.Region(), nullptr);
    RECT box{};
    GetRgnBox(dialog.Region(), &box);
    EXPECT_EQ(box.right, 68) << "70 pixels wide gives a region 68 wide";
    EXPECT_FALSE(PtInRegion(dialog.Region(), 10, 5)) << "the magenta column is cut out";
    EXPECT_TRUE(PtInRegion(dialog.Region(), 11, 5));
    EXPECT_EQ(dialog.SetBitmap(kOdd), CBkDialogST::BKDLGST_OK);
    EXPECT_EQ(dialog.Region(), nullptr) << "no transparent colour: no region";
    // 0x5151 is no bitmap handle, so the call reports BKDLGST_INVALIDRESOURCE.
    EXPECT_EQ(dialog.SetBitmap(reinterpret_cast<HBITMAP>(static_cast<INT_PTR>(0x5151))),
              CBkDialogST::BKDLGST_INVALIDRESOURCE);
    // A null bitmap is accepted and leaves a size of 0.
    EXPECT_EQ(dialog.SetBitmap(static_cast<HBITMAP>(nullptr)), CBkDialogST::BKDLGST_OK);
    EXPECT_EQ(dialog.BitmapSize().cx, 0);
}

TEST_F(OwnControls, TransparentColourShapesTheDialogWindow)
{
    // The window below is 300 x 100, so every spot checked lies over it.
    HWND below = Parent(300, 100);
    HostDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&m_frame));
    dialog.SetMode(CBkDialogST::BKDLGST_MODE_TOPLEFT, FALSE);
    // 70 x 20, the size of kOdd, so the window's shape is the bitmap's region.
    dialog.MoveWindow(0, 0, 70, 20);
    ASSERT_EQ(dialog.SetBitmap(kOdd, kMagenta), CBkDialogST::BKDLGST_OK);
    backend.RunUntilIdle();
    const HWND hwnd = dialog.GetSafeHwnd();

    // The window has the bitmap's shape: the magenta column and the two columns past the
    // 68-pixel width are holes, through which the window below shows and takes the clicks.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(hwnd, shape), ERROR);
    EXPECT_TRUE(EqualRgn(shape, dialog.Region()));
    // The shapes are equal but the handles differ: the window holds a region of its own.
    EXPECT_NE(shape, dialog.Region()) << "the window has a copy of its own";
    struct Spot {
        const char* where;
        POINT p;
        HWND window;
    };
    const Spot spots[] = {
        {"the bitmap", {5, 5}, hwnd},
        {"the magenta column", {10, 5}, below},
        {"past the region's width", {69, 5}, below},
    };
    for (const Spot& s : spots)
        EXPECT_EQ(WindowFromPoint(s.p), s.window) << s.where;
    EXPECT_EQ(backend.ScreenPixel(POINT{5, 5}), RGB(10, 20, 30));
    EXPECT_NE(backend.ScreenPixel(POINT{10, 5}), kMagenta) << "the window below shows through";
    Shot(hwnd, "own-controls-shaped-background-dialog.png");

    // A background without a transparent colour gives the whole rectangle back.
    const HRGN old = dialog.Region();
    ASSERT_EQ(dialog.SetBitmap(kOdd), CBkDialogST::BKDLGST_OK);
    // ERROR from GetWindowRgn means the window has no region left, so (10, 5) belongs to the
    // dialog again.
    EXPECT_EQ(GetWindowRgn(hwnd, shape), ERROR);
    EXPECT_EQ(GetObjectType(old), 0u) << "the dialog's region went with the bitmap";
    EXPECT_EQ(WindowFromPoint(POINT{10, 5}), hwnd);
    DeleteObject(shape);

    // The window dies with a region: both the dialog's and the window's are deleted.
    ASSERT_EQ(dialog.SetBitmap(kOdd, kMagenta), CBkDialogST::BKDLGST_OK);
    const HRGN kept = dialog.Region();
    dialog.DestroyWindow();
    // After DestroyWindow the dialog object still takes SetBitmap, and the region it held before
    // is gone by then.
    EXPECT_EQ(dialog.SetBitmap(static_cast<HBITMAP>(nullptr)), CBkDialogST::BKDLGST_OK);
    EXPECT_EQ(GetObjectType(kept), 0u);
    DestroyWindow(below);
}

TEST_F(OwnControls, DialogPaintsItsBackgroundAlongTheTop)
{
    auto dialog = Dialog(CBkDialogST::BKDLGST_MODE_TILETOP);
    UpdateWindow(dialog->GetSafeHwnd());
    EXPECT_EQ(PixelOf(dialog->GetSafeHwnd(), 5, 5), kBlue1);
    EXPECT_EQ(PixelOf(dialog->GetSafeHwnd(), 15, 5), kBlue2);
    // The 300-wide client takes copies at x 0, 40, ..., 280; x 245 is 5 into the copy at 240,
    // kBlue1, and y 29 is the bitmap's last row.
    EXPECT_EQ(PixelOf(dialog->GetSafeHwnd(), 245, 29), kBlue1) << "the seventh copy";
    EXPECT_NE(PixelOf(dialog->GetSafeHwnd(), 5, 40), kBlue1) << "below the top row: the fill";
    // A press in the client area asks the system to move the window, as a press on the caption.
    dialog->log.clear();
    // A press and release in the client area: one WM_NCLBUTTONDOWN with HTCAPTION and the press
    // point as its lParam.
    backend.MouseDown(dialog->GetSafeHwnd(), POINT{150, 60});
    backend.MouseUp(dialog->GetSafeHwnd(), POINT{150, 60});
    backend.RunUntilIdle();
    auto drags = Of(*dialog, WM_NCLBUTTONDOWN);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(drags[0].lParam, MAKELPARAM(150, 60));
    // With the easy move off, the same press asks for no move at all.
    dialog->ActivateEasyMoveMode(FALSE);
    dialog->log.clear();
    backend.MouseDown(dialog->GetSafeHwnd(), POINT{150, 60});
    backend.MouseUp(dialog->GetSafeHwnd(), POINT{150, 60});
    backend.RunUntilIdle();
    EXPECT_TRUE(Of(*dialog, WM_NCLBUTTONDOWN).empty());
}

TEST_F(OwnControls, InsertDialogReturnsTheName)
{
    HWND owner = Parent();
    struct Case {
        const char* name;
        const char* typed;
        UINT finish;
        INT_PTR result;
        const char* text;
    };
    const Case cases[] = {
        {"Enter keeps the name", "周报", VK_RETURN, IDOK, "周报"},
        {"Esc cancels", "周报", VK_ESCAPE, IDCANCEL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInsertDlg dialog(CWnd::FromHandle(owner));
        std::string caption, label;
        // Runs as the dialog opens: reads its caption and the first child's text, checks that
        // focus is in the edit, then types and finishes with the case's key.
        modal::SetEnterHook([&](HWND box) {
            caption = TextOf(box);
            label = TextOf(GetWindow(box, GW_CHILD));
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), CInsertDlg::kEditId);
            backend.TypeText(c.typed);
            backend.PressKey(c.finish);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
        modal::SetEnterHook(nullptr);
        EXPECT_EQ(caption, G("新增"));
        EXPECT_EQ(label, G("新导图名称:"));
        // Enter keeps the typed name in m_strText; Esc returns IDCANCEL and leaves it empty.
        EXPECT_EQ(std::string(dialog.m_strText.GetString()), G(c.text));
    }
    DestroyWindow(owner);
}

TEST_F(OwnControls, Screenshots)
{
    auto dialog = Dialog(CBkDialogST::BKDLGST_MODE_TILETOP);
    std::vector<std::unique_ptr<CButtonST>> buttons;
    for (int i = 0; i < 4; ++i) {
        auto button = std::make_unique<CButtonST>();
        // Four 28 x 24 buttons at x 8, 38, 68 and 98, ids 301 to 304.
        ASSERT_TRUE(button->SubclassWindow(PlainButton(*dialog, RECT{8 + 30 * i, 3, 36 + 30 * i, 27}, 301 + i)));
        // The out image is the darker copy, so the hovered button stands out.
        button->SetBitmaps(LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIcon)), kMagenta,
                           reinterpret_cast<HBITMAP>(CButtonST::BTNST_AUTO_DARKER), kMagenta);
        button->DrawTransparent(TRUE);
        buttons.push_back(std::move(button));
    }
    FooButton split;
    ASSERT_TRUE(split.SubclassWindow(PlainButton(*dialog, RECT{150, 40, 260, 66}, 401, G("新建").c_str())));
    split.SetType(FooButton::PushButtonMulti);
    split.m_gradient = true;
    CBitmapSlider slider;
    ASSERT_TRUE(slider.Create("", WS_VISIBLE | SS_NOTIFY, CRect(20, 46, 94, 60), dialog.get(), 1111));
    slider.SetBitmapChannel(kChannel, kActive, TRUE, 0xFF000000, 0, 0);
    slider.SetRange(0, 100);
    slider.SetPos(30);
    slider.SetDrawFocusRect(FALSE);
    backend.RunUntilIdle();
    // Only the second button is hovered, so it alone shows the bright in image.
    backend.MouseMove(buttons[1]->GetSafeHwnd(), POINT{10, 10});
    backend.RunUntilIdle();
    Shot(dialog->GetSafeHwnd(), "own-controls-buttons-slider-background.png");
    EXPECT_EQ(PixelOf(buttons[1]->GetSafeHwnd(), 14, 12), kGreen) << "hovered: the bright image";
    EXPECT_EQ(PixelOf(buttons[0]->GetSafeHwnd(), 14, 12), RGB(0, 120, 0)) << "normal: the darker copy";
    // The slider at 30 %: orange up to pixel 22, grey after.
    EXPECT_EQ(PixelOf(slider.GetSafeHwnd(), 10, 8), RGB(240, 140, 20));
    EXPECT_EQ(PixelOf(slider.GetSafeHwnd(), 40, 8), RGB(190, 190, 190));
}

} // namespace
