#include "platform/controls/Dialogs.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"

#include <map>
#include <unordered_map>

namespace {

struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    int defaultId = IDOK;
    HWND lastFocus = nullptr;
};

std::unordered_map<HWND, DialogState>& States()
{
    static std::unordered_map<HWND, DialogState> states;
    return states;
}

std::map<UINT, DialogTemplate>& Templates()
{
    static std::map<UINT, DialogTemplate> templates;
    return templates;
}

thread_local DLGPROC t_pendingProc = nullptr;
const char* kDialogClass = "BrellixDialog";

DialogState* StateOf(HWND hwnd)
{
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : &it->second;
}

SIZE BaseUnits()
{
    static SIZE units = [] {
        HDC dc = ::GetDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, controls::DefaultFont());
        const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        ::GetTextExtentPoint(dc, letters, 52, &extent);
        TEXTMETRIC tm{};
        ::GetTextMetrics(dc, &tm);
        ::SelectObject(dc, old);
        ::ReleaseDC(nullptr, dc);
        return SIZE{static_cast<LONG>((extent.cx / 26 + 1) / 2), static_cast<LONG>(tm.tmHeight)};
    }();
    return units;
}

RECT ToPixels(short x, short y, short cx, short cy)
{
    SIZE base = BaseUnits();
    RECT r{x * base.cx / 4, y * base.cy / 8, (x + cx) * base.cx / 4, (y + cy) * base.cy / 8};
    return r;
}

bool IsPushButton(HWND hwnd)
{
    UINT code = static_cast<UINT>(::SendMessage(hwnd, WM_GETDLGCODE, 0, 0));
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The default-button look follows the focus: a focused push button looks default, otherwise
// the dialog's default button does.
void ShowDefaultFor(HWND dialog, HWND focus)
{
    DialogState* state = StateOf(dialog);
    HWND chosen = focus && ::IsChild(dialog, focus) && IsPushButton(focus) ? focus : nullptr;
    if (!chosen && state)
        chosen = ::GetDlgItem(dialog, state->defaultId);
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsPushButton(child))
            continue;
        DWORD type = child == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        DWORD style = static_cast<DWORD>(::GetWindowLong(child, GWL_STYLE));
        if ((style & BS_TYPEMASK) != type && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
            ::SendMessage(child, BM_SETSTYLE, type, TRUE);
    }
}

void FocusControl(HWND dialog, HWND control)
{
    if (!control)
        return;
    ::SetFocus(control);
    UINT code = static_cast<UINT>(::SendMessage(control, WM_GETDLGCODE, 0, 0));
    if (code & DLGC_HASSETSEL)
        ::SendMessage(control, EM_SETSEL, 0, -1);
    ShowDefaultFor(dialog, control);
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefDlgProc(hwnd, message, wParam, lParam);
}

} // namespace

void RegisterDialogTemplate(UINT id, DialogTemplate dialog)
{
    Templates()[id] = std::move(dialog);
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = StateOf(hwnd);
    if (!state && t_pendingProc) {
        States()[hwnd].proc = t_pendingProc;
        t_pendingProc = nullptr;
        state = StateOf(hwnd);
    }
    if (state && state->proc) {
        INT_PTR handled = state->proc(hwnd, message, wParam, lParam);
        if (message == WM_INITDIALOG || (handled && (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN ||
                                                     message == WM_CTLCOLORDLG || message == WM_CTLCOLOREDIT ||
                                                     message == WM_CTLCOLORLISTBOX)))
            return handled;
        if (handled)
            return 0;
        state = StateOf(hwnd);
    }
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(hwnd, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_CLOSE:
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case DM_GETDEFID:
        return state ? MAKELRESULT(static_cast<WORD>(state->defaultId), DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (state) {
            state->defaultId = static_cast<int>(wParam);
            ShowDefaultFor(hwnd, ::GetFocus());
        }
        return TRUE;
    case WM_SETFOCUS:
        if (state && state->lastFocus && ::IsWindow(state->lastFocus))
            ::SetFocus(state->lastFocus);
        else
            FocusControl(hwnd, GetNextDlgTabItem(hwnd, nullptr, FALSE));
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && state) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(hwnd, focus))
                state->lastFocus = focus;
        }
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_NCDESTROY:
        States().erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    controls::RegisterClasses();
    if (!dialog)
        return nullptr;
    RECT client = ToPixels(dialog->x, dialog->y, dialog->cx, dialog->cy);
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    POINT origin{client.left, client.top};
    if (dialog->style & DS_CENTER) {
        RECT area{};
        if (parent && ::IsWindow(parent)) {
            ::GetWindowRect(parent, &area);
        } else {
            SIZE screen{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
            area = RECT{0, 0, screen.cx, screen.cy};
        }
        origin = POINT{area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
    } else if (parent) {
        ::ClientToScreen(parent, &origin);
    }
    std::string title = codepage::Utf8ToGbk(dialog->title);
    t_pendingProc = proc;
    HWND hwnd = ::CreateWindowEx(dialog->exStyle | WS_EX_CONTROLPARENT, kDialogClass, title.c_str(),
                                 dialog->style & ~WS_VISIBLE, origin.x, origin.y, width, height, parent, nullptr,
                                 instance, nullptr);
    t_pendingProc = nullptr;
    if (!hwnd)
        return nullptr;
    if (!StateOf(hwnd))
        States()[hwnd].proc = proc;
    HFONT font = controls::DefaultFont();
    for (const DialogItemTemplate& item : dialog->items) {
        RECT r = ToPixels(item.x, item.y, item.cx, item.cy);
        std::string text = codepage::Utf8ToGbk(item.text);
        HWND control = ::CreateWindowEx(item.exStyle, item.className.c_str(), text.c_str(),
                                        (item.style | WS_CHILD), r.left, r.top, r.right - r.left, r.bottom - r.top,
                                        hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance,
                                        nullptr);
        if (!control)
            continue;
        ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        DWORD style = static_cast<DWORD>(::GetWindowLong(control, GWL_STYLE));
        if ((::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            States()[hwnd].defaultId = item.id;
    }
    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    if (::SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && ::IsWindow(hwnd))
        FocusControl(hwnd, first);
    if (::IsWindow(hwnd) && (dialog->style & WS_VISIBLE))
        ::ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

INT_PTR RunModalDialogLoop(HWND dialog, HWND owner)
{
    bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    if (!::IsWindowVisible(dialog))
        ::ShowWindow(dialog, SW_SHOW);
    ::UpdateWindow(dialog);
    modal::NotifyEnter(dialog);
    INT_PTR result = IDCANCEL;
    MSG msg;
    while (::IsWindow(dialog) && !DialogEnded(dialog, &result)) {
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (window::PreTranslate(msg) || IsDialogMessage(dialog, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    DialogEnded(dialog, &result);
    if (ownerWasEnabled)
        ::EnableWindow(owner, TRUE);
    if (owner && ::IsWindow(owner))
        ::SetActiveWindow(owner);
    return result;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    HWND hwnd = CreateDialogIndirectParam(instance, dialog, parent, proc, param);
    if (!hwnd)
        return -1;
    INT_PTR result = RunModalDialogLoop(hwnd, parent);
    ::DestroyWindow(hwnd);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* state = StateOf(dialog);
    if (!state)
        return FALSE;
    state->ended = true;
    state->result = result;
    ::ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

bool DialogEnded(HWND dialog, INT_PTR* result)
{
    DialogState* state = StateOf(dialog);
    if (!state || !state->ended)
        return false;
    if (result)
        *result = state->result;
    return true;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> stops;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        DWORD style = static_cast<DWORD>(::GetWindowLong(child, GWL_STYLE));
        if ((style & WS_TABSTOP) && ::IsWindowVisible(child) && ::IsWindowEnabled(child))
            stops.push_back(child);
    }
    if (stops.empty())
        return nullptr;
    int at = -1;
    for (size_t i = 0; i < stops.size(); ++i) {
        if (stops[i] == control || (control && ::IsChild(stops[i], control)))
            at = static_cast<int>(i);
    }
    int count = static_cast<int>(stops.size());
    if (at < 0)
        return previous ? stops.back() : stops.front();
    return stops[static_cast<size_t>((at + (previous ? count - 1 : 1)) % count)];
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    if (!msg || !dialog || (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd)))
        return FALSE;
    bool key = msg->message == WM_KEYDOWN;
    bool character = msg->message == WM_CHAR;
    if (key || character) {
        UINT code = static_cast<UINT>(::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
        bool wantsAll = (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
        WPARAM k = msg->wParam;
        if (key && k == VK_TAB && !(code & DLGC_WANTTAB) && !wantsAll) {
            bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
            FocusControl(dialog, GetNextDlgTabItem(dialog, ::GetFocus(), back));
            return TRUE;
        }
        if (key && k == VK_ESCAPE && !wantsAll) {
            HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
            if (!cancel || ::IsWindowEnabled(cancel))
                ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return TRUE;
        }
        if (key && k == VK_RETURN && !wantsAll) {
            HWND focus = ::GetFocus();
            int id = 0;
            if (focus && ::IsChild(dialog, focus) && IsPushButton(focus)) {
                id = ::GetDlgCtrlID(focus);
            } else {
                LRESULT def = ::SendMessage(dialog, DM_GETDEFID, 0, 0);
                id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            }
            HWND button = ::GetDlgItem(dialog, id);
            if (!button || ::IsWindowEnabled(button))
                ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                              reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        if (character && (k == '\t' || k == '\r' || k == 27) && !wantsAll && !(k == '\t' && (code & DLGC_WANTTAB)))
            return TRUE;  // the key itself was handled above
        if (key && (k == VK_DOWN || k == VK_RIGHT || k == VK_UP || k == VK_LEFT) && !(code & DLGC_WANTARROWS) &&
            !wantsAll) {
            bool back = k == VK_UP || k == VK_LEFT;
            FocusControl(dialog, GetNextDlgTabItem(dialog, ::GetFocus(), back));
            return TRUE;
        }
    }
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND, LPRECT rect)
{
    if (!rect)
        return FALSE;
    SIZE base = BaseUnits();
    rect->left = rect->left * base.cx / 4;
    rect->right = rect->right * base.cx / 4;
    rect->top = rect->top * base.cy / 8;
    rect->bottom = rect->bottom * base.cy / 8;
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    SIZE base = BaseUnits();
    return MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = ::GetDlgItem(dialog, id);
    return item ? ::SendMessage(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    return SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0) == 0;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    return ::SetWindowText(::GetDlgItem(dialog, id), text);
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    return static_cast<UINT>(::GetWindowText(::GetDlgItem(dialog, id), buffer, size));
}

namespace controls::detail {

void RegisterDialogClass()
{
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = &DialogClassProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    ::RegisterClass(&wc);
}

} // namespace controls::detail
