/*
 * Builds modeless and modal dialogs from DialogTemplate records, or from raw template bytes read
 * through ReadTemplate. It converts dialog units to pixels with the base units of the dialog's
 * font and runs the dialog keyboard: Tab, arrows, Enter, Escape and mnemonics. Per-dialog state
 * lives in a process-wide map keyed by HWND. DefDlgProc creates the entry on the first message it
 * sees while t_pendingProc is set during CreateWindowEx; CreateDialogIndirectParam fills it in
 * after creation, and it is erased on WM_NCDESTROY. DialogBoxIndirectParam creates the dialog,
 * runs RunModalDialogLoop until EndDialog marks it ended, then destroys it.
 */
#include "platform/controls/Dialogs.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/Icons.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

namespace {

// EndDialog writes ended and result, and DialogEnded reads them. defaultId starts at IDOK and
// changes through DM_SETDEFID or a BS_DEFPUSHBUTTON in the template. lastFocus is saved on
// deactivation and restored on WM_SETFOCUS.
struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    int defaultId = IDOK;
    HWND lastFocus = nullptr;
    SIZE units{};              // dialog base units of the dialog's font
    HFONT ownFont = nullptr;   // the template's font, deleted with the dialog
};

std::unordered_map<HWND, DialogState>& States()
{
    // Pointers handed out by StateOf stay valid until their own entry is erased, because
    // unordered_map keeps element addresses across rehashing.
    static std::unordered_map<HWND, DialogState> states;
    return states;
}

std::map<UINT, DialogTemplate>& Templates()
{
    static std::map<UINT, DialogTemplate> templates;
    return templates;
}

// Carries the dialog procedure to DefDlgProc for the messages sent while CreateWindowEx runs,
// before the new HWND is known. It is thread_local, so a dialog being created on another thread
// never picks it up.
thread_local DLGPROC t_pendingProc = nullptr;
const char* kDialogClass = "BrellixDialog";

DialogState* StateOf(HWND hwnd)
{
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : &it->second;
}

// Dialog base units of a font: the average width of the Latin letters and the line height.
SIZE BaseUnitsFor(HFONT font)
{
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    ::GetTextExtentPoint(dc, letters, 52, &extent);
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // The 52 letters divided by 26 give twice the average width, and (w + 1) / 2 rounds it.
    // Example: an extent of 338 gives 338 / 26 = 13, then (13 + 1) / 2 = 7, which is 6.5 rounded
    // up. Both units are kept at 1 or more.
    return SIZE{std::max<LONG>(1, (extent.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

SIZE BaseUnits()
{
    // Computed once, on the first call, from the default font.
    static SIZE units = BaseUnitsFor(controls::DefaultFont());
    return units;
}

SIZE UnitsOf(HWND dialog)
{
    auto it = States().find(dialog);
    // A dialog without an entry, or whose units are not yet set (cx is 0), uses the standard base
    // units.
    return it != States().end() && it->second.units.cx > 0 ? it->second.units : BaseUnits();
}

RECT ToPixels(SIZE base, int x, int y, int cx, int cy)
{
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the height.
    // Each edge is converted on its own. Example: base {7, 16}, x 10 and cx 50 give left 70 / 4 =
    // 17 and right 420 / 4 = 105, so the width is 88 rather than 87.
    RECT r{x * base.cx / 4, y * base.cy / 8, (x + cx) * base.cx / 4, (y + cy) * base.cy / 8};
    return r;
}

// The template's own font (DS_SETFONT), or null for the standard one. The point size 0x7FFF
// asks for the message font, which is the standard one here.
HFONT TemplateFont(const DialogTemplate& dialog)
{
    // A point size of 0 means the template gave no font.
    if (dialog.pointSize == 0 || dialog.pointSize >= 0x7FFF)
        return nullptr;
    std::string face = codepage::Utf8ToGbk(dialog.faceName);
    // A negative height asks for the character height at a fixed 96 dpi: 9 points gives MulDiv(9,
    // 96, 72) = 12, so -12. The face name is converted from UTF-8 with codepage::Utf8ToGbk first.
    return ::CreateFont(-::MulDiv(dialog.pointSize, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                        GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// A resource named "#123" is the ordinal 123.
LPCSTR ResourceName(const std::string& name)
{
    if (name.size() > 1 && name[0] == '#') {
        // An ordinal outside 1 to 65535, including text that atoi reads as 0 such as "#abc", falls
        // through and is used as a string name. The returned pointer points into `name`, which
        // must outlive its use.
        int id = std::atoi(name.c_str() + 1);
        if (id > 0 && id < 0x10000)
            return MAKEINTRESOURCE(id);
    }
    return name.c_str();
}

// A static icon control whose title was a resource ordinal shows that icon: the program's own
// first, else the system's.
void SetTemplateIcon(HWND control, HINSTANCE instance, const DialogItemTemplate& item)
{
    // Applies only when the title was an ordinal (nonzero) and the control is an SS_ICON static.
    if (!item.titleOrdinal || (item.style & SS_TYPEMASK) != SS_ICON)
        return;
    HICON icon = ::LoadIcon(instance, MAKEINTRESOURCE(item.titleOrdinal));
    if (!icon)
        icon = ::LoadIcon(nullptr, MAKEINTRESOURCE(item.titleOrdinal));
    if (icon)
        ::SendMessage(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

bool IsPushButton(HWND hwnd)
{
    // A push button is recognised by its dialog code, not by its class name.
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
        // Only controls whose type is push or default push (BS_TYPEMASK at most BS_DEFPUSHBUTTON)
        // are restyled, and only when their type differs, so unchanged buttons are not repainted.
        if ((style & BS_TYPEMASK) != type && (style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
            ::SendMessage(child, BM_SETSTYLE, type, TRUE);
    }
}

void FocusControl(HWND dialog, HWND control)
{
    if (!control)
        return;
    ::SetFocus(control);
    // A control answering DLGC_HASSETSEL, such as an edit, gets all its text selected when the
    // dialog moves the focus to it.
    UINT code = static_cast<UINT>(::SendMessage(control, WM_GETDLGCODE, 0, 0));
    if (code & DLGC_HASSETSEL)
        ::SendMessage(control, EM_SETSEL, 0, -1);
    ShowDefaultFor(dialog, control);
}

// The character after the single '&' of a caption ("是(&Y)" -> 'Y'), upper-cased; 0 when none.
// '&' never occurs as the second byte of a double-byte character, so a plain scan is safe.
char MnemonicOf(const std::string& text)
{
    // The loop stops one short of the end, so a trailing '&' has no letter, and "&&" is skipped as
    // a literal ampersand. Example: "A&&B&C" gives 'C'. A byte of 0x80 or above after the '&'
    // gives 0.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(text[i + 1]);
        return c < 0x80 ? static_cast<char>(std::toupper(c)) : 0;
    }
    return 0;
}

std::string WindowText(HWND hwnd)
{
    int length = ::GetWindowTextLength(hwnd);
    // The buffer is one longer for the terminator, then cut to the count GetWindowText actually
    // copied.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

// The first tab stop after `control` in the dialog's order (a label's mnemonic moves there).
HWND NextTabStopAfter(HWND control)
{
    for (HWND next = ::GetWindow(control, GW_HWNDNEXT); next; next = ::GetWindow(next, GW_HWNDNEXT)) {
        DWORD style = static_cast<DWORD>(::GetWindowLong(next, GWL_STYLE));
        if ((style & WS_TABSTOP) && ::IsWindowVisible(next) && ::IsWindowEnabled(next))
            return next;
    }
    return nullptr;
}

// A mnemonic key: the next control (after the focus, wrapping) whose caption marks that letter
// or digit. A push button is pressed, a check box or radio button is focused and clicked, a
// label or group box hands the focus to the tab stop that follows it.
bool PressMnemonic(HWND dialog, WPARAM key)
{
    // Only ASCII letters and digits count. Both sides are compared upper-cased, so 'y' matches
    // "(&Y)".
    if (key >= 0x80 || !std::isalnum(static_cast<int>(key)))
        return false;
    char wanted = static_cast<char>(std::toupper(static_cast<int>(key)));
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    size_t start = 0;
    HWND focus = ::GetFocus();
    for (size_t i = 0; i < children.size(); ++i) {
        // The search starts after the child that holds the focus, also when the focus is inside a
        // child's own child window. With no focus in the dialog it starts at 0.
        if (children[i] == focus || (focus && ::IsChild(children[i], focus)))
            start = i + 1;
    }
    for (size_t n = 0; n < children.size(); ++n) {
        // The modulo wraps the scan. With 5 children and the focus on index 2, the order is 3, 4,
        // 0, 1, 2, so the focused control is tried last.
        HWND child = children[(start + n) % children.size()];
        if (!::IsWindowVisible(child) || !::IsWindowEnabled(child))
            continue;
        UINT code = static_cast<UINT>(::SendMessage(child, WM_GETDLGCODE, 0, 0));
        if (!(code & (DLGC_BUTTON | DLGC_STATIC)) || MnemonicOf(WindowText(child)) != wanted)
            continue;
        // A push button is answered with a WM_COMMAND BN_CLICKED sent straight to the dialog,
        // without moving the focus.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            int id = ::GetDlgCtrlID(child);
            ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                          reinterpret_cast<LPARAM>(child));
        } else if (code & DLGC_BUTTON) {
            FocusControl(dialog, child);
            ::SendMessage(child, BM_CLICK, 0, 0);
        } else {
            // FocusControl ignores the null that comes back when no tab stop follows.
            FocusControl(dialog, NextTabStopAfter(child));
        }
        return true;
    }
    return false;
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Forwarding every message to DefDlgProc gives each window of this class the dialog handling.
    return DefDlgProc(hwnd, message, wParam, lParam);
}

} // namespace

void RegisterDialogTemplate(UINT id, DialogTemplate dialog)
{
    // A template already registered under the same ID is replaced.
    Templates()[id] = std::move(dialog);
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto it = Templates().find(id);
    // The pointer points into the map; registering the same ID again overwrites the record it
    // points to.
    return it == Templates().end() ? nullptr : &it->second;
}

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = StateOf(hwnd);
    // The first message of a dialog being created makes its entry and consumes the pending
    // procedure, so no later window takes it.
    if (!state && t_pendingProc) {
        States()[hwnd].proc = t_pendingProc;
        t_pendingProc = nullptr;
        state = StateOf(hwnd);
    }
    if (state && state->proc) {
        INT_PTR handled = state->proc(hwnd, message, wParam, lParam);
        // The WM_INITDIALOG answer, and a nonzero brush answer to the WM_CTLCOLOR* messages, go
        // back unchanged. Any other message the procedure handled is answered with 0.
        if (message == WM_INITDIALOG || (handled && (message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN ||
                                                     message == WM_CTLCOLORDLG || message == WM_CTLCOLOREDIT ||
                                                     message == WM_CTLCOLORLISTBOX)))
            return handled;
        if (handled)
            return 0;
        // Fetched again because the procedure may have destroyed the dialog and erased its entry;
        // then this gives null.
        state = StateOf(hwnd);
    }
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(hwnd, &client);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, ::GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    // Closing acts as a click on IDCANCEL. lParam is the Cancel button, or null when the dialog
    // has none.
    case WM_CLOSE:
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case DM_GETDEFID:
        // The ID goes in the low word and DC_HASDEFID in the high word, so ID 1 answers
        // MAKELRESULT(1, DC_HASDEFID).
        return state ? MAKELRESULT(static_cast<WORD>(state->defaultId), DC_HASDEFID) : 0;
    case DM_SETDEFID:
        if (state) {
            state->defaultId = static_cast<int>(wParam);
            ShowDefaultFor(hwnd, ::GetFocus());
        }
        return TRUE;
    case WM_SETFOCUS:
        // The control saved on deactivation gets the focus back if it still exists; otherwise the
        // first tab stop is focused.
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
    // Reached only when the dialog procedure returned no brush; the dialog paints in the
    // button-face colour.
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
        ::SetTextColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_NCDESTROY:
        // The template font belongs to the dialog and goes with it, and erasing the entry gives a
        // reused HWND a fresh state.
        if (state && state->ownFont)
            ::DeleteObject(state->ownFont);
        States().erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    // Registering first makes sure the standard dialog class exists before its lookup below.
    controls::RegisterClasses();
    if (!dialog)
        return nullptr;
    const char* windowClass = dialog->className.empty() ? kDialogClass : dialog->className.c_str();
    // The class is looked up in `instance` and then among global classes. An unknown class fails
    // before any menu or font is made.
    if (!::GetClassInfo(instance, windowClass, nullptr) && !::GetClassInfo(nullptr, windowClass, nullptr))
        return nullptr;
    HMENU menu = nullptr;
    // A child dialog gets no menu, since a child's hMenu carries its ID. A menu that fails to load
    // fails the whole creation.
    if (!dialog->menu.empty() && !(dialog->style & WS_CHILD)) {
        menu = ::LoadMenu(instance, ResourceName(dialog->menu));
        if (!menu)
            return nullptr;
    }
    HFONT ownFont = TemplateFont(*dialog);
    HFONT font = ownFont ? ownFont : controls::DefaultFont();
    SIZE units = ownFont ? BaseUnitsFor(ownFont) : BaseUnits();

    // The template gives the client area; the window adds its frame, caption and menu.
    RECT frame = ToPixels(units, 0, 0, dialog->cx, dialog->cy);
    DWORD exStyle = dialog->exStyle | WS_EX_CONTROLPARENT;
    ::AdjustWindowRectEx(&frame, dialog->style & ~WS_VISIBLE, menu != nullptr, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    RECT at = ToPixels(units, dialog->x, dialog->y, 0, 0);
    POINT origin{at.left, at.top};
    if (dialog->style & DS_CENTER) {
        RECT area{};
        if (parent && ::IsWindow(parent)) {
            ::GetWindowRect(parent, &area);
        } else {
            SIZE screen{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
            area = RECT{0, 0, screen.cx, screen.cy};
        }
        // Centred on the parent's window rectangle or on the screen. Example: a 1024-pixel-wide
        // screen and a width of 300 give x = (1024 - 300) / 2 = 362.
        origin = POINT{area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
    } else if (parent && !(dialog->style & WS_CHILD)) {
        ::ClientToScreen(parent, &origin);
    }
    std::string title = codepage::Utf8ToGbk(dialog->title);
    // Set only around CreateWindowEx and cleared afterwards, whether or not DefDlgProc consumed
    // it.
    t_pendingProc = proc;
    HWND hwnd = ::CreateWindowEx(exStyle, windowClass, title.c_str(), dialog->style & ~WS_VISIBLE, origin.x,
                                 origin.y, width, height, parent, menu, instance, nullptr);
    t_pendingProc = nullptr;
    // On failure, only the font and menu this call made are freed.
    if (!hwnd) {
        if (ownFont)
            ::DeleteObject(ownFont);
        if (menu)
            ::DestroyMenu(menu);
        return nullptr;
    }
    // A class whose procedure never reaches DefDlgProc leaves no entry during creation, so one is
    // made here for EndDialog and the units.
    if (!StateOf(hwnd))
        States()[hwnd].proc = proc;
    States()[hwnd].units = units;
    States()[hwnd].ownFont = ownFont;
    if (ownFont)
        ::SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (const DialogItemTemplate& item : dialog->items) {
        RECT r = ToPixels(units, item.x, item.y, item.cx, item.cy);
        std::string text = codepage::Utf8ToGbk(item.text);
        void* creation = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
        // WS_CHILD is always added, and the control ID travels in the hMenu argument. Non-empty
        // creation data is passed as lpParam.
        HWND control = ::CreateWindowEx(item.exStyle, item.className.c_str(), text.c_str(),
                                        (item.style | WS_CHILD), r.left, r.top, r.right - r.left, r.bottom - r.top,
                                        hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance,
                                        creation);
        // A control that failed to be created is skipped, and so is any remaining item once the
        // dialog itself has been destroyed.
        if (!control || !::IsWindow(hwnd))
            continue;
        ::SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SetTemplateIcon(control, instance, item);
        DWORD style = static_cast<DWORD>(::GetWindowLong(control, GWL_STYLE));
        // When several items are default push buttons, the last one in template order becomes the
        // default ID.
        if ((::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) && (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            States()[hwnd].defaultId = item.id;
    }
    if (!::IsWindow(hwnd))
        return nullptr;
    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // A nonzero answer asks for the first tab stop to be focused; with zero the procedure has set
    // the focus itself. IsWindow guards against a procedure that destroyed the dialog.
    if (::SendMessage(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && ::IsWindow(hwnd))
        FocusControl(hwnd, first);
    if (::IsWindow(hwnd) && (dialog->style & WS_VISIBLE))
        ::ShowWindow(hwnd, SW_SHOW);
    return ::IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

std::optional<DialogTemplate> ReadBounded(const DLGTEMPLATE* dialog, std::size_t size)
{
    // A null template or a zero size yields nothing.
    return dialog && size ? dialogs::ReadTemplate(dialog, size) : std::nullopt;
}

} // namespace

HWND CreateDialogIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, std::size_t size, HWND parent,
                               DLGPROC proc, LPARAM param)
{
    std::optional<DialogTemplate> read = ReadBounded(dialog, size);
    return read ? CreateDialogIndirectParam(instance, &*read, parent, proc, param) : nullptr;
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    // The size is the rest of the global block holding the template. Memory outside any block
    // gives 0, and the creation fails.
    return CreateDialogIndirectParam(instance, dialog, dialogs::BytesInGlobalBlock(dialog), parent, proc, param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, std::size_t size, HWND parent,
                               DLGPROC proc, LPARAM param)
{
    std::optional<DialogTemplate> read = ReadBounded(dialog, size);
    // An unreadable template gives -1, the same as a failed creation.
    return read ? DialogBoxIndirectParam(instance, &*read, parent, proc, param) : -1;
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DLGTEMPLATE* dialog, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    return DialogBoxIndirectParam(instance, dialog, dialogs::BytesInGlobalBlock(dialog), parent, proc, param);
}

INT_PTR RunModalDialogLoop(HWND dialog, HWND owner)
{
    // The owner is disabled only if it was enabled, and only then re-enabled at the end.
    bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    if (!::IsWindowVisible(dialog))
        ::ShowWindow(dialog, SW_SHOW);
    ::UpdateWindow(dialog);
    modal::NotifyEnter(dialog);
    INT_PTR result = IDCANCEL;
    MSG msg;
    // Ends when the dialog is destroyed, when EndDialog marks it, or on WM_QUIT. A dialog
    // destroyed without EndDialog yields IDCANCEL.
    while (::IsWindow(dialog) && !DialogEnded(dialog, &result)) {
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // IsDialogMessage takes, and dispatches itself, every message for the dialog or its
        // children. Only other windows' messages reach the plain Translate and Dispatch below.
        if (window::PreTranslate(msg) || IsDialogMessage(dialog, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // Picks up a result set by EndDialog when the loop left for another reason, such as WM_QUIT.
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
    // EndDialog only hides the dialog; it is destroyed here once the loop returns.
    INT_PTR result = RunModalDialogLoop(hwnd, parent);
    ::DestroyWindow(hwnd);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* state = StateOf(dialog);
    if (!state)
        return FALSE;
    // The dialog is only marked and hidden, not destroyed. The modal loop notices on its next
    // turn, and a modeless dialog stays until its creator destroys it.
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
        // Only visible, enabled children with WS_TABSTOP take part, in z-order.
        if ((style & WS_TABSTOP) && ::IsWindowVisible(child) && ::IsWindowEnabled(child))
            stops.push_back(child);
    }
    if (stops.empty())
        return nullptr;
    int at = -1;
    for (size_t i = 0; i < stops.size(); ++i) {
        // The last stop that is the control, or contains it, wins.
        if (stops[i] == control || (control && ::IsChild(stops[i], control)))
            at = static_cast<int>(i);
    }
    int count = static_cast<int>(stops.size());
    if (at < 0)
        return previous ? stops.back() : stops.front();
    // Moving back adds count - 1, so with 4 stops and at = 0 the result is (0 + 3) % 4 = 3, the
    // last stop. A control not found gives the first stop, or the last when going back.
    return stops[static_cast<size_t>((at + (previous ? count - 1 : 1)) % count)];
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    // Messages for windows outside the dialog are left untouched and return FALSE.
    if (!msg || !dialog || (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd)))
        return FALSE;
    bool key = msg->message == WM_KEYDOWN;
    bool character = msg->message == WM_CHAR;
    bool systemCharacter = msg->message == WM_SYSCHAR;
    if (key || character || systemCharacter) {
        // The control receives the key and the MSG, so it can claim particular keys through its
        // dialog code.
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
            // Escape sends IDCANCEL even when there is no Cancel button (lParam null), but not
            // while an existing one is disabled. Either way the key is consumed.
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
                // A focused push button is pressed itself; otherwise the ID from DM_GETDEFID is
                // used, or IDOK when there is none.
                id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            }
            HWND button = ::GetDlgItem(dialog, id);
            if (!button || ::IsWindowEnabled(button))
                ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                              reinterpret_cast<LPARAM>(button));
            return TRUE;
        }
        // The WM_CHAR that TranslateMessage makes from Tab, Enter or Escape is swallowed, so the
        // control never receives a character for a key already acted on.
        if (character && (k == '\t' || k == '\r' || k == 27) && !wantsAll && !(k == '\t' && (code & DLGC_WANTTAB)))
            return TRUE;  // the key itself was handled above
        if (key && (k == VK_DOWN || k == VK_RIGHT || k == VK_UP || k == VK_LEFT) && !(code & DLGC_WANTARROWS) &&
            !wantsAll) {
            // Arrows move like Tab: Down and Right go forward, Up and Left go back.
            bool back = k == VK_UP || k == VK_LEFT;
            FocusControl(dialog, GetNextDlgTabItem(dialog, ::GetFocus(), back));
            return TRUE;
        }
        // Letters and digits pick a control by its mnemonic: with Alt always, plain ones while
        // the focus is on a button or label, which take no typed characters.
        bool plainTakesMnemonics = character && !(code & DLGC_WANTCHARS) && (code & (DLGC_BUTTON | DLGC_STATIC));
        if ((systemCharacter || plainTakesMnemonics) && !wantsAll && PressMnemonic(dialog, k))
            return TRUE;
    }
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    // Every other message for the dialog is translated and dispatched here, so any message inside
    // the dialog returns TRUE.
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    if (!rect)
        return FALSE;
    SIZE base = UnitsOf(dialog);
    // The same per-edge conversion as ToPixels. Example: {0, 0, 100, 50} with units {6, 13}
    // becomes right 150 and bottom 81.
    rect->left = rect->left * base.cx / 4;
    rect->right = rect->right * base.cx / 4;
    rect->top = rect->top * base.cy / 8;
    rect->bottom = rect->bottom * base.cy / 8;
    return TRUE;
}

LONG GetDialogBaseUnits()
{
    SIZE base = BaseUnits();
    // The width goes in the low word and the height in the high word.
    return MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy));
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = ::GetDlgItem(dialog, id);
    // Answers 0 when the dialog has no item with that ID.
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
