// The clipboard: blocks of movable memory by format, shared by the process and mirrored to
// the desktop's clipboard through the back end (text as code page 936, pictures as packed
// DIBs). Text read from a block stops at its first zero or at the block's end.
#include "platform/base/GlobalMemory.h"
#include "platform/window/Internals.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

struct ClipboardState {
    std::recursive_mutex mutex;
    bool open = false;
    DWORD openThread = 0;
    HWND opener = nullptr;
    HWND owner = nullptr;
    bool changed = false;
    std::map<UINT, HANDLE> data;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

void FreeAll(ClipboardState& s)
{
    for (auto& [format, handle] : s.data)
        GlobalFree(static_cast<HGLOBAL>(handle));
    s.data.clear();
}

HANDLE BlockFrom(const void* bytes, std::size_t size, bool terminate)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size + (terminate ? 1 : 0));
    if (!block)
        return nullptr;
    if (size)
        std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

std::string TextOf(HANDLE handle)
{
    auto block = static_cast<HGLOBAL>(handle);
    std::size_t size = GlobalSize(block);
    auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return {};
    std::size_t length = strnlen(bytes, size);
    std::string text(bytes, length);
    GlobalUnlock(block);
    return text;
}

std::vector<BYTE> BytesOf(HANDLE handle)
{
    auto block = static_cast<HGLOBAL>(handle);
    std::size_t size = GlobalSize(block);
    auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    if (!bytes)
        return {};
    std::vector<BYTE> copy(bytes, bytes + size);
    GlobalUnlock(block);
    return copy;
}

// Takes in what another program put on the desktop clipboard.
void PullFromDesktop(ClipboardState& s)
{
    window::Host* host = window::CurrentHost();
    if (!host)
        return;
    std::optional<window::ClipboardContent> outside = host->ClipboardRead();
    if (!outside)
        return;
    FreeAll(s);
    s.owner = nullptr;
    if (outside->text)
        s.data[CF_TEXT] = BlockFrom(outside->text->data(), outside->text->size(), true);
    if (outside->dib)
        s.data[CF_DIB] = BlockFrom(outside->dib->data(), outside->dib->size(), false);
}

UINT Stored(const ClipboardState& s, UINT format)
{
    if (s.data.count(format))
        return format;
    if (format == CF_TEXT && s.data.count(CF_OEMTEXT))
        return CF_OEMTEXT;
    if (format == CF_OEMTEXT && s.data.count(CF_TEXT))
        return CF_TEXT;
    return 0;
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.open)
        return FALSE;
    window::Host* host = window::CurrentHost();
    if (host && !host->ClipboardOpen())
        return FALSE;
    s.open = true;
    s.openThread = window::detail::Here().Id();
    s.opener = owner;
    s.changed = false;
    PullFromDesktop(s);
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open)
        return FALSE;
    s.open = false;
    if (!s.changed)
        return TRUE;
    window::ClipboardContent content;
    if (UINT text = Stored(s, CF_TEXT))
        content.text = TextOf(s.data[text]);
    if (s.data.count(CF_DIB))
        content.dib = BytesOf(s.data[CF_DIB]);
    if (window::Host* host = window::CurrentHost())
        host->ClipboardWrite(content);
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open)
        return FALSE;
    FreeAll(s);
    s.owner = s.opener;
    s.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open || !data || format == 0)
        return nullptr;
    auto it = s.data.find(format);
    if (it != s.data.end() && it->second != data)
        GlobalFree(static_cast<HGLOBAL>(it->second));
    s.data[format] = data;
    s.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open)
        return nullptr;
    UINT stored = Stored(s, format);
    return stored ? s.data[stored] : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.open)
        PullFromDesktop(s);
    return Stored(s, format) ? TRUE : FALSE;
}

int CountClipboardFormats()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.data.size());
}

UINT EnumClipboardFormats(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    auto it = format ? s.data.upper_bound(format) : s.data.begin();
    return it == s.data.end() ? 0 : it->first;
}

UINT RegisterClipboardFormat(LPCSTR name)
{
    return RegisterWindowMessage(name);  // one table of registered names, as on the desktop
}

HWND GetClipboardOwner()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    return window::detail::Find(s.owner) ? s.owner : nullptr;
}
