// The built-in check-box and arrow cell types in a headless grid: toggling by mouse and
// keys, the change notice, the box's place, and how they draw.
#include "GridWindowSupport.h"

#include "grid/CUGArrowType.h"
#include "grid/CUGCheckBoxType.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using gridtest::GridWindowTest;
using gridtest::RecordingGrid;

constexpr int kCheckBox = 2;

void MakeCheckBox(CUGCtrl& g, int col, long row, long style, double value, const char* label = nullptr)
{
    CUGCell cell;
    g.GetCell(col, row, &cell);
    cell.SetCellType(kCheckBox);
    cell.SetCellTypeEx(style);
    cell.SetNumber(value);
    if (label)
        cell.SetLabelText(label);
    g.SetCell(col, row, &cell);
}

void SetReadOnly(CUGCtrl& g, int col, long row)
{
    CUGCell cell;
    g.GetCell(col, row, &cell);
    cell.SetReadOnly(1);
    g.SetCell(col, row, &cell);
}

double Value(CUGCtrl& g, int col, long row)
{
    CUGCell cell;
    g.GetCell(col, row, &cell);
    return cell.GetNumber();
}

// The middle of the box of a cell at (col, row) in the cell area, for the default 75 x 20 cells.
POINT BoxCentre(int col, long row)
{
    const RECT cell{col * 75, static_cast<LONG>(row * 20), col * 75 + 75, static_cast<LONG>(row * 20 + 20)};
    const RECT box = CUGCheckBoxType::BoxRect(cell, 0, 0, 1.0);
    return POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
}

TEST(CheckBoxGeometry, BoxFollowsHeightStyleAndAlignment)
{
    struct Case {
        const char* name;
        RECT cell;
        long style;
        short align;
        double scale;
        RECT box;
    };
    const Case cases[] = {
        {"plain box sits 3 in, centred vertically", {0, 0, 75, 20}, 0, 0, 1.0, {3, 4, 15, 16}},
        {"radio is one wider", {0, 0, 75, 20}, UGCT_CHECKBOXROUND, 0, 1.0, {3, 4, 16, 16}},
        {"short cell gives a small box", {0, 0, 75, 10}, 0, 0, 1.0, {3, 3, 7, 7}},
        {"aligned centre", {0, 0, 75, 20}, UGCT_CHECKBOXUSEALIGN, UG_ALIGNCENTER, 1.0, {31, 4, 43, 16}},
        {"aligned right and bottom", {0, 0, 75, 30}, UGCT_CHECKBOXUSEALIGN, UG_ALIGNRIGHT | UG_ALIGNBOTTOM, 1.0,
         {57, 12, 69, 24}},
        {"aligned top", {0, 0, 75, 30}, UGCT_CHECKBOXUSEALIGN, UGCT_CHECKBOXALIGNTOP, 1.0, {3, 3, 15, 15}},
        {"printer scale", {0, 0, 300, 100}, 0, 0, 4.0, {3, 26, 51, 74}},
    };
    for (const Case& c : cases) {
        const RECT box = CUGCheckBoxType::BoxRect(c.cell, c.style, c.align, c.scale);
        EXPECT_EQ(box.left, c.box.left) << c.name;
        EXPECT_EQ(box.top, c.box.top) << c.name;
        EXPECT_EQ(box.right, c.box.right) << c.name;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.name;
    }
}

TEST_F(GridWindowTest, CheckBoxToggleRulesAndTheChangeNotice)
{
    auto& g = Make(640, 360, 6, 10);
    CUGCellType* type = g.GetCellType(kCheckBox);
    ASSERT_STREQ(type->GetName(), "CheckBox");
    EXPECT_EQ(type->CanTextEdit(), 0);
    struct Case {
        const char* name;
        long style;
        double start;
        int readOnly;
        double after;
        int processed;
    };
    const Case cases[] = {
        {"two states off to on", 0, 0, 0, 1, 1},
        {"two states on to off", 0, 1, 0, 0, 1},
        {"two states holding 2 go to 1", 0, 2, 0, 1, 1},
        {"three states 1 to 2", UGCT_CHECKBOX3STATE, 1, 0, 2, 1},
        {"three states 2 to 0", UGCT_CHECKBOX3STATE, 2, 0, 0, 1},
        {"fraction steps from its integer part", 0, 0.75, 0, 1, 1},
        {"disabled stays", UGCT_CHECKBOXDISABLED, 0, 0, 0, 0},
        {"read-only stays", 0, 1, 1, 1, 0},
    };
    long row = 0;
    for (const Case& c : cases) {
        MakeCheckBox(g, 1, row, c.style, c.start);
        if (c.readOnly)
            SetReadOnly(g, 1, row);
        g.log.clear();
        UINT space = 32;
        EXPECT_EQ(type->OnCharDown(1, row, &space), c.processed) << c.name;
        EXPECT_EQ(Value(g, 1, row), c.after) << c.name;
        const auto notices = g.Only({"CellTypeNotify"});
        if (c.processed) {
            ASSERT_EQ(notices.size(), 1u) << c.name;
            EXPECT_EQ(notices[0], "CellTypeNotify 2 1," + std::to_string(row) + " 53 " +
                                      std::to_string(static_cast<long>(c.after)))
                << c.name;
        } else {
            EXPECT_TRUE(notices.empty()) << c.name;
        }
        ++row;
    }
    // Only the space bar toggles.
    MakeCheckBox(g, 2, 0, 0, 0);
    UINT letter = 'a';
    EXPECT_EQ(type->OnCharDown(2, 0, &letter), 0);
    EXPECT_EQ(Value(g, 2, 0), 0);
}

TEST_F(GridWindowTest, CheckBoxClicksInsideTheBoxOnly)
{
    auto& g = Make(640, 360, 6, 10);
    MakeCheckBox(g, 1, 1, 0, 0, "label");
    backend.RunUntilIdle();
    // A click on the label beside the box changes nothing and is not processed.
    g.log.clear();
    backend.Click(Cells(), POINT{75 + 50, 30});
    backend.RunUntilIdle();
    EXPECT_EQ(Value(g, 1, 1), 0);
    EXPECT_TRUE(g.Only({"CellTypeNotify"}).empty());
    // A click on the box toggles it once (on the press, not the release).
    const POINT box = BoxCentre(1, 1);
    backend.Click(Cells(), box);
    backend.RunUntilIdle();
    EXPECT_EQ(Value(g, 1, 1), 1);
    EXPECT_EQ(g.Only({"CellTypeNotify"}), (std::vector<std::string>{"CellTypeNotify 2 1,1 53 1"}));
    // A double click is a press and a second press: two toggles in all.
    const LPARAM at = MAKELPARAM(box.x, box.y);
    SendMessage(Cells(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessage(Cells(), WM_LBUTTONUP, 0, at);
    SendMessage(Cells(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessage(Cells(), WM_LBUTTONUP, 0, at);
    backend.RunUntilIdle();
    EXPECT_EQ(Value(g, 1, 1), 1);
    EXPECT_EQ(g.Only({"CellTypeNotify"}).size(), 3u);
    // The space bar on the current cell toggles through the cell area.
    SetFocus(Cells());
    backend.TypeText(" ");
    backend.RunUntilIdle();
    EXPECT_EQ(g.GetCurrentCol(), 1);
    EXPECT_EQ(Value(g, 1, 1), 0);
}

TEST_F(GridWindowTest, CheckBoxWritesBackOnlyTheCellsOwnProperties)
{
    auto& g = Make(640, 360, 6, 10);
    CUGCell column;
    g.GetColDefault(3, &column);
    column.SetBackColor(RGB(200, 230, 255));
    g.SetColDefault(3, &column);
    MakeCheckBox(g, 3, 2, 0, 0);
    UINT space = 32;
    for (int i = 0; i < 3; ++i)
        g.GetCellType(kCheckBox)->OnCharDown(3, 2, &space);
    CUGCell stored;
    g.GetCell(3, 2, &stored);
    EXPECT_EQ(stored.GetNumber(), 1);
    EXPECT_FALSE(stored.IsPropertySet(UGCELL_BACKCOLOR_SET));
    // The column default still shows through.
    column.SetBackColor(RGB(255, 240, 200));
    g.SetColDefault(3, &column);
    CUGCell shown;
    g.GetCellIndirect(3, 2, &shown);
    EXPECT_EQ(shown.GetBackColor(), RGB(255, 240, 200));
}

TEST_F(GridWindowTest, CheckBoxesInAllTheirStates)
{
    auto& g = Make(640, 300, 6, 12);
    const struct {
        long style;
        const char* label;
    } styles[] = {
        {0, "cross"},
        {UGCT_CHECKBOXCHECKMARK, "tick"},
        {UGCT_CHECKBOXROUND, "radio"},
        {UGCT_CHECKBOX3DRECESS, "recessed"},
        {UGCT_CHECKBOX3DRAISED, "raised"},
        {UGCT_CHECKBOX3STATE | UGCT_CHECKBOXCHECKMARK, "3 states"},
        {UGCT_CHECKBOXDISABLED, "disabled"},
        {UGCT_CHECKBOXUSEALIGN, "no label"},
    };
    for (int s = 0; s < 8; ++s)
        for (int v = 0; v < 3; ++v)
            MakeCheckBox(g, v, s, styles[s].style, v, styles[s].label);
    MakeCheckBox(g, 3, 0, 0, 1, "read-only");
    SetReadOnly(g, 3, 0);
    MakeCheckBox(g, 4, 0, UGCT_CHECKBOXUSEALIGN, 1);
    g.QuickSetAlignment(4, 0, UG_ALIGNCENTER);
    // A row too short for a box: nothing but the label.
    g.SetRowHeight(9, 10);
    MakeCheckBox(g, 0, 9, 0, 1, "short");
    g.SetMultiSelectMode(1);
    g.SelectRange(0, 10, 2, 10);
    for (int v = 0; v < 3; ++v)
        MakeCheckBox(g, v, 10, UGCT_CHECKBOXCHECKMARK, v, "selected");
    g.RedrawAll();
    Shot("checkboxes.png");
    const int x0 = 40, y0 = 20;
    auto darkIn = [&](int left, int top, int w, int h) {
        int dark = 0;
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                if (GetRValue(Pixel(x, y)) < 100)
                    ++dark;
        return dark;
    };
    // Off: a black outline with an empty inside; on: a mark inside the box.
    EXPECT_EQ(Pixel(x0 + 3, y0 + 10), RGB(0, 0, 0));
    EXPECT_EQ(darkIn(x0 + 5, y0 + 6, 8, 8), 0);
    EXPECT_GT(darkIn(x0 + 75 + 5, y0 + 6, 8, 8), 10);
    // Indeterminate: the checkerboard fill of face and highlight.
    const COLORREF a = Pixel(x0 + 150 + 5, y0 + 6), b = Pixel(x0 + 150 + 6, y0 + 6);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == GetSysColor(COLOR_BTNFACE) || a == GetSysColor(COLOR_BTNHIGHLIGHT));
    // Recessed frame: the shadow pen at the outer top-left.
    EXPECT_EQ(Pixel(x0 + 3, y0 + 60 + 8), GetSysColor(COLOR_BTNSHADOW));
    // The aligned box in column 4 is centred: the cell's left part is plain white.
    EXPECT_EQ(darkIn(x0 + 4 * 75 + 1, y0 + 2, 25, 16), 0);
    EXPECT_GT(darkIn(x0 + 4 * 75 + 31, y0 + 4, 12, 12), 10);
    // The short row shows no box outline where the box would start.
    EXPECT_EQ(darkIn(x0 + 2, y0 + 180, 7, 9), 0);
    // Selected cells: highlight background with a white box outline.
    EXPECT_EQ(Pixel(x0 + 40, y0 + 190 + 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Pixel(x0 + 3, y0 + 190 + 10), RGB(255, 255, 255));
}

TEST_F(GridWindowTest, TheFourArrows)
{
    auto& g = Make(480, 200, 5, 6);
    CUGCellType* type = g.GetCellType(3);
    ASSERT_STREQ(type->GetName(), "Side Arrows");
    EXPECT_EQ(type->CanTextEdit(), 0);
    const long styles[] = {0, UGCT_ARROWRIGHT, UGCT_ARROWLEFT, UGCT_ARROWDRIGHT, UGCT_ARROWDLEFT};
    for (int col = 0; col < 5; ++col) {
        CUGCell cell;
        g.GetCell(col, 1, &cell);
        cell.SetCellType(3);
        cell.SetCellTypeEx(styles[col]);
        g.SetCell(col, 1, &cell);
    }
    g.RedrawAll();
    Shot("arrows.png");
    // The column of each arrow's pixels: a right arrow's base is left of the centre, a left
    // arrow's right of it; double arrows cover a wider span.
    auto span = [&](int col, int* first, int* last) {
        *first = 1000;
        *last = -1;
        for (int x = 40 + col * 75; x < 40 + col * 75 + 74; ++x)
            for (int y = 20 + 20; y < 20 + 39; ++y)
                if (GetRValue(Pixel(x, y)) < 100) {
                    *first = std::min(*first, x);
                    *last = std::max(*last, x);
                }
    };
    int first = 0, last = 0;
    const int mid = 40 + 37;
    span(0, &first, &last);
    EXPECT_EQ(first - mid, -1);
    EXPECT_EQ(last - mid, 2);
    span(2, &first, &last);
    EXPECT_EQ(first - (mid + 150), -2);
    EXPECT_EQ(last - (mid + 150), 1);
    span(3, &first, &last);
    EXPECT_EQ(last - first, 9);
    span(4, &first, &last);
    EXPECT_EQ(last - first, 9);
    // Best widths: 14 for exactly the double arrows, 10 otherwise.
    CUGCell cell;
    CSize size(0, 20);
    g.GetCell(3, 1, &cell);
    type->GetBestSize(nullptr, &size, &cell);
    EXPECT_EQ(size.cx, 14);
    EXPECT_EQ(size.cy, 20);
    g.GetCell(1, 1, &cell);
    type->GetBestSize(nullptr, &size, &cell);
    EXPECT_EQ(size.cx, 10);
}

} // namespace
