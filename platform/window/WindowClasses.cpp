// Window classes: registration, lookup by name or atom, class longs.
#include "platform/window/Internals.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace window {
namespace {

// Registry shared by every thread. Both maps point at the same record. Atoms count up from
// nextAtom, and one that UnregisterClass frees is not handed out again.
struct ClassRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<WindowClass>> byName;  // lower-case names
    std::unordered_map<ATOM, std::shared_ptr<WindowClass>> byAtom;
    ATOM nextAtom = 0xC000;
};

// A function-local static, so the registry is built on first use, whichever registration or lookup
// comes first.
ClassRegistry& Classes()
{
    static ClassRegistry registry;
    return registry;
}

// Gives the case-insensitive key: "MyWnd" and "MYWND" both become "mywnd". The cast to unsigned
// char keeps bytes above 0x7F from reaching tolower as negative values.
std::string Folded(LPCSTR name)
{
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

// Returns 0 when the folded name is already taken, so registering "Edit" and then "EDIT" fails the
// second time. The duplicate check and the atom assignment happen under one lock, so two threads
// cannot register the same name or get the same atom.
ATOM Register(WindowClass candidate)
{
    ClassRegistry& registry = Classes();
    std::lock_guard lock(registry.mutex);
    std::string key = Folded(candidate.name.c_str());
    if (registry.byName.count(key))
        return 0;
    auto stored = std::make_shared<WindowClass>(std::move(candidate));
    stored->atom = registry.nextAtom++;
    registry.byName[key] = stored;
    registry.byAtom[stored->atom] = stored;
    return stored->atom;
}

} // namespace

// The result is a shared reference, so the record stays alive for the caller even if the class is
// unregistered meanwhile.
std::shared_ptr<WindowClass> FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    ClassRegistry& registry = Classes();
    std::lock_guard lock(registry.mutex);
    // A pointer that passes IS_INTRESOURCE carries an atom in its low word rather than pointing at
    // a string.
    if (IS_INTRESOURCE(name)) {
        auto it = registry.byAtom.find(static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name)));
        return it == registry.byAtom.end() ? nullptr : it->second;
    }
    auto it = registry.byName.find(Folded(name));
    return it == registry.byName.end() ? nullptr : it->second;
}

} // namespace window

using window::WindowClass;

// Rejects a null struct and a class name that is null, an atom or empty. A null window procedure
// becomes DefWindowProc. cbClsExtra and lpszMenuName are not kept.
ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName)
        return 0;
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc ? wc->lpfnWndProc : &DefWindowProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    c.windowExtra = wc->cbWndExtra;
    return window::Register(std::move(c));
}

// Copies the fields it shares with WNDCLASS, so cbSize and hIconSm are dropped. RegisterClass then
// does all the checks.
ATOM RegisterClassEx(const WNDCLASSEX* wc)
{
    if (!wc)
        return 0;
    WNDCLASS plain;
    plain.style = wc->style;
    plain.lpfnWndProc = wc->lpfnWndProc;
    plain.cbClsExtra = wc->cbClsExtra;
    plain.cbWndExtra = wc->cbWndExtra;
    plain.hInstance = wc->hInstance;
    plain.hIcon = wc->hIcon;
    plain.hCursor = wc->hCursor;
    plain.hbrBackground = wc->hbrBackground;
    plain.lpszMenuName = wc->lpszMenuName;
    plain.lpszClassName = wc->lpszClassName;
    return RegisterClass(&plain);
}

// The instance argument is ignored. Both keys come from the found record, so passing an atom
// removes the name entry too.
BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    auto found = window::FindClass(className);
    if (!found)
        return FALSE;
    window::ClassRegistry& registry = window::Classes();
    std::lock_guard lock(registry.mutex);
    registry.byName.erase(window::Folded(found->name.c_str()));
    registry.byAtom.erase(found->atom);
    return TRUE;  // windows of the class keep their own reference
}

// A null wc still answers whether the class exists.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc)
{
    auto found = window::FindClass(className);
    if (!found)
        return FALSE;
    if (wc) {
        *wc = WNDCLASS{};
        wc->style = found->style;
        wc->lpfnWndProc = found->proc;
        wc->cbWndExtra = found->windowExtra;
        wc->hInstance = found->instance;
        wc->hIcon = found->icon;
        wc->hCursor = found->cursor;
        wc->hbrBackground = found->background;
        // The caller's own argument, which may be an atom rather than a string.
        wc->lpszClassName = className;
    }
    return TRUE;
}

// Returns the number of characters copied, without the terminator, and always terminates the
// buffer. For example, "Button" with bufferSize 4 gives "But" and returns 3.
int GetClassName(HWND hwnd, LPSTR buffer, int bufferSize)
{
    auto w = window::detail::Find(hwnd);
    if (!w || !buffer || bufferSize <= 0)
        return 0;
    const std::string& name = w->windowClass->name;
    int n = std::min(static_cast<int>(name.size()), bufferSize - 1);
    std::memcpy(buffer, name.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// A dead handle or an unknown index gives 0, the same as a stored zero.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index)
{
    auto w = window::detail::Find(hwnd);
    if (!w)
        return 0;
    const WindowClass& c = *w->windowClass;
    switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    default: return 0;
    }
}

// The change reaches every window of the class. GCLP_WNDPROC and unknown indexes change nothing
// and return 0.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    auto w = window::detail::Find(hwnd);
    if (!w)
        return 0;
    // Classes are shared by their windows: change the registered record in place.
    auto& c = const_cast<WindowClass&>(*w->windowClass);
    // Read before the switch so the previous value can be returned.
    ULONG_PTR old = GetClassLongPtr(hwnd, index);
    switch (index) {
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    default: return 0;
    }
    return old;
}
