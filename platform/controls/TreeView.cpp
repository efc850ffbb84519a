// The tree view control: items in a tree of vectors, rows laid out from the expanded items,
// painting in the classic look, mouse and keyboard, label editing and drag notifications.
#include "platform/controls/TreeView.h"

#include "platform/controls/ControlSupport.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/LabelEditor.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A tree node. Top-level items have the tree's root sentinel as parent, and each children list
// holds the order in which rows are shown.
struct Item {
    // Also the handle value: an HTREEITEM is this number cast, so it is unique within the tree and
    // not reused.
    std::uintptr_t id = 0;
    Item* parent = nullptr;
    std::vector<Item*> children;
    std::string text;
    int image = 0;
    int selectedImage = 0;
    // TVIS bits; the state image index lives in the TVIS_STATEIMAGEMASK bits.
    UINT state = 0;
    int hasChildren = 0;  // TVIF_CHILDREN: 1 shows a button even without children
    LPARAM data = 0;
};

struct Tree {
    HWND hwnd = nullptr;
    // Owns every item. All Item pointers elsewhere, in children lists and in the fields below, are
    // borrowed from here and must be cleared before an entry is erased.
    std::map<std::uintptr_t, std::unique_ptr<Item>> items;
    // Starts at 1 and only increases, so Find knows nothing of a deleted item's handle.
    std::uintptr_t nextId = 1;
    // Sentinel parent of the top-level items. It is not in items, has no parent, and its text and
    // state are unused.
    Item root;
    Item* selected = nullptr;
    Item* dropTarget = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    int indent = 19;
    int itemHeight = 0;  // 0: from the font and images
    // An index into Rows(t), kept within range by UpdateScrollBars.
    int top = 0;         // first row shown
    int xOffset = 0;     // horizontal scroll in pixels
    HWND editor = nullptr;
    Item* editing = nullptr;
    bool focused = false;
    // The press fields hold the left press until release or until a drag starts. dragArmed stays
    // true until the pointer moves more than 4 pixels or the button is released.
    bool dragArmed = false;
    POINT pressPoint;
    Item* pressItem = nullptr;
    bool pressWasSelected = false;
    Item* pendingEdit = nullptr;  // a click on the selected label edits it unless a double-click follows
};

// Timer id for the delayed label edit; its period is the double-click time.
constexpr UINT_PTR kEditTimer = 0x7E01;

// Each tree's state, owned here from WM_NCCREATE to WM_NCDESTROY.
std::map<HWND, std::unique_ptr<Tree>>& Trees()
{
    static std::map<HWND, std::unique_ptr<Tree>> trees;
    return trees;
}

Tree* Of(HWND hwnd)
{
    auto it = Trees().find(hwnd);
    return it == Trees().end() ? nullptr : it->second.get();
}
// A null item gives a null handle; otherwise the handle is the item's id.
HTREEITEM Handle(const Item* item) { return item ? reinterpret_cast<HTREEITEM>(item->id) : nullptr; }

Item* Find(Tree& t, HTREEITEM handle)
{
    // Special handles such as TVI_ROOT match no id and give null.
    auto it = t.items.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.items.end() ? nullptr : it->second.get();
}

// Falls back to the stock GUI font until WM_SETFONT gives one.
HFONT Font(Tree& t) { return t.font ? t.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// The derived height is the font height plus 3, or the icon height plus 2 if that is taller; e.g.
// a 13-pixel font with 16-pixel icons gives max(16, 18) = 18.
int RowHeight(Tree& t)
{
    if (t.itemHeight > 0)
        return t.itemHeight;
    int h = controls::detail::FontHeight(t.hwnd, Font(t)) + 3;
    int cx = 0, cy = 0;
    if (t.images && ImageList_GetIconSize(t.images, &cx, &cy))
        h = std::max(h, cy + 2);
    return h;
}

DWORD Style(Tree& t) { return static_cast<DWORD>(GetWindowLongPtr(t.hwnd, GWL_STYLE)); }
bool Expanded(const Item* item) { return item->state & TVIS_EXPANDED; }
bool HasChildren(const Item* item) { return !item->children.empty() || item->hasChildren == 1; }

// Counts ancestors below the root sentinel, so top-level items have depth 0 and their children
// depth 1.
int Depth(const Item* item)
{
    int depth = 0;
    for (const Item* p = item->parent; p && p->parent; p = p->parent)
        ++depth;
    return depth;
}

// Pre-order: each item, then the rows of its children when it is expanded. Collapsed subtrees add
// nothing.
void Rows(const Item& parent, std::vector<Item*>& rows)
{
    for (Item* child : parent.children) {
        rows.push_back(child);
        if (Expanded(child))
            Rows(*child, rows);
    }
}

// The list is rebuilt on each call, so its cost grows with the number of shown rows; callers that
// need it repeatedly keep one copy.
std::vector<Item*> Rows(Tree& t)
{
    std::vector<Item*> rows;
    Rows(t.root, rows);
    return rows;
}

int RowOf(Tree& t, const Item* item)
{
    const std::vector<Item*> rows = Rows(t);
    auto it = std::find(rows.begin(), rows.end(), item);
    // Returns -1 for an item hidden under a collapsed ancestor.
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int VisibleRows(Tree& t)
{
    RECT client;
    GetClientRect(t.hwnd, &client);
    // Counts whole rows only, and at least one: a 100-pixel client with 18-pixel rows gives 5.
    return std::max(1, (client.bottom - client.top) / RowHeight(t));
}

// Where the parts of a row lie, in client coordinates.
struct RowGeometry {
    RECT row;
    RECT button;
    RECT stateIcon;
    RECT icon;
    RECT label;
};

int TextWidth(Tree& t, const std::string& text)
{
    HDC dc = GetDC(t.hwnd);
    HGDIOBJ old = SelectObject(dc, Font(t));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(t.hwnd, dc);
    return size.cx;
}

// Lays a row out from left to right: indent and button cell, optional state icon, icon, label.
// E.g. indent 19, depth 1, TVS_LINESATROOT and no horizontal scroll give x = 38 and a button cell
// 19..38; a 16-pixel icon then spans 38..54 and the label starts at 57.
RowGeometry Geometry(Tree& t, const Item* item, int row)
{
    RowGeometry g;
    RECT client;
    GetClientRect(t.hwnd, &client);
    const int h = RowHeight(t);
    // Rows above top get a negative y, so geometry can be computed for rows that are off screen.
    const int y = (row - t.top) * h;
    g.row = {client.left, y, client.right, y + h};
    const bool rootLines = Style(t) & TVS_LINESATROOT;
    int x = -t.xOffset + (Depth(item) + (rootLines ? 1 : 0)) * t.indent;
    g.button = {x - t.indent, y, x, y + h};
    int cx = 0, cy = 0;
    // Has no width unless the item has a state image and a state list is set.
    g.stateIcon = {x, y, x, y + h};
    if (t.stateImages && ImageList_GetIconSize(t.stateImages, &cx, &cy) && (item->state & TVIS_STATEIMAGEMASK)) {
        g.stateIcon.right = x + cx;
        x += cx;
    }
    g.icon = {x, y, x, y + h};
    if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) {
        g.icon.right = x + cx;
        x += cx + 3;
    }
    // The label is 4 pixels wider than its text, leaving the 2-pixel margins that PaintRow draws
    // inside.
    g.label = {x, y, x + TextWidth(t, item->text) + 4, y + h};
    return g;
}

LRESULT Notify(Tree& t, NMHDR& header, UINT code) { return controls::detail::SendNotify(t.hwnd, header, code); }

// Fills the notification copy of an item. pszText points into the item's own string, so it is
// valid only while that item exists unchanged. A null item sets only the null handle.
void FillItem(const Item* item, TVITEM& out)
{
    out.hItem = Handle(item);
    if (!item)
        return;
    out.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_TEXT;
    out.state = item->state;
    out.stateMask = 0xFFFF;
    out.lParam = item->data;
    out.iImage = item->image;
    out.iSelectedImage = item->selectedImage;
    out.pszText = const_cast<char*>(item->text.c_str());
    out.cChildren = HasChildren(item) ? 1 : 0;
}

void UpdateScrollBars(Tree& t)
{
    const int rows = static_cast<int>(Rows(t).size());
    const int visible = VisibleRows(t);
    // E.g. 10 rows with 4 visible allow top 0 to 6; a top of 9 becomes 6.
    t.top = std::clamp(t.top, 0, std::max(0, rows - visible));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // With no rows the range is 0 to -1.
    si.nMax = rows - 1;
    si.nPage = static_cast<UINT>(visible);
    si.nPos = t.top;
    SetScrollInfo(t.hwnd, SB_VERT, &si, TRUE);
}

// Called after anything that changes the rows or their height: recomputes the scroll range and
// repaints everything.
void Changed(Tree& t)
{
    UpdateScrollBars(t);
    InvalidateRect(t.hwnd, nullptr, TRUE);
}

// Expands collapsed ancestors directly, without TVN_ITEMEXPANDING or TVN_ITEMEXPANDED, then
// scrolls only as far as needed. Returns whether any ancestor was expanded.
bool EnsureVisible(Tree& t, Item* item)
{
    bool expanded = false;
    for (Item* p = item->parent; p && p->parent; p = p->parent) {
        if (!Expanded(p)) {
            p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
            expanded = true;
        }
    }
    const int row = RowOf(t, item);
    const int visible = VisibleRows(t);
    // E.g. top 10 with 5 visible rows and the item at row 17 gives top 13, with the item on the
    // last visible row.
    if (row < t.top)
        t.top = row;
    else if (row >= t.top + visible)
        t.top = row - visible + 1;
    Changed(t);
    return expanded;
}

// Selects item, or clears the selection when item is null. Selecting the current item again sends
// nothing and returns true.
bool Select(Tree& t, Item* item, UINT action)
{
    if (item == t.selected)
        return true;
    NMTREEVIEW nm;
    nm.action = action;
    FillItem(t.selected, nm.itemOld);
    FillItem(item, nm.itemNew);
    // A nonzero reply to TVN_SELCHANGING keeps the old selection and makes Select return false.
    if (Notify(t, nm.hdr, TVN_SELCHANGING))
        return false;
    if (t.selected)
        t.selected->state &= ~TVIS_SELECTED;
    t.selected = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        // The new selection is scrolled into view, expanding its ancestors if needed.
        EnsureVisible(t, item);
    }
    // Filled again so that TVN_SELCHANGED carries the new state, with TVIS_SELECTED set.
    FillItem(t.selected, nm.itemNew);
    Notify(t, nm.hdr, TVN_SELCHANGED);
    InvalidateRect(t.hwnd, nullptr, TRUE);
    return true;
}

// Also true when item is ancestor itself.
bool Contains(const Item* ancestor, const Item* item)
{
    for (const Item* p = item; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// Returns false without notifying when the item is already in the requested state. Whether the
// item has children is not checked.
bool Expand(Tree& t, Item* item, UINT code)
{
    // The low two bits hold the action (collapse, expand or toggle); other flag bits are ignored.
    const UINT action = code & 0x3;
    const bool open = action == TVE_EXPAND || (action == TVE_TOGGLE && !Expanded(item));
    if (open == Expanded(item))
        return false;
    // Done before the expanding notification, so the selection moves even if the parent then
    // refuses the collapse.
    if (!open && t.selected && t.selected != item && Contains(item, t.selected))
        Select(t, item, TVC_UNKNOWN);  // a hidden selection moves up to the collapsed item
    NMTREEVIEW nm;
    nm.action = open ? TVE_EXPAND : TVE_COLLAPSE;
    FillItem(item, nm.itemNew);
    // A nonzero reply to TVN_ITEMEXPANDING leaves the state unchanged.
    if (Notify(t, nm.hdr, TVN_ITEMEXPANDING))
        return false;
    if (open)
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        item->state &= ~TVIS_EXPANDED;
    FillItem(item, nm.itemNew);
    Notify(t, nm.hdr, TVN_ITEMEXPANDED);
    Changed(t);
    return true;
}

// Deletes children first, last child first, so each child's TVN_DELETEITEM comes before its
// parent's while the parent still exists. Nothing is repainted here; callers follow with Changed.
void DeleteItem(Tree& t, Item* item)
{
    while (!item->children.empty())
        DeleteItem(t, item->children.back());
    NMTREEVIEW nm;
    FillItem(item, nm.itemOld);
    Notify(t, nm.hdr, TVN_DELETEITEM);
    // A deleted selection sends TVN_SELCHANGED with only itemOld filled, and no TVN_SELCHANGING is
    // sent, since the change cannot be refused.
    if (t.selected == item) {
        t.selected = nullptr;
        NMTREEVIEW changed;
        changed.action = TVC_UNKNOWN;
        FillItem(item, changed.itemOld);
        Notify(t, changed.hdr, TVN_SELCHANGED);
    }
    // Every borrowed pointer to the item is cleared before the map entry frees it.
    if (t.dropTarget == item)
        t.dropTarget = nullptr;
    if (t.pressItem == item)
        t.pressItem = nullptr;
    if (t.pendingEdit == item)
        t.pendingEdit = nullptr;
    if (t.editing == item && t.editor) {
        t.editing = nullptr;
        // The editor is destroyed without TVN_ENDLABELEDIT, since its item is going away.
        DestroyWindow(t.editor);
        t.editor = nullptr;
    }
    // The item is unlinked from its parent before its map entry is erased, which frees it; item
    // must not be used after the last line.
    auto& siblings = item->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), item));
    t.items.erase(item->id);
}

// Copies only the fields named in the mask; e.g. a mask of TVIF_TEXT alone leaves image, data and
// state as they were.
void SetItem(Item& item, const TVITEM& in)
{
    if (in.mask & TVIF_TEXT)
        item.text = in.pszText ? in.pszText : "";
    if (in.mask & TVIF_IMAGE)
        item.image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE)
        item.selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_PARAM)
        item.data = in.lParam;
    if (in.mask & TVIF_CHILDREN)
        item.hasChildren = in.cChildren;
    if (in.mask & TVIF_STATE) {
        // Selection and expansion go through their own calls; the other bits are set here.
        const UINT settable = in.stateMask & ~(TVIS_SELECTED);
        item.state = (item.state & ~settable) | (in.state & settable);
    }
}

// Returns the new handle, or null when hParent names no item.
HTREEITEM Insert(Tree& t, const TVINSERTSTRUCT& in)
{
    // Null and TVI_ROOT both mean the top level.
    Item* parent = in.hParent == TVI_ROOT || !in.hParent ? &t.root : Find(t, in.hParent);
    if (!parent)
        return nullptr;
    auto item = std::make_unique<Item>();
    item->id = t.nextId++;
    item->parent = parent;
    SetItem(*item, in.item);
    auto& siblings = parent->children;
    auto at = siblings.end();
    // TVI_FIRST puts the item first, and a sibling's handle puts it after that sibling. TVI_LAST,
    // and any value that names no sibling under this parent, appends it.
    if (in.hInsertAfter == TVI_FIRST) {
        at = siblings.begin();
    } else if (in.hInsertAfter && in.hInsertAfter != TVI_LAST && in.hInsertAfter != TVI_ROOT) {
        Item* after = Find(t, in.hInsertAfter);
        auto it = std::find(siblings.begin(), siblings.end(), after);
        if (it != siblings.end())
            at = it + 1;
    }
    Item* raw = item.get();
    siblings.insert(at, raw);
    // The map takes ownership last; raw stays valid because moving the unique_ptr does not move
    // the item.
    t.items[raw->id] = std::move(item);
    // An item under a collapsed parent adds no row, so the scroll range stays as it was; only
    // the parent's button may change. (Filling a collapsed folder stays linear this way.)
    bool shown = true;
    for (const Item* p = parent; shown && p != &t.root; p = p->parent)
        shown = Expanded(p);
    if (shown)
        Changed(t);
    else
        InvalidateRect(t.hwnd, nullptr, TRUE);
    return Handle(raw);
}

// Returns the item in the given TVGN relation to item, or null. The relations in the first switch
// ignore item.
Item* Next(Tree& t, Item* item, UINT relation)
{
    auto sibling = [](Item* i, int step) -> Item* {
        auto& list = i->parent->children;
        // Position of i among its siblings plus step; a result out of range gives null, e.g.
        // TVGN_NEXT on the last child.
        const auto at = std::find(list.begin(), list.end(), i) - list.begin() + step;
        return at >= 0 && at < static_cast<long>(list.size()) ? list[static_cast<std::size_t>(at)] : nullptr;
    };
    // The visible rows are listed only for the relations that ask about rows: walking the
    // family of an item must not cost a pass over the whole tree each step.
    std::vector<Item*> rows;
    bool listed = false;
    auto visible = [&]() -> const std::vector<Item*>& {
        if (!listed) {
            rows = Rows(t);
            listed = true;
        }
        return rows;
    };
    auto rowStep = [&](Item* i, int step) -> Item* {
        visible();
        auto it = std::find(rows.begin(), rows.end(), i);
        if (it == rows.end())
            return nullptr;
        const long at = (it - rows.begin()) + step;
        return at >= 0 && at < static_cast<long>(rows.size()) ? rows[static_cast<std::size_t>(at)] : nullptr;
    };
    switch (relation) {
    case TVGN_ROOT: return t.root.children.empty() ? nullptr : t.root.children.front();
    case TVGN_CARET: return t.selected;
    case TVGN_DROPHILITE: return t.dropTarget;
    case TVGN_FIRSTVISIBLE:
        // top indexes the rows list but can lie past its end if rows shrank before
        // UpdateScrollBars ran, hence the check.
        return t.top < static_cast<int>(visible().size()) ? rows[static_cast<std::size_t>(t.top)] : nullptr;
    case TVGN_LASTVISIBLE: return visible().empty() ? nullptr : rows.back();
    default: break;
    }
    if (!item)
        return relation == TVGN_CHILD ? Next(t, nullptr, TVGN_ROOT) : nullptr;
    switch (relation) {
    case TVGN_NEXT: return sibling(item, 1);
    case TVGN_PREVIOUS: return sibling(item, -1);
    // Top-level items report no parent rather than the sentinel.
    case TVGN_PARENT: return item->parent == &t.root ? nullptr : item->parent;
    case TVGN_CHILD: return item->children.empty() ? nullptr : item->children.front();
    case TVGN_NEXTVISIBLE: return rowStep(item, 1);
    case TVGN_PREVIOUSVISIBLE: return rowStep(item, -1);
    default: return nullptr;
    }
}

// Sets position flags and a handle for a client point. Points outside the client area get only
// side flags; points below the last row get TVHT_NOWHERE.
void HitTest(Tree& t, TVHITTESTINFO& info)
{
    info.hItem = nullptr;
    RECT client;
    GetClientRect(t.hwnd, &client);
    const POINT p = info.pt;
    info.flags = 0;
    if (p.y < client.top)
        info.flags |= TVHT_ABOVE;
    if (p.y >= client.bottom)
        info.flags |= TVHT_BELOW;
    if (p.x < client.left)
        info.flags |= TVHT_TOLEFT;
    if (p.x >= client.right)
        info.flags |= TVHT_TORIGHT;
    if (info.flags)
        return;
    const std::vector<Item*> rows = Rows(t);
    // E.g. top 3, 18-pixel rows and y = 40 give row 5.
    const int row = t.top + p.y / RowHeight(t);
    if (row < 0 || row >= static_cast<int>(rows.size())) {
        info.flags = TVHT_NOWHERE;
        return;
    }
    Item* item = rows[static_cast<std::size_t>(row)];
    info.hItem = Handle(item);
    const RowGeometry g = Geometry(t, item, row);
    // Tested from right to left. The button counts only where a button is drawn, with the same
    // conditions as in PaintRow.
    if (p.x >= g.label.right)
        info.flags = TVHT_ONITEMRIGHT;
    else if (p.x >= g.label.left)
        info.flags = TVHT_ONITEMLABEL;
    else if (p.x >= g.icon.left && p.x < g.icon.right)
        info.flags = TVHT_ONITEMICON;
    else if (p.x >= g.stateIcon.left && p.x < g.stateIcon.right)
        info.flags = TVHT_ONITEMSTATEICON;
    else if (p.x >= g.button.left && p.x < g.button.right && HasChildren(item) &&
             (Style(t) & TVS_HASBUTTONS) && (item->parent != &t.root || (Style(t) & TVS_LINESATROOT)))
        info.flags = TVHT_ONITEMBUTTON;
    else
        info.flags = TVHT_ONITEMINDENT;
}

// ---- label editing

constexpr UINT kEndEdit = WM_USER + 0x700;  // from the editor: wParam TRUE = cancelled

// Returns the editor window. Returns null when there is no item, an edit is already open, the
// parent refuses, or the item was deleted during the notification.
HWND BeginEdit(Tree& t, Item* item)
{
    if (!item || t.editor)
        return nullptr;
    NMTVDISPINFO info;
    FillItem(item, info.item);
    if (Notify(t, info.hdr, TVN_BEGINLABELEDIT))
        return nullptr;  // the parent refused
    // The TVN_BEGINLABELEDIT handler may have deleted the item.
    if (!t.items.count(item->id))
        return nullptr;
    EnsureVisible(t, item);
    const RowGeometry g = Geometry(t, item, RowOf(t, item));
    RECT r = g.label;
    // At least 16 pixels beyond the text and 60 pixels wide in all; e.g. a 30-pixel label gets a
    // 60-pixel editor.
    r.right = std::max(r.right + 16, r.left + 60);
    t.editing = item;
    // When done, the editor sends kEndEdit to the tree, with wParam telling whether the edit was
    // cancelled.
    t.editor = controls::CreateLabelEditor(t.hwnd, r, item->text.c_str(), Font(t), kEndEdit);
    if (t.editor)
        SetFocus(t.editor);
    return t.editor;
}

// Ends the open edit, sends TVN_ENDLABELEDIT and returns whether the new text was stored.
bool EndEdit(Tree& t, bool cancel)
{
    if (!t.editor)
        return false;
    HWND editor = t.editor;
    Item* item = t.editing;
    // The buffer is the text length plus one for the terminator, then trimmed; e.g. "abc" is read
    // into 4 bytes and 3 are kept.
    std::string text(static_cast<std::size_t>(GetWindowTextLength(editor)) + 1, '\0');
    GetWindowText(editor, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    // Cleared before notifying, so a call back into EndEdit or BeginEdit from the handler sees no
    // edit open.
    t.editor = nullptr;
    t.editing = nullptr;
    bool accepted = false;
    if (item && t.items.count(item->id)) {
        NMTVDISPINFO info;
        FillItem(item, info.item);
        // A cancel reports a null text, and the parent's reply is then ignored.
        info.item.pszText = cancel ? nullptr : text.data();
        info.item.cchTextMax = static_cast<int>(text.size());
        const LRESULT reply = Notify(t, info.hdr, TVN_ENDLABELEDIT);
        // A nonzero reply accepts the text, provided the item survived the notification.
        if (!cancel && reply && t.items.count(item->id)) {
            item->text = text;
            accepted = true;
        }
    }
    if (IsWindow(editor)) {
        // Focus goes back to the tree before the editor is destroyed, so that destroying the
        // editor does not leave no window with the focus.
        if (GetFocus() == editor)
            SetFocus(t.hwnd);
        DestroyWindow(editor);
    }
    InvalidateRect(t.hwnd, nullptr, TRUE);
    return accepted;
}

// ---- painting

void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color)
{
    // Every other pixel, on a fixed grid so lines of neighbouring rows join up.
    if (x1 == x2) {
        // The end point is excluded, and the parity of x + y chooses the pixels: a vertical line
        // at x = 3 sets y = 5, 7 and so on, but not 4 or 6.
        for (int y = std::min(y1, y2); y < std::max(y1, y2); ++y)
            if (((x1 + y) & 1) == 0)
                SetPixelV(dc, x1, y, color);
    } else {
        for (int x = std::min(x1, x2); x < std::max(x1, x2); ++x)
            if (((x + y1) & 1) == 0)
                SetPixelV(dc, x, y1, color);
    }
}

// Draws a 9-by-9 box centred in the button cell. The minus sign is always drawn; a vertical bar
// turns it into a plus while the item is collapsed.
void PaintButton(HDC dc, const RECT& cell, bool expanded)
{
    const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
    RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
    FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, cx - 2, cy, nullptr);
    LineTo(dc, cx + 3, cy);
    if (!expanded) {
        MoveToEx(dc, cx, cy - 2, nullptr);
        LineTo(dc, cx, cy + 3);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

// Draws lines, button, state image, icon and label, in that order, for the item on the given row.
void PaintRow(Tree& t, HDC dc, Item* item, int row)
{
    const RowGeometry g = Geometry(t, item, row);
    const DWORD style = Style(t);
    const COLORREF lineColor = GetSysColor(COLOR_GRAYTEXT);
    const int midY = (g.row.top + g.row.bottom) / 2;
    const bool atRoot = item->parent == &t.root;
    const bool showRootParts = !atRoot || (style & TVS_LINESATROOT);
    if ((style & TVS_HASLINES) && showRootParts) {
        const int cx = (g.button.left + g.button.right) / 2;
        // The vertical line stops at the middle for the last sibling and starts there for the
        // first top-level item, so lines do not run past the ends of the tree.
        const bool last = item->parent->children.back() == item;
        const bool first = atRoot && item->parent->children.front() == item;
        DottedLine(dc, cx, first ? midY : g.row.top, cx, last ? midY + 1 : g.row.bottom, lineColor);
        DottedLine(dc, cx, midY, g.button.right, midY, lineColor);
        // Continuation lines of the ancestors that have siblings below.
        int x = cx - t.indent;
        // x moves one indent left per level. An ancestor that is not its parent's last child has
        // siblings further down, so its line continues through this row.
        for (Item* p = item->parent; p && p->parent; p = p->parent, x -= t.indent) {
            // Without TVS_LINESATROOT, top-level items have no line column.
            if (p->parent == &t.root && !(style & TVS_LINESATROOT))
                break;
            if (p->parent->children.back() != p)
                DottedLine(dc, x, g.row.top, x, g.row.bottom, lineColor);
        }
    }
    if ((style & TVS_HASBUTTONS) && showRootParts && HasChildren(item))
        PaintButton(dc, g.button, Expanded(item));
    if (t.stateImages && (item->state & TVIS_STATEIMAGEMASK))
        ImageList_Draw(t.stateImages, static_cast<int>((item->state & TVIS_STATEIMAGEMASK) >> 12), dc, g.stateIcon.left,
                       g.row.top + 1, ILD_TRANSPARENT);
    if (t.images) {
        const bool selected = item == t.selected;
        ImageList_Draw(t.images, selected ? item->selectedImage : item->image, dc, g.icon.left, g.row.top + 1,
                       ILD_TRANSPARENT);
    }
    // An unfocused tree shows its selection only with TVS_SHOWSELALWAYS, in the button face
    // colour. A drop target takes the highlight from the selection.
    const bool selected = item == t.selected && (t.focused || (style & TVS_SHOWSELALWAYS));
    const bool dropped = item == t.dropTarget;
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    if (dropped || (selected && t.focused && !t.dropTarget)) {
        FillRect(dc, &g.label, GetSysColorBrush(COLOR_HIGHLIGHT));
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (selected && !t.dropTarget) {
        FillRect(dc, &g.label, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (item == t.selected && t.focused && !t.dropTarget)
        DrawFocusRect(dc, &g.label);
    SetTextColor(dc, text);
    SetBkMode(dc, TRANSPARENT);
    RECT label{g.label.left + 2, g.label.top, g.label.right - 2, g.label.bottom};
    DrawText(dc, item->text.c_str(), static_cast<int>(item->text.size()), &label,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void Paint(Tree& t, HDC dc)
{
    RECT client;
    GetClientRect(t.hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, Font(t));
    const std::vector<Item*> rows = Rows(t);
    // One row beyond the visible count is painted so that a partly shown last row is drawn.
    const int last = std::min(static_cast<int>(rows.size()), t.top + VisibleRows(t) + 1);
    for (int row = t.top; row < last; ++row)
        PaintRow(t, dc, rows[static_cast<std::size_t>(row)], row);
    SelectObject(dc, old);
}

// ---- input

void Scroll(Tree& t, int code)
{
    const int visible = VisibleRows(t);
    switch (code) {
    case SB_LINEUP: --t.top; break;
    case SB_LINEDOWN: ++t.top; break;
    case SB_PAGEUP: t.top -= visible; break;
    case SB_PAGEDOWN: t.top += visible; break;
    case SB_TOP: t.top = 0; break;
    // Changed clamps the value; e.g. 30 rows with 5 visible give top 25.
    case SB_BOTTOM: t.top = static_cast<int>(Rows(t).size()); break;
    // Thumb tracking and any other code leave the tree unchanged.
    default: return;
    }
    Changed(t);
}

void KeyDown(Tree& t, UINT key)
{
    NMTVKEYDOWN nm;
    nm.wVKey = static_cast<WORD>(key);
    // TVN_KEYDOWN is sent first and its reply is ignored; the key is handled in any case.
    Notify(t, nm.hdr, TVN_KEYDOWN);
    Item* current = t.selected;
    Item* target = nullptr;
    switch (key) {
    case VK_UP: target = current ? Next(t, current, TVGN_PREVIOUSVISIBLE) : nullptr; break;
    // With no selection, Down selects the first top-level item.
    case VK_DOWN: target = current ? Next(t, current, TVGN_NEXTVISIBLE) : Next(t, nullptr, TVGN_ROOT); break;
    case VK_HOME: target = Next(t, nullptr, TVGN_ROOT); break;
    case VK_END: target = Next(t, nullptr, TVGN_LASTVISIBLE); break;
    case VK_LEFT:
        // Left collapses an expanded item and otherwise moves to its parent. Right expands a
        // collapsed item with children and otherwise moves to its first child.
        if (current && Expanded(current))
            Expand(t, current, TVE_COLLAPSE);
        else if (current)
            target = Next(t, current, TVGN_PARENT);
        break;
    case VK_RIGHT:
        if (current && HasChildren(current) && !Expanded(current))
            Expand(t, current, TVE_EXPAND);
        else if (current)
            target = Next(t, current, TVGN_CHILD);
        break;
    case VK_F2:
        if (current && (Style(t) & TVS_EDITLABELS))
            BeginEdit(t, current);
        break;
    case VK_RETURN: {
        NMHDR header;
        Notify(t, header, NM_RETURN);
        break;
    }
    default: break;
    }
    // Keyboard moves go through Select, so the parent can refuse them.
    if (target)
        Select(t, target, TVC_BYKEYBOARD);
}

// A click on the selected label edits it half a second later, unless something else happens to
// the tree first: another press, the focus going elsewhere, or a double click.
void DropPendingEdit(Tree& t)
{
    if (!t.pendingEdit)
        return;
    KillTimer(t.hwnd, kEditTimer);
    t.pendingEdit = nullptr;
}

void ButtonDown(Tree& t, POINT p, bool right)
{
    // Any press drops a delayed edit, and an open editor is closed with its text kept.
    DropPendingEdit(t);
    TVHITTESTINFO hit;
    hit.pt = p;
    HitTest(t, hit);
    Item* item = Find(t, hit.hItem);
    if (t.editor)
        EndEdit(t, false);
    if (right) {
        NMHDR header;
        // A right press only notifies; it neither selects nor takes the focus.
        Notify(t, header, NM_RCLICK);
        return;
    }
    SetFocus(t.hwnd);
    // A press on a button toggles the item without selecting it or arming a drag.
    if (item && (hit.flags & TVHT_ONITEMBUTTON)) {
        Expand(t, item, TVE_TOGGLE);
        return;
    }
    // Only a press on the item's icon, label or state icon selects it and arms a drag; TVHT_ONITEM
    // covers these three.
    t.pressItem = item && (hit.flags & TVHT_ONITEM) ? item : nullptr;
    // Recorded before Select, so ButtonUp can tell a click on the item that was already selected.
    t.pressWasSelected = t.pressItem && t.pressItem == t.selected;
    t.pressPoint = p;
    t.dragArmed = t.pressItem != nullptr;
    if (t.pressItem) {
        Select(t, t.pressItem, TVC_BYMOUSE);
        // Capture keeps move and release messages coming if the pointer leaves the tree.
        SetCapture(t.hwnd);
    }
    NMHDR header;
    Notify(t, header, NM_CLICK);
}

void MouseMove(Tree& t, POINT p)
{
    if (!t.dragArmed || !t.pressItem || GetCapture() != t.hwnd)
        return;
    // A move of more than 4 pixels in either direction starts a drag; e.g. a move from (10, 10) to
    // (13, 15) does.
    if (std::abs(p.x - t.pressPoint.x) <= 4 && std::abs(p.y - t.pressPoint.y) <= 4)
        return;
    // Disarmed before notifying, so one press starts at most one drag. Capture is released whether
    // or not TVN_BEGINDRAG is sent.
    t.dragArmed = false;
    ReleaseCapture();
    if (Style(t) & TVS_DISABLEDRAGDROP)
        return;
    NMTREEVIEW nm;
    nm.action = 0;
    FillItem(t.pressItem, nm.itemNew);
    nm.ptDrag = t.pressPoint;
    // pressItem is cleared so that the release after the drag does not start an edit.
    t.pressItem = nullptr;
    Notify(t, nm.hdr, TVN_BEGINDRAG);
}

void ButtonUp(Tree& t, POINT p)
{
    // A release whose press the tree did not see ends a double click whose second press a
    // window class above it took (opening the item): no edit follows it.
    if (!t.pressItem && !t.dragArmed)
        DropPendingEdit(t);
    // True only when no drag started and the item was already selected before the press.
    const bool clickedAgain = t.dragArmed && t.pressWasSelected;
    Item* item = t.pressItem;
    t.dragArmed = false;
    t.pressItem = nullptr;
    if (GetCapture() == t.hwnd)
        ReleaseCapture();
    if (!clickedAgain || !item || !(Style(t) & TVS_EDITLABELS))
        return;
    TVHITTESTINFO hit;
    hit.pt = p;
    HitTest(t, hit);
    if (Find(t, hit.hItem) == item && (hit.flags & TVHT_ONITEMLABEL)) {
        t.pendingEdit = item;  // a click on the label of the item already selected
        // Waits the double-click time, so a second click within it arrives as WM_LBUTTONDBLCLK and
        // drops the edit.
        SetTimer(t.hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
    }
}

// Draws the item's icon and label onto a bitmap filled with the window colour and wraps it in a
// one-image list that the caller owns.
HIMAGELIST CreateDragImage(Tree& t, Item* item)
{
    if (!item)
        return nullptr;
    // A hidden item is laid out as if on row 0; only the widths are used.
    const RowGeometry g = Geometry(t, item, std::max(0, RowOf(t, item)));
    const int iconWidth = g.icon.right - g.icon.left;
    // E.g. a 16-pixel icon and a 50-pixel label give 16 + 50 + 3 = 69.
    const int width = iconWidth + (g.label.right - g.label.left) + (iconWidth ? 3 : 0);
    const int height = RowHeight(t);
    HDC screen = GetDC(t.hwnd);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, GetSysColorBrush(COLOR_WINDOW));
    if (t.images)
        ImageList_Draw(t.images, item->image, memory, 0, 1, ILD_TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(memory, Font(t));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, GetSysColor(COLOR_WINDOWTEXT));
    RECT label{width - (g.label.right - g.label.left) + 2, 0, width, height};
    DrawText(memory, item->text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(memory, oldFont);
    // The bitmap is deselected from the memory DC before it is added to the list and deleted.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    ReleaseDC(t.hwnd, screen);
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 0);
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
    return list;
}

LRESULT TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tree* tp = Of(hwnd);
    if (message == WM_NCCREATE) {
        auto tree = std::make_unique<Tree>();
        tree->hwnd = hwnd;
        Trees()[hwnd] = std::move(tree);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (!tp)
        return DefWindowProc(hwnd, message, wParam, lParam);
    Tree& t = *tp;
    switch (message) {
    // The Tree is freed on the window's last message; t must not be used afterwards.
    case WM_NCDESTROY: Trees().erase(hwnd); return 0;
    case WM_DESTROY:
        // Items are deleted while the window still exists, so the parent gets TVN_DELETEITEM for
        // each of them.
        while (!t.root.children.empty())
            DeleteItem(t, t.root.children.back());
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return controls::detail::PaintOrPrint(hwnd, wParam, [&](HDC dc) { Paint(t, dc); });
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: UpdateScrollBars(t); return 0;
    case WM_SETFONT:
        // The font is only borrowed. A nonzero lParam recomputes rows and scrolling with the new
        // height and repaints.
        t.font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            Changed(t);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(t.font);
    case WM_SETFOCUS: controls::detail::FocusChanged(hwnd, message, t.focused); return 0;
    case WM_KILLFOCUS:
        // The user went elsewhere (an opened item took the focus): a pending edit is dropped.
        DropPendingEdit(t);
        controls::detail::FocusChanged(hwnd, message, t.focused);
        return 0;
    case WM_GETDLGCODE: return 0x0001 | 0x0100;  // arrow keys and characters
    case WM_KEYDOWN: KeyDown(t, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN: ButtonDown(t, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false); return 0;
    case WM_RBUTTONDOWN: ButtonDown(t, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true); return 0;
    case WM_MOUSEMOVE: MouseMove(t, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_LBUTTONUP: ButtonUp(t, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_TIMER:
        if (wParam != kEditTimer)
            return DefWindowProc(hwnd, message, wParam, lParam);
        KillTimer(hwnd, kEditTimer);
        // The edit starts only if the clicked item is still selected and the style still allows
        // editing.
        if (t.pendingEdit && t.pendingEdit == t.selected && (Style(t) & TVS_EDITLABELS))
            BeginEdit(t, t.pendingEdit);
        t.pendingEdit = nullptr;
        return 0;
    case WM_LBUTTONDBLCLK: {
        DropPendingEdit(t);
        TVHITTESTINFO hit;
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        HitTest(t, hit);
        NMHDR header;
        // A nonzero reply to NM_DBLCLK stops the toggle.
        if (!Notify(t, header, NM_DBLCLK))
            if (Item* item = Find(t, hit.hItem); item && (hit.flags & TVHT_ONITEM))
                Expand(t, item, TVE_TOGGLE);
        return 0;
    }
    case WM_VSCROLL: Scroll(t, LOWORD(wParam)); return 0;
    case WM_HSCROLL:
        // Only line left and line right move the view, by one indent each, and the offset does not
        // go below 0.
        t.xOffset = std::max(0, t.xOffset + (LOWORD(wParam) == SB_LINELEFT ? -t.indent
                                             : LOWORD(wParam) == SB_LINERIGHT ? t.indent
                                                                              : 0));
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // Scrolls one row per wheel message, whatever the delta.
    case WM_MOUSEWHEEL: Scroll(t, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN); return 0;
    case WM_STYLECHANGED: Changed(t); return 0;
    case kEndEdit: EndEdit(t, wParam != 0); return 0;

    case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(Insert(t, *reinterpret_cast<TVINSERTSTRUCT*>(lParam)));
    case TVM_DELETEITEM: {
        HTREEITEM handle = reinterpret_cast<HTREEITEM>(lParam);
        // A null handle or TVI_ROOT deletes every item.
        if (!handle || handle == TVI_ROOT) {
            while (!t.root.children.empty())
                DeleteItem(t, t.root.children.back());
        } else if (Item* item = Find(t, handle)) {
            DeleteItem(t, item);
        } else {
            return FALSE;
        }
        Changed(t);
        return TRUE;
    }
    case TVM_EXPAND: {
        Item* item = Find(t, reinterpret_cast<HTREEITEM>(lParam));
        return item && Expand(t, item, static_cast<UINT>(wParam)) ? TRUE : FALSE;
    }
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        HTREEITEM handle;
        // The item handle arrives in the first bytes of the RECT buffer, which then receives the
        // result: the label when wParam is nonzero, the full row otherwise.
        std::memcpy(&handle, rect, sizeof handle);
        Item* item = Find(t, handle);
        const int row = item ? RowOf(t, item) : -1;
        if (row < 0)
            return FALSE;  // hidden under a collapsed parent
        const RowGeometry g = Geometry(t, item, row);
        *rect = wParam ? g.label : g.row;
        return TRUE;
    }
    // Counts every item, hidden ones included.
    case TVM_GETCOUNT: return static_cast<LRESULT>(t.items.size());
    case TVM_GETINDENT: return t.indent;
    case TVM_SETINDENT:
        // Indents below 8 pixels are raised to 8.
        t.indent = std::max(static_cast<int>(wParam), 8);
        Changed(t);
        return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t.stateImages : t.images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? t.stateImages : t.images;
        HIMAGELIST previous = slot;
        // The list is borrowed, and the previous one is returned to the caller.
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(t);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            Handle(Next(t, Find(t, reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam))));
    case TVM_SELECTITEM: {
        HTREEITEM handle = reinterpret_cast<HTREEITEM>(lParam);
        Item* item = Find(t, handle);
        // A null handle is accepted here and clears the selection or the drop highlight; an
        // unknown handle fails.
        if (handle && !item)
            return FALSE;
        if (wParam == TVGN_DROPHILITE) {
            if (t.dropTarget)
                t.dropTarget->state &= ~TVIS_DROPHILITED;
            t.dropTarget = item;
            if (item)
                item->state |= TVIS_DROPHILITED;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        if (wParam == TVGN_FIRSTVISIBLE && item) {
            EnsureVisible(t, item);
            // After EnsureVisible the item is put on the first row. Changed may lower top again
            // when too few rows follow it.
            t.top = RowOf(t, item);
            Changed(t);
            return TRUE;
        }
        return Select(t, item, TVC_UNKNOWN) ? TRUE : FALSE;
    }
    case TVM_GETITEM: {
        auto* out = reinterpret_cast<TVITEM*>(lParam);
        Item* item = out ? Find(t, out->hItem) : nullptr;
        if (!item)
            return FALSE;
        if (out->mask & TVIF_TEXT) {
            if (out->pszText && out->cchTextMax > 0) {
                // E.g. cchTextMax 8 with "Documents" copies "Documen" and a terminator.
                const std::size_t n = std::min(item->text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
                std::memcpy(out->pszText, item->text.data(), n);
                out->pszText[n] = '\0';
            }
        }
        if (out->mask & TVIF_IMAGE)
            out->iImage = item->image;
        if (out->mask & TVIF_SELECTEDIMAGE)
            out->iSelectedImage = item->selectedImage;
        if (out->mask & TVIF_PARAM)
            out->lParam = item->data;
        if (out->mask & TVIF_STATE)
            out->state = item->state & (out->stateMask ? out->stateMask : 0xFFFFu);
        if (out->mask & TVIF_CHILDREN)
            out->cChildren = HasChildren(item) ? 1 : 0;
        return TRUE;
    }
    case TVM_SETITEM: {
        auto* in = reinterpret_cast<TVITEM*>(lParam);
        Item* item = in ? Find(t, in->hItem) : nullptr;
        if (!item)
            return FALSE;
        SetItem(*item, *in);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        Item* item = Find(t, reinterpret_cast<HTREEITEM>(wParam));
        // lParam is the mask of state bits asked for.
        return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABEL:
        return reinterpret_cast<LRESULT>(BeginEdit(t, Find(t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(t.editor);
    case TVM_ENDEDITLABELNOW: return EndEdit(t, wParam != 0) ? TRUE : FALSE;
    case TVM_GETVISIBLECOUNT: return VisibleRows(t);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        HitTest(t, *info);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_CREATEDRAGIMAGE:
        return reinterpret_cast<LRESULT>(CreateDragImage(t, Find(t, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_ENSUREVISIBLE: {
        Item* item = Find(t, reinterpret_cast<HTREEITEM>(lParam));
        return item && EnsureVisible(t, item) ? TRUE : FALSE;
    }
    case TVM_SETITEMHEIGHT: {
        const int previous = RowHeight(t);
        // The low word is read as signed; 0 or a negative value returns to the derived height. The
        // previous effective height is returned.
        t.itemHeight = static_cast<int>(static_cast<short>(wParam)) > 0 ? static_cast<int>(wParam) : 0;
        Changed(t);
        return previous;
    }
    case TVM_GETITEMHEIGHT: return RowHeight(t);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {

void RegisterTreeView()
{
    // CS_DBLCLKS makes the window receive WM_LBUTTONDBLCLK, which drops a pending edit and toggles
    // items.
    detail::RegisterControlClass(WC_TREEVIEW, &TreeProc, CS_DBLCLKS);
}

} // namespace controls
