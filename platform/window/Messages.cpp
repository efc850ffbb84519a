// The message queue: sending, posting, getting and peeking, translating keys into
// characters, dispatching, timers and the standard loop.
#include "platform/base/Clock.h"
#include "platform/window/Internals.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

using window::WindowPtr;
namespace detail = window::detail;

namespace {

// A 0,0 range means no filter; otherwise both ends count.
bool InRange(UINT message, UINT minMsg, UINT maxMsg)
{
    return (minMsg == 0 && maxMsg == 0) || (message >= minMsg && message <= maxMsg);
}

// The search goes in this order: posted messages, then the quit request, then made-up paint
// messages, then due timers. Paint and timer messages therefore come only when nothing posted
// matches. The key state changes only on removal, so peeking without removing leaves it as it is.
bool NextMessage(MSG& out, HWND filter, UINT minMsg, UINT maxMsg, bool remove)
{
    window::ThreadState& here = detail::Here();
    if (here.TakePosted(out, filter, minMsg, maxMsg, remove)) {
        if (remove)
            detail::NoteRetrieved(out);
        return true;
    }
    // The quit request is the thread's: only a loop over the whole thread's messages takes it.
    if ((filter == nullptr || filter == reinterpret_cast<HWND>(-1)) && here.TakeQuit(out, remove))
        return true;
    if (InRange(WM_PAINT, minMsg, maxMsg)) {
        // A window whose frame alone needs painting gets WM_NCPAINT, not WM_PAINT.
        HWND target = detail::FindPaintTarget(filter);
        // PaintsFrameOnly marks the frame painted, so the search moves on; it repeats until a
        // window needs real painting or none is left.
        while (target && detail::PaintsFrameOnly(target)) {
            SendMessage(target, WM_NCPAINT, 1, 0);
            target = detail::FindPaintTarget(filter);
        }
        if (target) {
            // The WM_PAINT is made up each time and taken off nothing, so the remove flag makes no
            // difference here.
            out = MSG{};
            out.hwnd = target;
            out.message = WM_PAINT;
            out.time = GetTickCount();
            return true;
        }
    }
    if (auto timer = here.TakeDueTimer(filter, minMsg, maxMsg, remove)) {
        out = *timer;
        return true;
    }
    return false;
}

// US layout: the character a key makes with the current shift, control and caps-lock state.
int CharacterFor(UINT vk, bool shift, bool control, bool capsLock)
{
    if (vk >= 'A' && vk <= 'Z') {
        if (control)
            return static_cast<int>(vk - 'A' + 1);
        bool upper = shift != capsLock;
        return upper ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (control)
            return -1;
        static const char shifted[] = ")!@#$%^&*(";
        // Example: Shift with '2' gives shifted[2], which is '@'.
        return shift ? shifted[vk - '0'] : static_cast<int>(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<int>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return ' ';
    // Control changes Return to line feed (10) and Backspace to 127.
    case VK_RETURN: return control ? 10 : 13;
    case VK_ESCAPE: return 27;
    case VK_BACK: return control ? 127 : 8;
    case VK_TAB: return control ? -1 : 9;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
    }
    struct Oem {
        UINT vk;
        char plain;
        char shifted;
        int control;
    };
    // The control column gives the control code for a few keys, for example 27 for Ctrl+[. A -1
    // there means no character.
    static const Oem oem[] = {
        {VK_OEM_1, ';', ':', -1},     {VK_OEM_PLUS, '=', '+', -1},   {VK_OEM_COMMA, ',', '<', -1},
        {VK_OEM_MINUS, '-', '_', 31}, {VK_OEM_PERIOD, '.', '>', -1}, {VK_OEM_2, '/', '?', -1},
        {VK_OEM_3, '`', '~', -1},     {VK_OEM_4, '[', '{', 27},      {VK_OEM_5, '\\', '|', 28},
        {VK_OEM_6, ']', '}', 29},     {VK_OEM_7, '\'', '"', -1},
    };
    for (const Oem& key : oem) {
        if (key.vk == vk)
            return control ? key.control : (shift ? key.shifted : key.plain);
    }
    return -1;
}

// One registry for the whole process. Names are lowercased first, and numbers are handed out from
// WM_REGISTERED_FIRST upward.
struct RegisteredMessages {
    std::mutex mutex;
    std::map<std::string, UINT> byName;
    UINT next = WM_REGISTERED_FIRST;
};

RegisteredMessages& Registered()
{
    static RegisteredMessages registry;
    return registry;
}

} // namespace

namespace window::detail {

// Follows Alt and F10 pressed and released with no other key or click in between: such a tap
// opens the menu bar (DefWindowProc, on the key-up). With Shift or Control held it is no tap.
void NoteMenuKey(ThreadState& here, const MSG& msg, bool down)
{
    UINT vk = static_cast<UINT>(msg.wParam & 0xff);
    bool menuKey = vk == VK_MENU || vk == VK_F10;
    if (!down) {
        // A tap is the release of the menu key that was pressed alone. Alt down then Alt up gives
        // menuKeyTap VK_MENU. Alt down, A down, Alt up gives 0, because A cleared menuKeyAlone.
        here.menuKeyTap = menuKey && vk == here.menuKeyAlone ? vk : 0;
        if (vk == here.menuKeyAlone)
            here.menuKeyAlone = 0;
        return;
    }
    here.menuKeyTap = 0;
    bool repeat = (msg.lParam & (LPARAM{1} << 30)) != 0;
    // Auto-repeat of a held Alt or F10 keeps it pressed alone.
    if (menuKey && repeat && here.menuKeyAlone == vk)
        return;
    // The thread's key state is read before this press is recorded. F10 with Alt held counts as
    // modified.
    bool modified = (here.keyState[VK_SHIFT] & 0x80) || (here.keyState[VK_CONTROL] & 0x80) ||
                    (vk == VK_F10 && (here.keyState[VK_MENU] & 0x80));
    here.menuKeyAlone = menuKey && !modified ? vk : 0;
}

void NoteRetrieved(const MSG& msg)
{
    ThreadState& here = Here();
    here.messageTime = msg.time;
    // x and y are packed as 16-bit words: (300,-5) becomes 0xFFFB012C.
    here.messagePos = static_cast<DWORD>(MAKELONG(static_cast<WORD>(msg.pt.x), static_cast<WORD>(msg.pt.y)));
    auto& keys = here.keyState;
    auto press = [&](UINT vk, bool down) {
        if (down) {
            if (!(keys[vk] & 0x80))
                keys[vk] ^= 0x01;  // toggle on each press
            keys[vk] |= 0x80;
        } else {
            keys[vk] &= static_cast<BYTE>(~0x80);
        }
    };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        NoteMenuKey(here, msg, true);
        press(static_cast<UINT>(msg.wParam & 0xff), true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        NoteMenuKey(here, msg, false);
        press(static_cast<UINT>(msg.wParam & 0xff), false);
        break;
    case WM_LBUTTONDOWN:
    // A double click counts as a press, and it also ends a menu-key tap.
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
        here.menuKeyAlone = 0;  // Alt held while clicking is no tap
        press(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        press(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
        here.menuKeyAlone = 0;
        press(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        press(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        here.menuKeyAlone = 0;
        press(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        press(VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

void WaitForWork()
{
    ThreadState& here = Here();
    // The wait is bounded by the next timer. On the host thread with a host present, the host
    // waits unless messages are already posted. Other threads wait on their own queue.
    int timeout = here.MsUntilNextTimer();
    if (IsHostThread(here.Id())) {
        if (Host* host = CurrentHost()) {
            if (!here.HasPosted())
                host->Wait(timeout);
            return;
        }
    }
    here.WaitForPost(timeout);
}

} // namespace window::detail

// The window procedure is called directly on the caller's thread. An unknown window gives 0, and
// so does a window of another thread, which also prints a note to stderr.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return 0;
    if (!w->thread->IsCurrent()) {
        // Windows belong to one thread; other threads post to them.
        std::fprintf(stderr, "window: SendMessage(0x%x) from another thread refused\n", message);
        return 0;
    }
    return detail::Call(w, message, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    // A null window posts to the calling thread's own queue. An unknown window gives FALSE.
    if (!hwnd) {
        detail::Here().Post(msg);
        return TRUE;
    }
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return FALSE;
    w->thread->Post(msg);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An unknown thread id gives FALSE.
    auto thread = window::ThreadState::ForThread(threadId);
    if (!thread)
        return FALSE;
    MSG msg;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    thread->Post(msg);
    return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // Returns -1 for a null MSG or a filter window that no longer exists, and FALSE for WM_QUIT.
    // Otherwise it blocks, presenting pending drawing before each wait.
    if (!msg)
        return -1;
    if (hwnd && !detail::Find(hwnd))
        return -1;
    while (true) {
        if (NextMessage(*msg, hwnd, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        window::PresentChanges();
        detail::WaitForWork();
    }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    window::ThreadState& here = detail::Here();
    // The host is polled first, so desktop input can become messages before the search.
    if (detail::IsHostThread(here.Id())) {
        if (window::Host* host = window::CurrentHost())
            host->Poll();
    }
    if (NextMessage(*msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
        return TRUE;
    // Drawing is presented only when nothing was found.
    window::PresentChanges();
    return FALSE;
}

BOOL WaitMessage()
{
    window::PresentChanges();
    detail::WaitForWork();
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam & 0xff);
    // F1 with Ctrl up becomes WM_KEYF1.
    if (vk == VK_F1 && msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) >= 0) {
        // A help request follows the key at once, while F1 is still down.
        MSG request = *msg;
        request.message = WM_KEYF1;
        request.wParam = 0;
        request.lParam = 0;
        detail::Here().PostFront(request);
        return TRUE;
    }
    // Keys whose character the back end supplies make no character here.
    if (vk == VK_PROCESSKEY || (msg->lParam & detail::kCharacterSuppliedBit))
        return FALSE;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    bool capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Control held with Alt is treated as no Control, so Ctrl+Alt with a letter makes the plain
    // letter. Example: Shift with '1' gives '!'.
    int ch = CharacterFor(vk, shift, control && !alt, capsLock);
    if (ch < 0)
        return FALSE;
    MSG character = *msg;
    // WM_SYSKEYDOWN gives WM_SYSCHAR: Alt+F gives WM_SYSCHAR 'f'.
    character.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    character.wParam = static_cast<WPARAM>(ch);
    // The character is the next message taken, ahead of anything queued after the key.
    detail::Here().PostFront(character);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer with a callback goes to the callback, with the message time as its last argument,
    // and never to the window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // Only windows of the calling thread are dispatched; anything else gives 0.
    WindowPtr w = detail::FindHere(msg->hwnd);
    if (!w)
        return 0;
    return detail::Call(w, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    window::ThreadState& here = detail::Here();
    here.PostQuit(exitCode);
    // The host is woken so that a host Wait returns and the quit request is seen.
    if (detail::IsHostThread(here.Id())) {
        if (window::Host* host = window::CurrentHost())
            host->Wake();
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

UINT RegisterWindowMessage(LPCSTR name)
{
    if (!name || !*name)
        return 0;
    std::string key(name);
    // Only ASCII letters fold, so "MyMsg" and "MYMSG" get the same number. A null or empty name
    // gives 0.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    RegisteredMessages& registry = Registered();
    std::lock_guard lock(registry.mutex);
    auto [it, added] = registry.byName.emplace(key, registry.next);
    if (added)
        ++registry.next;
    return it->second;
}

LONG GetMessageTime()
{
    return static_cast<LONG>(detail::Here().messageTime);
}

DWORD GetMessagePos()
{
    return detail::Here().messagePos;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    WindowPtr w = detail::Find(hwnd);
    if (!w)
        return 0;
    // The process id is always 1.
    if (processId)
        *processId = 1;
    return w->thread->Id();
}

// ---- timers ---------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    // Only windows of the calling thread can get a timer.
    if (hwnd && !detail::FindHere(hwnd))
        return 0;
    window::ThreadState& here = detail::Here();
    elapse = std::max<UINT>(elapse, 10);  // the shortest interval the desktop honours
    // A thread timer with id 0 gets a fresh id from the thread's counter.
    if (!hwnd && id == 0)
        id = ++here.nextTimerId;
    std::uint64_t due = GetTickCount64() + elapse;
    // The same window and id replace the existing timer's interval, callback and due time, which
    // restarts it.
    for (window::Timer& timer : here.timers) {
        if (timer.hwnd == hwnd && timer.id == id) {
            timer.interval = elapse;
            timer.due = due;
            timer.proc = proc;
            return id ? id : 1;
        }
    }
    here.timers.push_back(window::Timer{hwnd, id, elapse, due, proc});
    // A window timer with id 0 returns 1.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& timers = detail::Here().timers;
    // Only the calling thread's timers are searched, and the first match is removed.
    auto it = std::find_if(timers.begin(), timers.end(), [&](const window::Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end())
        return FALSE;
    timers.erase(it);
    return TRUE;
}

// ---- the standard loop ----------------------------------------------------------------------

namespace window {

void SetPreTranslateHook(PreTranslateHook hook)
{
    // Hooks and gates belong to each thread.
    detail::Here().preTranslate = std::move(hook);
}

void SetInputGate(InputGate gate)
{
    detail::Here().inputGate = gate;
}

// True means the hook consumed the message: it is neither translated nor dispatched.
bool PreTranslate(MSG& msg)
{
    ThreadState& here = detail::Here();
    return here.preTranslate && here.preTranslate(msg);
}

int RunMessageLoop()
{
    MSG msg;
    // The loop ends at WM_QUIT and returns that message's wParam.
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (PreTranslate(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace window
