// The main frame as a person sees it, at 1280x800: empty (strip collapsed), and with three
// tabs, the second marked "*". The PNGs go under the test output folder; key pixels are
// checked here.
#include "ShellTestSupport.h"

#include "platform/gdi/Gdi.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"

using namespace shelltest;
using namespace shell;

namespace {

class Screens : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
        ASSERT_TRUE(Start());
    }
    std::string Shot(const char* name)
    {
        const std::string path = (OutFolder() / name).string();
        EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, path));
        return path;
    }
    static COLORREF Pixel(HWND hwnd, int x, int y)
    {
        HDC dc = ::GetDC(hwnd);
        const COLORREF colour = ::GetPixel(dc, x, y);
        ::ReleaseDC(hwnd, dc);
        return colour;
    }
};

} // namespace

TEST_F(Screens, EmptyMainFrame)
{
    RECT client;
    Frame().GetClientRect(&client);
    EXPECT_EQ(client.right, 1280);
    EXPECT_GE(client.bottom, 760);
    Shot("main-frame-empty.png");
    // The client area behind the children is the button face, edge to edge below the bars.
    RECT area;
    ::GetClientRect(Frame().m_hWndMDIClient, &area);
    EXPECT_EQ(Frame().TabStripHeight(), 0);
    // The left bar is docked at the left; the bottom and right bars start hidden.
    RECT left{};
    Frame().DockedBars()->LeftBar().GetWindowRect(&left);
    EXPECT_TRUE(Frame().DockedBars()->LeftBar().IsWindowVisible());
    EXPECT_FALSE(Frame().DockedBars()->BottomBar().IsWindowVisible());
    EXPECT_FALSE(Frame().DockedBars()->RightBar().IsWindowVisible());
    EXPECT_GE(area.right, 1270 - (left.right - left.left));
    EXPECT_EQ(Pixel(Frame().m_hWndMDIClient, 640, area.bottom / 2), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(Screens, MainFrameWithThreeTabsOneMarked)
{
    Command(ID_FILE_NEW);
    Command(ID_ITEM_SAVE);
    Command(ID_FILE_NEW);
    const CString text = G("想法");
    Frame().SendMessage(WM_BAR_NOTIFY, kBarInsertChildText, reinterpret_cast<LPARAM>(text.GetString()));
    Command(ID_NEW_DOCUMENT);
    StripNotify(TabNotifySelChanged, 1);
    Settle();
    ASSERT_EQ(TabTexts(), (std::vector<std::string>{"  中心主题  ", "*  新建导图    ", "    新建文档    "}));
    Shot("main-frame-three-tabs.png");
    // Only the current tab's child shows.
    EXPECT_FALSE(Frame().FindFrameBySid(Frame().ItemIdAt(0))->IsWindowVisible());
    EXPECT_TRUE(Frame().FindFrameBySid(Frame().ItemIdAt(1))->IsWindowVisible());
    EXPECT_FALSE(Frame().FindFrameBySid(Frame().ItemIdAt(2))->IsWindowVisible());
    // The strip is 22 pixels high above the client, and the current tab is lighter than the
    // strip around it.
    EXPECT_EQ(Frame().TabStripHeight(), kTabStripHeight);
    const RECT tab = Frame().TabStrip().GetItem(1)->m_rectTab;
    const RECT other = Frame().TabStrip().GetItem(0)->m_rectTab;
    const HWND strip = Frame().TabStrip().m_hWnd;
    EXPECT_EQ(Pixel(strip, (tab.left + tab.right) / 2, tab.top + 3), ::GetSysColor(COLOR_WINDOW));
    EXPECT_NE(Pixel(strip, (other.left + other.right) / 2, other.top + 3), ::GetSysColor(COLOR_WINDOW));
}
