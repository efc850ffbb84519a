/*
 * Drives the list-view control through its messages from a WindowTest fixture. The parent's
 * handler captures each WM_NOTIFY as a copy of its record, sized per code by RecordSize. It
 * answers from the replies map, which lets a test refuse a change. The fixture's helpers wrap the
 * LVM messages for inserting, reading, finding and locating items. The tests cover items, columns
 * and find; selection notifications, refusals and clicks; icon layout and hit tests; report-view
 * drawing; and filling with drawing turned off.
 */
#include "ControlTestSupport.h"

#include "platform/controls/ListView.h"

#include <map>

using controltest::MakeBitmap;
using controltest::Notification;

namespace {

// How many bytes of each notification to copy. The copy must not be larger than the structure the
// control sends. Any code not listed is taken as an NMLISTVIEW, so a code with a smaller record
// needs its own case here.
std::size_t RecordSize(UINT code)
{
    switch (code) {
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK:
    case NM_RETURN: return sizeof(NMITEMACTIVATE);
    case NM_SETFOCUS:
    case NM_KILLFOCUS: return sizeof(NMHDR);
    default: return sizeof(NMLISTVIEW);
    }
}

} // namespace

class ListViewTest : public windowtest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        InitCommonControls();
        parent = TopLevel(windowtest::kPlainClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 60, 650, 460});
        // Returning false leaves other windows and messages to their usual handling. Returning
        // true makes result the reply.
        windowtest::CurrentHandler() = [this](HWND hwnd, UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
            if (hwnd != parent || message != WM_NOTIFY)
                return false;
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            Notification n{header->code, {}};
            const auto* bytes = reinterpret_cast<const unsigned char*>(header);
            // Copied because the record lives only for the duration of the send.
            n.record.assign(bytes, bytes + RecordSize(header->code));
            notes.push_back(n);
            auto reply = replies.find(header->code);
            // Codes without a reply get 0. Replying TRUE to LVN_ITEMCHANGING refuses the change.
            result = reply == replies.end() ? 0 : reply->second;
            return true;
        };
    }
    // Id 88 is what hdr.idFrom carries in notifications.
    HWND Create(DWORD style)
    {
        list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 560, 300, parent,
                              reinterpret_cast<HMENU>(88), nullptr, nullptr);
        return list;
    }
    // LVM_INSERTCOLUMN returns the new column's index, which must match its position. The widths
    // sum to 450 pixels.
    void Columns()
    {
        const std::pair<const char*, int> columns[] = {{"Name", 200}, {"Size", 100}, {"Kind", 150}};
        int at = 0;
        for (const auto& [text, width] : columns) {
            LVCOLUMN c;
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = const_cast<char*>(text);
            c.cx = width;
            EXPECT_EQ(SendMessage(list, LVM_INSERTCOLUMN, at, reinterpret_cast<LPARAM>(&c)), at);
            ++at;
        }
    }
    // The default position, 1 << 20, is past any count here, so the item goes last. The returned
    // index is where it actually landed.
    int Add(const char* text, LPARAM data, int image = 0, int at = 1 << 20)
    {
        LVITEM item;
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = at;
        item.pszText = const_cast<char*>(text);
        item.lParam = data;
        item.iImage = image;
        return static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    }
    void SubText(int i, int sub, const char* text)
    {
        LVITEM item;
        item.iSubItem = sub;
        item.pszText = const_cast<char*>(text);
        EXPECT_TRUE(SendMessage(list, LVM_SETITEMTEXT, i, reinterpret_cast<LPARAM>(&item)));
    }
    // The zeroed buffer makes a missing sub-item read as an empty string.
    std::string Text(int i, int sub = 0)
    {
        char buffer[64] = {};
        LVITEM item;
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessage(list, LVM_GETITEMTEXT, i, reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // A start of -1 searches from the first item. Other values begin after that item.
    int Find(const char* text, UINT flags = LVFI_STRING, int start = -1)
    {
        LVFINDINFO find;
        find.flags = flags;
        find.psz = text;
        return static_cast<int>(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&find)));
    }
    // LVM_GETITEMRECT takes the part wanted, such as LVIR_LABEL, in the rectangle's left field.
    RECT ItemRect(int i, int part)
    {
        RECT r{part, 0, 0, 0};
        EXPECT_TRUE(SendMessage(list, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Walks the selected items in order, each call continuing after the last, until the control
    // answers -1.
    std::vector<int> Selected()
    {
        std::vector<int> out;
        for (int i = -1; (i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
    // The pointers point into notes and hold only until notes is next cleared or grows.
    std::vector<const Notification*> All(UINT code) const
    {
        std::vector<const Notification*> out;
        for (const Notification& n : notes)
            if (n.code == code)
                out.push_back(&n);
        return out;
    }
    // Four items with lParam 100 to 103. Only items 0 and 2 get sub-item text.
    void Fill()
    {
        Columns();
        const char* names[] = {"alpha.mmap", "Beta.mmap", "gamma.txt", "delta.png"};
        for (int i = 0; i < 4; ++i)
            Add(names[i], 100 + i);
        SubText(0, 1, "12 KB");
        SubText(0, 2, "Map");
        SubText(2, 2, "Text");
    }

    HWND parent = nullptr;
    HWND list = nullptr;
    std::vector<Notification> notes;
    std::map<UINT, LRESULT> replies;
};

TEST_F(ListViewTest, ItemsColumnsAndFind)
{
    Create(LVS_REPORT | LVS_SHOWSELALWAYS);
    Fill();
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 4);
    // Inserting at 0 shifts the others by one, so "Beta.mmap" is at 2 and "delta.png" with lParam
    // 103 is at 4.
    EXPECT_EQ(Add("first", 99, 0, 0), 0);  // inserted in front
    EXPECT_EQ(Text(1, 1), "12 KB");
    EXPECT_EQ(Text(3, 2), "Text");
    EXPECT_EQ(Text(3, 1), "");
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 100);
    struct Case {
        const char* text;
        UINT flags;
        int start;
        int found;
    };
    // The search with start 1 begins at item 2, so "alpha.mmap" at 1 is found only by wrapping
    // round.
    const Case cases[] = {
        {"beta.mmap", LVFI_STRING, -1, 2},  // ASCII case does not matter
        {"beta", LVFI_STRING, -1, -1},      // exact unless partial
        {"beta", LVFI_PARTIAL, -1, 2},
        {"alpha.mmap", LVFI_STRING, 1, -1},  // the search starts after `start`
        {"alpha.mmap", LVFI_STRING | LVFI_WRAP, 1, 1},
        {"", LVFI_STRING, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.text, c.flags, c.start), c.found) << c.text;
    LVFINDINFO byData;
    byData.flags = LVFI_PARAM;
    byData.lParam = 103;
    EXPECT_EQ(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&byData)), 4);

    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = 4;
    ASSERT_TRUE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 103);

    notes.clear();
    // The deleted item is "first", whose lParam is 99.
    ASSERT_TRUE(SendMessage(list, LVM_DELETEITEM, 0, 0));
    ASSERT_EQ(All(LVN_DELETEITEM).size(), 1u);
    EXPECT_EQ(All(LVN_DELETEITEM)[0]->As<NMLISTVIEW>().lParam, 99);
    EXPECT_FALSE(SendMessage(list, LVM_DELETEITEM, 9, 0));
    notes.clear();
    // The parent replies 0 to LVN_DELETEALLITEMS, so each of the four remaining items still gets
    // its own LVN_DELETEITEM.
    ASSERT_TRUE(SendMessage(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(All(LVN_DELETEALLITEMS).size(), 1u);
    EXPECT_EQ(All(LVN_DELETEITEM).size(), 4u);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListViewTest, SelectionChangesNotifyAndCanBeRefused)
{
    Create(LVS_REPORT);
    Fill();
    struct Case {
        const char* name;
        int index;  // -1: every item
        UINT state, mask;
        LRESULT refuse;
        std::vector<int> selected;
        std::size_t changed;
    };
    // "select all" reports 3 changes because item 1 was already selected. In "refused", item 2
    // stays selected with no LVN_ITEMCHANGED. "clear all" changes all 4.
    const Case cases[] = {
        {"select one", 1, LVIS_SELECTED, LVIS_SELECTED, 0, {1}, 1},
        {"again: no change", 1, LVIS_SELECTED, LVIS_SELECTED, 0, {1}, 0},
        {"select all", -1, LVIS_SELECTED, LVIS_SELECTED, 0, {0, 1, 2, 3}, 3},
        {"refused", 2, 0, LVIS_SELECTED, TRUE, {0, 1, 2, 3}, 0},
        {"clear all", -1, 0, LVIS_SELECTED, 0, {}, 4},
    };
    for (const Case& c : cases) {
        notes.clear();
        // Set per case, so only the "refused" case answers TRUE.
        replies = {{LVN_ITEMCHANGING, c.refuse}};
        LVITEM item;
        item.state = c.state;
        item.stateMask = c.mask;
        SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(c.index), reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(Selected(), c.selected) << c.name;
        EXPECT_EQ(All(LVN_ITEMCHANGED).size(), c.changed) << c.name;
    }
    replies.clear();
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);

    // Clicks: a plain click selects one item, Ctrl adds, a double-click reports the item.
    const RECT second = ItemRect(1, LVIR_LABEL);
    const RECT fourth = ItemRect(3, LVIR_LABEL);
    notes.clear();
    backend.Click(list, {second.left + 5, second.top + 3});
    backend.RunUntilIdle();
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    const NMLISTVIEW& changed = All(LVN_ITEMCHANGED).back()->As<NMLISTVIEW>();
    EXPECT_EQ(changed.iItem, 1);
    EXPECT_EQ(changed.uNewState & LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(changed.uOldState & LVIS_SELECTED, 0u);
    EXPECT_EQ(changed.lParam, 101);
    EXPECT_EQ(changed.hdr.idFrom, 88u);
    // Moving the clock between clicks keeps separate clicks from pairing into a double-click. The
    // two clicks at the fourth item with no advance do pair.
    backend.AdvanceClock(1000);
    backend.Click(list, {fourth.left + 5, fourth.top + 3}, window::input::Button::Left, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
    backend.AdvanceClock(1000);
    notes.clear();
    backend.Click(list, {fourth.left + 5, fourth.top + 3});
    backend.Click(list, {fourth.left + 5, fourth.top + 3});
    backend.RunUntilIdle();
    ASSERT_EQ(All(NM_DBLCLK).size(), 1u);
    EXPECT_EQ(All(NM_DBLCLK)[0]->As<NMITEMACTIVATE>().iItem, 3);
    // The double-click's first click is a plain click, so it leaves only item 3 selected.
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    backend.AdvanceClock(1000);
    backend.PressKey(VK_UP);
    backend.RunUntilIdle();
    EXPECT_EQ(Selected(), (std::vector<int>{2}));

    // A click on a column header reports the column.
    notes.clear();
    // The header spans the top of the list. x = 250 falls in the "Size" column, which runs from
    // 200 to 300.
    backend.Click(list, {250, 5});
    backend.RunUntilIdle();
    ASSERT_EQ(All(LVN_COLUMNCLICK).size(), 1u);
    EXPECT_EQ(All(LVN_COLUMNCLICK)[0]->As<NMLISTVIEW>().iSubItem, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{2}));

    // Single selection: Ctrl does not add.
    SetWindowLongPtr(list, GWL_STYLE, GetWindowLongPtr(list, GWL_STYLE) | LVS_SINGLESEL);
    backend.AdvanceClock(1000);
    backend.Click(list, {second.left + 5, second.top + 3}, window::input::Button::Left, headless::kControl);
    backend.RunUntilIdle();
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
}

TEST_F(ListViewTest, IconViewLayoutAndHitTest)
{
    Create(LVS_ICON | LVS_AUTOARRANGE);
    // Each 90x90 image has a 10-pixel magenta border that gets keyed out. The first image is red
    // and the second green.
    HIMAGELIST images = ImageList_Create(90, 90, ILC_COLOR24 | ILC_MASK, 2, 2);
    HBITMAP strip = MakeBitmap(180, 90, [](int x, int y) {
        const int lx = x % 90;
        if (lx < 10 || lx >= 80 || y < 10 || y >= 80)
            return RGB(255, 0, 255);
        return x < 90 ? RGB(200, 60, 60) : RGB(60, 160, 60);
    });
    ImageList_AddMasked(images, strip, RGB(255, 0, 255));
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    // Cells as wide as the label strip: 139 px.
    SendMessage(list, LVM_SETICONSPACING, 0, MAKELPARAM(139, 140));
    const char* names[] = {"Sunrise.png", "Forest walk.png", "A much longer picture name.png", "Lake.png", "Night.png"};
    for (int i = 0; i < 5; ++i)
        Add(names[i], i, i % 2);
    // 560 / 139 = 4 cells a row; the fifth item starts the second row.
    struct Case {
        int item;
        RECT bounds;
    };
    const Case cases[] = {
        {0, {0, 0, 139, 140}}, {3, {417, 0, 556, 140}}, {4, {0, 140, 139, 280}},
    };
    for (const Case& c : cases) {
        const RECT r = ItemRect(c.item, LVIR_BOUNDS);
        EXPECT_TRUE(r.left == c.bounds.left && r.top == c.bounds.top && r.right == c.bounds.right &&
                    r.bottom == c.bounds.bottom)
            << c.item << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    const RECT icon = ItemRect(1, LVIR_ICON);
    // The icon is centred in item 1's cell: 139 + (139 - 90) / 2 = 163.
    EXPECT_EQ(icon.left, 139 + (139 - 90) / 2);
    EXPECT_EQ(icon.right - icon.left, 90);
    LVHITTESTINFO hit;
    hit.pt = {icon.left + 40, icon.top + 40};
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
    // The point lies in item 0's cell but off both its icon and its label.
    hit.pt = {5, 5};  // in the cell, beside the icon
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, LVHT_NOWHERE);

    SetFocus(list);
    LVITEM state;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    UpdateWindow(list);
    backend.RunUntilIdle();
    ASSERT_TRUE(headless::SaveWindowPng(list, controltest::OutPath("list-view-icons.png")));
    // Item 1 uses image 1 % 2 = 1, the green one. Two pixels in from the icon's edge is its keyed
    // border, which shows the window colour.
    EXPECT_EQ(controltest::PixelOf(list, icon.left + 40, icon.top + 40), RGB(60, 160, 60));
    EXPECT_EQ(controltest::PixelOf(list, icon.left + 2, icon.top + 2), GetSysColor(COLOR_WINDOW));  // keyed out
    const RECT label = ItemRect(2, LVIR_LABEL);
    bool highlighted = false;
    // The label is scanned along its width because the text does not fill the whole label
    // rectangle.
    for (int x = label.left; x < label.right && !highlighted; ++x)
        highlighted = controltest::PixelOf(list, x, label.top + 2) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_TRUE(highlighted);
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_NORMAL, 0);
    ImageList_Destroy(images);
    DeleteObject(strip);
}

TEST_F(ListViewTest, ReportViewScreenshot)
{
    Create(LVS_REPORT | LVS_SHOWSELALWAYS);
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    Fill();
    SetFocus(list);
    LVITEM state;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    UpdateWindow(list);
    backend.RunUntilIdle();
    ASSERT_TRUE(headless::SaveWindowPng(list, controltest::OutPath("list-view-report.png")));
    const RECT row = ItemRect(0, LVIR_BOUNDS);
    EXPECT_GT(row.top, 10);  // below the header
    // The row ends at the columns' total, 200 + 100 + 150 = 450. With full-row select, x = 420 is
    // highlighted and x = 500 is past the columns.
    EXPECT_EQ(row.right, 450);
    EXPECT_EQ(controltest::PixelOf(list, 420, row.top + 2), GetSysColor(COLOR_HIGHLIGHT));  // the whole row
    EXPECT_EQ(controltest::PixelOf(list, 500, row.top + 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(controltest::PixelOf(list, 100, 3), GetSysColor(COLOR_BTNFACE));  // the header
}

TEST_F(ListViewTest, ABatchFilledWithDrawingOffEndsAsOneFilledItemByItem)
{
    // Two lists filled with the same 300 items, one with drawing turned off around the inserts:
    // positions, hit tests and the scroll range agree once drawing is back, and asking where
    // an item is while drawing is still off answers the same as well.
    auto fill = [&](bool batch, int probeAt) {
        Create(LVS_REPORT);
        Columns();
        if (batch)
            SendMessage(list, WM_SETREDRAW, FALSE, 0);
        RECT probe{};
        for (int i = 0; i < 300; ++i) {
            Add(("item " + std::to_string(i)).c_str(), i);
            if (i == probeAt) {
                SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(probeAt), 0);
                probe = ItemRect(probeAt, LVIR_BOUNDS);
            }
        }
        if (batch)
            SendMessage(list, WM_SETREDRAW, TRUE, 0);
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        GetScrollInfo(list, SB_VERT, &si);
        LVHITTESTINFO hit;
        hit.pt = {20, ItemRect(5, LVIR_BOUNDS).top + 2};
        const int hitItem = static_cast<int>(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        const RECT last = ItemRect(299, LVIR_BOUNDS);
        // Each call destroys its list, so the second call's Create starts fresh whichever call
        // runs first.
        DestroyWindow(list);
        return std::vector<int>{si.nMax, static_cast<int>(si.nPage), si.nPos, hitItem, static_cast<int>(last.top),
                                static_cast<int>(probe.top), static_cast<int>(probe.bottom)};
    };
    EXPECT_EQ(fill(true, 40), fill(false, 40));
    // Items redrawn by index repaint only their own cells.
    Create(LVS_REPORT);
    Columns();
    for (int i = 0; i < 5; ++i)
        Add("x", i);
    // Painting first empties the update region, so what remains afterwards comes only from
    // LVM_REDRAWITEMS.
    UpdateWindow(list);
    backend.RunUntilIdle();
    // Items 1 to 2 inclusive, so the dirty area runs from item 1's top to item 2's bottom.
    EXPECT_TRUE(SendMessage(list, LVM_REDRAWITEMS, 1, 2));
    RECT dirty{};
    ASSERT_TRUE(GetUpdateRect(list, &dirty, FALSE));
    EXPECT_EQ(dirty.top, ItemRect(1, LVIR_BOUNDS).top);
    EXPECT_EQ(dirty.bottom, ItemRect(2, LVIR_BOUNDS).bottom);
}
