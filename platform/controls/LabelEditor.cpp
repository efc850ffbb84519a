/*
 * Creates an in-place label editor and turns Enter, Escape and focus loss into one end message to
 * its parent. A map keyed by window handle holds each editor's end message, font, original
 * procedure and ending flag. The system edit control is subclassed with SubclassProc; the fallback
 * class uses OwnEditorProc. Both run Common first, which calls End, and End sends the end message
 * only once per editor. An editor's entry is erased at WM_NCDESTROY, and CreateLabelEditor adds it
 * before subclassing, so the first messages already find it.
 */
#include "platform/controls/LabelEditor.h"

#include "platform/gdi/Gdi.h"

#include <map>
#include <string>

namespace controls {
namespace {

constexpr const char* kOwnEditorClass = "LabelEditor";

struct Editor {
    WNDPROC previous = nullptr;  // the edit control's own procedure, when subclassed
    UINT endMessage = 0;
    HFONT font = nullptr;
    // Set by the first End, so only the first of Enter, Escape or focus loss reaches the owner.
    bool ending = false;
};

std::map<HWND, Editor>& Editors()
{
    static std::map<HWND, Editor> editors;
    return editors;
}

// Ignores windows that are not editors and editors already ending; the owner is the parent, and
// wParam TRUE means cancel.
void End(HWND hwnd, bool cancel)
{
    auto it = Editors().find(hwnd);
    if (it == Editors().end() || it->second.ending)
        return;
    it->second.ending = true;
    SendMessage(GetParent(hwnd), it->second.endMessage, cancel ? TRUE : FALSE, 0);
}

// Keys and focus every editor handles the same way, before the editor itself sees them.
bool Common(HWND hwnd, UINT message, WPARAM wParam, LRESULT& result)
{
    if (message == WM_GETDLGCODE) {
        result = 0x0004;  // all keys, Enter and Escape included
        return true;
    }
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        End(hwnd, wParam == VK_ESCAPE);
        result = 0;
        return true;
    }
    // The WM_CHAR that follows Enter or Escape (27) is swallowed, so neither editor takes it as
    // text.
    if (message == WM_CHAR && (wParam == '\r' || wParam == 27)) {
        result = 0;
        return true;
    }
    // Focus loss ends the edit keeping the text, but returns false so that the editor still
    // handles WM_KILLFOCUS itself.
    if (message == WM_KILLFOCUS)
        End(hwnd, false);
    return false;
}

LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = Editors().find(hwnd);
    if (it == Editors().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Read before Common runs, so the call below does not go back to the map after messages have
    // been sent to the owner.
    WNDPROC previous = it->second.previous;
    LRESULT result = 0;
    if (Common(hwnd, message, wParam, result))
        return result;
    // WM_NCDESTROY is the last message, so the entry goes here and the saved procedure still
    // finishes it.
    if (message == WM_NCDESTROY)
        Editors().erase(hwnd);
    return CallWindowProc(previous, hwnd, message, wParam, lParam);
}

// The editor of its own: the text is the window text; typing appends, Backspace removes the
// last character (both bytes of a double-byte one).
LRESULT OwnEditorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (Editors().count(hwnd) && Common(hwnd, message, wParam, result))
        return result;
    std::string text;
    if (message == WM_CHAR || message == WM_IME_CHAR || message == WM_PAINT) {
        // Room for the terminator GetWindowText writes, trimmed off afterwards.
        text.assign(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, '\0');
        GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
        text.resize(text.size() - 1);
    }
    switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR:
        if (wParam == VK_BACK) {
            // Walks forward from the start, because going back cannot tell a trail byte from a
            // lead byte: a byte of 0x81 or more with one after it starts a pair. Example: "a",
            // 0x82, 0xA0 gives last = 0, then 1, so the text becomes "a".
            std::size_t last = 0, i = 0;
            while (i < text.size()) {
                last = i;
                i += static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
            }
            text.resize(text.empty() ? 0 : last);
        } else if (message == WM_IME_CHAR && wParam > 0xFF) {
            text += static_cast<char>((wParam >> 8) & 0xFF);
            text += static_cast<char>(wParam & 0xFF);
        } else if (wParam >= 0x20) {
            text += static_cast<char>(wParam);
        } else {
            return 0;
        }
        SetWindowText(hwnd, text.c_str());
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HGDIOBJ old = SelectObject(dc, Editors()[hwnd].font);
        SetBkMode(dc, TRANSPARENT);
        RECT inside{r.left + 2, r.top, r.right - 2, r.bottom};
        DrawText(dc, text.c_str(), -1, &inside, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCDESTROY: Editors().erase(hwnd); break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

HWND CreateLabelEditor(HWND owner, const RECT& rect, const char* text, HFONT font, UINT endMessage)
{
    // The system edit control is used whenever its class is registered; the own class is
    // registered only when needed and only once.
    const bool systemEdit = GetClassInfo(nullptr, "EDIT", nullptr) != FALSE;
    if (!systemEdit && !GetClassInfo(nullptr, kOwnEditorClass, nullptr)) {
        WNDCLASS wc;
        wc.lpfnWndProc = &OwnEditorProc;
        wc.lpszClassName = kOwnEditorClass;
        wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
        RegisterClass(&wc);
    }
    HWND edit = CreateWindowEx(0, systemEdit ? "EDIT" : kOwnEditorClass, text,
                               WS_CHILD | WS_VISIBLE | WS_BORDER | (systemEdit ? 0x80 /* ES_AUTOHSCROLL */ : 0),
                               rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr,
                               nullptr, nullptr);
    if (!edit)
        return nullptr;
    Editor editor;
    editor.endMessage = endMessage;
    editor.font = font;
    if (systemEdit)
        editor.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(edit, GWLP_WNDPROC));
    // Known before the subclass takes over, which hands messages of unknown windows to
    // DefWindowProc: the font and the selection below must reach the edit control.
    Editors()[edit] = editor;
    if (systemEdit) {
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
        SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The whole text starts selected, so that what is typed first replaces it.
        SendMessage(edit, 0x00B1 /* EM_SETSEL */, 0, -1);
    }
    return edit;
}

} // namespace controls
