// The combo box: a drop-down list under an edit field (CBS_DROPDOWN) or under a face that
// shows the selection (CBS_DROPDOWNLIST). The items live in a list box that pops up below the
// combo box; its height comes from the height the combo box is created or sized with. Owner-drawn entries are
// drawn by the parent with ODT_COMBOBOX.
#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <string>

namespace controls::detail {
namespace {

// Per-window state, created on WM_NCCREATE and erased on WM_NCDESTROY. A null font means
// DefaultFont. The list is the popup list box; edit exists only for CBS_DROPDOWN. dropHeight caps
// the open list's height, and droppedWidth is a minimum width, where 0 means the combo box's own
// width. dropped is true from DropDown until CloseUp. selectionWhenDropped is the selection to
// restore on cancel and to compare against on accept.
struct ComboState {
    HFONT font = nullptr;
    HWND list = nullptr;
    HWND edit = nullptr;
    int dropHeight = 100;
    int droppedWidth = 0;
    bool dropped = false;
    bool focused = false;
    int selectionWhenDropped = -1;
};
// ComboProc looks up each window's state here by handle on every message.
StateTable<ComboState> g_combos;

// The low two style bits hold the kind: CBS_SIMPLE (1), CBS_DROPDOWN (2) or CBS_DROPDOWNLIST (3).
// The other CBS_ flags start at 0x10, so they never change this result.
DWORD Kind(HWND hwnd)
{
    return Style(hwnd) & 3;
}

// Height of the face: the font's height plus 8 pixels. The sunken field, the arrow's bottom and
// the edit child's size are all derived from it. For example, a 13-pixel font gives a 21-pixel
// face.
int FaceHeight(HWND hwnd, const ComboState& s)
{
    return FontHeight(hwnd, s.font ? s.font : DefaultFont()) + 8;
}

// The arrow button is one vertical-scroll-bar width wide, inset 2 pixels from the right, top and
// bottom. For example, a 120-pixel client with SM_CXVSCROLL of 16 gives left 102 and right 118. It
// spans the whole client height; PaintFace trims its bottom to the face.
RECT ArrowRect(HWND hwnd)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    int w = ::GetSystemMetrics(SM_CXVSCROLL);
    return RECT{client.right - w - 2, 2, client.right - 2, client.bottom - 2};
}

// Returns -1 when nothing is selected, and the callers check for negative values.
int CurrentSelection(const ComboState& s)
{
    return static_cast<int>(::SendMessage(s.list, LB_GETCURSEL, 0, 0));
}

// The buffer has one extra byte for the terminator the list box writes, and the resize then drops
// it. A negative length, such as for an index out of range, yields an empty string.
std::string ItemText(const ComboState& s, int index)
{
    LRESULT length = ::SendMessage(s.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    ::SendMessage(s.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// Does nothing for a drop-down list, whose text PaintFace draws. Otherwise it copies the selected
// item into the edit (empty when nothing is selected) and selects all of it.
void ShowSelectionInEdit(HWND, ComboState& s)
{
    if (!s.edit)
        return;
    int index = CurrentSelection(s);
    ::SetWindowText(s.edit, index >= 0 ? ItemText(s, index).c_str() : "");
    ::SendMessage(s.edit, EM_SETSEL, 0, -1);
}

// Clearing dropped first makes any nested call, for example one made while the parent handles a
// notification, return at once. On cancel the old selection is restored and only CBN_SELENDCANCEL
// goes out. On accept, CBN_SELCHANGE is sent only if the selection moved since DropDown, and
// CBN_SELENDOK always follows. CBN_CLOSEUP is sent last in both cases.
void CloseUp(HWND hwnd, ComboState& s, bool accept)
{
    if (!s.dropped)
        return;
    s.dropped = false;
    if (::GetCapture() == s.list)
        ::ReleaseCapture();
    ::ShowWindow(s.list, SW_HIDE);
    // Read before a cancel restores the old index, so it is the selection made while the list was
    // open.
    int now = CurrentSelection(s);
    if (!accept) {
        ::SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(s.selectionWhenDropped), 0);
        Notify(hwnd, CBN_SELENDCANCEL);
    } else {
        if (now != s.selectionWhenDropped) {
            ShowSelectionInEdit(hwnd, s);
            Notify(hwnd, CBN_SELCHANGE);
        }
        Notify(hwnd, CBN_SELENDOK);
    }
    Notify(hwnd, CBN_CLOSEUP);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

void DropDown(HWND hwnd, ComboState& s)
{
    if (s.dropped)
        return;
    // CBN_DROPDOWN is sent before the count is read, so items the parent adds in response are
    // counted in the list's height.
    Notify(hwnd, CBN_DROPDOWN);
    s.dropped = true;
    s.selectionWhenDropped = CurrentSelection(s);
    RECT window;
    ::GetWindowRect(hwnd, &window);
    // GetWindowRect gives screen coordinates, which is what the ownerless popup list needs to sit
    // right under the face.
    int width = std::max<int>(s.droppedWidth, window.right - window.left);
    int count = static_cast<int>(::SendMessage(s.list, LB_GETCOUNT, 0, 0));
    int itemHeight = static_cast<int>(::SendMessage(s.list, LB_GETITEMHEIGHT, 0, 0));
    // Rows plus 2 pixels, at least one row tall and at most dropHeight. For example, itemHeight 16
    // with dropHeight 100: 3 items give 50, 20 items give 322, which is clamped to 100, and 0
    // items give 18. The upper bound is raised to itemHeight+2 so it never falls below the lower
    // bound.
    int height = std::clamp(count * itemHeight + 2, itemHeight + 2, std::max(s.dropHeight, itemHeight + 2));
    ::SetWindowPos(s.list, nullptr, window.left, window.bottom, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessage(s.list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, s.selectionWhenDropped)), 0);
    ::ShowWindow(s.list, SW_SHOWNA);
    ::SetCapture(s.list);
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Fills the whole client area, then draws a sunken field the face's height and the arrow, shown
// pressed while the list is open. For CBS_DROPDOWN the edit child draws the text, so painting
// stops after the arrow. A drop-down list paints the selected item itself, or has the parent draw
// it when the list is owner-drawn.
void PaintFace(HWND hwnd, HDC dc, ComboState& s)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    RECT field{0, 0, client.right, FaceHeight(hwnd, s)};
    classic::SunkenField(dc, field, ::GetSysColor(Enabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE));
    RECT arrow = ArrowRect(hwnd);
    arrow.bottom = FaceHeight(hwnd, s) - 2;
    classic::DropArrowButton(dc, arrow, s.dropped);
    if (Kind(hwnd) != CBS_DROPDOWNLIST)
        return;
    RECT text{field.left + 1, field.top + 1, arrow.left - 1, field.bottom - 1};
    int index = CurrentSelection(s);
    HGDIOBJ old = ::SelectObject(dc, s.font ? s.font : DefaultFont());
    if (Style(hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_COMBOBOX;
        draw.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
        draw.itemID = static_cast<UINT>(index);
        draw.itemAction = ODA_DRAWENTIRE;
        // ODS_COMBOBOXEDIT tells the parent this is the face, not a row of the list. With no
        // selection, itemID is -1 converted to UINT.
        draw.itemState = ODS_COMBOBOXEDIT | (s.focused && !s.dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                         (Enabled(hwnd) ? 0 : ODS_DISABLED);
        draw.hwndItem = hwnd;
        draw.hDC = dc;
        draw.rcItem = text;
        draw.itemData = index >= 0 ? static_cast<ULONG_PTR>(::SendMessage(s.list, LB_GETITEMDATA, static_cast<WPARAM>(index), 0)) : 0;
        ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
    } else {
        // The face shows the focus highlight only while focused and closed; while open, the list
        // shows the selection.
        bool highlight = s.focused && !s.dropped;
        if (highlight)
            ::FillRect(dc, &text, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        ::SetTextColor(dc, ::GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : Enabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        ::SetBkMode(dc, TRANSPARENT);
        RECT inner = text;
        inner.left += 2;
        if (index >= 0) {
            std::string label = ItemText(s, index);
            ::DrawText(dc, label.c_str(), -1, &inner, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (highlight)
            ::DrawFocusRect(dc, &text);
    }
    ::SelectObject(dc, old);
}

// CB_ messages that are list box messages under another number.
UINT ListMessage(UINT message)
{
    // Only the messages that need no extra work are mapped. CB_SETCURSEL and CB_SELECTSTRING are
    // handled in ComboProc because they must also refresh the edit and repaint the face.
    switch (message) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMHEIGHT: return LB_GETITEMHEIGHT;
    // 0 means "not a plain list message", and ComboProc then handles the message itself.
    default: return 0;
    }
}

// cs->cy is the full height asked for, face plus list. For example, cy 200 with a 21-pixel face
// gives dropHeight 179, and the minimum is 20. The owner-draw, has-strings and sort styles are
// carried over to the list box. The final SetWindowPos shrinks the window to the face;
// ComboWindowPosChanging leaves dropHeight alone then, because cy is not above the face.
LRESULT ComboCreate(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    s.dropHeight = std::max(cs->cy - FaceHeight(hwnd, s), 20);
    DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY;
    DWORD style = Style(hwnd);
    if (style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE)
        listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    // The list box knows its combo box from its parent here (see ListBox.cpp), before its first item
    // is measured.
    s.list = ::CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "LISTBOX", "", listStyle, 0, 0,
                              cs->cx, s.dropHeight, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1000)),
                              nullptr, nullptr);
    // As on the desktop, the drop-down belongs to no window but its combo box: a combo box moved
    // into another top-level window (a bar docked back from its floating frame) keeps its list,
    // with its entries, when the window it was made in goes.
    ::SetWindowLongPtr(s.list, GWLP_HWNDPARENT, 0);
    // The edit is inset 3 pixels inside the sunken field and stops 4 pixels short of the arrow.
    if (Kind(hwnd) == CBS_DROPDOWN) {
        RECT arrow = ArrowRect(hwnd);
        s.edit = ::CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3, 3, arrow.left - 4,
                                  FaceHeight(hwnd, s) - 6, hwnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1001)),
                                  nullptr, nullptr);
    }
    // The window itself keeps only the face; the list hangs below it.
    ::SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, FaceHeight(hwnd, s), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// A drop-down combo box resized to 150 pixels with a 21-pixel face gets dropHeight 129 and stays
// 21 pixels tall. Heights at or below the face pass unchanged and leave dropHeight as it was.
// CBS_SIMPLE windows and moves without a size change are not touched.
LRESULT ComboWindowPosChanging(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    // As on the desktop platform these windows stand in for, the height given to a drop-down
    // combo box is the face plus its list: the window keeps the face, the rest is the list's.
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    if (!pos || (pos->flags & SWP_NOSIZE) || Kind(hwnd) == CBS_SIMPLE)
        return 0;
    const int face = FaceHeight(hwnd, s);
    if (pos->cy > face) {
        s.dropHeight = std::max(pos->cy - face, 20);
        pos->cy = face;
    }
    return 0;
}

// Arrow keys and characters are always wanted. Enter and Escape are claimed only while the list is
// open, so that when it is closed the dialog's default and cancel buttons still get them.
LRESULT ComboGetDlgCode(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (s.dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTALLKEYS;
    return code;
}

// For CBS_DROPDOWN, focus is passed on to the edit. The combo box's own WM_KILLFOCUS that follows
// names the edit, and ComboKillFocus ignores it, so focused stays true.
LRESULT ComboSetFocus(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    s.focused = true;
    if (s.edit)
        ::SetFocus(s.edit);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, CBN_SETFOCUS);
    return 0;
}

LRESULT ComboKillFocus(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    // Focus moving to the combo box's own edit or list is not a loss of focus.
    HWND to = reinterpret_cast<HWND>(wParam);
    if (to && (to == s.edit || to == s.list))
        return 0;
    s.focused = false;
    // Losing focus while open closes the list and accepts the selection shown.
    CloseUp(hwnd, s, true);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, CBN_KILLFOCUS);
    return 0;
}

// In a drop-down list a click anywhere toggles the list; in a drop-down combo box only a click on
// the arrow does. Double-clicks come here too, so a fast second click toggles the list again.
LRESULT ComboButtonDown(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    ::SetFocus(hwnd);
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT arrow = ArrowRect(hwnd);
    if (Kind(hwnd) == CBS_DROPDOWNLIST || ::PtInRect(&arrow, p)) {
        if (s.dropped)
            CloseUp(hwnd, s, true);
        else
            DropDown(hwnd, s);
    }
    return 0;
}

LRESULT ComboKeyDown(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    bool alt = (::GetKeyState(VK_MENU) & 0x8000) != 0;
    // F4 or Alt with Up or Down opens a closed list and closes an open one, accepting its
    // selection.
    if (wParam == VK_F4 || (alt && (wParam == VK_DOWN || wParam == VK_UP))) {
        if (s.dropped)
            CloseUp(hwnd, s, true);
        else
            DropDown(hwnd, s);
        return 0;
    }
    if (s.dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        CloseUp(hwnd, s, wParam == VK_RETURN);
        return 0;
    }
    // Arrows step the selection and Home/End jump to an end. For example, with no selection (-1),
    // Down gives 0 and Up gives -2, clamped to 0. At the last of 5 items, Down gives 5, clamped to
    // 4, which equals index, so nothing is sent.
    int count = static_cast<int>(::SendMessage(s.list, LB_GETCOUNT, 0, 0));
    int index = CurrentSelection(s);
    int to = index;
    if (wParam == VK_DOWN || wParam == VK_RIGHT)
        to = index + 1;
    else if (wParam == VK_UP || wParam == VK_LEFT)
        to = index - 1;
    else if (wParam == VK_HOME)
        to = 0;
    else if (wParam == VK_END)
        to = count - 1;
    else
        return 0;
    to = std::clamp(to, 0, count - 1);
    if (count == 0 || to == index)
        return 0;
    ::SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    ShowSelectionInEdit(hwnd, s);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    Notify(hwnd, CBN_SELCHANGE);
    // When the list is closed no CloseUp will follow, so the change is confirmed here. When it is
    // open, CloseUp reports against selectionWhenDropped later.
    if (!s.dropped)
        Notify(hwnd, CBN_SELENDOK);
    return 0;
}

LRESULT ComboChar(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    // Only drop-down lists search by typed character; control characters below 32 are ignored.
    if (Kind(hwnd) != CBS_DROPDOWNLIST || wParam < 32)
        return 0;
    // A typed letter selects the next item starting with it.
    char prefix[2] = {static_cast<char>(wParam), 0};
    LRESULT found = ::SendMessage(s.list, LB_FINDSTRING, static_cast<WPARAM>(CurrentSelection(s)),
                                  reinterpret_cast<LPARAM>(prefix));
    // A match equal to the current selection means there is nothing to move to, so no notification
    // is sent. There is no edit to refresh in this kind, so only the face is repainted.
    if (found >= 0 && found != CurrentSelection(s)) {
        ::SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, CBN_SELCHANGE);
        Notify(hwnd, CBN_SELENDOK);
    }
    return 0;
}

LRESULT ComboCommand(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    // Turns the edit child's EN_ codes into the matching CBN_ codes for the parent. The edit
    // losing focus counts only when focus goes to neither the combo box nor its list.
    if (reinterpret_cast<HWND>(lParam) == s.edit && s.edit) {
        if (HIWORD(wParam) == EN_CHANGE)
            Notify(hwnd, CBN_EDITCHANGE);
        else if (HIWORD(wParam) == EN_UPDATE)
            Notify(hwnd, CBN_EDITUPDATE);
        else if (HIWORD(wParam) == EN_KILLFOCUS && ::GetFocus() != hwnd && ::GetFocus() != s.list) {
            s.focused = false;
            CloseUp(hwnd, s, true);
            Notify(hwnd, CBN_KILLFOCUS);
        }
    }
    return 0;
}

// CBS_DROPDOWN answers from the edit; a drop-down list answers with the selected item's text.
// wParam is the buffer size including the terminator. For example, with wParam 4 and the text
// "Alpha", "Alp" is copied and 3 is returned. A zero size returns 0 without touching the buffer.
LRESULT ComboGetText(HWND hwnd, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (s.edit)
        return ::SendMessage(s.edit, message, wParam, lParam);
    int index = CurrentSelection(s);
    std::string text = index >= 0 ? ItemText(s, index) : std::string();
    if (message == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(text.size());
    if (!wParam)
        return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
    std::copy_n(text.data(), n, reinterpret_cast<char*>(lParam));
    reinterpret_cast<char*>(lParam)[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // State exists from WM_NCCREATE on; messages before it, or after WM_NCDESTROY erases it, go to
    // DefWindowProc.
    if (message == WM_NCCREATE)
        g_combos.Create(hwnd);
    ComboState* state = g_combos.Get(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    ComboState& s = *state;
    // The font is kept for painting the face and passed to the list and the edit, so all three
    // match.
    if (message == WM_SETFONT) {
        s.font = reinterpret_cast<HFONT>(wParam);
        ::SendMessage(s.list, WM_SETFONT, wParam, lParam);
        if (s.edit)
            ::SendMessage(s.edit, WM_SETFONT, wParam, lParam);
        return 0;
    }
    if (message == WM_GETFONT)
        return reinterpret_cast<LRESULT>(s.font);
    if (UINT listMessage = ListMessage(message)) {
        LRESULT r = ::SendMessage(s.list, listMessage, wParam, lParam);
        // Removing items can remove the selected one, so the edit and the face are refreshed from
        // the list.
        if (message == CB_RESETCONTENT || message == CB_DELETESTRING) {
            ShowSelectionInEdit(hwnd, s);
            ::InvalidateRect(hwnd, nullptr, TRUE);
        }
        return r;
    }
    switch (message) {
    case WM_CREATE:
        return ComboCreate(hwnd, s, wParam, lParam);
    case WM_WINDOWPOSCHANGING:
        return ComboWindowPosChanging(hwnd, s, wParam, lParam);
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintFace(hwnd, dc, s); });
    case WM_ERASEBKGND:
        // PaintFace fills the whole client area itself, so no erase is needed.
        return TRUE;
    case WM_GETDLGCODE:
        return ComboGetDlgCode(hwnd, s, wParam, lParam);
    case WM_SETFOCUS:
        return ComboSetFocus(hwnd, s, wParam, lParam);
    case WM_KILLFOCUS:
        return ComboKillFocus(hwnd, s, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return ComboButtonDown(hwnd, s, wParam, lParam);
    case WM_KEYDOWN:
        return ComboKeyDown(hwnd, s, wParam, lParam);
    case WM_CHAR:
        return ComboChar(hwnd, s, wParam, lParam);
    case WM_CONTROL_PRIVATE:  // the drop-down was clicked: an item, or outside (-1)
        // A negative lParam leaves the selection as it was and closes the list as a cancel.
        if (lParam >= 0)
            ::SendMessage(s.list, LB_SETCURSEL, static_cast<WPARAM>(lParam), 0);
        CloseUp(hwnd, s, lParam >= 0);
        return 0;
    case WM_COMMAND:
        return ComboCommand(hwnd, s, wParam, lParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // Owner-draw requests from the list box reach the combo box's parent, carrying the combo
        // box's control id.
        return ::SendMessage(::GetParent(hwnd), message, static_cast<WPARAM>(::GetDlgCtrlID(hwnd)), lParam);
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
        return ::SendMessage(::GetParent(hwnd), message, wParam, lParam);
    case WM_SETTEXT:
        if (s.edit)
            return ::SendMessage(s.edit, message, wParam, lParam);
        // Without an edit the text is only stored by DefWindowProc; ComboGetText never reads it,
        // so the selection is unchanged.
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return ComboGetText(hwnd, s, message, wParam, lParam);
    case CB_SETCURSEL: {
        LRESULT r = ::SendMessage(s.list, LB_SETCURSEL, wParam, 0);
        ShowSelectionInEdit(hwnd, s);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case CB_SELECTSTRING: {
        // Goes through CB_SETCURSEL so the edit and the face are refreshed. Returns the found
        // index or the list box's error value.
        LRESULT found = ::SendMessage(s.list, LB_FINDSTRING, wParam, lParam);
        if (found >= 0)
            ::SendMessage(hwnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        return found;
    }
    case CB_SHOWDROPDOWN:
        if (wParam)
            DropDown(hwnd, s);
        else
            CloseUp(hwnd, s, true);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped ? TRUE : FALSE;
    case CB_SETDROPPEDWIDTH:
        // Setting 0 brings back the combo box's own width as the list width.
        s.droppedWidth = static_cast<int>(wParam);
        return s.droppedWidth;
    case CB_GETDROPPEDWIDTH: {
        RECT window;
        ::GetWindowRect(hwnd, &window);
        // Reports the width DropDown will use: the larger of the set width and the window's width.
        return std::max<int>(s.droppedWidth, window.right - window.left);
    }
    case CB_SETITEMHEIGHT:
        return ::SendMessage(s.list, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_LIMITTEXT:
        return s.edit ? ::SendMessage(s.edit, EM_LIMITTEXT, wParam, 0) : TRUE;
    case CB_GETEDITSEL:
        return s.edit ? ::SendMessage(s.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
        // Start and end are read as signed shorts so -1 survives. For example, lParam 0xFFFF0000
        // gives start 0 and end -1.
        return s.edit ? (::SendMessage(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                                       static_cast<short>(HIWORD(lParam))), TRUE)
                      : CB_ERR;
    case WM_ENABLE:
        if (s.edit)
            ::EnableWindow(s.edit, wParam != 0);
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    // The list handle is read before the state entry is erased. The list has no owner window, so
    // the combo box must destroy it itself.
    case WM_NCDESTROY: {
        HWND list = s.list;
        g_combos.Erase(hwnd);
        if (::IsWindow(list))
            ::DestroyWindow(list);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

void RegisterComboBox()
{
    WNDCLASS wc;
    // CS_DBLCLKS makes WM_LBUTTONDBLCLK arrive, and ComboProc handles it as a button press.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &ComboProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "COMBOBOX";
    ::RegisterClass(&wc);
}

} // namespace controls::detail
