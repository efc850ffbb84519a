// The toolbar control (class TOOLBARCLASSNAME): a row of picture buttons and separators.
//
//   Layout      buttons left to right, wrapped into rows by TBSTATE_WRAP, by TB_SETROWS or (with
//               TBSTYLE_WRAPABLE) by the window's width
//   Painting    the classic look: etched separators, frames under the pointer (TBSTYLE_FLAT),
//               sunken pressed and checked buttons, embossed or own pictures when disabled
//   Mouse       hot tracking, pressing with capture, WM_COMMAND to the parent on release inside,
//               TBN_DROPDOWN for drop-down buttons
//   Tooltips    with TBSTYLE_TOOLTIPS one tool per button, whose text the parent gives
//               through TTN_GETDISPINFO
//   Messages    the TB_ messages
#include "platform/controls/ClassicLook.h"
#include "platform/controls/CommCtrl.h"
#include "platform/controls/ControlStyles.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <vector>

namespace {

// The picture size until TB_SETBITMAPSIZE or a normal image list (SetList) replaces it.
constexpr SIZE kDefaultBitmap{16, 15};
constexpr SIZE kDefaultPadding{8, 7};  // 24 x 22 buttons around the default pictures
constexpr int kSeparatorWidth = 8;
constexpr int kArrowWidth = 12;      // the arrow part of a drop-down button (TBSTYLE_EX_DRAWDDARROWS)
constexpr int kDividerHeight = 2;    // the etched line along the top without CCS_NODIVIDER

// One button or separator as given by a TBBUTTON record; Layout fills rect, and the TB_ messages
// change the rest.
struct Button {
    int image = 0;  // a separator's width when positive
    int command = 0;
    BYTE state = 0;
    BYTE style = 0;
    DWORD_PTR data = 0;
    // Kept from the record and handed back by TB_GETBUTTON and TBN_DROPDOWN; nothing here draws
    // it.
    INT_PTR string = 0;
    int cx = 0;  // a width of its own (TBIF_SIZE), 0 for the bar's
    RECT rect{};  // empty while hidden

    bool Separator() const { return (style & BTNS_SEP) != 0; }
    bool Hidden() const { return (state & TBSTATE_HIDDEN) != 0; }
    bool Enabled() const { return (state & TBSTATE_ENABLED) != 0; }
};

// Everything one toolbar window knows, created on WM_NCCREATE and erased on WM_NCDESTROY; hot and
// pressed are indexes into buttons, so they must be reset whenever buttons shift.
struct Bar {
    HWND hwnd = nullptr;
    HWND parent = nullptr;  // where commands and notifications go
    HWND tooltip = nullptr;
    std::vector<Button> buttons;
    HIMAGELIST images = nullptr;  // lists belong to whoever set them
    HIMAGELIST hotImages = nullptr;
    HIMAGELIST disabledImages = nullptr;
    SIZE bitmap = kDefaultBitmap;
    SIZE padding = kDefaultPadding;
    SIZE buttonSize{0, 0};  // 0: the picture plus the padding
    DWORD exStyle = 0;
    UINT structSize = sizeof(TBBUTTON);
    bool fixedRows = false;  // TB_SETROWS placed the row breaks; the width no longer wraps
    int rows = 1;
    int hot = -1;        // the button under the pointer
    int pressed = -1;    // the button held down (with the capture)
    bool arrowDown = false;  // the arrow part of `pressed` is down while its drop-down runs
    bool tracking = false;   // WM_MOUSELEAVE asked for
    std::vector<UINT_PTR> toolIds;  // the tooltip's tools, one per shown button
};

// Maps each live toolbar window to its state; the map owns the Bar, so a Bar reference dies with
// its entry on WM_NCDESTROY.
std::map<HWND, std::unique_ptr<Bar>>& Bars()
{
    static std::map<HWND, std::unique_ptr<Bar>> bars;
    return bars;
}

// Returns nullptr before WM_NCCREATE and after WM_NCDESTROY; handlers call it again after any
// message that might destroy the window rather than keep using an old reference.
Bar* Of(HWND hwnd)
{
    auto it = Bars().find(hwnd);
    return it == Bars().end() ? nullptr : it->second.get();
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

bool Valid(const Bar& b, int index) { return index >= 0 && index < static_cast<int>(b.buttons.size()); }

int IndexOf(const Bar& b, int command)
{
    for (std::size_t i = 0; i < b.buttons.size(); ++i)
        if (b.buttons[i].command == command)
            return static_cast<int>(i);
    return -1;
}

// ---- layout ----------------------------------------------------------------------------------

SIZE ButtonSize(const Bar& b)
{
    // TB_SETBUTTONSIZE's size counts only when both sides are positive; otherwise the size is
    // picture plus padding, 16 + 8 by 15 + 7 = 24 x 22 with the defaults.
    if (b.buttonSize.cx > 0 && b.buttonSize.cy > 0)
        return b.buttonSize;
    return SIZE{b.bitmap.cx + b.padding.cx, b.bitmap.cy + b.padding.cy};
}

// Both the button's BTNS_DROPDOWN and the bar's TBSTYLE_EX_DRAWDDARROWS are needed; without the
// extended style a drop-down button has no separate arrow part, and its whole face drops down
// (OnButtonDown).
bool HasArrow(const Bar& b, const Button& button)
{
    return (button.style & BTNS_DROPDOWN) && (b.exStyle & TBSTYLE_EX_DRAWDDARROWS);
}

// The horizontal room a visible entry takes: 24 + 12 = 36 for a default drop-down button with
// arrows, and 8 for a separator with image 0.
int WidthOf(const Bar& b, const Button& button)
{
    if (button.Separator())
        return button.image > 0 ? button.image : kSeparatorWidth;
    return (button.cx > 0 ? button.cx : ButtonSize(b).cx) + (HasArrow(b, button) ? kArrowWidth : 0);
}

int TopOf(HWND hwnd) { return Style(hwnd) & CCS_NODIVIDER ? 0 : kDividerHeight; }

RECT ArrowRect(const Button& button)
{
    return RECT{button.rect.right - kArrowWidth, button.rect.top, button.rect.right, button.rect.bottom};
}

// Registers one tool per shown non-separator button, keyed by command id, with the button's
// current rectangle and its text asked for through TTN_GETDISPINFO (ToolbarProc forwards that to
// the parent). It then deletes tools from the previous pass whose ids are gone, so an id still in
// use keeps its tool.
void SyncTools(Bar& b)
{
    if (!b.tooltip)
        return;
    std::vector<UINT_PTR> ids;
    for (const Button& button : b.buttons) {
        if (button.Separator() || button.Hidden())
            continue;
        TOOLINFO info;
        info.hwnd = b.hwnd;
        info.uId = static_cast<UINT_PTR>(static_cast<unsigned>(button.command));
        info.rect = button.rect;
        info.lpszText = LPSTR_TEXTCALLBACK;
        SendMessage(b.tooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));  // replaces the same id in place
        ids.push_back(info.uId);
    }
    for (UINT_PTR old : b.toolIds) {
        if (std::find(ids.begin(), ids.end(), old) != ids.end())
            continue;
        TOOLINFO info;
        info.hwnd = b.hwnd;
        info.uId = old;
        SendMessage(b.tooltip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
    }
    b.toolIds = std::move(ids);
}

// Places every button for a client `width`; a width of 0 or less never wraps.
void Layout(Bar& b, int width)
{
    // Entries flow left to right; a row breaks after an entry with TBSTATE_WRAP or, when wrapping
    // by width, before a button that would pass the edge. With TBSTYLE_WRAPABLE, width 60 and
    // 24-wide buttons, the third would end at 48 + 24 = 72 > 60, so it starts row 2 at x 0, y 2 +
    // 22 = 24.
    const int top = TopOf(b.hwnd);
    const int height = ButtonSize(b).cy;
    const bool wrapByWidth = (Style(b.hwnd) & TBSTYLE_WRAPABLE) && !b.fixedRows && width > 0;
    int x = 0, y = top;
    bool rowStarted = false, breakBefore = false;
    b.rows = 0;
    for (Button& button : b.buttons) {
        // Hidden buttons take no room, and their TBSTATE_WRAP is ignored because breakBefore is
        // only set further down.
        if (button.Hidden()) {
            button.rect = RECT{};
            continue;
        }
        const int w = WidthOf(b, button);
        // Separators never cause a width wrap, and the first entry of a row never wraps, so a
        // button wider than the bar still stays on the row it opens.
        const bool overflows = wrapByWidth && rowStarted && !button.Separator() && x + w > width;
        if (rowStarted && (breakBefore || overflows)) {
            x = 0;
            y += height;
            rowStarted = false;
        }
        breakBefore = (button.state & TBSTATE_WRAP) != 0;
        // A separator that would open a row after the first gets a zero-width rect and leaves
        // rowStarted false, so the next button begins at x 0; on the first row a separator is
        // placed normally.
        if (!rowStarted && button.Separator() && y > top) {
            button.rect = RECT{x, y, x, y + height};  // a separator never begins a row
            continue;
        }
        if (!rowStarted)
            ++b.rows;
        button.rect = RECT{x, y, x + w, y + height};
        x += w;
        rowStarted = true;
    }
    b.rows = std::max(b.rows, 1);
    SyncTools(b);
}

// Lays out for the current client width and repaints all of it; the TB_ handlers call this after
// any change that can move buttons.
void Relayout(Bar& b)
{
    RECT client;
    GetClientRect(b.hwnd, &client);
    Layout(b, client.right - client.left);
    InvalidateRect(b.hwnd, nullptr, TRUE);
}

// Uses the right and bottom edges of the visible entries, so the height includes the divider
// offset; the result is 0 x 0 when every button is hidden.
SIZE MaxSize(const Bar& b)
{
    SIZE size{0, 0};
    for (const Button& button : b.buttons) {
        if (button.Hidden())
            continue;
        size.cx = std::max<LONG>(size.cx, button.rect.right);
        size.cy = std::max<LONG>(size.cy, button.rect.bottom);
    }
    return size;
}

// Unless CCS_NOPARENTALIGN is set, spans the parent's client width at x 0, lays the buttons out
// for that width and sizes the window's height to them; CCS_NORESIZE keeps the window's place and
// size and only lays out.
void AutoSize(Bar& b)
{
    const DWORD style = Style(b.hwnd);
    RECT window;
    GetWindowRect(b.hwnd, &window);
    HWND parent = GetParent(b.hwnd);
    if (parent)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
    RECT area{0, 0, 0, 0};
    if (parent)
        GetClientRect(parent, &area);
    int x = window.left, y = window.top, width = window.right - window.left;
    if (!(style & CCS_NOPARENTALIGN) && parent) {
        x = 0;
        width = area.right;
    }
    Layout(b, width);
    if (style & CCS_NORESIZE) {
        InvalidateRect(b.hwnd, nullptr, TRUE);
        return;
    }
    // The height is at least the divider plus one row, e.g. 2 + 22 = 24 with no buttons.
    const int height = std::max<int>(MaxSize(b).cy, TopOf(b.hwnd) + ButtonSize(b).cy);
    if (!(style & CCS_NOPARENTALIGN) && parent) {
        // CCS_BOTTOM is compared whole because it shares a bit with CCS_NOMOVEY, which on its own
        // keeps the current y.
        if ((style & CCS_BOTTOM) == CCS_BOTTOM)
            y = area.bottom - height;
        else if (!(style & CCS_NOMOVEY))
            y = 0;
    }
    SetWindowPos(b.hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(b.hwnd, nullptr, TRUE);
}

// Rows of about equal length, the last row taking what is left.
void SetRows(Bar& b, int rows)
{
    // perRow is visible / rows rounded up: 10 visible in 4 rows gives (10 + 3) / 4 = 3, so wraps
    // follow the 3rd, 6th and 9th entries and the rows hold 3, 3, 3 and 1; a rows value of 0
    // counts as 1.
    int visible = 0;
    for (const Button& button : b.buttons)
        if (!button.Hidden())
            ++visible;
    const int perRow = std::max(1, (visible + std::max(rows, 1) - 1) / std::max(rows, 1));
    int placed = 0;
    for (Button& button : b.buttons) {
        button.state = static_cast<BYTE>(button.state & ~TBSTATE_WRAP);
        if (button.Hidden())
            continue;
        ++placed;
        if (placed % perRow == 0 && placed < visible)
            button.state |= TBSTATE_WRAP;
    }
    b.fixedRows = true;
    Relayout(b);
}

int HitTest(const Bar& b, POINT p)
{
    // A hit returns the button's index; a hit on a separator returns -1 minus its index, so
    // callers treat every negative result as no button.
    for (std::size_t i = 0; i < b.buttons.size(); ++i) {
        const Button& button = b.buttons[i];
        if (button.Hidden() || !PtInRect(&button.rect, p))
            continue;
        return button.Separator() ? -1 - static_cast<int>(i) : static_cast<int>(i);
    }
    // Off every button: -1 minus the nearest button's index (-1 when there is none).
    int nearest = -1;
    // Distance adds the horizontal and vertical gaps to the rect, each 0 when the point lies
    // within that span; right and bottom are exclusive, so x = right counts as 1 away. Ties keep
    // the earlier button.
    long best = LONG_MAX;
    for (std::size_t i = 0; i < b.buttons.size(); ++i) {
        const Button& button = b.buttons[i];
        if (button.Hidden() || button.Separator())
            continue;
        const long dx = std::max<long>({button.rect.left - p.x, 0L, p.x - button.rect.right + 1});
        const long dy = std::max<long>({button.rect.top - p.y, 0L, p.y - button.rect.bottom + 1});
        if (dx + dy < best) {
            best = dx + dy;
            nearest = static_cast<int>(i);
        }
    }
    // With no candidate, nearest stays -1 and the result is -1, the same value as for nearest
    // button 0.
    return -1 - std::max(nearest, 0);
}

// ---- painting --------------------------------------------------------------------------------

const std::vector<uint32_t>* Picture(HIMAGELIST list, int index)
{
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return nullptr;
    return &controls::ImagePixels(*list, static_cast<std::size_t>(index));
}

void PaintPicture(const Bar& b, const Button& button, HDC dc, const RECT& face, bool hot, bool down)
{
    // The disabled list serves a disabled button and the hot list a hot enabled one, each only if
    // it holds this picture; otherwise the normal list is used.
    HIMAGELIST list = b.images;
    if (!button.Enabled() && Picture(b.disabledImages, button.image))
        list = b.disabledImages;
    else if (button.Enabled() && hot && Picture(b.hotImages, button.image))
        list = b.hotImages;
    const std::vector<uint32_t>* pixels = Picture(list, button.image);
    if (!pixels)
        return;
    // The picture is centred in the face: a face of 0..24 with 16-wide pictures gives x = (0 + 24
    // - 16) / 2 = 4; pressed or checked shifts it one pixel down and right.
    int x = (face.left + face.right - list->cx) / 2, y = (face.top + face.bottom - list->cy) / 2;
    if (down) {
        ++x;
        ++y;
    }
    if (button.Enabled() || list == b.disabledImages)
        controls::DrawPixels(dc, x, y, list->cx, list->cy, *pixels);
    else
        classic::EmbossedPicture(dc, x, y, list->cx, list->cy, *pixels);
}

void PaintButton(const Bar& b, int index, HDC dc, bool flat)
{
    // A separator draws an etched vertical line near its middle, but only under TBSTYLE_FLAT and
    // only when Layout has not collapsed it to zero width.
    const Button& button = b.buttons[static_cast<std::size_t>(index)];
    if (button.Separator()) {
        if (flat && button.rect.right > button.rect.left)
            classic::EtchedLine(dc, (button.rect.left + button.rect.right) / 2 - 1, button.rect.top + 1,
                                button.rect.bottom - button.rect.top - 2, true);
        return;
    }
    const bool enabled = button.Enabled();
    // Hot highlighting needs TBSTYLE_FLAT or a hot image list; a disabled button is never hot.
    const bool hot = enabled && index == b.hot && (flat || b.hotImages);
    const bool checked = (button.state & TBSTATE_CHECKED) != 0;
    const bool arrowDown = index == b.pressed && b.arrowDown;
    // While the arrow part is held, the face is not drawn as down even if TBSTATE_PRESSED is set.
    const bool down = enabled && (button.state & TBSTATE_PRESSED) && !arrowDown;
    RECT face = button.rect;
    RECT arrow{};
    if (HasArrow(b, button)) {
        arrow = ArrowRect(button);
        face.right = arrow.left;
    }
    if (checked && !down && !hot) {
        RECT inside = face;
        InflateRect(&inside, -1, -1);
        classic::CheckedFace(dc, inside);
    }
    classic::ToolButtonFrame(dc, face, flat, hot || arrowDown, down || checked);
    PaintPicture(b, button, dc, face, hot, down || checked);
    if (arrow.right > arrow.left) {
        // The arrow's glyph moves one pixel down and right while the arrow part is the part held.
        classic::ToolButtonFrame(dc, arrow, flat, hot || down, arrowDown);
        RECT glyph = arrow;
        if (arrowDown)
            OffsetRect(&glyph, 1, 1);
        classic::DropDownGlyph(dc, glyph, enabled);
    }
}

void Paint(const Bar& b, HDC dc)
{
    RECT client;
    GetClientRect(b.hwnd, &client);
    // Fills the whole client area, which is why WM_ERASEBKGND does nothing.
    classic::Fill(dc, client, GetSysColor(COLOR_BTNFACE));
    const DWORD style = Style(b.hwnd);
    if (!(style & CCS_NODIVIDER))
        classic::EtchedLine(dc, 0, 0, client.right, false);
    for (std::size_t i = 0; i < b.buttons.size(); ++i)
        if (!b.buttons[i].Hidden())
            PaintButton(b, static_cast<int>(i), dc, (style & TBSTYLE_FLAT) != 0);
}

void InvalidateButton(const Bar& b, int index)
{
    if (!Valid(b, index))
        return;
    const RECT r = b.buttons[static_cast<std::size_t>(index)].rect;
    InvalidateRect(b.hwnd, &r, TRUE);
}

// ---- buttons and notifications ---------------------------------------------------------------

Button FromRecord(const TBBUTTON& record)
{
    Button button;
    button.image = record.iBitmap;
    button.command = record.idCommand;
    button.state = record.fsState;
    button.style = record.fsStyle;
    button.data = record.dwData;
    button.string = record.iString;
    return button;
}

TBBUTTON ToRecord(const Button& button)
{
    TBBUTTON record;
    record.iBitmap = button.image;
    record.idCommand = button.command;
    record.fsState = button.state;
    record.fsStyle = button.style;
    record.dwData = button.data;
    record.iString = button.string;
    return record;
}

LRESULT SendDropDown(Bar& b, int index)
{
    // Tells the parent through TBN_DROPDOWN, with idFrom set to the toolbar's control id; returns
    // the parent's answer, or 0 when there is no parent.
    const Button& button = b.buttons[static_cast<std::size_t>(index)];
    NMTOOLBAR note;
    note.hdr.hwndFrom = b.hwnd;
    note.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(b.hwnd));
    note.hdr.code = TBN_DROPDOWN;
    note.iItem = button.command;
    note.tbButton = ToRecord(button);
    note.rcButton = button.rect;
    return b.parent ? SendMessage(b.parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note)) : 0;
}

void SendCommand(HWND hwnd, HWND parent, int command)
{
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), static_cast<WORD>(BN_CLICKED)), reinterpret_cast<LPARAM>(hwnd));
}

// A click's effect on the state: check buttons toggle; a group's button stays checked and
// clears the others of its run of group buttons.
void ToggleCheck(Bar& b, int index)
{
    Button& button = b.buttons[static_cast<std::size_t>(index)];
    if (!(button.style & BTNS_CHECK))
        return;
    // BTNS_CHECKGROUP includes the BTNS_CHECK bit, so it is compared whole. The run ends at the
    // first neighbour that is not a group button, a separator included: with buttons 2 to 5
    // grouped, clicking 4 clears 2, 3 and 5.
    if ((button.style & BTNS_CHECKGROUP) != BTNS_CHECKGROUP) {
        button.state ^= TBSTATE_CHECKED;
        return;
    }
    auto inGroup = [&](int i) { return Valid(b, i) && (b.buttons[static_cast<std::size_t>(i)].style & BTNS_CHECKGROUP) == BTNS_CHECKGROUP; };
    for (int i = index - 1; inGroup(i); --i) {
        b.buttons[static_cast<std::size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
        InvalidateButton(b, i);
    }
    for (int i = index + 1; inGroup(i); ++i) {
        b.buttons[static_cast<std::size_t>(i)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
        InvalidateButton(b, i);
    }
    button.state |= TBSTATE_CHECKED;
}

// Repaints the old and the new hot button; nothing happens when the index is unchanged.
void SetHot(Bar& b, int index)
{
    if (index == b.hot)
        return;
    InvalidateButton(b, b.hot);
    b.hot = index;
    InvalidateButton(b, b.hot);
}

// Lets go of the held button by clearing its pressed look and the drop-down flag; capture is left
// to the callers.
void Release(Bar& b)
{
    if (b.pressed < 0)
        return;
    if (Valid(b, b.pressed))
        b.buttons[static_cast<std::size_t>(b.pressed)].state &= static_cast<BYTE>(~TBSTATE_PRESSED);
    InvalidateButton(b, b.pressed);
    b.pressed = -1;
    b.arrowDown = false;
}

void RelayToTip(const Bar& b, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!b.tooltip)
        return;
    MSG msg;
    msg.hwnd = b.hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendMessage(b.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void OnMouseMove(Bar& b, POINT p)
{
    // Asks once for WM_MOUSELEAVE; WM_MOUSELEAVE clears tracking, so the next move asks again.
    if (!b.tracking) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = b.hwnd;
        b.tracking = TrackMouseEvent(&track) != FALSE;
    }
    const int hit = HitTest(b, p);
    const bool onButton = hit >= 0 && b.buttons[static_cast<std::size_t>(hit)].Enabled();
    SetHot(b, onButton ? hit : -1);
    // Skipped while the arrow part is held, because that hold lasts only for the synchronous
    // TBN_DROPDOWN call.
    if (b.pressed >= 0 && !b.arrowDown) {
        // A held button looks pressed only while the pointer is over it.
        Button& held = b.buttons[static_cast<std::size_t>(b.pressed)];
        const bool inside = PtInRect(&held.rect, p) != FALSE;
        const BYTE state = static_cast<BYTE>(inside ? held.state | TBSTATE_PRESSED : held.state & ~TBSTATE_PRESSED);
        if (state != held.state) {
            held.state = state;
            InvalidateButton(b, b.pressed);
        }
    }
}

void OnButtonDown(HWND hwnd, Bar& b, POINT p)
{
    const int index = HitTest(b, p);
    if (index < 0 || !b.buttons[static_cast<std::size_t>(index)].Enabled())
        return;
    Button& button = b.buttons[static_cast<std::size_t>(index)];
    if (button.style & BTNS_DROPDOWN) {
        // With separate arrows, only a click on the arrow part drops down, and a click on the face
        // falls through to an ordinary press; without them, the whole button drops down.
        const bool onArrow = HasArrow(b, button) && p.x >= ArrowRect(button).left;
        if (onArrow || !HasArrow(b, button)) {
            b.pressed = index;
            b.arrowDown = onArrow;
            if (!onArrow)
                button.state |= TBSTATE_PRESSED;
            InvalidateButton(b, index);
            UpdateWindow(hwnd);
            const LRESULT answer = SendDropDown(b, index);  // may run a menu, or destroy us
            // b may be gone by now, so the state is looked up again and nothing from the old
            // reference is used.
            Bar* still = Of(hwnd);
            if (!still)
                return;
            Release(*still);
            // Only a face drop-down whose parent answered TBDDRET_TREATPRESSED becomes a click,
            // and only if that index still exists and is enabled; no check toggling happens on
            // this path.
            if (onArrow || answer != TBDDRET_TREATPRESSED || !Valid(*still, index))
                return;
            Button& again = still->buttons[static_cast<std::size_t>(index)];
            if (again.Enabled())
                SendCommand(hwnd, still->parent, again.command);
            return;
        }
    }
    b.pressed = index;
    b.arrowDown = false;
    button.state |= TBSTATE_PRESSED;
    InvalidateButton(b, index);
    SetCapture(hwnd);
}

void OnButtonUp(HWND hwnd, Bar& b, POINT p)
{
    if (b.pressed < 0)
        return;
    const int index = b.pressed;
    // Whether the release lands on the held button decides whether it counts as a click.
    const bool inside = PtInRect(&b.buttons[static_cast<std::size_t>(index)].rect, p) != FALSE;
    Release(b);
    // ReleaseCapture sends WM_CAPTURECHANGED, whose Release finds nothing held, and it can run
    // other handlers, so the Bar is looked up again afterwards.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    Bar* still = Of(hwnd);
    if (!still || !inside || !Valid(*still, index) || !still->buttons[static_cast<std::size_t>(index)].Enabled())
        return;
    ToggleCheck(*still, index);
    InvalidateButton(*still, index);
    SendCommand(hwnd, still->parent, still->buttons[static_cast<std::size_t>(index)].command);
}

// ---- messages --------------------------------------------------------------------------------

// Changes a button's state bits; TRUE when the command was found.
LRESULT ChangeState(Bar& b, WPARAM command, BYTE bit, bool on)
{
    const int index = IndexOf(b, static_cast<int>(command));
    if (index < 0)
        return FALSE;
    Button& button = b.buttons[static_cast<std::size_t>(index)];
    const BYTE before = button.state;
    button.state = static_cast<BYTE>(on ? button.state | bit : button.state & ~bit);
    // Returns TRUE even when the bit already had the requested value, and repaints nothing in that
    // case.
    if (button.state == before)
        return TRUE;
    // Disabling the held button lets go of it, so a later button-up sends no command.
    if (bit == TBSTATE_ENABLED && !on && index == b.pressed)
        Release(b);
    // Hiding a button or moving a row break changes the layout; any other bit needs only this
    // button repainted.
    if ((before ^ button.state) & (TBSTATE_HIDDEN | TBSTATE_WRAP))
        Relayout(b);
    else
        InvalidateButton(b, index);
    return TRUE;
}

LRESULT IsState(const Bar& b, WPARAM command, BYTE bit)
{
    const int index = IndexOf(b, static_cast<int>(command));
    return index >= 0 ? b.buttons[static_cast<std::size_t>(index)].state & bit : 0;
}

LRESULT SetState(Bar& b, WPARAM command, BYTE state)
{
    const int index = IndexOf(b, static_cast<int>(command));
    if (index < 0)
        return FALSE;
    Button& button = b.buttons[static_cast<std::size_t>(index)];
    const BYTE before = button.state;
    button.state = state;
    if (!(state & TBSTATE_ENABLED) && index == b.pressed)
        Release(b);
    if ((before ^ state) & (TBSTATE_HIDDEN | TBSTATE_WRAP))
        Relayout(b);
    else
        InvalidateButton(b, index);
    return TRUE;
}

LRESULT Insert(Bar& b, int at, const TBBUTTON* records, int count)
{
    // A null array or a negative count inserts nothing; a count of 0 still lays out again.
    if (!records || count < 0)
        return FALSE;
    // An out-of-range position appends when too large and inserts at the front when negative.
    at = std::clamp(at, 0, static_cast<int>(b.buttons.size()));
    std::vector<Button> added;
    for (int i = 0; i < count; ++i)
        added.push_back(FromRecord(records[i]));
    b.buttons.insert(b.buttons.begin() + at, added.begin(), added.end());
    b.hot = -1;
    Release(b);
    Relayout(b);
    return TRUE;
}

LRESULT ButtonInfo(Bar& b, UINT message, WPARAM wParam, TBBUTTONINFO* info)
{
    // TB_GETBUTTONINFO answers -1 on failure and the button's index on success; TB_SETBUTTONINFO
    // answers FALSE or TRUE.
    if (!info || info->cbSize < sizeof(TBBUTTONINFO))
        return message == TB_GETBUTTONINFO ? -1 : FALSE;
    // TBIF_BYINDEX makes wParam an index; otherwise wParam is a command, found with IndexOf.
    const int index = info->dwMask & TBIF_BYINDEX ? static_cast<int>(wParam) : IndexOf(b, static_cast<int>(wParam));
    if (!Valid(b, index))
        return message == TB_GETBUTTONINFO ? -1 : FALSE;
    Button& button = b.buttons[static_cast<std::size_t>(index)];
    const DWORD mask = info->dwMask;
    if (message == TB_GETBUTTONINFO) {
        if (mask & TBIF_COMMAND)
            info->idCommand = button.command;
        if (mask & TBIF_IMAGE)
            info->iImage = button.image;
        if (mask & TBIF_STATE)
            info->fsState = button.state;
        if (mask & TBIF_STYLE)
            info->fsStyle = button.style;
        if (mask & TBIF_LPARAM)
            info->lParam = button.data;
        // The width reported is the laid-out one, so a hidden button reports 0 and a drop-down
        // button includes its arrow part.
        if (mask & TBIF_SIZE)
            info->cx = static_cast<WORD>(button.rect.right - button.rect.left);
        if ((mask & TBIF_TEXT) && info->pszText && info->cchText > 0)
            info->pszText[0] = '\0';
        return index;
    }
    if (mask & TBIF_COMMAND)
        button.command = info->idCommand;
    if (mask & TBIF_IMAGE)
        button.image = info->iImage;
    if (mask & TBIF_STATE)
        button.state = info->fsState;
    if (mask & TBIF_STYLE)
        button.style = info->fsStyle;
    if (mask & TBIF_LPARAM)
        button.data = info->lParam;
    if (mask & TBIF_SIZE)
        button.cx = info->cx;
    if (index == b.pressed && !button.Enabled())
        Release(b);
    // Always lays out again, since a command, style, state or size change can move buttons or
    // tools.
    Relayout(b);
    return TRUE;
}

LRESULT SetList(Bar& b, HIMAGELIST& slot, LPARAM lParam, bool sizesButtons)
{
    // Stores the handle as given and returns the previous one; a null list empties the slot and
    // leaves the picture size as it was.
    HIMAGELIST old = slot;
    slot = reinterpret_cast<HIMAGELIST>(lParam);
    if (sizesButtons && slot)
        b.bitmap = SIZE{slot->cx, slot->cy};  // the pictures' size follows the normal list
    Relayout(b);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT TbMessage(HWND hwnd, Bar& b, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // For all four state-setting messages, wParam is the command and LOWORD(lParam) is the on/off
    // flag.
    case TB_ENABLEBUTTON: return ChangeState(b, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return ChangeState(b, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return ChangeState(b, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: return ChangeState(b, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED: return IsState(b, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED: return IsState(b, wParam, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED: return IsState(b, wParam, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN: return IsState(b, wParam, TBSTATE_HIDDEN);
    case TB_SETSTATE: return SetState(b, wParam, static_cast<BYTE>(LOWORD(lParam)));
    case TB_GETSTATE: {
        const int index = IndexOf(b, static_cast<int>(wParam));
        return index >= 0 ? b.buttons[static_cast<std::size_t>(index)].state : -1;
    }
    // wParam is the number of TBBUTTON records at lParam; they are appended after the last button.
    case TB_ADDBUTTONS:
        return Insert(b, static_cast<int>(b.buttons.size()), reinterpret_cast<const TBBUTTON*>(lParam),
                      static_cast<int>(wParam));
    case TB_INSERTBUTTON: return Insert(b, static_cast<int>(wParam), reinterpret_cast<const TBBUTTON*>(lParam), 1);
    // Deletes by index; the held and hot buttons are let go first because the indexes after the
    // deleted one shift.
    case TB_DELETEBUTTON: {
        const int index = static_cast<int>(wParam);
        if (!Valid(b, index))
            return FALSE;
        Release(b);
        b.hot = -1;
        b.buttons.erase(b.buttons.begin() + index);
        Relayout(b);
        return TRUE;
    }
    case TB_GETBUTTON: {
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        if (!out || !Valid(b, static_cast<int>(wParam)))
            return FALSE;
        *out = ToRecord(b.buttons[wParam]);
        return TRUE;
    }
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(b.buttons.size());
    case TB_COMMANDTOINDEX: return IndexOf(b, static_cast<int>(wParam));
    // TB_GETITEMRECT takes an index and TB_GETRECT a command; a hidden button has no rect, so the
    // call fails.
    case TB_GETITEMRECT:
    case TB_GETRECT: {
        const int index = message == TB_GETRECT ? IndexOf(b, static_cast<int>(wParam)) : static_cast<int>(wParam);
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!out || !Valid(b, index) || b.buttons[static_cast<std::size_t>(index)].Hidden())
            return FALSE;
        *out = b.buttons[static_cast<std::size_t>(index)].rect;
        return TRUE;
    }
    case TB_BUTTONSTRUCTSIZE:
        // Arrays are always read as this build's TBBUTTON: callers pass its size as they knew it.
        b.structSize = static_cast<UINT>(wParam);
        return 0;
    case TB_SETBUTTONSIZE:
        // Width goes in the low word and height in the high word; a 0 in either returns to picture
        // plus padding.
        b.buttonSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Relayout(b);
        return TRUE;
    case TB_SETBITMAPSIZE:
        b.bitmap = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Relayout(b);
        return TRUE;
    case TB_GETBUTTONSIZE: {
        const SIZE size = ButtonSize(b);
        return MAKELONG(size.cx, size.cy);
    }
    case TB_AUTOSIZE: AutoSize(b); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(b.tooltip);
    case TB_SETPARENT: {
        // Changes where WM_COMMAND, TBN_DROPDOWN and the tooltip's questions go; returns the
        // previous window.
        HWND old = b.parent;
        b.parent = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETROWS: {
        // lParam, when given, receives the extent of the new rows from MaxSize.
        SetRows(b, LOWORD(wParam));
        if (auto* out = reinterpret_cast<RECT*>(lParam)) {
            const SIZE size = MaxSize(b);
            *out = RECT{0, 0, size.cx, size.cy};
        }
        return 0;
    }
    case TB_GETROWS: return b.rows;
    case TB_GETBITMAP: {
        const int index = IndexOf(b, static_cast<int>(wParam));
        return index >= 0 ? b.buttons[static_cast<std::size_t>(index)].image : 0;
    }
    case TB_SETIMAGELIST: return SetList(b, b.images, lParam, true);
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(b.images);
    case TB_SETHOTIMAGELIST: return SetList(b, b.hotImages, lParam, false);
    case TB_GETHOTIMAGELIST: return reinterpret_cast<LRESULT>(b.hotImages);
    case TB_SETDISABLEDIMAGELIST: return SetList(b, b.disabledImages, lParam, false);
    case TB_GETDISABLEDIMAGELIST: return reinterpret_cast<LRESULT>(b.disabledImages);
    case TB_GETBUTTONINFO:
    case TB_SETBUTTONINFO: return ButtonInfo(b, message, wParam, reinterpret_cast<TBBUTTONINFO*>(lParam));
    case TB_HITTEST: {
        const auto* p = reinterpret_cast<const POINT*>(lParam);
        return p ? HitTest(b, *p) : -1;
    }
    case TB_GETHOTITEM: return b.hot;
    case TB_GETMAXSIZE: {
        auto* out = reinterpret_cast<SIZE*>(lParam);
        if (!out)
            return FALSE;
        *out = MaxSize(b);
        return TRUE;
    }
    case TB_SETEXTENDEDSTYLE: {
        const DWORD old = b.exStyle;
        // Replaces the extended style whole and lays out again, since TBSTYLE_EX_DRAWDDARROWS
        // changes button widths.
        b.exStyle = static_cast<DWORD>(lParam);
        Relayout(b);
        return old;
    }
    case TB_GETEXTENDEDSTYLE: return b.exStyle;
    case TB_GETPADDING: return MAKELONG(b.padding.cx, b.padding.cy);
    case TB_SETPADDING: {
        const LRESULT old = MAKELONG(b.padding.cx, b.padding.cy);
        // Returns the old padding packed like TB_GETPADDING; the new padding takes effect only
        // while TB_SETBUTTONSIZE has not fixed the size.
        b.padding = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Relayout(b);
        return old;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

HWND CreateTooltip(HWND toolbar)
{
    // A topmost popup owned by the toolbar, with TTS_NOPREFIX; ToolbarProc destroys it on
    // WM_DESTROY.
    return CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, toolbar, nullptr,
                          nullptr, nullptr);
}

LRESULT ToolbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The Bar is created on WM_NCCREATE, before the other creation messages, and takes the parent
    // from CREATESTRUCT as the target for notifications; messages that arrive before it, or after
    // WM_NCDESTROY, go straight to DefWindowProc.
    if (message == WM_NCCREATE) {
        auto bar = std::make_unique<Bar>();
        bar->hwnd = hwnd;
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        bar->parent = cs ? cs->hwndParent : nullptr;
        Bars()[hwnd] = std::move(bar);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    Bar* bp = Of(hwnd);
    if (!bp)
        return DefWindowProc(hwnd, message, wParam, lParam);
    Bar& b = *bp;
    switch (message) {
    case WM_CREATE:
        // The tooltip exists only if TBSTYLE_TOOLTIPS is set at creation; a later style change
        // does not add one.
        if (Style(hwnd) & TBSTYLE_TOOLTIPS)
            b.tooltip = CreateTooltip(hwnd);
        return 0;
    case WM_DESTROY:
        if (b.tooltip && IsWindow(b.tooltip))
            DestroyWindow(b.tooltip);
        b.tooltip = nullptr;
        return 0;
    // Erasing the entry frees the Bar, so no handler may touch b after this.
    case WM_NCDESTROY: Bars().erase(hwnd); return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return controls::detail::PaintOrPrint(hwnd, wParam, [&](HDC dc) { Paint(b, dc); });
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Layout(b, LOWORD(lParam)); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_STYLECHANGED: Relayout(b); return 0;
    case WM_MOUSEMOVE:
        RelayToTip(b, message, wParam, lParam);
        OnMouseMove(b, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        b.tracking = false;
        SetHot(b, -1);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        RelayToTip(b, WM_LBUTTONDOWN, wParam, lParam);
        OnButtonDown(hwnd, b, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        RelayToTip(b, message, wParam, lParam);
        OnButtonUp(hwnd, b, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        RelayToTip(b, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // WM_CAPTURECHANGED's lParam is the window gaining the capture; losing it to another
        // window lets go of the held button, while WM_CANCELMODE always does so and also drops the
        // capture if the toolbar holds it.
        if (reinterpret_cast<HWND>(lParam) != hwnd || message == WM_CANCELMODE)
            Release(b);
        if (message == WM_CANCELMODE && GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_NOTIFY: {
        // The tooltip's questions go on to the parent, who knows the commands' texts.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->hwndFrom == b.tooltip && b.parent)
            return SendMessage(b.parent, WM_NOTIFY, wParam, lParam);
        return 0;
    }
    default:
        if (message >= WM_USER && message < WM_USER + 0x100)
            return TbMessage(hwnd, b, message, wParam, lParam);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {

void RegisterToolbar()
{
    // Must run before any window of TOOLBARCLASSNAME is created; every such window then uses
    // ToolbarProc.
    detail::RegisterControlClass(TOOLBARCLASSNAME, &ToolbarProc);
}

} // namespace controls
