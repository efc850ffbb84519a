// The list view control: items with sub-item texts, icon and report views, selection with
// its change notifications, find, hit tests and painting in the classic look.
#include "platform/controls/ListView.h"

#include "platform/controls/ControlSupport.h"
#include "platform/controls/ImageList.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One column of the report view; width is in pixels and starts at 100 when LVCF_WIDTH is not
// given, and format is an LVCFMT_ value used to align that column's texts when painting.
struct Column {
    std::string text;
    int width = 100;
    int format = LVCFMT_LEFT;
};

// One item; image indexes the normal image list in icon view and the small one in report rows,
// state holds LVIS_ bits changed through SetState, and data is the LPARAM stored with LVIF_PARAM
// and handed back in notifications.
struct Entry {
    std::vector<std::string> texts;  // one per column; [0] is the item's label
    int image = 0;
    UINT state = 0;
    LPARAM data = 0;
};

// All state of one list view window, owned by the map from Lists() and keyed by its HWND; item
// texts are kept per column, so column inserts and deletes must reshape every Entry.
struct List {
    HWND hwnd = nullptr;
    std::vector<Column> columns;
    std::vector<Entry> items;
    HIMAGELIST normal = nullptr;
    HIMAGELIST small = nullptr;
    HFONT font = nullptr;
    DWORD exStyle = 0;
    SIZE spacing{0, 0};  // icon cells; 0 = from the images
    int yOffset = 0;     // vertical scroll in pixels
    // Kept in step by the WM_SETFOCUS/WM_KILLFOCUS handling; painting shows the selection
    // highlight, ILD_SELECTED images and focus rectangles only while this is set, unless
    // LVS_SHOWSELALWAYS keeps an unfocused selection visible in button-face colour.
    bool focused = false;
    // While the owner has turned drawing off (WM_SETREDRAW), changes only note that the scroll
    // range is stale; it is brought up to date once, when drawing resumes or something asks
    // where items are. Filling a list of hundreds of items so costs one layout, not one each.
    bool redrawOff = false;
    bool layoutPending = false;
};

// A function-local static, so the map is built on first use; an entry is added at WM_NCCREATE and
// erased at WM_NCDESTROY, which frees the List.
std::map<HWND, std::unique_ptr<List>>& Lists()
{
    static std::map<HWND, std::unique_ptr<List>> lists;
    return lists;
}

List* Of(HWND hwnd)
{
    auto it = Lists().find(hwnd);
    return it == Lists().end() ? nullptr : it->second.get();
}

// Read from the window on every call, so a style change takes effect on the next layout or paint
// without being cached here.
DWORD Style(List& l) { return static_cast<DWORD>(GetWindowLongPtr(l.hwnd, GWL_STYLE)); }
// Only LVS_ICON gets the cell grid; every other view type is laid out as report rows.
bool IconView(List& l) { return (Style(l) & LVS_TYPEMASK) == LVS_ICON; }
HFONT Font(List& l) { return l.font ? l.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
int Count(List& l) { return static_cast<int>(l.items.size()); }
bool ValidIndex(List& l, int i) { return i >= 0 && i < Count(l); }

int LineHeight(List& l)
{
    return controls::detail::FontHeight(l.hwnd, Font(l));
}

SIZE IconSize(HIMAGELIST list, int fallback)
{
    int cx = fallback, cy = fallback;
    if (list)
        ImageList_GetIconSize(list, &cx, &cy);
    return {cx, cy};
}

// A row fits both the text and a small image. Example: a 13-pixel font and 16x16 small images give
// max(13 + 4, 16 + 2) = 18 pixels.
int RowHeight(List& l) { return std::max(LineHeight(l) + 4, static_cast<int>(IconSize(l.small, 0).cy + 2)); }
int HeaderHeight(List& l) { return (Style(l) & LVS_NOCOLUMNHEADER) ? 0 : LineHeight(l) + 6; }

// Spacing set by LVM_SETICONSPACING wins; otherwise the cell grows from the normal images, taken
// as 32x32 when there are none. Example: 32x32 images and a 13-pixel line give max(81, 75) x (32 +
// 10 + 26) = 81 x 68.
SIZE Cell(List& l)
{
    if (l.spacing.cx > 0)
        return l.spacing;
    const SIZE icon = IconSize(l.normal, 32);
    return {std::max(icon.cx + 49, 75), icon.cy + 10 + 2 * LineHeight(l)};
}

// At least one column, so a client narrower than one cell still lays items out in a single column.
// Example: a 300-pixel client with 81-pixel cells gives 3 columns.
int CellColumns(List& l)
{
    RECT client;
    GetClientRect(l.hwnd, &client);
    return std::max(1, static_cast<int>((client.right - client.left) / Cell(l).cx));
}

int TotalWidth(List& l)
{
    int width = 0;
    for (const Column& c : l.columns)
        width += c.width;
    return width;
}

// The parts of item i, client coordinates.
RECT Bounds(List& l, int i, int part)
{
    // Icon view fills the grid row by row. Example: with 3 columns of 81 x 68 cells, item 4 sits
    // at column 1, row 1, so its cell is x 81..162, y 68..136, minus yOffset; the icon is centred
    // 2 pixels below the top and the label takes the rest below it.
    if (IconView(l)) {
        const SIZE cell = Cell(l);
        const SIZE icon = IconSize(l.normal, 32);
        const int x = (i % CellColumns(l)) * cell.cx;
        const int y = (i / CellColumns(l)) * cell.cy - l.yOffset;
        const RECT iconRect{x + (cell.cx - icon.cx) / 2, y + 2, x + (cell.cx - icon.cx) / 2 + icon.cx, y + 2 + icon.cy};
        const RECT label{x + 2, iconRect.bottom + 4, x + cell.cx - 2, y + cell.cy - 2};
        if (part == LVIR_ICON)
            return iconRect;
        if (part == LVIR_LABEL)
            return label;
        return {x, y, x + cell.cx, y + cell.cy};
    }
    // Report rows start below the header. Example: header 19 and rows 18 give item 2 the band y =
    // 19 + 36 - yOffset = 55 to 73; the label runs from after the small icon to the first column's
    // right edge, and the whole bounds span all columns.
    const int h = RowHeight(l);
    const int y = HeaderHeight(l) + i * h - l.yOffset;
    const SIZE icon = l.small ? IconSize(l.small, 0) : SIZE{0, 0};
    const int firstWidth = l.columns.empty() ? 100 : l.columns[0].width;
    const RECT iconRect{2, y, 2 + icon.cx, y + h};
    const RECT label{iconRect.right + (icon.cx ? 2 : 0), y, firstWidth, y + h};
    if (part == LVIR_ICON)
        return iconRect;
    if (part == LVIR_LABEL)
        return label;
    return {0, y, std::max(TotalWidth(l), firstWidth), y + h};
}

LRESULT Notify(List& l, NMHDR& header, UINT code) { return controls::detail::SendNotify(l.hwnd, header, code); }

// The content height is rows of cells in icon view or header plus rows in report view, and yOffset
// is clamped so the last page ends at the content's bottom. Example: 10 rows of 18 under a
// 19-pixel header give 199; with a 150-pixel client yOffset is kept in 0..49, nMax is 198 and
// nPage 150.
void UpdateScrollBars(List& l)
{
    RECT client;
    GetClientRect(l.hwnd, &client);
    int content = 0;
    if (IconView(l))
        content = ((Count(l) + CellColumns(l) - 1) / CellColumns(l)) * Cell(l).cy;
    else
        content = HeaderHeight(l) + Count(l) * RowHeight(l);
    const int page = client.bottom - client.top;
    l.yOffset = std::clamp(l.yOffset, 0, std::max(0, content - page));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = content - 1;
    si.nPage = static_cast<UINT>(std::max(page, 0));
    si.nPos = l.yOffset;
    SetScrollInfo(l.hwnd, SB_VERT, &si, TRUE);
}

// Called after every change that moves items. It is the only place yOffset gets clamped while
// drawing is on, so callers may push yOffset out of range first and rely on this call to pull it
// back.
void Changed(List& l)
{
    if (l.redrawOff) {
        l.layoutPending = true;
        return;
    }
    UpdateScrollBars(l);
    InvalidateRect(l.hwnd, nullptr, TRUE);
}

// Brings a stale scroll range up to date before anything reads positions.
void Layout(List& l)
{
    // Nothing to do unless Changed ran while drawing was off; the flag is cleared before the
    // update so each stale period costs one UpdateScrollBars.
    if (!l.layoutPending)
        return;
    l.layoutPending = false;
    UpdateScrollBars(l);
}

// Repaints the cells of items first..last, or everything when the range names no item.
void RedrawItems(List& l, int first, int last)
{
    // The range is clamped to existing items. If nothing is left, for example first 5 and last 2,
    // or an empty list, the whole client is invalidated instead.
    first = std::max(first, 0);
    last = std::min(last, Count(l) - 1);
    if (first > last) {
        InvalidateRect(l.hwnd, nullptr, TRUE);
        return;
    }
    Layout(l);
    RECT area = Bounds(l, first, LVIR_BOUNDS);
    for (int i = first + 1; i <= last; ++i) {
        const RECT r = Bounds(l, i, LVIR_BOUNDS);
        UnionRect(&area, &area, &r);
    }
    InvalidateRect(l.hwnd, &area, TRUE);
}

// Changes an item's state bits with LVN_ITEMCHANGING (a TRUE reply refuses) and LVN_ITEMCHANGED.
bool SetState(List& l, int i, UINT state, UINT mask)
{
    Entry& e = l.items[static_cast<std::size_t>(i)];
    // Only bits in mask change. Example: state 0x3, request 0x0 with mask 0x2 gives 0x1; when the
    // result equals the current state no notification is sent and the call counts as success.
    const UINT next = (e.state & ~mask) | (state & mask);
    if (next == e.state)
        return true;
    NMLISTVIEW nm;
    nm.iItem = i;
    nm.uNewState = next;
    nm.uOldState = e.state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = e.data;
    if (Notify(l, nm.hdr, LVN_ITEMCHANGING))
        return false;
    // The LVN_ITEMCHANGING handler runs the owner's code and may delete items, so the index is
    // checked again and the vector is indexed afresh rather than through e, which may no longer
    // refer to this item.
    if (!ValidIndex(l, i))
        return false;
    l.items[static_cast<std::size_t>(i)].state = next;
    Notify(l, nm.hdr, LVN_ITEMCHANGED);
    InvalidateRect(l.hwnd, nullptr, TRUE);
    return true;
}

// Applies state to every item (index -1), or one.
bool SetStates(List& l, int index, UINT state, UINT mask)
{
    if (index == -1) {
        bool all = true;
        for (int i = 0; i < Count(l); ++i)
            all = SetState(l, i, state, mask) && all;
        return all;
    }
    return ValidIndex(l, index) && SetState(l, index, state, mask);
}

// Moves yOffset just far enough that the item's bounds lie between the header (or the top in icon
// view) and the client bottom. Example: a row at top 10 under a 19-pixel header raises yOffset by
// 9; Changed then clamps it to the scroll range.
void EnsureVisible(List& l, int i)
{
    RECT client;
    GetClientRect(l.hwnd, &client);
    const RECT r = Bounds(l, i, LVIR_BOUNDS);
    const int top = IconView(l) ? 0 : HeaderHeight(l);
    if (r.top < top)
        l.yOffset -= top - r.top;
    else if (r.bottom > client.bottom)
        l.yOffset += r.bottom - client.bottom;
    Changed(l);
}

// Scans items in order and stops at the first whose bounds hold the point; returns -1 with
// LVHT_NOWHERE when none does, and sets iSubItem from the column under the point only when an item
// is found.
int HitTest(List& l, LVHITTESTINFO& info)
{
    info.iItem = -1;
    info.flags = LVHT_NOWHERE;
    for (int i = 0; i < Count(l); ++i) {
        const RECT bounds = Bounds(l, i, LVIR_BOUNDS);
        if (!PtInRect(&bounds, info.pt))
            continue;
        // Rows scrolled under the header still have bounds there, but the header is painted over
        // them, so a point in the header band hits no item.
        if (!IconView(l) && info.pt.y < HeaderHeight(l))
            break;
        const RECT icon = Bounds(l, i, LVIR_ICON);
        const RECT label = Bounds(l, i, LVIR_LABEL);
        if (PtInRect(&icon, info.pt))
            info.flags = LVHT_ONITEMICON;
        else if (PtInRect(&label, info.pt) || (!IconView(l) && (l.exStyle & LVS_EX_FULLROWSELECT)))
            info.flags = LVHT_ONITEMLABEL;
        else if (!IconView(l))
            info.flags = LVHT_ONITEMLABEL;  // another column of the row
        else
            continue;
        info.iItem = i;
        int x = 0;
        // Walks the columns left to right, adding widths, to find which one contains pt.x; if the
        // point lies right of every column, iSubItem is not written.
        for (std::size_t c = 0; c < l.columns.size(); ++c) {
            if (info.pt.x >= x && info.pt.x < x + l.columns[c].width)
                info.iSubItem = static_cast<int>(c);
            x += l.columns[c].width;
        }
        break;
    }
    return info.iItem;
}

// Truncates to size - 1 bytes and always terminates. Example: "Hello" into a 4-byte buffer gives
// "Hel"; a null buffer or size 0 writes nothing.
void CopyText(const std::string& text, LPSTR out, int size)
{
    if (!out || size <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Only a subitem 0 insert is accepted; other texts are set later with LVM_SETITEM or
// LVM_SETITEMTEXT.
int Insert(List& l, const LVITEM& in)
{
    if (in.iSubItem != 0)
        return -1;
    // Out-of-range positions are clamped, not refused. Example: with 3 items, iItem -1 inserts at
    // 0 and iItem 99 appends at 3; the returned index is where the item went.
    const int at = std::clamp(in.iItem, 0, Count(l));
    Entry e;
    // One empty text per column, and at least one for the label, keeps texts in step with the
    // columns that ListInsertColumn and ListDeleteColumn reshape.
    e.texts.assign(std::max<std::size_t>(1, l.columns.size()), std::string());
    if (in.mask & LVIF_TEXT)
        e.texts[0] = in.pszText ? in.pszText : "";
    if (in.mask & LVIF_IMAGE)
        e.image = in.iImage;
    if (in.mask & LVIF_PARAM)
        e.data = in.lParam;
    if (in.mask & LVIF_STATE)
        e.state = in.state & in.stateMask;
    l.items.insert(l.items.begin() + at, std::move(e));
    NMLISTVIEW nm;
    nm.iItem = at;
    Notify(l, nm.hdr, LVN_INSERTITEM);
    Changed(l);
    return at;
}

// Fails for an index outside the list or a negative subitem; image, param and state are only taken
// when iSubItem is 0.
bool SetItem(List& l, const LVITEM& in)
{
    if (!ValidIndex(l, in.iItem) || in.iSubItem < 0)
        return false;
    Entry& e = l.items[static_cast<std::size_t>(in.iItem)];
    if (in.mask & LVIF_TEXT) {
        // Text for a subitem at or beyond the column count is refused; with no columns only
        // subitem 0 is accepted.
        if (static_cast<std::size_t>(in.iSubItem) >= std::max<std::size_t>(1, l.columns.size()))
            return false;
        if (e.texts.size() <= static_cast<std::size_t>(in.iSubItem))
            e.texts.resize(static_cast<std::size_t>(in.iSubItem) + 1);
        e.texts[static_cast<std::size_t>(in.iSubItem)] = in.pszText ? in.pszText : "";
    }
    if (in.iSubItem == 0) {
        if (in.mask & LVIF_IMAGE)
            e.image = in.iImage;
        if (in.mask & LVIF_PARAM)
            e.data = in.lParam;
        // State goes through SetState, so the owner gets LVN_ITEMCHANGING and can refuse; a
        // refusal returns false, while text, image and param set above in this call stay applied.
        if ((in.mask & LVIF_STATE) && !SetState(l, in.iItem, in.state, in.stateMask))
            return false;
    }
    InvalidateRect(l.hwnd, nullptr, TRUE);
    return true;
}

// Searches only items after start, so -1 starts at item 0. With both LVNI_SELECTED and
// LVNI_FOCUSED an item needs both bits; with neither, the next item is returned.
int NextItem(List& l, int start, UINT flags)
{
    for (int i = start + 1; i < Count(l); ++i) {
        const UINT state = l.items[static_cast<std::size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED))
            continue;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED))
            continue;
        return i;
    }
    return -1;
}

int FindItem(List& l, int start, const LVFINDINFO& find)
{
    const int n = Count(l);
    const int first = start + 1;
    // Without LVFI_WRAP the search runs from start + 1 to the end; with it, n steps wrap around.
    // Example: 5 items and start 3 check only item 4, or 4, 0, 1, 2, 3 with wrap.
    const int steps = (find.flags & LVFI_WRAP) ? n : n - first;
    for (int k = 0; k < steps; ++k) {
        const int i = (first + k) % std::max(n, 1);
        const Entry& e = l.items[static_cast<std::size_t>(i)];
        // LVFI_PARAM takes precedence over any string flag: only data is compared and texts are
        // ignored.
        if (find.flags & LVFI_PARAM) {
            if (e.data == find.lParam)
                return i;
            continue;
        }
        // Items are skipped when no string flag is set or psz is null, so such a search returns
        // -1.
        if (!(find.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.psz)
            continue;
        const std::string& text = e.texts[0];
        const std::size_t length = std::strlen(find.psz);
        // Matching ignores ASCII case; double-byte characters compare exactly.
        auto equal = [](const std::string& a, const char* b, std::size_t n) {
            for (std::size_t j = 0; j < n; ++j) {
                const unsigned char x = static_cast<unsigned char>(a[j]), y = static_cast<unsigned char>(b[j]);
                if (x != y && !(x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y)))
                    return false;
            }
            return true;
        };
        // LVFI_PARTIAL is a prefix match on the label. Example: "rep" finds "Report.txt", while an
        // exact search needs equal lengths.
        if (find.flags & LVFI_PARTIAL) {
            if (text.size() >= length && equal(text, find.psz, length))
                return i;
        } else if (text.size() == length && equal(text, find.psz, length)) {
            return i;
        }
    }
    return -1;
}

void DeleteItem(List& l, int i)
{
    NMLISTVIEW nm;
    nm.iItem = i;
    nm.lParam = l.items[static_cast<std::size_t>(i)].data;
    // The owner sees the item's data before it goes; its handler may change the list, so the index
    // is checked again before erasing.
    Notify(l, nm.hdr, LVN_DELETEITEM);
    if (ValidIndex(l, i))
        l.items.erase(l.items.begin() + i);
}

// ---- painting

void PaintText(HDC dc, const std::string& text, RECT r, UINT format)
{
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
}

void PaintHeader(List& l, HDC dc, const RECT& client)
{
    const int h = HeaderHeight(l);
    if (!h)
        return;
    RECT band{client.left, 0, client.right, h};
    FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
    int x = 0;
    for (const Column& c : l.columns) {
        RECT cell{x, 0, x + c.width, h};
        DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT text{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
        PaintText(dc, c.text, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        x += c.width;
    }
    // Width not covered by columns is drawn as an empty raised header cell up to the client's
    // right edge.
    if (x < client.right) {
        RECT rest{x, 0, client.right, h};
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
}

void PaintReportRow(List& l, HDC dc, int i)
{
    const Entry& e = l.items[static_cast<std::size_t>(i)];
    // A selected item is only drawn as selected while the control has focus, or always with
    // LVS_SHOWSELALWAYS, in which case the unfocused highlight uses the button-face colour.
    const bool selected = (e.state & LVIS_SELECTED) && (l.focused || (Style(l) & LVS_SHOWSELALWAYS));
    const RECT bounds = Bounds(l, i, LVIR_BOUNDS);
    RECT label = Bounds(l, i, LVIR_LABEL);
    // Full-row select highlights the whole row; otherwise the highlight ends 4 pixels past the
    // label text's width, but never past the first column.
    if (l.exStyle & LVS_EX_FULLROWSELECT)
        label.right = bounds.right;
    else
        label.right = std::min<LONG>(label.right, label.left + 4 + [&] {
                          SIZE s{};
                          GetTextExtentPoint32(dc, e.texts[0].c_str(), static_cast<int>(e.texts[0].size()), &s);
                          return s.cx;
                      }());
    if (selected)
        FillRect(dc, &label, GetSysColorBrush(l.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    if (l.small)
        ImageList_Draw(l.small, e.image, dc, Bounds(l, i, LVIR_ICON).left, bounds.top + 1,
                       selected && l.focused ? ILD_SELECTED : ILD_TRANSPARENT);
    int x = 0;
    // At least one pass, so a list with no columns still paints its label across the row bounds.
    for (std::size_t c = 0; c < std::max<std::size_t>(1, l.columns.size()); ++c) {
        const int width = l.columns.empty() ? bounds.right : l.columns[c].width;
        const bool highlighted = selected && l.focused && (c == 0 || (l.exStyle & LVS_EX_FULLROWSELECT));
        SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // Column 0 text starts after the small icon; the others get a 6-pixel left and a 4-pixel
        // right margin inside their column.
        RECT cell{c == 0 ? label.left + 2 : x + 6, bounds.top, x + width - 4, bounds.bottom};
        const int format = l.columns.empty() ? LVCFMT_LEFT : l.columns[c].format;
        const UINT align = format == LVCFMT_RIGHT ? DT_RIGHT : format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
        if (c < e.texts.size())
            PaintText(dc, e.texts[c], cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | align);
        x += width;
    }
    if ((e.state & LVIS_FOCUSED) && l.focused)
        DrawFocusRect(dc, &label);
}

void PaintIcon(List& l, HDC dc, int i)
{
    const Entry& e = l.items[static_cast<std::size_t>(i)];
    const bool selected = (e.state & LVIS_SELECTED) && (l.focused || (Style(l) & LVS_SHOWSELALWAYS));
    const RECT icon = Bounds(l, i, LVIR_ICON);
    if (l.normal)
        ImageList_Draw(l.normal, e.image, dc, icon.left, icon.top, selected && l.focused ? ILD_SELECTED : ILD_TRANSPARENT);
    RECT label = Bounds(l, i, LVIR_LABEL);
    RECT measure = label;
    // The label is first measured with word wrap, then clamped to the label area and centred with
    // 2 pixels of padding, so the highlight fits the text rather than the whole cell.
    DrawText(dc, e.texts[0].c_str(), -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    const int width = std::min(measure.right - measure.left, label.right - label.left);
    const int height = std::min(measure.bottom - measure.top, label.bottom - label.top);
    RECT text{(label.left + label.right - width) / 2 - 2, label.top, (label.left + label.right + width) / 2 + 2,
              label.top + height};
    if (selected)
        FillRect(dc, &text, GetSysColorBrush(l.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(selected && l.focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    PaintText(dc, e.texts[0], text, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
    if ((e.state & LVIS_FOCUSED) && l.focused)
        DrawFocusRect(dc, &text);
}

void Paint(List& l, HDC dc)
{
    RECT client;
    GetClientRect(l.hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, Font(l));
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < Count(l); ++i) {
        const RECT r = Bounds(l, i, LVIR_BOUNDS);
        // Items wholly above or below the client are skipped.
        if (r.bottom < 0 || r.top > client.bottom)
            continue;
        if (IconView(l))
            PaintIcon(l, dc, i);
        else
            PaintReportRow(l, dc, i);
    }
    // The header is painted after the rows so it covers any row scrolled under it.
    if (!IconView(l))
        PaintHeader(l, dc, client);
    SelectObject(dc, old);
}

// ---- input

void Click(List& l, POINT p, UINT keys, UINT code)
{
    SetFocus(l.hwnd);
    // A click on the header sends LVN_COLUMNCLICK for the column under the point, unless
    // LVS_NOSORTHEADER is set, and never changes the selection.
    if (!IconView(l) && p.y < HeaderHeight(l) && code == NM_CLICK) {
        int x = 0;
        for (std::size_t c = 0; c < l.columns.size(); ++c) {
            if (p.x >= x && p.x < x + l.columns[c].width && !(Style(l) & LVS_NOSORTHEADER)) {
                NMLISTVIEW nm;
                nm.iSubItem = static_cast<int>(c);
                Notify(l, nm.hdr, LVN_COLUMNCLICK);
            }
            x += l.columns[c].width;
        }
        return;
    }
    LVHITTESTINFO hit;
    hit.pt = p;
    const int i = HitTest(l, hit);
    // Control toggles an item only in multi-select lists; with LVS_SINGLESEL it acts as a plain
    // click.
    const bool toggle = (keys & MK_CONTROL) && !(Style(l) & LVS_SINGLESEL);
    // Double-clicks leave the selection alone and only notify. A plain click clears every other
    // selection, even when it hits no item; a hit item takes the focus and becomes selected, or,
    // under control, is deselected if it was selected.
    if (code != NM_DBLCLK) {
        if (!toggle) {
            for (int k = 0; k < Count(l); ++k)
                if (k != i && (l.items[static_cast<std::size_t>(k)].state & LVIS_SELECTED))
                    SetState(l, k, 0, LVIS_SELECTED);
        }
        if (i >= 0) {
            for (int k = 0; k < Count(l); ++k)
                if (k != i)
                    SetState(l, k, 0, LVIS_FOCUSED);
            const bool wasSelected = l.items[static_cast<std::size_t>(i)].state & LVIS_SELECTED;
            SetState(l, i, LVIS_FOCUSED | (toggle && wasSelected ? 0 : LVIS_SELECTED), LVIS_FOCUSED | LVIS_SELECTED);
        }
    }
    NMITEMACTIVATE nm;
    nm.iItem = i;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = p;
    // The key flag bit is set only when Control is held.
    nm.uKeyFlags = keys & MK_CONTROL ? 0x1 : 0;
    Notify(l, nm.hdr, code);
}

void KeyDown(List& l, UINT key)
{
    const int focus = NextItem(l, -1, LVNI_FOCUSED);
    int target = focus;
    // In icon view up and down move by a whole row of cells and left and right by one item; in
    // report view left and right map to the focused item itself and so do nothing.
    const int step = IconView(l) ? CellColumns(l) : 1;
    switch (key) {
    case VK_UP: target = focus < 0 ? 0 : focus - step; break;
    case VK_DOWN: target = focus < 0 ? 0 : focus + step; break;
    case VK_LEFT: target = IconView(l) ? focus - 1 : focus; break;
    case VK_RIGHT: target = IconView(l) ? focus + 1 : focus; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count(l) - 1; break;
    case VK_RETURN: {
        NMITEMACTIVATE nm;
        nm.iItem = focus;
        Notify(l, nm.hdr, NM_RETURN);
        return;
    }
    default: return;
    }
    // Moves past either end and keys that keep the focus are ignored; otherwise every other item
    // loses selection and focus, each through SetState notifications.
    if (!ValidIndex(l, target) || target == focus)
        return;
    for (int k = 0; k < Count(l); ++k)
        if (k != target)
            SetState(l, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SetState(l, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(l, target);
}

LRESULT ListSetRedraw(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The default handler runs first; once drawing is back on, a layout deferred while it was off
    // is done once, and the whole client is repainted.
    const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
    l.redrawOff = !wParam;
    if (!l.redrawOff && l.layoutPending) {
        Layout(l);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return result;
}

LRESULT ListVerticalScroll(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int line = IconView(l) ? Cell(l).cy : RowHeight(l);
    RECT client;
    GetClientRect(hwnd, &client);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: l.yOffset -= line; break;
    case SB_LINEDOWN: l.yOffset += line; break;
    case SB_PAGEUP: l.yOffset -= client.bottom; break;
    case SB_PAGEDOWN: l.yOffset += client.bottom; break;
    case SB_THUMBTRACK:
    // The thumb position arrives as 16 bits, read as signed; yOffset may go out of range here and
    // Changed or Layout clamps it.
    case SB_THUMBPOSITION: l.yOffset = static_cast<SHORT>(HIWORD(wParam)); break;
    default: return 0;
    }
    Changed(l);
    return 0;
}

LRESULT ListSetImageList(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    HIMAGELIST& slot = wParam == LVSIL_SMALL ? l.small : l.normal;
    HIMAGELIST previous = slot;
    // The previous list is returned to the caller and not destroyed here; layout depends on image
    // sizes, so Changed recomputes the scroll range.
    slot = reinterpret_cast<HIMAGELIST>(lParam);
    Changed(l);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT ListGetItem(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* out = reinterpret_cast<LVITEM*>(lParam);
    if (!out || !ValidIndex(l, out->iItem))
        return FALSE;
    const Entry& e = l.items[static_cast<std::size_t>(out->iItem)];
    // A subitem with no stored text reads as an empty string rather than failing.
    if (out->mask & LVIF_TEXT)
        CopyText(static_cast<std::size_t>(out->iSubItem) < e.texts.size()
                     ? e.texts[static_cast<std::size_t>(out->iSubItem)]
                     : std::string(),
                 out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE)
        out->iImage = e.image;
    if (out->mask & LVIF_PARAM)
        out->lParam = e.data;
    if (out->mask & LVIF_STATE)
        out->state = e.state & out->stateMask;
    return TRUE;
}

LRESULT ListSetItemText(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* in = reinterpret_cast<LVITEM*>(lParam);
    if (!in)
        return FALSE;
    LVITEM item = *in;
    item.iItem = static_cast<int>(wParam);
    item.mask = LVIF_TEXT;
    return SetItem(l, item) ? TRUE : FALSE;
}

LRESULT ListGetItemText(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* out = reinterpret_cast<LVITEM*>(lParam);
    const int i = static_cast<int>(wParam);
    if (!out || !ValidIndex(l, i))
        return 0;
    const Entry& e = l.items[static_cast<std::size_t>(i)];
    const std::string text =
        static_cast<std::size_t>(out->iSubItem) < e.texts.size() ? e.texts[static_cast<std::size_t>(out->iSubItem)] : "";
    CopyText(text, out->pszText, out->cchTextMax);
    // Returns the number of characters copied, not counting the terminator. Example: "Hello" with
    // cchTextMax 4 returns 3.
    return static_cast<LRESULT>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(out->cchTextMax - 1, 0))));
}

LRESULT ListDeleteItem(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int i = static_cast<int>(wParam);
    if (!ValidIndex(l, i))
        return FALSE;
    DeleteItem(l, i);
    Changed(l);
    return TRUE;
}

LRESULT ListDeleteAllItems(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    NMLISTVIEW nm;
    // A TRUE reply asks for no LVN_DELETEITEM per item.
    if (Notify(l, nm.hdr, LVN_DELETEALLITEMS))
        l.items.clear();
    // Deletes from the end so each LVN_DELETEITEM reports an index that is still valid; after a
    // TRUE reply the list is already empty and this loop is skipped.
    while (!l.items.empty())
        DeleteItem(l, Count(l) - 1);
    Changed(l);
    return TRUE;
}

LRESULT ListGetItemRect(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* rect = reinterpret_cast<RECT*>(lParam);
    const int i = static_cast<int>(wParam);
    // On input rect->left carries the LVIR_ part wanted, which Bounds reads before the whole
    // rectangle is overwritten.
    if (!rect || !ValidIndex(l, i))
        return FALSE;
    *rect = Bounds(l, i, rect->left);
    return TRUE;
}

LRESULT ListInsertColumn(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
    if (!in)
        return -1;
    const int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(l.columns.size()));
    Column c;
    if (in->mask & LVCF_TEXT)
        c.text = in->pszText ? in->pszText : "";
    if (in->mask & LVCF_WIDTH)
        c.width = in->cx;
    if (in->mask & LVCF_FMT)
        c.format = at == 0 ? LVCFMT_LEFT : in->fmt;  // the first column is always left-aligned
    const bool first = l.columns.empty();
    l.columns.insert(l.columns.begin() + at, c);
    // The first column needs no new text, since every entry already has its label slot; later
    // inserts add an empty text at the column's place. Example: inserting at 1 into two columns
    // shifts each entry's old subitem 1 to 2.
    for (Entry& e : l.items)
        if (!first)
            e.texts.insert(e.texts.begin() + std::min<std::size_t>(static_cast<std::size_t>(at), e.texts.size()), std::string());
    Changed(l);
    return at;
}

LRESULT ListDeleteColumn(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int at = static_cast<int>(wParam);
    if (at < 0 || at >= static_cast<int>(l.columns.size()))
        return FALSE;
    l.columns.erase(l.columns.begin() + at);
    // Each entry keeps at least its label text, so deleting the last column leaves texts[0] in
    // place.
    for (Entry& e : l.items)
        if (static_cast<std::size_t>(at) < e.texts.size() && e.texts.size() > 1)
            e.texts.erase(e.texts.begin() + at);
    Changed(l);
    return TRUE;
}

LRESULT ListGetColumn(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* out = reinterpret_cast<LVCOLUMN*>(lParam);
    const int at = static_cast<int>(wParam);
    if (!out || at < 0 || at >= static_cast<int>(l.columns.size()))
        return FALSE;
    const Column& c = l.columns[static_cast<std::size_t>(at)];
    if (out->mask & LVCF_TEXT)
        CopyText(c.text, out->pszText, out->cchTextMax);
    if (out->mask & LVCF_WIDTH)
        out->cx = c.width;
    if (out->mask & LVCF_FMT)
        out->fmt = c.format;
    if (out->mask & LVCF_SUBITEM)
        out->iSubItem = at;
    return TRUE;
}

LRESULT ListSetColumn(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* in = reinterpret_cast<const LVCOLUMN*>(lParam);
    const int at = static_cast<int>(wParam);
    if (!in || at < 0 || at >= static_cast<int>(l.columns.size()))
        return FALSE;
    Column& c = l.columns[static_cast<std::size_t>(at)];
    if (in->mask & LVCF_TEXT)
        c.text = in->pszText ? in->pszText : "";
    if (in->mask & LVCF_WIDTH)
        c.width = in->cx;
    if ((in->mask & LVCF_FMT) && at > 0)
        c.format = in->fmt;
    Changed(l);
    return TRUE;
}

LRESULT ListSetColumnWidth(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int at = static_cast<int>(wParam);
    if (at < 0 || at >= static_cast<int>(l.columns.size()))
        return FALSE;
    // The width is taken as a signed 16-bit value and negatives become 0.
    l.columns[static_cast<std::size_t>(at)].width = std::max(0, static_cast<int>(static_cast<short>(LOWORD(lParam))));
    Changed(l);
    return TRUE;
}

LRESULT ListSetIconSpacing(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT previous = MAKELONG(Cell(l).cx, Cell(l).cy);
    const int cx = static_cast<short>(LOWORD(lParam)), cy = static_cast<short>(HIWORD(lParam));
    // Both sizes must be positive; otherwise spacing falls back to the size computed from the
    // images. The return packs the cell size in effect before the call.
    l.spacing = cx > 0 && cy > 0 ? SIZE{cx, cy} : SIZE{0, 0};
    Changed(l);
    return previous;
}

LRESULT ListSetExtendedStyle(HWND hwnd, List& l, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD previous = l.exStyle;
    // A zero mask means every bit, so lParam replaces the whole extended style.
    const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
    l.exStyle = (l.exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
    Changed(l);
    return previous;
}

LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The List is created at WM_NCCREATE so every later message finds its state; messages arriving
    // before it, or after WM_NCDESTROY erased it, go to DefWindowProc.
    if (message == WM_NCCREATE) {
        auto list = std::make_unique<List>();
        list->hwnd = hwnd;
        Lists()[hwnd] = std::move(list);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    List* lp = Of(hwnd);
    if (!lp)
        return DefWindowProc(hwnd, message, wParam, lParam);
    List& l = *lp;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Messages that paint, read positions or move the focus first bring a deferred layout up to
    // date, so they never see a stale yOffset.
    switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case LVM_GETITEMRECT:
    case LVM_HITTEST:
    case LVM_ENSUREVISIBLE:
    case LVM_GETTOPINDEX: Layout(l); break;
    default: break;
    }
    switch (message) {
    case WM_SETREDRAW:
        return ListSetRedraw(hwnd, l, message, wParam, lParam);
    case WM_NCDESTROY: Lists().erase(hwnd); return 0;
    // Items are dropped with one LVN_DELETEALLITEMS and no per-item notifications, whatever the
    // reply.
    case WM_DESTROY: {
        NMLISTVIEW nm;
        Notify(l, nm.hdr, LVN_DELETEALLITEMS);
        l.items.clear();
        return 0;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return controls::detail::PaintOrPrint(hwnd, wParam, [&](HDC dc) { Paint(l, dc); });
    // Paint fills the whole client itself, so the background erase is skipped.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_STYLECHANGED: Changed(l); return 0;
    case WM_SETFONT:
        // The font is only stored, never deleted here; a nonzero lParam asks for relayout and
        // repaint, since row and cell sizes depend on the font.
        l.font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            Changed(l);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(l.font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: controls::detail::FocusChanged(hwnd, message, l.focused); return 0;
    case WM_GETDLGCODE: return 0x0001 | 0x0100;
    case WM_KEYDOWN: KeyDown(l, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN: Click(l, point, static_cast<UINT>(wParam), NM_CLICK); return 0;
    case WM_LBUTTONDBLCLK: Click(l, point, static_cast<UINT>(wParam), NM_DBLCLK); return 0;
    case WM_RBUTTONDOWN: Click(l, point, static_cast<UINT>(wParam), NM_RCLICK); return 0;
    case WM_VSCROLL:
        return ListVerticalScroll(hwnd, l, message, wParam, lParam);
    case WM_MOUSEWHEEL:
        // Each wheel message scrolls one line, whatever the size of the delta.
        SendMessage(hwnd, WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
        return 0;

    case LVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL ? l.small : l.normal);
    case LVM_SETIMAGELIST:
        return ListSetImageList(hwnd, l, message, wParam, lParam);
    case LVM_GETITEMCOUNT: return Count(l);
    case LVM_INSERTITEM: return Insert(l, *reinterpret_cast<const LVITEM*>(lParam));
    case LVM_SETITEM: return SetItem(l, *reinterpret_cast<const LVITEM*>(lParam)) ? TRUE : FALSE;
    case LVM_GETITEM:
        return ListGetItem(hwnd, l, message, wParam, lParam);
    case LVM_SETITEMTEXT:
        return ListSetItemText(hwnd, l, message, wParam, lParam);
    case LVM_GETITEMTEXT:
        return ListGetItemText(hwnd, l, message, wParam, lParam);
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<LVITEM*>(lParam);
        // The index is read as signed so -1 reaches SetStates and applies the state to every item.
        return in && SetStates(l, static_cast<int>(static_cast<INT_PTR>(wParam)), in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
        const int i = static_cast<int>(wParam);
        return ValidIndex(l, i) ? static_cast<LRESULT>(l.items[static_cast<std::size_t>(i)].state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(l.items.begin(), l.items.end(), [](const Entry& e) { return e.state & LVIS_SELECTED; });
    case LVM_DELETEITEM:
        return ListDeleteItem(hwnd, l, message, wParam, lParam);
    case LVM_DELETEALLITEMS:
        return ListDeleteAllItems(hwnd, l, message, wParam, lParam);
    case LVM_GETNEXTITEM:
        return NextItem(l, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(LOWORD(lParam)));
    case LVM_FINDITEM:
        return lParam ? FindItem(l, static_cast<int>(static_cast<INT_PTR>(wParam)),
                                 *reinterpret_cast<const LVFINDINFO*>(lParam))
                      : -1;
    case LVM_GETITEMRECT:
        return ListGetItemRect(hwnd, l, message, wParam, lParam);
    case LVM_HITTEST: return lParam ? HitTest(l, *reinterpret_cast<LVHITTESTINFO*>(lParam)) : -1;
    case LVM_ENSUREVISIBLE:
        if (!ValidIndex(l, static_cast<int>(wParam)))
            return FALSE;
        EnsureVisible(l, static_cast<int>(wParam));
        return TRUE;
    case LVM_REDRAWITEMS: RedrawItems(l, static_cast<int>(wParam), static_cast<int>(lParam)); return TRUE;
    case LVM_GETTOPINDEX:
        // The top index is the number of whole rows scrolled past; icon view always answers 0.
        return IconView(l) ? 0 : l.yOffset / RowHeight(l);
    case LVM_INSERTCOLUMN:
        return ListInsertColumn(hwnd, l, message, wParam, lParam);
    case LVM_DELETECOLUMN:
        return ListDeleteColumn(hwnd, l, message, wParam, lParam);
    case LVM_GETCOLUMN:
        return ListGetColumn(hwnd, l, message, wParam, lParam);
    case LVM_SETCOLUMN:
        return ListSetColumn(hwnd, l, message, wParam, lParam);
    case LVM_GETCOLUMNWIDTH: {
        const int at = static_cast<int>(wParam);
        return at >= 0 && at < static_cast<int>(l.columns.size()) ? l.columns[static_cast<std::size_t>(at)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        return ListSetColumnWidth(hwnd, l, message, wParam, lParam);
    case LVM_SETICONSPACING:
        return ListSetIconSpacing(hwnd, l, message, wParam, lParam);
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
        return ListSetExtendedStyle(hwnd, l, message, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return l.exStyle;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {

void RegisterListView()
{
    // CS_DBLCLKS is what makes the window receive WM_LBUTTONDBLCLK, which drives NM_DBLCLK.
    detail::RegisterControlClass(WC_LISTVIEW, &ListProc, CS_DBLCLKS);
}

} // namespace controls
