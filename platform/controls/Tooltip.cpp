// The tooltip control: a top-most pop-up that shows a tool's text after the hover delay and
// hides on a click, when the pointer leaves the tool, or after the auto-pop time.
#include "platform/controls/Tooltip.h"

#include "platform/controls/ControlSupport.h"
#include "platform/base/Resources.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A tip given as a string id: the program's string of that id (left empty when there is none).
void StringById(UINT id, std::string& text)
{
    // Looks the id up in the program's own module. When nothing is found, `text` keeps what it
    // held, which for the callers here is an empty string.
    if (const auto found = resources::FindString(resources::ProgramModule(), id))
        text.assign(found->GetString(), static_cast<std::size_t>(found->GetLength()));
}

// One-shot timer for the hover delay (Tip::initial). WM_TIMER kills it before acting, so it fires
// once per rest on a tool.
constexpr UINT_PTR kShowTimer = 1;
// One-shot timer started when a tip shows; when it fires, the tip hides after Tip::autoPop
// milliseconds.
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kWatchTimer = 3;  // while a tip shows: is its tool still on the screen?
// Interval of the repeating watch timer: a tool whose window is hidden or destroyed loses its tip
// within about this many milliseconds.
constexpr UINT kWatchMs = 100;

// One registered tool, keyed by the pair (hwnd, id). Adding a tool with a pair already present
// replaces that entry instead of adding a second one.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    // With TTF_IDISHWND this holds the tool's own window handle and the whole window is the tool;
    // otherwise it is only part of the key.
    UINT_PTR id = 0;
    // In the client coordinates of hwnd. Ignored for whole-window tools, whose area is the window
    // itself.
    RECT rect;
    std::string text;
    bool callback = false;  // LPSTR_TEXTCALLBACK: the text is asked for each time
    // Passed back to the owner in TTN_GETDISPINFO and in TOOLINFO::lParam.
    LPARAM data = 0;
};

// State of one tooltip window, created at WM_NCCREATE and freed at WM_NCDESTROY.
struct Tip {
    HWND hwnd = nullptr;
    std::vector<Tool> tools;
    bool active = true;
    // Hover delay and auto-pop time in milliseconds; TTM_SETDELAYTIME restores these defaults when
    // given a negative value.
    int initial = 500;
    int autoPop = 5000;
    // Negative: one line of any length. Otherwise the text wraps at this many pixels.
    int maxWidth = -1;
    // hover and shown are indices into tools, so anything that erases a tool must reset them; -1
    // means none.
    int hover = -1;   // the tool under the pointer
    int shown = -1;   // the tool whose tip shows
    // The text measured and painted for the shown tip, kept so that a callback tool is not asked
    // again on each WM_PAINT.
    std::string shownText;
    // Updated only while no tip shows, so a shown tip stays put while the pointer moves within its
    // tool.
    POINT cursor;     // screen
};

std::map<HWND, std::unique_ptr<Tip>>& Tips()
{
    // A function-local static, so the map exists before the first tooltip's WM_NCCREATE whatever
    // the order of static initialisation.
    static std::map<HWND, std::unique_ptr<Tip>> tips;
    return tips;
}

// Tool windows subclassed for TTF_SUBCLASS: their procedure before, and the tooltip.
struct Subclass {
    // The procedure found on the tool window before subclassing. Messages are passed on to it, and
    // it is put back when the window is unsubclassed.
    WNDPROC previous = nullptr;
    HWND tooltip = nullptr;
};
std::map<HWND, Subclass>& Subclassed()
{
    static std::map<HWND, Subclass> windows;
    return windows;
}

Tip* Of(HWND hwnd)
{
    auto it = Tips().find(hwnd);
    return it == Tips().end() ? nullptr : it->second.get();
}

// Linear search on the (hwnd, id) key; returns -1 when no tool matches.
int FindTool(Tip& t, HWND hwnd, UINT_PTR id)
{
    for (std::size_t i = 0; i < t.tools.size(); ++i)
        if (t.tools[i].hwnd == hwnd && t.tools[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// The first matching tool, in order of adding, wins. A whole-window tool matches any point of its
// window. A rectangle tool matches only points of the message's window inside its rect, in that
// window's client coordinates.
int ToolAt(Tip& t, HWND hwnd, POINT client)
{
    for (std::size_t i = 0; i < t.tools.size(); ++i) {
        const Tool& tool = t.tools[i];
        if (tool.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(tool.id) == hwnd)
                return static_cast<int>(i);
        } else if (tool.hwnd == hwnd && PtInRect(&tool.rect, client)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

LRESULT Notify(Tip& t, const Tool& tool, UINT code)
{
    NMHDR header;
    header.hwndFrom = t.hwnd;
    header.idFrom = tool.id;
    header.code = code;
    // Tools without a window report to the tooltip's parent. When neither window exists, nothing
    // is sent and the result is 0.
    HWND to = tool.hwnd ? tool.hwnd : GetParent(t.hwnd);
    return to ? SendMessage(to, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&header)) : 0;
}

HFONT Font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

UINT TextFormat(Tip& t)
{
    // DT_NOPREFIX keeps an ampersand in a tip as a literal character.
    UINT format = DT_NOPREFIX;
    // With a maximum width the text wraps at that width; without one it is measured and drawn as a
    // single line.
    if (t.maxWidth >= 0)
        format |= DT_WORDBREAK;
    else
        format |= DT_SINGLELINE;
    return format;
}

// The window a tool lies on.
HWND ToolWindow(const Tool& tool)
{
    return tool.flags & TTF_IDISHWND ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

// A tip belongs to a tool the user can see: not to one whose window (or a window it lies in,
// such as a bar being closed) has gone or was hidden.
bool ToolShowing(const Tool& tool)
{
    HWND window = ToolWindow(tool);
    // A tool with no window counts as showing, so only a window that has gone or is invisible
    // blocks or ends its tip.
    return !window || (IsWindow(window) && IsWindowVisible(window));
}

void Hide(Tip& t)
{
    // The timers are killed even when no tip shows, so a stale pop or watch tick cannot act later.
    KillTimer(t.hwnd, kPopTimer);
    KillTimer(t.hwnd, kWatchTimer);
    if (t.shown < 0)
        return;
    const int shown = t.shown;
    // Cleared before hiding and notifying, so a TTN_POP handler that calls back into the tooltip
    // sees no tip shown. The index is kept in a local for the notification.
    t.shown = -1;
    ShowWindow(t.hwnd, SW_HIDE);
    Notify(t, t.tools[static_cast<std::size_t>(shown)], TTN_POP);
}

// Asks the tool's window for the text of a LPSTR_TEXTCALLBACK tool. The owner may add or
// remove tools, or destroy the tooltip, while it answers: the caller looks everything up again.
std::string AskText(Tip& t, int index)
{
    const Tool& tool = t.tools[static_cast<std::size_t>(index)];
    NMTTDISPINFO info;
    info.hdr.hwndFrom = t.hwnd;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_GETDISPINFO;
    // lpszText starts at the struct's own buffer; comparing it afterwards tells whether the owner
    // wrote into szText or pointed elsewhere.
    info.lpszText = info.szText;
    info.uFlags = tool.flags;
    info.lParam = tool.data;
    HWND to = tool.hwnd ? tool.hwnd : GetParent(t.hwnd);
    if (!to)
        return {};
    SendMessage(to, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    std::string text;
    if (info.lpszText == info.szText)
        text.assign(info.szText, strnlen(info.szText, sizeof info.szText));
    else if (IS_INTRESOURCE(info.lpszText)) {
        // A string id is used only with a non-null hinst; a zero id leaves the text empty.
        if (info.hinst && info.lpszText)
            StringById(static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)), text);
    } else if (info.lpszText != LPSTR_TEXTCALLBACK) {
        // The string is copied at once, because the owner only promises that it outlives the call.
        text = info.lpszText;
    }
    if (info.uFlags & TTF_DI_SETITEM) {
        Tip* still = Of(t.hwnd);
        // The answer is stored only if the same Tip is still registered for this window and still
        // has a tool at that index.
        if (still == &t && index < static_cast<int>(t.tools.size())) {
            t.tools[static_cast<std::size_t>(index)].text = text;
            // Clearing the callback flag makes later shows use the stored text without asking
            // again.
            t.tools[static_cast<std::size_t>(index)].callback = false;
        }
    }
    return text;
}

void Show(Tip& t, int index)
{
    // Kept in a local so that the check after the callback can look the window up again.
    const HWND self = t.hwnd;
    std::string text = t.tools[static_cast<std::size_t>(index)].text;
    if (t.tools[static_cast<std::size_t>(index)].callback) {
        text = AskText(t, index);
        if (Of(self) != &t || index >= static_cast<int>(t.tools.size()))
            return;  // the owner changed the tools or destroyed the tooltip meanwhile
    }
    const Tool& tool = t.tools[static_cast<std::size_t>(index)];
    // An empty text or a hidden tool shows nothing. hover stays set, so no tip appears until the
    // pointer moves to another tool or a click clears hover.
    if (text.empty() || !ToolShowing(tool))
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(t.hwnd, GWL_STYLE));
    // Tools without a window skip the active-window check below.
    HWND top = tool.hwnd ? GetAncestor(tool.hwnd, GA_ROOT) : nullptr;
    if (!(style & TTS_ALWAYSTIP) && top && GetActiveWindow() != top)
        return;  // only the active window's tools show tips
    HDC dc = GetDC(t.hwnd);
    HGDIOBJ old = SelectObject(dc, Font());
    // Without a maximum width the measuring rectangle is 10000 pixels wide, so the single-line
    // measure is not limited by it.
    RECT measure{0, 0, t.maxWidth >= 0 ? t.maxWidth : 10000, 0};
    DrawText(dc, text.c_str(), -1, &measure, TextFormat(t) | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(t.hwnd, dc);
    // Adding 8 and 4 pixels leaves room for the 4-pixel side insets and the 2-pixel top and bottom
    // insets that Paint uses; e.g. text measuring 60 by 13 gives a 68 by 17 window.
    const int width = measure.right - measure.left + 8, height = measure.bottom - measure.top + 4;
    // 20 pixels below the resting point keeps the tip clear of the pointer.
    int x = t.cursor.x, y = t.cursor.y + 20;  // below the pointer
    // Centred tips go below the tool instead. E.g. a tool 100 pixels wide and a tip 68 wide start
    // 16 pixels right of the tool's left edge, 2 pixels below its bottom.
    if (tool.flags & TTF_CENTERTIP) {
        RECT r = tool.rect;
        if (tool.flags & TTF_IDISHWND)
            GetClientRect(reinterpret_cast<HWND>(tool.id), &r);
        POINT corner{r.left, r.bottom};
        ClientToScreen(tool.flags & TTF_IDISHWND ? reinterpret_cast<HWND>(tool.id) : tool.hwnd, &corner);
        x = corner.x + (r.right - r.left - width) / 2;
        y = corner.y + 2;
    }
    // Set before SetWindowPos, since showing the window can paint it, and Paint reads shown and
    // shownText.
    t.shown = index;
    t.shownText = text;
    // SWP_NOACTIVATE leaves focus and activation with the owner's window.
    SetWindowPos(t.hwnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(t.hwnd, nullptr, TRUE);
    Notify(t, tool, TTN_SHOW);
    // The pop timer restarts on each show, so TTM_UPDATETIPTEXT on a shown tip gives it a full
    // auto-pop time again.
    SetTimer(t.hwnd, kPopTimer, static_cast<UINT>(t.autoPop), nullptr);
    SetTimer(t.hwnd, kWatchTimer, kWatchMs, nullptr);
}

void Relay(Tip& t, const MSG& msg)
{
    // An inactive tooltip ignores relayed messages; TTM_ACTIVATE has already hidden its tip and
    // cleared hover.
    if (!t.active)
        return;
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // A click hides the tip and forgets the hovered tool. The next mouse move over any tool,
        // the same one included, starts the hover delay again.
        Hide(t);
        KillTimer(t.hwnd, kShowTimer);
        t.hover = -1;
        return;
    case WM_MOUSEMOVE: break;
    default: return;
    }
    // Mouse message coordinates are client coordinates of msg.hwnd; the screen copy is used to
    // place the tip.
    POINT client{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    POINT screen = client;
    ClientToScreen(msg.hwnd, &screen);
    const int tool = ToolAt(t, msg.hwnd, client);
    if (t.shown < 0)
        t.cursor = screen;  // the tip appears by the pointer where it rested
    // Moving within the same tool keeps the running delay or the shown tip.
    if (tool == t.hover)
        return;
    // Entering another tool, or leaving all tools, hides the current tip and restarts the delay
    // only when a new tool is under the pointer.
    Hide(t);
    t.hover = tool;
    KillTimer(t.hwnd, kShowTimer);
    if (tool >= 0)
        SetTimer(t.hwnd, kShowTimer, static_cast<UINT>(t.initial), nullptr);
}

LRESULT SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = Subclassed().find(hwnd);
    if (it == Subclassed().end())
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Copied, because the relayed message or the WM_NCDESTROY step below can change the map before
    // the previous procedure is called.
    const Subclass sub = it->second;
    // IsWindow guards against a tooltip destroyed while the tool window stays subclassed.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && IsWindow(sub.tooltip)) {
        MSG msg;
        msg.hwnd = hwnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        SendMessage(sub.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // On the window's last message its original procedure is put back and the entry is dropped;
    // the message itself still goes to that procedure below.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sub.previous));
        Subclassed().erase(hwnd);
    }
    return CallWindowProc(sub.previous, hwnd, message, wParam, lParam);
}

// Restores a tool window's original procedure; a window not in the map is left untouched.
void Unsubclass(HWND tool)
{
    auto it = Subclassed().find(tool);
    if (it == Subclassed().end())
        return;
    SetWindowLongPtr(tool, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
    Subclassed().erase(it);
}

void Paint(Tip& t, HDC dc)
{
    RECT r;
    GetClientRect(t.hwnd, &r);
    // Filled with COLOR_INFOBK inside a black one-pixel frame. This is drawn even when no tip is
    // shown, so a paint at that time gives an empty box.
    FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (t.shown < 0)
        return;
    HGDIOBJ old = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    // Inset by 4 and 2 pixels, matching the 8 and 4 that Show adds to the measured size.
    RECT text{r.left + 4, r.top + 2, r.right - 4, r.bottom - 2};
    DrawText(dc, t.shownText.c_str(), -1, &text, TextFormat(t));
    SelectObject(dc, old);
}

// A tool's text as a TOOLINFO gives it: a string, a string id, or the callback marker.
void SetText(Tool& tool, const TOOLINFO& info)
{
    // The callback marker is checked before IS_INTRESOURCE and before the pointer is read as a
    // string.
    tool.callback = info.lpszText == LPSTR_TEXTCALLBACK;
    tool.text.clear();
    // A null text leaves the tool with an empty text, which Show treats as no tip.
    if (tool.callback || !info.lpszText)
        return;
    if (IS_INTRESOURCE(info.lpszText)) {
        if (info.hinst)
            StringById(static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)), tool.text);
        return;
    }
    tool.text = info.lpszText;
}

Tool FromInfo(const TOOLINFO& info)
{
    Tool tool;
    tool.flags = info.uFlags;
    tool.hwnd = info.hwnd;
    tool.id = info.uId;
    tool.rect = info.rect;
    SetText(tool, info);
    tool.data = info.lParam;
    return tool;
}

// TTM_GETCURRENTTOOL: whether a tip shows, and its tool with the text it shows into `info`.
bool CurrentTool(const Tip& t, TOOLINFO* info)
{
    // A shown index is not enough: the tooltip window must also be visible.
    if (t.shown < 0 || !IsWindowVisible(t.hwnd))
        return false;
    if (!info)
        return true;
    const Tool& tool = t.tools[static_cast<std::size_t>(t.shown)];
    info->uFlags = tool.flags;
    info->hwnd = tool.hwnd;
    info->uId = tool.id;
    info->rect = tool.rect;
    info->lParam = tool.data;
    if (info->lpszText && info->lpszText != LPSTR_TEXTCALLBACK) {
        // The caller's buffer: 80 bytes (TOOLINFO gives no size; 80 is NMTTDISPINFO's szText).
        const std::size_t n = std::min<std::size_t>(t.shownText.size(), 79);
        std::copy_n(t.shownText.data(), n, info->lpszText);
        info->lpszText[n] = '\0';
    }
    return true;
}

LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The Tip is registered before DefWindowProc, so every later message, WM_CREATE included,
    // finds it.
    if (message == WM_NCCREATE) {
        auto tip = std::make_unique<Tip>();
        tip->hwnd = hwnd;
        tip->cursor = {-1, -1};
        Tips()[hwnd] = std::move(tip);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    Tip* tp = Of(hwnd);
    if (!tp)
        return DefWindowProc(hwnd, message, wParam, lParam);
    Tip& t = *tp;
    switch (message) {
    case WM_NCDESTROY:
        // Tool windows that this tooltip subclassed get their procedures back before the Tip,
        // which holds the tool list, is freed.
        for (const Tool& tool : t.tools)
            if (tool.flags & TTF_SUBCLASS)
                Unsubclass(tool.flags & TTF_IDISHWND ? reinterpret_cast<HWND>(tool.id) : tool.hwnd);
        Tips().erase(hwnd);
        return 0;
    case WM_PAINT:
        return controls::detail::PaintWith(hwnd, [&](HDC dc) { Paint(t, dc); });
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
    case WM_TIMER:
        if (wParam == kWatchTimer) {
            if (t.shown < 0 || !ToolShowing(t.tools[static_cast<std::size_t>(t.shown)])) {
                Hide(t);
                t.hover = -1;
            }
            return 0;
        }
        // Show and pop timers are one-shot: killed first, then acted on. The show timer does
        // nothing if hover was cleared or the tooltip was deactivated in between.
        KillTimer(hwnd, wParam);
        if (wParam == kShowTimer && t.hover >= 0 && t.active)
            Show(t, t.hover);
        else if (wParam == kPopTimer)
            Hide(t);
        return 0;
    case TTM_ACTIVATE:
        t.active = wParam != 0;
        if (!t.active) {
            Hide(t);
            KillTimer(hwnd, kShowTimer);
            t.hover = -1;
        }
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word is read as signed, so 0xFFFF (-1) means back to the default. TTDT_AUTOMATIC
        // with 500 sets a 500 ms delay and a 5000 ms auto-pop; a negative automatic value changes
        // nothing.
        const int ms = static_cast<int>(static_cast<short>(LOWORD(lParam)));
        if (wParam == TTDT_INITIAL)
            t.initial = ms < 0 ? 500 : ms;
        else if (wParam == TTDT_AUTOPOP)
            t.autoPop = ms < 0 ? 5000 : ms;
        else if (wParam == TTDT_AUTOMATIC && ms >= 0) {
            t.initial = ms;
            t.autoPop = ms * 10;
        }
        return 0;
    }
    case TTM_ADDTOOL: {
        const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
        if (!info)
            return FALSE;
        Tool tool = FromInfo(*info);
        // A tool with the same window and id is overwritten in place and keeps its index, so hover
        // and shown stay valid.
        if (const int existing = FindTool(t, tool.hwnd, tool.id); existing >= 0)
            t.tools[static_cast<std::size_t>(existing)] = tool;
        else
            t.tools.push_back(tool);
        if (tool.flags & TTF_SUBCLASS) {
            HWND target = tool.flags & TTF_IDISHWND ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
            // A window is subclassed only once. When a second tooltip adds tools on the same
            // window, relayed messages keep going to the tooltip that subclassed it first.
            if (target && !Subclassed().count(target)) {
                Subclass sub;
                sub.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(target, GWLP_WNDPROC));
                sub.tooltip = hwnd;
                Subclassed()[target] = sub;
                SetWindowLongPtr(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
            }
        }
        return TRUE;
    }
    case TTM_DELTOOL: {
        const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
        const int index = info ? FindTool(t, info->hwnd, info->uId) : -1;
        if (index < 0)
            return 0;
        if (t.shown == index)
            Hide(t);
        // Both indices are reset because erasing shifts the indices of later tools; the hover
        // delay restarts on the next move.
        t.hover = -1;
        t.shown = -1;
        t.tools.erase(t.tools.begin() + index);
        return 0;
    }
    case TTM_NEWTOOLRECT:
    case TTM_UPDATETIPTEXT: {
        const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
        const int index = info ? FindTool(t, info->hwnd, info->uId) : -1;
        if (index < 0)
            return 0;
        Tool& tool = t.tools[static_cast<std::size_t>(index)];
        if (message == TTM_NEWTOOLRECT) {
            // The new rectangle applies from the next relayed message; a shown tip is not moved.
            tool.rect = info->rect;
        } else {
            SetText(tool, *info);
            // A shown tip is measured and placed again at the stored pointer position with the new
            // text.
            if (t.shown == index)
                Show(t, index);
        }
        return 0;
    }
    case TTM_GETTOOLINFO:
    case TTM_GETTEXT: {
        auto* info = reinterpret_cast<TOOLINFO*>(lParam);
        const int index = info ? FindTool(t, info->hwnd, info->uId) : -1;
        if (index < 0)
            return FALSE;
        const Tool& tool = t.tools[static_cast<std::size_t>(index)];
        if (message == TTM_GETTOOLINFO) {
            info->uFlags = tool.flags;
            info->rect = tool.rect;
            info->lParam = tool.data;
        }
        if (info->lpszText) {
            // The caller's buffer: at most 80 bytes (TOOLINFO gives no size; 80 is NMTTDISPINFO's szText).
            const std::size_t room = message == TTM_GETTEXT && wParam ? static_cast<std::size_t>(wParam) : 80;
            const std::size_t n = std::min(tool.text.size(), room - 1);
            std::copy_n(tool.text.data(), n, info->lpszText);
            info->lpszText[n] = '\0';
        }
        return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(t.tools.size());
    case TTM_GETCURRENTTOOL: return CurrentTool(t, reinterpret_cast<TOOLINFO*>(lParam)) ? TRUE : FALSE;
    case TTM_SETMAXTIPWIDTH: {
        const int old = t.maxWidth;
        // A negative value goes back to single-line tips; the previous value is returned.
        t.maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_POP: Hide(t); return 0;
    case TTM_RELAYEVENT:
        // A null message pointer is ignored.
        if (lParam)
            Relay(t, *reinterpret_cast<const MSG*>(lParam));
        return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

namespace controls {

void RegisterTooltip()
{
    detail::RegisterControlClass(TOOLTIPS_CLASS, &TooltipProc);
}

} // namespace controls
