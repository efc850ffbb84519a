// The rebar bar in a frame: bands in rows, children placed inside them, and the chevron that a
// band too narrow for its child shows and reports when clicked.
#include "MfcTestSupport.h"

#include "platform/mfc/CFrameWnd.h"
#include "platform/mfc/CReBar.h"

#include <vector>

using namespace mfctest;

namespace {

// A frame that stores each chevron notification and counts height changes; all other notifications
// go on to CFrameWnd.
class RebarFrame : public CFrameWnd {
public:
    std::vector<NMREBARCHEVRON> chevrons;
    int heightChanges = 0;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == RBN_CHEVRONPUSHED) {
            // The whole notification is copied so the tests can later read its band, id, lParam
            // and rectangle; returning TRUE ends handling here.
            chevrons.push_back(*reinterpret_cast<NMREBARCHEVRON*>(lParam));
            return TRUE;
        }
        if (header->code == RBN_HEIGHTCHANGE)
            ++heightChanges;
        return CFrameWnd::OnNotify(wParam, lParam, result);
    }
};

class ReBars : public MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        InitCommonControls();
        frame = new RebarFrame;
        ASSERT_TRUE(frame->Create(nullptr, "rebar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 500, 200}));
        const char* white = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The view has the first pane id, so RecalcLayout places it below the rebar.
        ASSERT_TRUE(view.CreateEx(0, white, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, frame, AFX_IDW_PANE_FIRST));
        // 0xE804 is the rebar's id, which later comes back as idFrom in the chevron notification.
        ASSERT_TRUE(rebar.Create(frame, 0x0400, 0x56002800, 0xE804));
        const char* blue = AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        // Both children start as children of the frame; InsertBand makes them the rebar's.
        ASSERT_TRUE(first.CreateEx(0, blue, "", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 150, 22}, frame, 101));
        ASSERT_TRUE(second.CreateEx(0, blue, "", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 200, 26}, frame, 102));
        REBARBANDINFO band;
        // First band: gripper always, chevron allowed, at least 40x22, ideal width 150, width 200,
        // id 11, text "Tools".
        band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_IDEALSIZE | RBBIM_SIZE | RBBIM_TEXT;
        band.fStyle = RBBS_GRIPPERALWAYS | RBBS_USECHEVRON;
        band.hwndChild = first.m_hWnd;
        band.cxMinChild = 40;
        band.cyMinChild = 22;
        band.cxIdeal = 150;
        band.cx = 200;
        band.wID = 11;
        band.lpText = const_cast<LPSTR>("Tools");
        EXPECT_TRUE(rebar.GetReBarCtrl().InsertBand(static_cast<UINT>(-1), &band));
        // The second band reuses the struct with a new child, a height of 26, ideal width 260, id
        // 12, no text and lParam 0x5151.
        band.hwndChild = second.m_hWnd;
        band.cyMinChild = 26;
        band.cxIdeal = 260;
        band.wID = 12;
        band.lpText = nullptr;
        band.fMask &= ~RBBIM_TEXT;
        band.lParam = 0x5151;
        band.fMask |= RBBIM_LPARAM;
        EXPECT_TRUE(rebar.GetReBarCtrl().InsertBand(static_cast<UINT>(-1), &band));
        // Laid out once and flushed, so every test starts with settled bands and view.
        frame->RecalcLayout();
        backend.RunUntilIdle();
    }
    void TearDown() override
    {
        // The frame may be missing or already gone if SetUp stopped early.
        if (frame && IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        backend.RunUntilIdle();
        MfcTest::TearDown();
    }
    // Resizes the frame's width at height 200, lays it out again and flushes pending messages.
    void Width(int width)
    {
        ::SetWindowPos(frame->m_hWnd, nullptr, 0, 0, width, 200, SWP_NOZORDER | SWP_NOMOVE);
        frame->RecalcLayout();
        backend.RunUntilIdle();
    }
    RECT BandRect(UINT i)
    {
        RECT r{};
        rebar.GetReBarCtrl().GetRect(i, &r);
        return r;
    }

    RebarFrame* frame = nullptr;
    CWnd view;
    CReBar rebar;
    CWnd first;
    CWnd second;
};

} // namespace

TEST_F(ReBars, BandsHoldTheirChildrenInOneRowAboveTheView)
{
    CReBarCtrl& ctrl = rebar.GetReBarCtrl();
    EXPECT_EQ(ctrl.GetBandCount(), 2u);
    EXPECT_EQ(ctrl.GetRowCount(), 1u);
    // The taller child is 26 pixels high, so the edges add 4.
    EXPECT_EQ(ctrl.GetBarHeight(), 30u) << "the taller child and its edges";
    EXPECT_EQ(ctrl.IDToIndex(12), 1);
    // The children are the rebar's now, inside their bands.
    EXPECT_EQ(::GetParent(first.m_hWnd), rebar.m_hWnd);
    RECT child{};
    ::GetWindowRect(second.m_hWnd, &child);
    ::ScreenToClient(rebar.m_hWnd, reinterpret_cast<POINT*>(&child.left));
    const RECT band = BandRect(1);
    EXPECT_GE(child.left, band.left);
    EXPECT_LE(child.right, band.right);
    // The two bands touch with no gap between them.
    EXPECT_EQ(BandRect(0).right, band.left);
    RECT client{};
    ::GetClientRect(frame->m_hWnd, &client);
    EXPECT_EQ(band.right, client.right) << "the last band takes the rest";
    RECT v{};
    ::GetWindowRect(view.m_hWnd, &v);
    ::ScreenToClient(frame->m_hWnd, reinterpret_cast<POINT*>(&v.left));
    // The view starts right below the 30-pixel bar.
    EXPECT_EQ(v.top, 30);
    // A break puts the second band in a row of its own.
    REBARBANDINFO info;
    info.fMask = RBBIM_STYLE;
    info.fStyle = RBBS_GRIPPERALWAYS | RBBS_USECHEVRON | RBBS_BREAK;
    ctrl.SetBandInfo(1, &info);
    frame->RecalcLayout();
    EXPECT_EQ(ctrl.GetRowCount(), 2u);
    // First row 22 + 4 = 26, second row 26 + 4 = 30.
    EXPECT_EQ(ctrl.GetBarHeight(), 26u + 30u);
    EXPECT_GT(frame->heightChanges, 0);
    ::GetWindowRect(view.m_hWnd, &v);
    ::ScreenToClient(frame->m_hWnd, reinterpret_cast<POINT*>(&v.left));
    // The view moves down to the new bar height, 56.
    EXPECT_EQ(v.top, 56);
    // Hiding a band takes its row away.
    ctrl.ShowBand(1, FALSE);
    frame->RecalcLayout();
    EXPECT_EQ(ctrl.GetRowCount(), 1u);
    EXPECT_FALSE(::IsWindowVisible(second.m_hWnd));
}

TEST_F(ReBars, ANarrowBandShowsAChevronThatReportsItsBand)
{
    // Wide: every child gets its ideal width and a click at the band's end says nothing.
    Width(700);
    RECT band = BandRect(1);
    // Clicks 8 pixels inside the band's right end, halfway down, where a chevron would appear.
    backend.Click(rebar.m_hWnd, POINT{band.right - 8, (band.top + band.bottom) / 2});
    backend.RunUntilIdle();
    EXPECT_TRUE(frame->chevrons.empty());
    // Narrow: the second band cannot give its child 260 pixels, and shows a chevron.
    Width(330);
    band = BandRect(1);
    backend.Click(rebar.m_hWnd, POINT{band.right - 8, (band.top + band.bottom) / 2});
    backend.RunUntilIdle();
    ASSERT_EQ(frame->chevrons.size(), 1u);
    const NMREBARCHEVRON& note = frame->chevrons.front();
    EXPECT_EQ(note.uBand, 1u);
    EXPECT_EQ(note.wID, 12u);
    EXPECT_EQ(note.lParam, 0x5151);
    // idFrom is the id the rebar was created with.
    EXPECT_EQ(note.hdr.idFrom, 0xE804u);
    EXPECT_GE(note.rc.left, band.left);
    EXPECT_LE(note.rc.right, band.right);
    EXPECT_GT(note.rc.right, note.rc.left);
    // The child gives way to the chevron.
    RECT child{};
    ::GetWindowRect(second.m_hWnd, &child);
    ::ScreenToClient(rebar.m_hWnd, reinterpret_cast<POINT*>(&child.right));
    // Only the right corner is converted: the child must end where the chevron begins, or before.
    EXPECT_LE(child.right, note.rc.left);
    Save(frame->m_hWnd, "ReBarChevron.png");
}
