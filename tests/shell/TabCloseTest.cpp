// Closing tabs in the running main frame with maps, a document and a table open: after the
// active tab, a middle tab that is not active or the last tab closes (Ctrl+F4, the strip's
// close button, a double click), the highlighted tab, the active child, the menu in the
// frame's bar, the window title and the side bars all name one item; after Ctrl+F4 on every
// tab in turn nothing of the closed items remains.
#include "ShellTestSupport.h"

#include "docking/CCustomTabCtrl.h"
#include "platform/backend/HeadlessBackend.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFramePropertyView.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarRight.h"

#include <string>

using namespace shelltest;
using namespace shell;

namespace {

class TabClose : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
        ASSERT_TRUE(Start());
        Frame().m_rightBarShown = 1;
        Frame().m_bottomBarShown = 1;
        m_title = WindowTitle();
        m_emptyMenu = ::GetMenu(Frame().m_hWnd);
    }

    std::string WindowTitle()
    {
        CString title;
        Frame().GetWindowText(title);
        return U(title);
    }

    // The child whose view the tab at `index` holds.
    CFrameWnd* ChildOfTab(int index)
    {
        DWORD_PTR data = 0;
        if (index < 0 || Frame().TabStrip().GetItemData(index, data) < 0 || !data)
            return nullptr;
        return reinterpret_cast<CWnd*>(data)->GetParentFrame();
    }

    // What disagrees between the strip, the MDI client, the menu, the title, the frame's lists and
    // the side bars; empty when they all name the same item.
    std::string Disagreement()
    {
        CMainFrame& f = Frame();
        std::string out;
        CMDIChildWnd* active = f.MDIGetActive();
        const int current = f.TabStrip().GetCurSel();
        if (ChildOfTab(current) != active)
            out += "the highlighted tab (" + std::to_string(current) + ") is not the active child; ";
        if (f.TabStrip().GetItemCount() != f.ItemCount())
            out += "tabs and open items differ in number; ";
        if (active && f.GetChildFrameId(active) < 0)
            out += "the active child is not among the open items; ";
        const HMENU menu = ::GetMenu(f.m_hWnd);
        if (menu != (active ? active->m_hMenuShared : m_emptyMenu))
            out += "the menu bar is not the active child's; ";
        if (WindowTitle() != m_title)
            out += "the title became \"" + WindowTitle() + "\"; ";
        auto* map = dynamic_cast<MapChildFrame*>(active);
        SideBars* bars = f.DockedBars();
        const bool rightShown = bars->RightBar().IsWindowVisible() != FALSE;
        const bool bottomShown = bars->BottomBar().IsWindowVisible() != FALSE;
        if (rightShown != (map != nullptr) || bottomShown != (map != nullptr))
            out += std::string("the side bars are ") + (rightShown ? "shown" : "hidden") + " over " +
                   (map ? "a map" : "no map") + "; ";
        auto* shown = dynamic_cast<MapFramePropertyView*>(bars->RightContent()->View());
        MapChildFrame* shownMap = shown ? shown->Frame() : nullptr;
        if (map && shownMap != map)
            out += "the right bar shows another map; ";
        if (shownMap && f.GetChildFrameId(shownMap) < 0)
            out += "the right bar shows a closed map; ";
        return out;
    }

    std::string m_title;
    HMENU m_emptyMenu = nullptr;
};

TEST_F(TabClose, EveryWayOfClosingLeavesTheStripTheChildTheMenuAndTheBarsAgreeing)
{
    // Five items: map, document, map, table, map; the last one opened is in front.
    const UINT opens[] = {ID_FILE_NEW, ID_NEW_DOCUMENT, ID_FILE_NEW, ID_NEW_TABLE, ID_FILE_NEW};
    for (UINT id : opens) {
        Command(id);
        Settle();
        ASSERT_EQ(Disagreement(), "") << "after opening " << id;
    }
    ASSERT_EQ(Frame().ItemCount(), 5);
    const int mapA = Frame().ItemIdAt(0), document = Frame().ItemIdAt(1), mapB = Frame().ItemIdAt(2),
              table = Frame().ItemIdAt(3), mapC = Frame().ItemIdAt(4);
    const auto openIds = [&] {
        std::vector<int> ids;
        for (int i = 0; i < Frame().ItemCount(); ++i)
            ids.push_back(Frame().ItemIdAt(i));
        return ids;
    };
    const auto activeId = [&] { return Frame().GetChildFrameId(Frame().MDIGetActive()); };
    // The table, then the document brought forward by their tabs: the document is in front and the
    // table was in front before it, while its neighbour in the strip is the second map.
    ClickTab(3);
    ClickTab(1);
    ASSERT_EQ(activeId(), document);
    ASSERT_EQ(Disagreement(), "");

    // The active tab in the middle closes with Ctrl+F4: its right neighbour takes its place.
    backend.PressKey(VK_F4, headless::kControl);
    Settle();
    EXPECT_EQ(openIds(), (std::vector<int>{mapA, mapB, table, mapC}));
    EXPECT_EQ(activeId(), mapB);
    EXPECT_EQ(Disagreement(), "") << "after Ctrl+F4 on the active middle tab";

    // A double click closes the first tab, which is not the active one: the front stays.
    StripNotify(NM_DBLCLK, 0);
    Settle();
    EXPECT_EQ(openIds(), (std::vector<int>{mapB, table, mapC}));
    EXPECT_EQ(activeId(), mapB);
    EXPECT_EQ(Frame().TabStrip().GetCurSel(), 0);
    EXPECT_EQ(Disagreement(), "") << "after closing a tab that was not active";

    // The last tab brought forward and closed with the strip's close button: the one before it
    // (the table) comes forward, and the bars go since no map is in front.
    ClickTab(2);
    ASSERT_EQ(activeId(), mapC);
    StripNotify(NM_CLICK, TabHitClose);
    Settle();
    EXPECT_EQ(openIds(), (std::vector<int>{mapB, table}));
    EXPECT_EQ(activeId(), table);
    EXPECT_EQ(Disagreement(), "") << "after closing the last tab";
    Settle();
    Frame().UpdateWindow();
    EXPECT_TRUE(backend.SaveScreenPng((OutFolder() / "tab-close-last.png").string()));

    // Ctrl+F4 on every tab in turn.
    while (Frame().ItemCount() > 0) {
        const int before = Frame().ItemCount();
        backend.PressKey(VK_F4, headless::kControl);
        Settle();
        ASSERT_EQ(Frame().ItemCount(), before - 1) << "Ctrl+F4 closed nothing";
        EXPECT_EQ(Disagreement(), "") << "with " << Frame().ItemCount() << " tabs left";
    }
    EXPECT_EQ(Frame().TabStrip().GetItemCount(), 0);
    EXPECT_EQ(Frame().TabStrip().GetCurSel(), -1);
    EXPECT_EQ(Frame().MDIGetActive(), nullptr);
    EXPECT_EQ(Frame().m_pCurrentView, nullptr);
    EXPECT_EQ(Frame().ActiveMapFrame(), nullptr);
    auto* shown = dynamic_cast<MapFramePropertyView*>(Frame().DockedBars()->RightContent()->View());
    EXPECT_TRUE(!shown || !shown->Frame()) << "the right bar still holds a map";
    EXPECT_TRUE(boxes.shown.empty()) << "unchanged items close without a question";
    Frame().UpdateWindow();
    EXPECT_TRUE(backend.SaveScreenPng((OutFolder() / "tab-close-all.png").string()));
}

} // namespace
