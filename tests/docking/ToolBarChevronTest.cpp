// The true-colour toolbar (pictures keyed by their first pixel, the whole number of pictures
// in a strip, the drop-down button and its menu) and the chevron bar (the pop-up with the
// buttons a narrow window cuts off, its rows, commands passed on, Escape), with screenshots.
#include "TabTestSupport.h"

#include "docking/CChevBar.h"
#include "docking/CTrueColorToolBar.h"
#include "platform/base/Resources.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/ResourceLoading.h"
#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/MessageMap.h"
#include "platform/mfc/ToolBarResources.h"

#include <memory>
#include <vector>

using namespace tabtest;

namespace {

constexpr UINT kNormal = 9301;
constexpr UINT kHot = 9302;
constexpr UINT kOdd = 9303;
constexpr UINT kDisabled = 9304;
constexpr UINT kMenu = 9310;
constexpr UINT kFirstCommand = 41000;
constexpr COLORREF kKey = RGB(255, 0, 255);

// A strip of `count` 16 x 15 pictures (plus `extra` columns) on the key colour: a coloured
// square in each, a different colour per picture.
void RegisterStrip(UINT id, int count, int extra, COLORREF tint)
{
    resources::RegisterBitmap(id, resources::Drawn(SIZE{16 * count + extra, 15}, [count, tint](HDC dc, int w, int h) {
        RECT all{0, 0, w, h};
        HBRUSH key = ::CreateSolidBrush(kKey);
        ::FillRect(dc, &all, key);
        ::DeleteObject(key);
        for (int i = 0; i < count; ++i) {
            HBRUSH brush = ::CreateSolidBrush(RGB((40 * i) % 256, GetGValue(tint), GetBValue(tint)));
            RECT square{16 * i + 3, 3, 16 * i + 13, 12};
            ::FillRect(dc, &square, brush);
            ::DeleteObject(brush);
        }
    }));
}

class RecordingFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return CFrameWnd::OnCommand(wParam, lParam);
    }
};

class ToolBars : public TabTest {
protected:
    void SetUp() override
    {
        TabTest::SetUp();
        RegisterStrip(kNormal, 10, 0, RGB(0, 128, 255));
        RegisterStrip(kHot, 10, 0, RGB(0, 200, 0));
        RegisterStrip(kOdd, 5, 7, RGB(0, 0, 0));
        RegisterStrip(kDisabled, 10, 0, RGB(0, 90, 90));
        RegisterMenuResource(kMenu, {{"drop", 0, 0, {{"One", kFirstCommand + 100}, {"Two", kFirstCommand + 101}}}});
    }
    void TearDown() override
    {
        modal::SetEnterHook(nullptr);
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        TabTest::TearDown();
    }
    void MakeFrame(int width)
    {
        frame = new RecordingFrame;
        ASSERT_TRUE(frame->Create(nullptr, "toolbar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, width, 200}));
        const char* white = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(view.CreateEx(0, white, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, frame, AFX_IDW_PANE_FIRST));
    }
    // A toolbar of `count` buttons (a separator after the third) with true-colour pictures.
    void MakeToolBar(int count)
    {
        ASSERT_TRUE(toolbar.CreateEx(frame, 0x8810, 0x50002834, RECT{0, 0, 0, 0}, 0xE800));
        std::vector<UINT> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(kFirstCommand + static_cast<UINT>(i));
            if (i == 2)
                ids.push_back(ID_SEPARATOR);
        }
        ASSERT_TRUE(toolbar.SetButtons(ids.data(), static_cast<int>(ids.size())));
        toolbar.ModifyStyle(0, TBSTYLE_FLAT);
        ASSERT_TRUE(toolbar.LoadTrueColorToolBar(16, kNormal, kHot, 0));
    }
    void MakeChevronBar()
    {
        ASSERT_TRUE(rebar.Create(frame, RBS_BANDBORDERS, 0x56002800, 0xE804));
        ASSERT_TRUE(rebar.AddBar(&toolbar, 0, nullptr, RBBS_GRIPPERALWAYS | RBBS_USECHEVRON));
        frame->RecalcLayout();
        backend.RunUntilIdle();
    }
    // Clicks the chevron at the right end of band 0.
    void PressChevron()
    {
        RECT band{};
        rebar.GetReBarCtrl().GetRect(0, &band);
        backend.Click(rebar.m_hWnd, POINT{band.right - 8, (band.top + band.bottom) / 2});
        backend.RunUntilIdle();
    }

    RecordingFrame* frame = nullptr;
    CWnd view;
    CTrueColorToolBar toolbar;
    CChevBar rebar;
};

} // namespace

TEST_F(ToolBars, PicturesAreKeyedByTheFirstPixel)
{
    MakeFrame(600);
    MakeToolBar(10);
    HIMAGELIST normal = toolbar.GetToolBarCtrl().GetImageList();
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(normal), 10);
    EXPECT_NE(toolbar.GetToolBarCtrl().GetHotImageList(), nullptr);
    EXPECT_EQ(toolbar.GetToolBarCtrl().GetDisabledImageList(), nullptr);
    auto* dib = static_cast<HBITMAP>(::LoadImage(nullptr, MAKEINTRESOURCE(kNormal), IMAGE_BITMAP, 0, 0,
                                                 LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
    COLORREF key = 0;
    ASSERT_TRUE(CTrueColorToolBar::KeyColourOf(dib, key));
    EXPECT_EQ(key, kKey);
    ::DeleteObject(dib);
    // Drawn on white, the key colour lets the white through and the square keeps its colour.
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP canvas = ::CreateCompatibleBitmap(screen, 16, 15);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, canvas);
    RECT all{0, 0, 16, 15};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(ImageList_Draw(normal, 1, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(::GetPixel(dc, 8, 8), RGB(40, 128, 255));
    ::SelectObject(dc, old);
    ::DeleteObject(canvas);
    ::DeleteDC(dc);
    // A strip whose width is not a multiple of the button width gives the whole pictures only;
    // a missing bitmap fails.
    EXPECT_TRUE(toolbar.LoadTrueColorToolBar(16, kOdd));
    EXPECT_EQ(ImageList_GetImageCount(toolbar.GetToolBarCtrl().GetImageList()), 5);
    EXPECT_FALSE(toolbar.LoadTrueColorToolBar(16, 9399));
    EXPECT_FALSE(toolbar.LoadTrueColorToolBar(16, kNormal, 9399));
    frame->RecalcLayout();
    backend.RunUntilIdle();
}

// The hot and disabled pictures are made when first needed: the disabled ones before the bar is
// first painted (a disabled button shows its own picture from the first frame on), the hot ones
// when the pointer first moves over the bar (the button under it then shows its hot picture).
TEST_F(ToolBars, HotAndDisabledPicturesAreMadeWhenFirstNeeded)
{
    MakeFrame(600);
    ASSERT_TRUE(toolbar.CreateEx(frame, 0x8810, 0x50002834, RECT{0, 0, 0, 0}, 0xE800));
    const UINT ids[] = {kFirstCommand, kFirstCommand + 1, kFirstCommand + 2, kFirstCommand + 3};
    ASSERT_TRUE(toolbar.SetButtons(ids, 4));
    toolbar.ModifyStyle(0, TBSTYLE_FLAT);
    ASSERT_TRUE(toolbar.LoadTrueColorToolBar(16, kNormal, kHot, kDisabled));
    EXPECT_TRUE(toolbar.PicturesPending(true));
    EXPECT_TRUE(toolbar.PicturesPending(false));
    toolbar.GetToolBarCtrl().EnableButton(static_cast<int>(kFirstCommand + 1), FALSE);
    frame->RecalcLayout();
    backend.RunUntilIdle();
    EXPECT_FALSE(toolbar.PicturesPending(false));
    EXPECT_TRUE(toolbar.PicturesPending(true));
    const auto centre = [&](int index) {
        RECT r{};
        toolbar.GetItemRect(index, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const auto pixel = [&](POINT p) {
        HDC dc = ::GetDC(toolbar.m_hWnd);
        const COLORREF c = ::GetPixel(dc, p.x, p.y);
        ::ReleaseDC(toolbar.m_hWnd, dc);
        return c;
    };
    EXPECT_EQ(pixel(centre(1)), RGB(40, 90, 90));  // the disabled strip's second picture
    EXPECT_EQ(pixel(centre(2)), RGB(80, 128, 255));

    backend.MouseMove(toolbar.m_hWnd, centre(2));
    backend.RunUntilIdle();
    EXPECT_FALSE(toolbar.PicturesPending(true));
    EXPECT_EQ(pixel(centre(2)), RGB(80, 200, 0));  // the hot strip's third picture
    EXPECT_NE(toolbar.GetToolBarCtrl().GetHotImageList(), nullptr);
    EXPECT_NE(toolbar.GetToolBarCtrl().GetDisabledImageList(), nullptr);
    // A missing strip is refused at once, as when every strip was made then.
    EXPECT_FALSE(toolbar.LoadTrueColorToolBar(16, kNormal, kHot, 9399));
    ASSERT_TRUE(headless::SaveWindowPng(frame->m_hWnd, OutPath("toolbar-hot-disabled.png")));
}

// A toolbar resource loaded in true colour gets the resource's buttons and sizes with the
// true-colour pictures; the resource's own strip is drawn only when the true-colour one cannot be
// made, and then shows in its place.
TEST_F(ToolBars, TheResourcesOwnStripIsDrawnOnlyWhenTheTrueColourOneIsMissing)
{
    constexpr UINT kResource = 9320;
    int stripsDrawn = 0;
    ToolBarResource resource;
    resource.imageSize = SIZE{16, 15};
    resource.commands = {kFirstCommand, kFirstCommand + 1, ID_SEPARATOR, kFirstCommand + 2};
    resource.bitmap = [&stripsDrawn] {
        ++stripsDrawn;
        HDC screen = ::GetDC(nullptr);
        HBITMAP strip = ::CreateCompatibleBitmap(screen, 16 * 3, 15);
        HDC dc = ::CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ old = ::SelectObject(dc, strip);
        RECT all{0, 0, 16 * 3, 15};
        HBRUSH green = ::CreateSolidBrush(RGB(0, 160, 0));
        ::FillRect(dc, &all, green);
        ::DeleteObject(green);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        return strip;
    };
    RegisterToolBarResource(kResource, resource);
    const auto pixelOfButton = [&](int index) {
        RECT r{};
        toolbar.GetItemRect(index, &r);
        HDC dc = ::GetDC(toolbar.m_hWnd);
        const COLORREF c = ::GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        ::ReleaseDC(toolbar.m_hWnd, dc);
        return c;
    };
    struct Case {
        const char* name;
        UINT normal;
        int strips;
        COLORREF button3;  // the centre of the fourth button (the third picture)
    };
    const Case cases[] = {
        {"true colour", kNormal, 0, RGB(80, 128, 255)},
        {"true colour missing", 9399, 1, RGB(0, 160, 0)},
    };
    MakeFrame(600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stripsDrawn = 0;
        ASSERT_TRUE(toolbar.CreateEx(frame, 0x8810, 0x50002834, RECT{0, 0, 0, 0}, 0xE800));
        EXPECT_TRUE(toolbar.LoadToolBarInTrueColor(kResource, 16, c.normal, kHot, kDisabled));
        toolbar.ModifyStyle(0, TBSTYLE_FLAT);
        EXPECT_EQ(stripsDrawn, c.strips);
        EXPECT_EQ(toolbar.GetToolBarCtrl().GetButtonCount(), 4);
        EXPECT_EQ(toolbar.GetItemID(3), kFirstCommand + 2);
        frame->RecalcLayout();
        backend.RunUntilIdle();
        EXPECT_EQ(pixelOfButton(3), c.button3);
        toolbar.DestroyWindow();
        backend.RunUntilIdle();
    }
    EXPECT_FALSE(toolbar.LoadToolBarInTrueColor(9398, 16, kNormal));  // no such resource
}

TEST_F(ToolBars, DropDownButtonShowsItsMenuUnderTheButton)
{
    MakeFrame(600);
    MakeToolBar(5);
    toolbar.AddDropDownButton(frame, kFirstCommand, kMenu);
    EXPECT_NE(toolbar.GetToolBarCtrl().GetExtendedStyle() & TBSTYLE_EX_DRAWDDARROWS, 0u);
    EXPECT_NE(toolbar.GetButtonStyle(0) & TBSTYLE_DROPDOWN, 0u);
    ASSERT_EQ(toolbar.DropDowns().size(), 1u);
    EXPECT_EQ(toolbar.DropDowns()[0].uMenuID, kMenu);
    frame->RecalcLayout();
    backend.RunUntilIdle();
    RECT button{};
    toolbar.GetItemRect(0, &button);
    POINT below{button.left, button.bottom};
    ::ClientToScreen(toolbar.m_hWnd, &below);
    std::vector<RECT> menus;
    modal::SetEnterHook([&](HWND popup) {
        RECT r{};
        ::GetWindowRect(popup, &r);
        menus.push_back(r);
        backend.PressKey(VK_ESCAPE);
    });
    // The arrow part of the button: its right end.
    backend.Click(toolbar.m_hWnd, POINT{button.right - 3, (button.top + button.bottom) / 2});
    backend.RunUntilIdle();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].left, below.x);
    EXPECT_EQ(menus[0].top, below.y);
    // A plain button opens no menu.
    RECT plain{};
    toolbar.GetItemRect(1, &plain);
    backend.Click(toolbar.m_hWnd, POINT{(plain.left + plain.right) / 2, (plain.top + plain.bottom) / 2});
    backend.RunUntilIdle();
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(frame->commands.back(), kFirstCommand + 1);
}

TEST(ChevronRows, FourButtonsARow)
{
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {6, 2}, {8, 2}, {9, 3}, {12, 3}, {13, 4}};
    for (const auto& [buttons, rows] : cases)
        EXPECT_EQ(CChevDrop::RowsFor(buttons), rows) << buttons;
}

TEST_F(ToolBars, ChevronPopupHoldsTheButtonsCutOff)
{
    MakeFrame(120);
    MakeToolBar(10);
    MakeChevronBar();
    REBARBANDINFO info;
    info.fMask = RBBIM_STYLE | RBBIM_IDEALSIZE | RBBIM_CHILDSIZE;
    ASSERT_TRUE(rebar.GetReBarCtrl().GetBandInfo(0, &info));
    EXPECT_NE(info.fStyle & RBBS_USECHEVRON, 0u);
    SIZE max{};
    toolbar.GetToolBarCtrl().GetMaxSize(&max);
    EXPECT_EQ(info.cxIdeal, static_cast<UINT>(max.cx + 4));
    EXPECT_EQ(info.cyMinChild, static_cast<UINT>(max.cy + 4));
    ASSERT_TRUE(headless::SaveWindowPng(frame->m_hWnd, OutPath("chevron-narrow-frame.png")));
    PressChevron();
    CChevDrop* popup = rebar.Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->IsWindowVisible());
    // Every button not wholly visible is there, separators left out.
    RECT child{};
    ::GetClientRect(toolbar.m_hWnd, &child);
    int cut = 0;
    for (int i = 0; i < toolbar.GetCount(); ++i) {
        RECT r{};
        toolbar.GetItemRect(i, &r);
        if (toolbar.GetItemID(i) != ID_SEPARATOR && r.right > child.right)
            ++cut;
    }
    EXPECT_GE(popup->ButtonCount(), 6);
    EXPECT_EQ(popup->ButtonCount(), cut);
    EXPECT_EQ(popup->ToolBar().GetRows(), 2);
    EXPECT_EQ(popup->ToolBar().GetRows(), CChevDrop::RowsFor(popup->ButtonCount()));
    // Below the chevron, inside the screen.
    RECT p{};
    popup->GetWindowRect(&p);
    RECT band{};
    rebar.GetReBarCtrl().GetRect(0, &band);
    POINT bottom{0, band.bottom};
    ::ClientToScreen(rebar.m_hWnd, &bottom);
    EXPECT_GE(p.top, bottom.y - 4);
    EXPECT_LE(p.right, ::GetSystemMetrics(SM_CXSCREEN));
    ASSERT_TRUE(headless::SaveWindowPng(popup->m_hWnd, OutPath("chevron-popup.png")));
    // A button of the pop-up reaches the frame as the same command.
    TBBUTTON first{};
    ASSERT_TRUE(popup->ToolBar().GetButton(0, &first));
    RECT r{};
    popup->ToolBar().GetItemRect(0, &r);
    backend.Click(popup->ToolBar().m_hWnd, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    backend.RunUntilIdle();
    ASSERT_FALSE(frame->commands.empty());
    EXPECT_EQ(frame->commands.back(), static_cast<UINT>(first.idCommand));
    // Escape hides it.
    popup->SetFocus();
    backend.PressKey(VK_ESCAPE);
    backend.RunUntilIdle();
    EXPECT_FALSE(popup->IsWindowVisible());
}

TEST_F(ToolBars, ChevronOnAWideFrameShowsNothing)
{
    MakeFrame(900);
    MakeToolBar(10);
    MakeChevronBar();
    RECT band{};
    rebar.GetReBarCtrl().GetRect(0, &band);
    EXPECT_FALSE(rebar.ShowChevronDrop(0, RECT{band.right - 16, band.top, band.right - 2, band.bottom}));
    ASSERT_NE(rebar.Popup(), nullptr);
    EXPECT_FALSE(rebar.Popup()->IsWindowVisible());
    // A band that is not a toolbar gets no chevron.
    CWnd plain;
    const char* cls = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(plain.CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, frame, 0xE805));
    ASSERT_TRUE(rebar.AddBar(&plain, 3, nullptr, RBBS_GRIPPERALWAYS | RBBS_USECHEVRON));
    REBARBANDINFO info;
    info.fMask = RBBIM_STYLE;
    ASSERT_TRUE(rebar.GetReBarCtrl().GetBandInfo(1, &info));
    EXPECT_EQ(info.fStyle & RBBS_USECHEVRON, 0u);
}
