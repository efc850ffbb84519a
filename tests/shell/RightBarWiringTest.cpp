// The right property bar in the running program: an opened map shows its stored properties,
// selecting a node shows the node's, an edit in the bar changes the map, map edits reach the
// frame's row properties (a password only as its hash), and a screenshot of the frame.
#include "ShellTestSupport.h"

#include "controls/CPropTreeItemColor.h"
#include "controls/CPropTreeItemCombo.h"
#include "controls/CPropTreeItemEdit.h"
#include "controls/CPropTreeItemStatic.h"
#include "platform/backend/HeadlessBackend.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "shell/StartPassword.h"
#include "sidebars/CMyBarRight.h"

using namespace shelltest;
using namespace shell;

namespace {

class RightBarWiring : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
    }
};

TEST_F(RightBarWiring, TheSelectedNodesPropertiesShowAndEditsApplyToTheMap)
{
    PrepareStore({"insert into sinfo(sid, spid, sname, sxml, stree, slist, stxt, sstate, scolor, spercent) "
                  "values (77, 1, 'Alpha', '', 9, 0, 'budget', 2, 3, 40)"});
    ASSERT_TRUE(Start());
    Frame().m_rightBarShown = 1;
    Frame().OpenItem(77);
    Settle();
    auto* map = dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(77));
    ASSERT_NE(map, nullptr);
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(Frame().DockedBars()->RightBar().IsWindowVisible());
    ASSERT_NE(bar->View(), nullptr);
    EXPECT_EQ(bar->StateItem()->GetValue(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<LPCSTR>(bar->KeywordsItem()->GetValue())), "budget");

    // Selecting a node reports its properties to the bar.
    CMapDocument& doc = map->Document();
    CTreeNode* node = doc.AppendChild(doc.RightRoot, G("预算"), 0x800080, true, false);
    map->View().Canvas().SelectNode(node);
    map->View().Canvas().NotifySelectionProperties(0, 0);  // as a click or a key does
    Settle();
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->TitleItem()->GetValue())), "预算");
    EXPECT_EQ(U(bar->NodeSection()->GetLabelText()), "节点");

    // An edit in the bar changes the node.
    bar->TextColorItem()->SetValue(RGB(200, 10, 10));
    bar->ApplyItem(bar->TextColorItem());
    EXPECT_EQ(node->Color, RGB(200, 10, 10));
    bar->TypeItem()->SetValue(1);
    bar->ApplyItem(bar->TypeItem());
    EXPECT_EQ(node->Type, 2);

    // Map properties go to the frame's row, the password as a hash only.
    bar->StateItem()->SetValue(5);
    bar->ApplyItem(bar->StateItem());
    EXPECT_EQ(map->m_properties.sstate, 5);
    bar->PasswordItem()->SetValue(reinterpret_cast<LPARAM>("secret"));
    bar->ApplyItem(bar->PasswordItem());
    EXPECT_TRUE(IsHashedPassword(map->m_properties.spass));
    EXPECT_TRUE(CheckStartPassword(map->m_properties.spass, "secret"));
    EXPECT_EQ(map->m_properties.spass.Find("secret"), -1);

    Settle();
    Frame().UpdateWindow();
    ASSERT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "right-bar-in-frame.png").string()));

    // A closed map leaves the bar with nothing to change.
    map->DestroyWindow();
    Settle();
    bar->TextColorItem()->SetValue(RGB(1, 1, 1));
    bar->ApplyItem(bar->TextColorItem());
}

TEST_F(RightBarWiring, ASavedNewMapShowsItsStoredNameInTheBar)
{
    ASSERT_TRUE(Start());
    Frame().SetSaveWait(0);
    Frame().m_rightBarShown = 1;
    Command(ID_FILE_NEW);
    Settle();
    CMyBarRight* bar = Frame().DockedBars()->RightContent();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->NameItem()->GetValue())), "新建导图");
    Command(ID_ITEM_SAVE);
    Settle();
    EXPECT_EQ(U(reinterpret_cast<LPCSTR>(bar->NameItem()->GetValue())), "中心主题");
}

} // namespace
