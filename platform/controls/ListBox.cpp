// The list box: strings or owner-drawn items (fixed or variable height), single, multiple or
// extended selection, tab stops, a vertical bar when the items outgrow the view, a capacity
// cap that makes "out of space" reachable, and the LB_ messages and LBN_ notifications.
// A list box with a combo box as its owner is that combo box's drop-down.
#include "platform/controls/ListBox.h"

#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace controls {
namespace {

// The item count at which Insert refuses with LB_ERRSPACE, for every list box. Example: with a
// capacity of 2 the third LB_ADDSTRING fails and sends LBN_ERRSPACE.
int g_capacity = 32767;

// Text is kept only when the box has strings; otherwise data holds the value given at insertion. A
// height of 0 means the box's itemHeight, and selected is used only by the multiple-selection
// styles.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    int height = 0;
    bool selected = false;
};

// Made at WM_NCCREATE and erased at WM_NCDESTROY. anchor is where an extended Shift range starts,
// top is the first visible item and itemHeight is the fixed item height.
struct ListState {
    HFONT font = nullptr;
    std::vector<Item> items;
    int current = -1;  // the single selection
    int caret = 0;     // the focus item
    int anchor = 0;
    int top = 0;
    int itemHeight = 0;
    std::vector<int> tabs;
    bool focused = false;
    bool tracking = false;
    HWND combo = nullptr;  // set when the list is a combo box's drop-down
};
detail::StateTable<ListState> g_lists;

DWORD Style(HWND hwnd)
{
    return detail::Style(hwnd);
}

bool OwnerDraw(HWND hwnd)
{
    return (Style(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

bool HasStrings(HWND hwnd)
{
    // A plain list box always keeps strings; an owner-drawn one only with LBS_HASSTRINGS.
    return !OwnerDraw(hwnd) || (Style(hwnd) & LBS_HASSTRINGS);
}

bool Multiple(HWND hwnd)
{
    return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

HWND NotifyTarget(HWND hwnd, const ListState& s)
{
    return s.combo ? s.combo : ::GetParent(hwnd);
}

// LBN_ERRSPACE, and any code meant for a combo box, go out even without LBS_NOTIFY. The control ID
// is always the list box's own.
void NotifyParent(HWND hwnd, const ListState& s, UINT code)
{
    if (!(Style(hwnd) & LBS_NOTIFY) && !s.combo && code != static_cast<UINT>(LBN_ERRSPACE))
        return;
    ::SendMessage(NotifyTarget(hwnd, s), WM_COMMAND,
                  MAKEWPARAM(static_cast<WORD>(::GetDlgCtrlID(hwnd)), static_cast<WORD>(code)),
                  reinterpret_cast<LPARAM>(hwnd));
}

int DefaultHeight(HWND hwnd, const ListState& s)
{
    return detail::FontHeight(hwnd, s.font ? s.font : DefaultFont()) + 2;
}

// A variable owner-draw item uses its measured height when it is positive; every other item uses
// itemHeight.
int HeightOf(HWND hwnd, const ListState& s, int index)
{
    if ((Style(hwnd) & LBS_OWNERDRAWVARIABLE) && s.items[static_cast<size_t>(index)].height > 0)
        return s.items[static_cast<size_t>(index)].height;
    return s.itemHeight;
}

// The combo box whose drop-down a list box being created is: a combo box makes its drop-down with
// itself as the parent. Known from the start, so that the first item height is asked of the combo
// box's owner, for the combo box.
HWND ComboOwning(const CREATESTRUCT& cs)
{
    char name[16] = {};
    if (!cs.hwndParent || !::GetClassName(cs.hwndParent, name, sizeof name))
        return nullptr;
    // The class name is compared without case, so "ComboBox" matches too.
    return ::strcasecmp(name, "COMBOBOX") == 0 ? cs.hwndParent : nullptr;
}

// Sends WM_MEASUREITEM, starting from the current itemHeight, to the owner: the combo box's parent
// for a drop-down, otherwise the list box's parent. It returns whatever height the owner leaves.
// An index with no item yet, as at WM_CREATE, gets data 0.
int Measure(HWND hwnd, ListState& s, int index)
{
    MEASUREITEMSTRUCT measure;
    measure.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
    measure.CtlID = static_cast<UINT>(::GetDlgCtrlID(s.combo ? s.combo : hwnd));
    measure.itemID = static_cast<UINT>(index);
    measure.itemHeight = static_cast<UINT>(s.itemHeight);
    measure.itemData = index >= 0 && index < static_cast<int>(s.items.size()) ? s.items[static_cast<size_t>(index)].data : 0;
    HWND target = s.combo ? ::GetParent(s.combo) : ::GetParent(hwnd);
    ::SendMessage(target, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    return static_cast<int>(measure.itemHeight);
}

int ViewHeight(HWND hwnd)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    return client.bottom - client.top;
}

// How many items from `top` fit in the view.
int VisibleFrom(HWND hwnd, const ListState& s, int top)
{
    int room = ViewHeight(hwnd);
    int count = 0;
    for (int i = top; i < static_cast<int>(s.items.size()); ++i) {
        room -= HeightOf(hwnd, s, i);
        // A partly visible item is not counted, but at least 1 is returned so that paging still
        // moves. Example: a 50 px view with 20 px items leaves 30, then 10, then -10, so the count
        // is 2.
        if (room < 0)
            break;
        ++count;
    }
    return std::max(count, 1);
}

// Range 0..count-1, with the page as the number of fully visible items and the position as top;
// set only when the box has WS_VSCROLL.
void UpdateBar(HWND hwnd, ListState& s)
{
    int count = static_cast<int>(s.items.size());
    int page = VisibleFrom(hwnd, s, s.top);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = count > 0 ? count - 1 : 0;
    info.nPage = static_cast<UINT>(page);
    info.nPos = s.top;
    if (Style(hwnd) & WS_VSCROLL)
        ::SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
}

// Clamps top to the last one that still fills the view, so scrolling never leaves space below the
// last item. Example: five 20 px items in a 50 px view: from the end the room is 30 (lastTop 4),
// then 10 (lastTop 3), then -10, so top is at most 3.
void SetTop(HWND hwnd, ListState& s, int top)
{
    int count = static_cast<int>(s.items.size());
    int lastTop = 0;
    // The last top that still fills the view.
    int room = ViewHeight(hwnd);
    for (int i = count - 1; i >= 0; --i) {
        room -= HeightOf(hwnd, s, i);
        if (room < 0)
            break;
        lastTop = i;
    }
    if (count == 0)
        lastTop = 0;
    top = std::clamp(top, 0, std::max(lastTop, 0));
    if (top != s.top) {
        s.top = top;
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Runs even when top is unchanged, because the count or the heights may have changed.
    UpdateBar(hwnd, s);
}

// Scrolls up straight to the item, or down one item at a time until it is among the fully visible
// ones; SetTop then clamps the result.
void EnsureVisible(HWND hwnd, ListState& s, int index)
{
    if (index < 0)
        return;
    if (index < s.top) {
        SetTop(hwnd, s, index);
        return;
    }
    while (index >= s.top + VisibleFrom(hwnd, s, s.top) && s.top < index)
        ++s.top;
    SetTop(hwnd, s, s.top);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// y is relative to the top of the view, summed over the heights from top, so an item above top
// gets a negative y. Each rect spans the full client width.
RECT ItemRect(HWND hwnd, const ListState& s, int index)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    int y = 0;
    if (index >= s.top) {
        for (int i = s.top; i < index; ++i)
            y += HeightOf(hwnd, s, i);
    } else {
        for (int i = index; i < s.top; ++i)
            y -= HeightOf(hwnd, s, i);
    }
    return RECT{0, y, client.right, y + HeightOf(hwnd, s, index)};
}

// Hits by y alone. outside is set when the point is not in the client area or lies below the last
// item. On a miss it returns top for a point above the view, otherwise the last item, and -1 only
// when the list is empty.
int ItemAt(HWND hwnd, const ListState& s, POINT p, bool& outside)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    outside = !::PtInRect(&client, p);
    int y = 0;
    int count = static_cast<int>(s.items.size());
    for (int i = s.top; i < count; ++i) {
        int h = HeightOf(hwnd, s, i);
        if (p.y >= y && p.y < y + h)
            return i;
        y += h;
    }
    if (p.y >= y)
        outside = true;
    return count > 0 ? (p.y < 0 ? s.top : count - 1) : -1;
}

bool IsSelected(HWND hwnd, const ListState& s, int index)
{
    return Multiple(hwnd) ? s.items[static_cast<size_t>(index)].selected : index == s.current;
}

// An owner-drawn item is sent to the owner as WM_DRAWITEM, in the combo box's name when the list
// is a drop-down. Otherwise the text is drawn here, highlighted when selected.
void PaintItem(HWND hwnd, HDC dc, ListState& s, int index, const RECT& r)
{
    bool selected = IsSelected(hwnd, s, index);
    bool focus = s.focused && index == s.caret;
    const Item& item = s.items[static_cast<size_t>(index)];
    if (OwnerDraw(hwnd)) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
        draw.CtlID = static_cast<UINT>(::GetDlgCtrlID(s.combo ? s.combo : hwnd));
        draw.itemID = static_cast<UINT>(index);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                         (detail::Enabled(hwnd) ? 0 : ODS_DISABLED);
        draw.hwndItem = s.combo ? s.combo : hwnd;
        draw.hDC = dc;
        draw.rcItem = r;
        draw.itemData = item.data;
        HWND target = s.combo ? ::GetParent(s.combo) : ::GetParent(hwnd);
        ::SendMessage(target, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    if (selected) {
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        ::SetTextColor(dc, ::GetSysColor(detail::Enabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    ::SetBkMode(dc, TRANSPARENT);
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    // Centres the text line vertically in the item.
    int y = r.top + (r.bottom - r.top - static_cast<int>(tm.tmHeight)) / 2;
    if (Style(hwnd) & LBS_USETABSTOPS) {
        // Tab stops are in dialog units: a quarter of the average character width each.
        std::vector<INT> stops;
        int unit = std::max<int>(1, static_cast<int>(tm.tmAveCharWidth));
        for (int t : s.tabs)
            stops.push_back(t * unit / 4);
        // With no stops set, a single stop of 8 average character widths is used, which
        // TabbedTextOut repeats at that spacing. Example: with 8 px characters a stop of 32 dialog
        // units becomes 64 px.
        if (stops.empty())
            stops.push_back(8 * unit);
        ::TabbedTextOut(dc, r.left + 2, y, item.text.c_str(), static_cast<int>(item.text.size()),
                        static_cast<int>(stops.size()), stops.data(), r.left + 2);
    } else {
        ::TextOut(dc, r.left + 2, y, item.text.c_str(), static_cast<int>(item.text.size()));
    }
    if (focus) {
        RECT f = r;
        ::DrawFocusRect(dc, &f);
    }
}

// The background comes from the brush ParentColours gives for WM_CTLCOLORLISTBOX. Items are drawn
// from top until one starts below the view. A focused empty box shows a focus rectangle one item
// high.
void Paint(HWND hwnd, HDC dc, ListState& s)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    HBRUSH brush = detail::ParentColours(hwnd, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
    ::FillRect(dc, &client, brush);
    HGDIOBJ old = ::SelectObject(dc, s.font ? s.font : DefaultFont());
    for (int i = s.top; i < static_cast<int>(s.items.size()); ++i) {
        RECT r = ItemRect(hwnd, s, i);
        if (r.top >= client.bottom)
            break;
        PaintItem(hwnd, dc, s, i, r);
    }
    if (s.items.empty() && s.focused) {
        RECT f{0, 0, client.right, s.itemHeight};
        ::DrawFocusRect(dc, &f);
    }
    ::SelectObject(dc, old);
}

// The index is clamped to -1..count-1; -1 clears the selection and leaves the caret where it was.
// The notification goes out only when the selection changed and notify is set.
void SelectSingle(HWND hwnd, ListState& s, int index, bool notify)
{
    index = std::clamp(index, -1, static_cast<int>(s.items.size()) - 1);
    bool changed = index != s.current;
    s.current = index;
    if (index >= 0)
        s.caret = index;
    EnsureVisible(hwnd, s, index);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    if (changed && notify)
        NotifyParent(hwnd, s, LBN_SELCHANGE);
}

// Inclusive, in either order, clipped to the items.
void SelectRange(ListState& s, int from, int to, bool on)
{
    if (from > to)
        std::swap(from, to);
    for (int i = std::max(from, 0); i <= to && i < static_cast<int>(s.items.size()); ++i)
        s.items[static_cast<size_t>(i)].selected = on;
}

// A click or key moves the caret to `index`; what it selects depends on the style and keys.
void Pick(HWND hwnd, ListState& s, int index, bool shift, bool control, bool toggle)
{
    if (index < 0 || index >= static_cast<int>(s.items.size()))
        return;
    if (!Multiple(hwnd)) {
        SelectSingle(hwnd, s, index, true);
        return;
    }
    // LBS_MULTIPLESEL toggles the clicked item. The extended style works by the keys held: Shift
    // selects anchor..index and clears the rest unless Control is also held; Control toggles the
    // item and moves the anchor; a plain click selects only that item.
    if (Style(hwnd) & LBS_MULTIPLESEL) {
        if (toggle)
            s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
    } else if (shift) {
        if (!control)
            SelectRange(s, 0, static_cast<int>(s.items.size()) - 1, false);
        SelectRange(s, s.anchor, index, true);
    } else if (control) {
        if (toggle)
            s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
        s.anchor = index;
    } else {
        SelectRange(s, 0, static_cast<int>(s.items.size()) - 1, false);
        s.items[static_cast<size_t>(index)].selected = true;
        s.anchor = index;
    }
    s.caret = index;
    EnsureVisible(hwnd, s, index);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    // In the multiple styles LBN_SELCHANGE is sent even when nothing changed.
    NotifyParent(hwnd, s, LBN_SELCHANGE);
}

// The capacity check comes first. Only a position outside 0..count triggers sorting, and
// LB_INSERTSTRING always passes one inside that range, so only LB_ADDSTRING sorts. upper_bound,
// comparing bytes with case, puts a new string after equal ones: adding "c" to "b", "d" gives
// index 1.
LRESULT Insert(HWND hwnd, ListState& s, int at, LPARAM lParam)
{
    if (static_cast<int>(s.items.size()) >= g_capacity) {
        NotifyParent(hwnd, s, static_cast<UINT>(LBN_ERRSPACE));
        return LB_ERRSPACE;
    }
    Item item;
    if (HasStrings(hwnd))
        item.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    else
        item.data = static_cast<ULONG_PTR>(lParam);
    int count = static_cast<int>(s.items.size());
    if (at < 0 || at > count) {
        at = count;
        if ((Style(hwnd) & LBS_SORT) && HasStrings(hwnd)) {
            at = static_cast<int>(std::upper_bound(s.items.begin(), s.items.end(), item.text,
                                                   [](const std::string& t, const Item& e) { return t < e.text; }) -
                                  s.items.begin());
        }
    }
    s.items.insert(s.items.begin() + at, item);
    // current shifts with its item, so the selection stays on the same item.
    if (s.current >= at)
        ++s.current;
    // Measured after the insertion, so the owner sees the new item's data.
    if (Style(hwnd) & LBS_OWNERDRAWVARIABLE)
        s.items[static_cast<size_t>(at)].height = Measure(hwnd, s, at);
    UpdateBar(hwnd, s);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return at;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Valid(const ListState& s, WPARAM index)
{
    // WPARAM is read as signed, so -1 is rejected rather than becoming a huge index.
    return static_cast<INT_PTR>(index) >= 0 && static_cast<size_t>(index) < s.items.size();
}

// Starts with the item after start (at 0 when start is negative), wraps around and checks each
// item once; with 3 items and start 1 the order is 2, 0, 1. A non-exact search matches a
// case-insensitive prefix. An empty list finds nothing.
LRESULT FindString(const ListState& s, WPARAM start, LPARAM lParam, bool exact)
{
    if (!lParam)
        return LB_ERR;
    std::string wanted = reinterpret_cast<const char*>(lParam);
    int count = static_cast<int>(s.items.size());
    int first = static_cast<INT_PTR>(start) < 0 ? 0 : static_cast<int>(start) + 1;
    for (int k = 0; k < count; ++k) {
        int i = (first + k) % count;
        const std::string& text = s.items[static_cast<size_t>(i)].text;
        bool match = exact ? EqualNoCase(text, wanted)
                           : text.size() >= wanted.size() && EqualNoCase(text.substr(0, wanted.size()), wanted);
        if (match)
            return i;
    }
    return LB_ERR;
}

LRESULT Message(HWND hwnd, ListState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    int count = static_cast<int>(s.items.size());
    switch (message) {
    case LB_ADDSTRING:
        return Insert(hwnd, s, -1, lParam);
    case LB_INSERTSTRING:
        // A negative position appends; one past the end is clamped to the end.
        return Insert(hwnd, s, static_cast<INT_PTR>(wParam) < 0 ? count : std::min(static_cast<int>(wParam), count), lParam);
    case LB_DELETESTRING: {
        if (!Valid(s, wParam))
            return LB_ERR;
        int at = static_cast<int>(wParam);
        s.items.erase(s.items.begin() + at);
        if (s.current == at)
            s.current = -1;
        else if (s.current > at)
            --s.current;
        // Keeps the caret on an existing item, or 0 when the list is empty.
        s.caret = std::min(s.caret, std::max(0, static_cast<int>(s.items.size()) - 1));
        SetTop(hwnd, s, s.top);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return static_cast<LRESULT>(s.items.size());
    }
    case LB_RESETCONTENT:
        s.items.clear();
        s.current = -1;
        s.caret = 0;
        s.anchor = 0;
        s.top = 0;
        UpdateBar(hwnd, s);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXT:
        if (!Valid(s, wParam))
            return LB_ERR;
        // Without strings, the item's data value is copied into the buffer and its size returned.
        if (!HasStrings(hwnd)) {
            std::memcpy(reinterpret_cast<void*>(lParam), &s.items[wParam].data, sizeof(ULONG_PTR));
            return sizeof(ULONG_PTR);
        }
        // Copies the terminator too, so the buffer must hold length + 1 bytes.
        std::memcpy(reinterpret_cast<char*>(lParam), s.items[wParam].text.c_str(), s.items[wParam].text.size() + 1);
        return static_cast<LRESULT>(s.items[wParam].text.size());
    case LB_GETTEXTLEN:
        return Valid(s, wParam) ? static_cast<LRESULT>(s.items[wParam].text.size()) : LB_ERR;
    case LB_SETITEMDATA:
        if (!Valid(s, wParam))
            return LB_ERR;
        s.items[wParam].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    case LB_GETITEMDATA:
        return Valid(s, wParam) ? static_cast<LRESULT>(s.items[wParam].data) : LB_ERR;
    case LB_SETITEMHEIGHT:
        // Heights must lie in 1..255.
        if (lParam <= 0 || lParam > 255)
            return LB_ERR;
        if (Style(hwnd) & LBS_OWNERDRAWVARIABLE) {
            if (!Valid(s, wParam))
                return LB_ERR;
            s.items[wParam].height = static_cast<int>(lParam);
        } else {
            s.itemHeight = static_cast<int>(lParam);
        }
        SetTop(hwnd, s, s.top);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT:
        if ((Style(hwnd) & LBS_OWNERDRAWVARIABLE) && Valid(s, wParam))
            return HeightOf(hwnd, s, static_cast<int>(wParam));
        return s.itemHeight;
    case LB_SETTABSTOPS:
        // Copies wParam values; a null lParam clears the stops, which brings back the default one.
        s.tabs.assign(reinterpret_cast<const int*>(lParam), reinterpret_cast<const int*>(lParam) + (lParam ? wParam : 0));
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case LB_SETHORIZONTALEXTENT:
    case LB_GETHORIZONTALEXTENT:
        return 0;
    case LB_SETTOPINDEX:
        // An empty list accepts 0.
        if (static_cast<INT_PTR>(wParam) < 0 || static_cast<int>(wParam) >= std::max(count, 1))
            return LB_ERR;
        SetTop(hwnd, s, static_cast<int>(wParam));
        return 0;
    case LB_GETTOPINDEX:
        return s.top;
    case LB_SETCURSEL:
        if (Multiple(hwnd))
            return LB_ERR;
        SelectSingle(hwnd, s, static_cast<int>(static_cast<INT_PTR>(wParam)), false);
        return Valid(s, wParam) ? static_cast<LRESULT>(wParam) : LB_ERR;
    case LB_GETCURSEL:
        // In the multiple-selection styles this reports the caret.
        return Multiple(hwnd) ? s.caret : s.current;
    case LB_SETSEL: {
        if (!Multiple(hwnd))
            return LB_ERR;
        auto index = static_cast<int>(lParam);
        // -1 sets or clears every item.
        if (index == -1) {
            SelectRange(s, 0, count - 1, wParam != 0);
        } else if (index >= 0 && index < count) {
            s.items[static_cast<size_t>(index)].selected = wParam != 0;
            s.caret = index;
        } else {
            return LB_ERR;
        }
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL:
        return Valid(s, wParam) ? (IsSelected(hwnd, s, static_cast<int>(wParam)) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: {
        if (!Multiple(hwnd))
            return LB_ERR;
        return std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
        if (!Multiple(hwnd))
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int written = 0;
        // Writes at most wParam indices, in ascending order.
        for (int i = 0; i < count && written < static_cast<int>(wParam); ++i) {
            if (s.items[static_cast<size_t>(i)].selected)
                out[written++] = i;
        }
        return written;
    }
    case LB_SETCARETINDEX:
        if (!Valid(s, wParam))
            return LB_ERR;
        s.caret = static_cast<int>(wParam);
        EnsureVisible(hwnd, s, s.caret);
        return 0;
    case LB_GETCARETINDEX:
        return s.caret;
    case LB_GETITEMRECT: {
        // An empty list still answers index 0, with an empty rectangle.
        if (!Valid(s, wParam) && !(wParam == 0 && count == 0))
            return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = count ? ItemRect(hwnd, s, static_cast<int>(wParam)) : RECT{};
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        int index = ItemAt(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
        // The index goes in the low word (0 on an empty list) and 1 in the high word when the
        // point is outside.
        return MAKELRESULT(static_cast<WORD>(std::max(index, 0)), outside ? 1 : 0);
    }
    case LB_FINDSTRING:
    case LB_SELECTSTRING:
    case LB_FINDSTRINGEXACT: {
        LRESULT found = FindString(s, wParam, lParam, message == LB_FINDSTRINGEXACT);
        // Only a single-selection box selects the found item, and it does so without notifying.
        if (message == LB_SELECTSTRING && found != LB_ERR && !Multiple(hwnd))
            SelectSingle(hwnd, s, static_cast<int>(found), false);
        return found;
    }
    default:
        return 0;
    }
}

// Starts from the caret in the multiple styles, or from the current item (0 when there is none) in
// single selection. Page keys move by one less than a page, so one item stays in view. Example:
// current 10 with a page of 5 goes to 14 on Page Down.
void KeyDown(HWND hwnd, ListState& s, WPARAM key)
{
    int count = static_cast<int>(s.items.size());
    if (count == 0)
        return;
    bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    int from = Multiple(hwnd) ? s.caret : (s.current < 0 ? 0 : s.current);
    int page = VisibleFrom(hwnd, s, s.top);
    int to = from;
    switch (key) {
    case VK_UP: to = from - 1; break;
    // With nothing selected in single selection, Down selects item 0 rather than item 1.
    case VK_DOWN: to = s.current < 0 && !Multiple(hwnd) ? 0 : from + 1; break;
    case VK_PRIOR: to = from - page + 1; break;
    case VK_NEXT: to = from + page - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_SPACE:
        if (Multiple(hwnd))
            Pick(hwnd, s, s.caret, false, true, true);
        return;
    default:
        return;
    }
    to = std::clamp(to, 0, count - 1);
    // In LBS_MULTIPLESEL keys only move the caret; Space toggles.
    if ((Style(hwnd) & LBS_MULTIPLESEL)) {
        s.caret = to;
        EnsureVisible(hwnd, s, to);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    Pick(hwnd, s, to, shift, control && Multiple(hwnd), false);
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state is made at WM_NCCREATE so that messages sent before WM_CREATE find it; the first
    // item height comes from the default font.
    if (message == WM_NCCREATE) {
        ListState& created = g_lists.Create(hwnd);
        created.itemHeight = DefaultHeight(hwnd, created);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    ListState* state = g_lists.Get(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    ListState& s = *state;
    LRESULT result = 0;
    if (detail::HandleFont(s.font, hwnd, message, wParam, lParam, result)) {
        // Only a box that is not owner-drawn follows a new font's height; owner-drawn heights come
        // from measuring.
        if (message == WM_SETFONT && !OwnerDraw(hwnd))
            s.itemHeight = DefaultHeight(hwnd, s);
        return result;
    }
    // Every code from LB_ADDSTRING to LB_ITEMFROMPOINT goes to Message, which answers unknown ones
    // with 0.
    if (message >= LB_ADDSTRING && message <= LB_ITEMFROMPOINT)
        return Message(hwnd, s, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // Found at creation so that the fixed owner-draw height below is asked of the combo box's
        // owner.
        s.combo = ComboOwning(*reinterpret_cast<const CREATESTRUCT*>(lParam));
        if (Style(hwnd) & LBS_OWNERDRAWFIXED)
            s.itemHeight = Measure(hwnd, s, 0);
        UpdateBar(hwnd, s);
        return 0;
    case WM_PAINT:
        return detail::PaintWith(hwnd, [&](HDC dc) { Paint(hwnd, dc, s); });
    // Paint fills the background itself.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SIZE:
        SetTop(hwnd, s, s.top);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        s.focused = true;
        ::InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        ::InvalidateRect(hwnd, nullptr, TRUE);
        NotifyParent(hwnd, s, LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN:
        // In a drop-down, keys belong to the combo box.
        if (s.combo) {
            ::SendMessage(s.combo, message, wParam, lParam);
            return 0;
        }
        KeyDown(hwnd, s, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        bool outside = false;
        int index = ItemAt(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
        // In a drop-down, a press outside dismisses it (-1); an item is chosen only on release.
        if (s.combo) {
            if (outside)
                ::SendMessage(s.combo, WM_CONTROL_PRIVATE, 0, -1);  // dismissed
            return 0;
        }
        // An outside press with no item can only happen on an empty list. A press below the last
        // item still takes the focus but selects nothing.
        if (outside && index < 0)
            return 0;
        ::SetFocus(hwnd);
        if (message == WM_LBUTTONDBLCLK) {
            if (!outside)
                NotifyParent(hwnd, s, LBN_DBLCLK);
            return 0;
        }
        if (outside)
            return 0;
        Pick(hwnd, s, index, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
        // Only single selection follows the pointer while the button is held; the capture keeps
        // mouse moves arriving when the pointer leaves the box.
        s.tracking = !Multiple(hwnd);
        if (s.tracking)
            ::SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.combo || s.tracking) {
            bool outside = false;
            int index = ItemAt(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
            // A drop-down follows hover without notifying; a tracking list box notifies.
            if (!outside && index >= 0 && index != s.current)
                SelectSingle(hwnd, s, index, !s.combo);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.combo) {
            bool outside = false;
            int index = ItemAt(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
            ::SendMessage(s.combo, WM_CONTROL_PRIVATE, 0, outside ? -1 : index);
            return 0;
        }
        if (s.tracking) {
            s.tracking = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_VSCROLL: {
        int top = s.top;
        int page = VisibleFrom(hwnd, s, s.top);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        // The thumb position is only the 16 bits of HIWORD.
        case SB_THUMBPOSITION: top = HIWORD(wParam); break;
        case SB_TOP: top = 0; break;
        // The count is past every valid top; SetTop clamps it to the last full view.
        case SB_BOTTOM: top = static_cast<int>(s.items.size()); break;
        default: break;
        }
        SetTop(hwnd, s, top);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // 40 wheel units per item, so a standard 120-unit notch scrolls 3 items, and a positive
        // delta scrolls up.
        SetTop(hwnd, s, s.top - GET_WHEEL_DELTA_WPARAM(wParam) / 40);
        return 0;
    case WM_ENABLE:
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_NCDESTROY:
        g_lists.Erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

void SetListBoxCapacity(int items)
{
    // A negative count becomes 0, which makes every insertion fail. It affects existing list boxes
    // too.
    g_capacity = std::max(items, 0);
}

namespace detail {

void RegisterListBox()
{
    WNDCLASS wc;
    // CS_DBLCLKS is what brings WM_LBUTTONDBLCLK to the box.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &ListProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "LISTBOX";
    ::RegisterClass(&wc);
}

} // namespace detail
} // namespace controls
