// The tab strip under the mouse and the keyboard: what each click tells the parent, the button
// states, repeated scrolling on the clock, dragging a tab, tooltips and the label editor.
#include "TabTestSupport.h"

#include "platform/controls/Tooltip.h"
#include "tests/platform/ShownTip.h"
#include "platform/mfc/CWinApp.h"
#include "platform/window/VirtualKeys.h"

#include <cstring>

using namespace tabtest;

namespace {

// Every strip in this file starts from this style, adding drag or edit flags where a test needs
// them.
constexpr DWORD kInputMainStyle = 0x708;

class TabInput : public TabTest {
protected:
    // Sends a full press and release through the backend, then drains the queue so that
    // notifications and state changes land before the checks.
    void Click(CPoint p)
    {
        backend.Click(strip->GetSafeHwnd(), p);
        backend.RunUntilIdle();
    }
};

TEST_F(TabInput, ClicksTellTheParentWhatWasHit)
{
    MakeStrip(kInputMainStyle);
    AddTabs({"一", "二", "三"});
    strip->SetCurSel(0);
    const CPoint nowhere(250, 10);
    ASSERT_EQ(strip->HitTest(nowhere), TabHitNowhere);
    struct Expect {
        UINT code;
        int item;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<Expect> notes;
        int selection;
    };
    // The cases share one strip and run in order: the second one clicks tab 1 again, which the
    // first case already selected, so only the click is reported.
    const Case cases[] = {
        {"another tab: click, then the new selection", [&] { Click(LabelCentre(1)); },
         {{NM_CLICK, 1}, {TabNotifySelChanged, 1}}, 1},
        {"the selected tab: only the click", [&] { Click(LabelCentre(1)); }, {{NM_CLICK, 1}}, 1},
        {"the close button: the click on the way down, nothing up",
         [&] { Click(ButtonCentre(TabButtonClose)); }, {{NM_CLICK, static_cast<int>(TabHitClose)}}, 1},
        {"nowhere", [&] { Click(nowhere); }, {{NM_CLICK, static_cast<int>(TabHitNowhere)}}, 1},
        {"right button", [&] {
             backend.Click(strip->GetSafeHwnd(), LabelCentre(2), window::input::Button::Right);
             backend.RunUntilIdle();
         },
         {{NM_RCLICK, 2}}, 1},
        {"double click", [&] {
             Click(LabelCentre(2));
             Click(LabelCentre(2));
         },
         {{NM_CLICK, 2}, {TabNotifySelChanged, 2}, {NM_DBLCLK, 2}}, 2},
        {"the previous button scrolls, selects nothing", [&] { Click(ButtonCentre(TabButtonPrev)); },
         {{NM_CLICK, static_cast<int>(TabHitPrev)}}, 2},
    };
    for (const Case& c : cases) {
        backend.AdvanceClock(1000);  // no double click with the case before
        Notes().clear();
        c.act();
        // The count is asserted before the records are indexed, so a short list cannot be read
        // past its end.
        ASSERT_EQ(Notes().size(), c.notes.size()) << c.name;
        for (std::size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_EQ(Notes()[i].code, c.notes[i].code) << c.name << " #" << i;
            EXPECT_EQ(Notes()[i].item, c.notes[i].item) << c.name << " #" << i;
        }
        EXPECT_EQ(strip->GetCurSel(), c.selection) << c.name;
        // After every action nothing is left pressed and the mouse capture is released, including
        // when the press was on a button.
        EXPECT_EQ(strip->GetPressed(), TabHitNowhere) << c.name;
        EXPECT_EQ(CWnd::GetCapture(), nullptr) << c.name;
    }
}

TEST_F(TabInput, RecordsCarryTheTabAndThePoint)
{
    MakeStrip(kInputMainStyle);
    AddTabs({"一", "二"});
    // The data value set on tab 1 must come back unchanged in both records of the click.
    strip->SetItemData(1, 0xBEEF);
    const CPoint p = LabelCentre(1);
    Click(p);
    ASSERT_EQ(Notes().size(), 2u);
    for (const Note& n : Notes()) {
        EXPECT_EQ(n.item, 1);
        EXPECT_EQ(n.label, G("二"));
        EXPECT_EQ(n.data, 0xBEEFu);
        EXPECT_EQ(n.point.x, p.x);
        EXPECT_EQ(n.point.y, p.y);
    }
    EXPECT_FALSE(Notes()[0].selected);  // the click comes before the selection
    EXPECT_TRUE(Notes()[1].selected);
    // A record for a button carries no tab.
    Notes().clear();
    // A button record sets no label and no item data, because no tab lies under the point.
    Click(ButtonCentre(TabButtonNext));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].label, "");
    EXPECT_EQ(Notes()[0].data, 0u);
}

TEST_F(TabInput, ButtonsGoHotPressedAndBackToNormal)
{
    MakeStrip(kInputMainStyle);
    AddTabs({"一", "二"});
    const HWND hwnd = strip->GetSafeHwnd();
    struct Step {
        const char* name;
        std::function<void()> act;
        ButtonState close;
        ButtonState next;
    };
    // Steps run in order on one strip. Close stays pressed while the pointer is back over it after
    // leaving with the button down, and it shows normal while the pointer is away, so the pressed
    // look follows the pointer.
    const Step steps[] = {
        {"over next", [&] { backend.MouseMove(hwnd, ButtonCentre(TabButtonNext)); }, ButtonNormal, ButtonHot},
        {"over close", [&] { backend.MouseMove(hwnd, ButtonCentre(TabButtonClose)); }, ButtonHot, ButtonNormal},
        {"close down", [&] { backend.MouseDown(hwnd, ButtonCentre(TabButtonClose)); }, ButtonPressed, ButtonNormal},
        {"dragged off, still down", [&] { backend.MouseMove(hwnd, LabelCentre(0)); }, ButtonNormal, ButtonNormal},
        {"back on", [&] { backend.MouseMove(hwnd, ButtonCentre(TabButtonClose)); }, ButtonPressed, ButtonNormal},
        {"up", [&] { backend.MouseUp(hwnd, ButtonCentre(TabButtonClose)); }, ButtonNormal, ButtonNormal},
        {"over next again", [&] { backend.MouseMove(hwnd, ButtonCentre(TabButtonNext)); }, ButtonNormal, ButtonHot},
        {"pointer leaves", [&] { backend.PointerLeaves(hwnd); }, ButtonNormal, ButtonNormal},
    };
    for (const Step& s : steps) {
        s.act();
        backend.RunUntilIdle();
        EXPECT_EQ(strip->GetButtonState(TabButtonClose), s.close) << s.name;
        EXPECT_EQ(strip->GetButtonState(TabButtonNext), s.next) << s.name;
        EXPECT_EQ(strip->GetButtonState(TabButtonPrev), ButtonNormal) << s.name;
    }
}

// The strip is only 200 wide, so its eight tabs cannot fit and scrolling forward has room to move.
TEST_F(TabInput, HeldScrollButtonRepeatsEveryQuarterSecond)
{
    MakeStrip(kInputMainStyle, 200);
    AddTabs({"第一个", "第二个", "第三个", "第四个", "第五个", "第六个", "第七个", "第八个"});
    const HWND hwnd = strip->GetSafeHwnd();
    backend.MouseDown(hwnd, ButtonCentre(TabButtonNext));
    backend.RunUntilIdle();
    // A press scrolls one tab at once, before any timer fires.
    EXPECT_EQ(strip->GetFirstVisible(), 1);  // one step at once
    struct Step {
        int advance;
        int first;
    };
    // Times add up to 100, 200, 300, 400, 600 and 900 ms: no repeat by 200, one by 300, one more
    // by 600 and another by 900, all while the button stays down.
    const Step steps[] = {{100, 1}, {100, 1}, {100, 2}, {100, 2}, {200, 3}, {300, 4}};
    int t = 0;
    for (const Step& s : steps) {
        backend.AdvanceClock(static_cast<std::uint64_t>(s.advance));
        t += s.advance;
        EXPECT_EQ(strip->GetFirstVisible(), s.first) << "at " << t << " ms";
    }
    backend.MouseUp(hwnd, ButtonCentre(TabButtonNext));
    backend.RunUntilIdle();
    backend.AdvanceClock(2000);
    EXPECT_EQ(strip->GetFirstVisible(), 4);  // the timer stopped with the button
    EXPECT_EQ(strip->GetButtonState(TabButtonNext), ButtonNormal);

    // Held long enough, it stops where the last tab fits.
    backend.MouseDown(hwnd, ButtonCentre(TabButtonNext));
    // Fifty steps of 100 ms hold the button for 5 s, which is longer than the remaining tabs need.
    for (int i = 0; i < 50; ++i)
        backend.AdvanceClock(100);
    backend.MouseUp(hwnd, ButtonCentre(TabButtonNext));
    backend.RunUntilIdle();
    const int last = strip->GetFirstVisible();
    // It stops with the last tab fitting before x 140, the strip width less the 60-pixel button
    // area, and a further Next does not move it.
    EXPECT_LT(last, 7);
    EXPECT_LE(strip->GetItem(7)->m_rectTab.right, 200 - 60);
    strip->Layout(TabLayoutNext);
    EXPECT_EQ(strip->GetFirstVisible(), last);
    // The previous button walks back; first visible never goes below 0.
    for (int i = 0; i < 10; ++i)
        Click(ButtonCentre(TabButtonPrev));
    EXPECT_EQ(strip->GetFirstVisible(), 0);
}

TEST_F(TabInput, DraggingATabMovesItWhenTheMoveCursorIsHeld)
{
    MakeStrip(kInputMainStyle | TabStyleDragMove);
    AddTabs({"A", "B", "C"});
    const HWND hwnd = strip->GetSafeHwnd();
    // Without cursors no drag starts.
    backend.MouseDown(hwnd, LabelCentre(0));
    backend.AdvanceClock(400);
    EXPECT_EQ(strip->GetPressed(), TabHitNowhere);
    backend.MouseUp(hwnd, LabelCentre(0));
    backend.RunUntilIdle();

    strip->SetDragCursors(LoadCursor(nullptr, IDC_SIZEALL), LoadCursor(nullptr, IDC_CROSS));
    backend.AdvanceClock(1000);  // not a double click
    Notes().clear();
    backend.MouseDown(hwnd, LabelCentre(0));
    backend.RunUntilIdle();
    // A press marks the tab as pressed, but the drag target stays unset until 300 ms have passed.
    EXPECT_EQ(strip->GetPressed(), 0);
    EXPECT_EQ(strip->GetDragTarget(), TabHitNowhere);
    backend.AdvanceClock(300);
    EXPECT_EQ(strip->GetDragTarget(), 0);  // the drag has begun
    const CPoint over = LabelCentre(2);
    // Each move advances the drag target one step toward the tab under the pointer: 0 to 1, then 1
    // to 2, then it stays at 2.
    for (int i = 0; i < 3; ++i) {
        backend.MouseMove(hwnd, over);
        backend.RunUntilIdle();
    }
    EXPECT_EQ(strip->GetDragTarget(), 2);  // one step per move, then it rests on C
    backend.AdvanceClock(20);
    backend.MouseUp(hwnd, over);
    backend.RunUntilIdle();
    // Dropping on C puts A at index 1, between B and C, and the selection and the moved note both
    // follow it to index 1.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(strip->GetCurSel(), 1);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().back().code, TabNotifyItemMoved);
    EXPECT_EQ(Notes().back().item, 1);
    EXPECT_EQ(strip->GetPressed(), TabHitNowhere);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(TabInput, CtrlDragCopiesATabAndADragWithoutItsKeyIsAbandoned)
{
    MakeStrip(kInputMainStyle | TabStyleDragMove | TabStyleDragCopy);
    AddTabs({"A", "B", "C"});
    // The second cursor set here is the one shown while a copy drag runs, as the cursor check
    // after the 300 ms start shows.
    strip->SetDragCursors(LoadCursor(nullptr, IDC_SIZEALL), LoadCursor(nullptr, IDC_CROSS));
    const HWND hwnd = strip->GetSafeHwnd();
    // With Ctrl held from the press to the release: a copy lands where the drag ends.
    backend.KeyDown(VK_CONTROL);
    backend.MouseDown(hwnd, LabelCentre(0));
    backend.RunUntilIdle();
    backend.AdvanceClock(300);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS));
    for (int i = 0; i < 2; ++i) {
        backend.MouseMove(hwnd, LabelCentre(1));
        backend.RunUntilIdle();
    }
    backend.AdvanceClock(20);
    backend.MouseUp(hwnd, LabelCentre(1));
    backend.KeyUp(VK_CONTROL);
    backend.RunUntilIdle();
    // The copy is named with a " (2)" suffix and is inserted at the drop index 1, so the original
    // A stays at index 0.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"A", "A (2)", "B", "C"}));
    EXPECT_EQ(strip->GetCurSel(), 1);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().back().code, TabNotifyItemCopied);
    EXPECT_EQ(Notes().back().item, 1);

    // A move drag of a strip that only copies is dropped once the drag timer sees Ctrl is up.
    MakeStrip(kInputMainStyle | TabStyleDragCopy);
    AddTabs({"A", "B"});
    strip->SetDragCursors(LoadCursor(nullptr, IDC_SIZEALL), LoadCursor(nullptr, IDC_CROSS));
    backend.AdvanceClock(1000);
    backend.KeyDown(VK_CONTROL);
    backend.MouseDown(strip->GetSafeHwnd(), LabelCentre(0));
    backend.RunUntilIdle();
    backend.KeyUp(VK_CONTROL);
    backend.RunUntilIdle();
    backend.AdvanceClock(300);
    EXPECT_EQ(strip->GetPressed(), TabHitNowhere);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    backend.MouseUp(strip->GetSafeHwnd(), LabelCentre(1));
    backend.RunUntilIdle();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(TabInput, ANewFontRemeasuresTheTabs)
{
    MakeStrip(kInputMainStyle, 600);
    AddTabs({"一二三", "四五六"});
    const int before = strip->GetItem(0)->m_rectTab.Width();
    LOGFONT lf;
    lf.lfHeight = 24;
    lf.lfWeight = FW_NORMAL;
    // A 24-high face makes the labels measurably wider than the strip's starting font.
    std::strcpy(lf.lfFaceName, G("新宋体").c_str());
    strip->SetControlFont(lf, TRUE);
    const int after = strip->GetItem(0)->m_rectTab.Width();
    EXPECT_GT(after, before);
    // Neighbours still overlap by 11 pixels, so the overlap follows the strip's height and not the
    // new font.
    EXPECT_EQ(strip->GetItem(1)->m_rectTab.left, strip->GetItem(0)->m_rectTab.right - 11);
}

TEST_F(TabInput, TooltipsFollowTheirTabsAcrossInserts)
{
    // Its message loop relays the strip's mouse messages to the tooltip, and without that relaying
    // no tip would show.
    CWinApp app;  // its message loop relays the strip's mouse messages to the tooltip
    SetActiveWindow(parent);  // tips show over the active window
    MakeStrip(kInputMainStyle);
    AddTabs({"一", "二", "三"});
    // The button tools are keyed by their hit codes, and the tab tool by its index.
    EXPECT_EQ(strip->SetItemTooltipText(TabHitPrev, G("向前").c_str()), 0);
    EXPECT_EQ(strip->SetItemTooltipText(TabHitNext, G("向后").c_str()), 0);
    EXPECT_EQ(strip->SetItemTooltipText(1, "tip of two"), 0);
    ASSERT_NE(strip->GetToolTips(), nullptr);
    EXPECT_EQ(strip->GetToolTips()->GetToolCount(), 3);
    // A tab is inserted at 0 and the last tab is deleted. The tab tool for the old tab 1 moves to
    // index 2, and the count stays 3 because the deleted tab had no tip.
    strip->InsertItem(0, "zero");
    strip->DeleteItem(3);
    EXPECT_EQ(strip->GetToolTips()->GetToolCount(), 3);
    const HWND tip = strip->GetToolTips()->GetSafeHwnd();
    // Hovers, waits 800 ms for the tip to appear, reads which tool is shown, then moves the
    // pointer to x 300 so the next probe starts with no tip. It returns 0 when no tip showed.
    auto showing = [&](CPoint p) {
        backend.MouseMove(strip->GetSafeHwnd(), p);
        backend.RunUntilIdle();
        backend.AdvanceClock(800);
        const auto shown = tiptest::TipShown(tip);
        backend.MouseMove(strip->GetSafeHwnd(), CPoint(300, 5));
        backend.RunUntilIdle();
        return shown ? static_cast<INT_PTR>(shown->id) : 0;
    };
    EXPECT_EQ(showing(LabelCentre(2)), 3);  // the tab that was 1 is now 2: tool id 3
    // Tab 1 is the inserted tab, which has no tip text.
    EXPECT_EQ(showing(LabelCentre(1)), 0);
    EXPECT_EQ(showing(ButtonCentre(TabButtonPrev)), TabHitPrev);
}

// ---- the label editor ------------------------------------------------------------------------

class TabEditing : public TabInput {
protected:
    // Each editing test starts with labels enabled, tab 1 selected and no notes recorded, so
    // Codes() lists only what the test itself causes.
    void SetUp() override
    {
        TabInput::SetUp();
        MakeStrip(kInputMainStyle | TabStyleEditLabels);
        AddTabs({"一", "二", "三"});
        strip->SetCurSel(1);
        Notes().clear();
    }
    // What the user does once the editor waits for input.
    void WhenEditing(std::function<void(HWND)> act)
    {
        modal::SetEnterHook([act](HWND editor) { act(editor); });
    }
};

TEST_F(TabEditing, EscapeRestoresTheOldLabelExactly)
{
    std::string live;
    // OnNote runs on each notification, so it can read tab 1's text at the moment the parent is
    // asked to accept it.
    LabelEditReply() = 1;  // refuse the commit on Enter, so the loop goes on to Escape
    OnNote() = [&](const CustomTabNotify& n) {
        CString text;
        strip->GetItemText(1, text);
        live = text.GetString();
        EXPECT_EQ(std::string(n.label), G("二"));  // the record keeps the label from before
    };
    WhenEditing([&](HWND) {
        backend.TypeText("新的名字");
        backend.PressKey(VK_RETURN);
        backend.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(strip->EditLabel(1), 0);
    EXPECT_EQ(live, G("新的名字"));  // the tab followed the editor while it was open
    EXPECT_EQ(Labels()[1], G("二"));
    EXPECT_FALSE(strip->IsEditing());
    // A single note is sent, for the refused Enter; Escape closes the editor without asking the
    // parent.
    EXPECT_EQ(Codes(), std::vector<UINT>{TabNotifyLabelEdit});
}

TEST_F(TabEditing, EnterCommitsWhenTheParentAgrees)
{
    WhenEditing([&](HWND) {
        backend.TypeText("新名字");
        backend.PressKey(VK_RETURN);
    });
    EXPECT_EQ(strip->EditLabel(1), 0);
    EXPECT_EQ(Labels()[1], G("新名字"));
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].code, TabNotifyLabelEdit);
    EXPECT_EQ(Notes()[0].item, 1);
    EXPECT_FALSE(strip->IsEditing());
}

TEST_F(TabEditing, ASecondEditorIsRefusedWhileOneIsOpen)
{
    int second = 0;
    WhenEditing([&](HWND) {
        second = strip->EditLabel(1);
        backend.PressKey(VK_ESCAPE);
    });
    // The inner EditLabel runs while the outer editor is open and returns at once with
    // TabResultEditorOpen; Escape then closes the outer editor, which returns 0.
    EXPECT_EQ(strip->EditLabel(1), 0);
    EXPECT_EQ(second, TabResultEditorOpen);
}

TEST_F(TabEditing, AClickOnAnotherTabCommitsThenSelectsIt)
{
    WhenEditing([&](HWND) {
        backend.TypeText("改");
        backend.Click(strip->GetSafeHwnd(), LabelCentre(0));
    });
    EXPECT_EQ(strip->EditLabel(1), 0);
    // The click that ended the edit is handled only after EditLabel returns, so the queue is
    // drained before the checks. Its click and selection notes follow the commit note.
    backend.RunUntilIdle();
    EXPECT_EQ(Labels()[1], G("改"));
    EXPECT_EQ(Codes(), (std::vector<UINT>{TabNotifyLabelEdit, NM_CLICK, TabNotifySelChanged}));
    EXPECT_EQ(strip->GetCurSel(), 0);
}

TEST_F(TabEditing, AClickOnTheEditedTabIsIgnoredAndARefusedClickElsewhereToo)
{
    // Every commit is refused, so a click elsewhere cannot end the edit and only Escape closes the
    // editor.
    LabelEditReply() = 1;
    WhenEditing([&](HWND) {
        backend.Click(strip->GetSafeHwnd(), LabelCentre(1));
        backend.Click(strip->GetSafeHwnd(), LabelCentre(2));
        backend.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(strip->EditLabel(1), 0);
    backend.RunUntilIdle();
    EXPECT_EQ(Codes(), std::vector<UINT>{TabNotifyLabelEdit});  // asked once, refused, click dropped
    EXPECT_EQ(strip->GetCurSel(), 1);
    EXPECT_EQ(Labels()[1], G("二"));
}

TEST_F(TabEditing, DoubleClickOnTheSelectedTabRenamesIt)
{
    WhenEditing([&](HWND) {
        backend.TypeText("双击");
        backend.PressKey(VK_RETURN);
    });
    // Tab 1 is already selected, so the first click reports only NM_CLICK. The second click opens
    // the editor, and the rename note comes before NM_DBLCLK.
    Click(LabelCentre(1));
    Click(LabelCentre(1));
    EXPECT_EQ(Labels()[1], G("双击"));
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_CLICK, TabNotifyLabelEdit, NM_DBLCLK}));
}

} // namespace
