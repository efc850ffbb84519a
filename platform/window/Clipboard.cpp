// The clipboard: blocks of movable memory by format, shared by the process and mirrored to
// the desktop's clipboard through the back end (text as code page 936, pictures as packed
// DIBs). Text read from a block stops at its first zero or at the block's end.
#include "platform/window/Clipboard.h"

#include "platform/base/DibTypes.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Internals.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct ClipboardState {
    std::recursive_mutex mutex;
    bool open = false;
    DWORD openThread = 0;
    HWND opener = nullptr;
    HWND owner = nullptr;
    bool changed = false;
    // Format to handle. The stored handles are released here, in FreeData, when a format is
    // replaced or the clipboard is emptied or refilled from the desktop.
    std::map<UINT, HANDLE> data;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

void FreeData(UINT format, HANDLE handle)
{
    // A CF_BITMAP entry is a GDI object; every other format is a global memory block.
    if (format == CF_BITMAP)
        DeleteObject(static_cast<HGDIOBJ>(handle));
    else
        GlobalFree(static_cast<HGLOBAL>(handle));
}

void FreeAll(ClipboardState& s)
{
    for (auto& [format, handle] : s.data)
        FreeData(format, handle);
    s.data.clear();
}

HANDLE BlockFrom(const void* bytes, std::size_t size, bool terminate)
{
    // With terminate, the block is one byte larger than the copied bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size + (terminate ? 1 : 0));
    if (!block)
        return nullptr;
    // An empty text skips the copy and only allocates the block.
    if (size)
        std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// The text of a block up to its first zero or its end; none when the block cannot be locked.
std::optional<std::string> TextIn(HANDLE handle)
{
    auto block = static_cast<HGLOBAL>(handle);
    std::size_t size = GlobalSize(block);
    auto* bytes = static_cast<const char*>(GlobalLock(block));
    if (!bytes)
        return std::nullopt;
    // strnlen is bounded by the block size, so an unterminated block is read to its end and no
    // further.
    std::size_t length = strnlen(bytes, size);
    std::string text(bytes, length);
    GlobalUnlock(block);
    return text;
}

std::string TextOf(HANDLE handle)
{
    return TextIn(handle).value_or(std::string());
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
    // Local contents are replaced only when the host returns something. The owner is cleared
    // because this data came from outside the program.
    FreeAll(s);
    s.owner = nullptr;
    if (outside->text)
        s.data[CF_TEXT] = BlockFrom(outside->text->data(), outside->text->size(), true);
    if (outside->dib)
        s.data[CF_DIB] = BlockFrom(outside->dib->data(), outside->dib->size(), false);
}

// Where the pixels of a packed DIB start, or 0 when the header does not fit the block or
// describes no picture this layer converts. Clipboard blocks come from other programs.
std::size_t DibBitsOffset(const BYTE* dib, std::size_t size)
{
    if (size < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    // The block comes from another program, so the header is checked before its fields are
    // trusted: its size must fit in the block, the width must be positive, and the height nonzero
    // and within ±32768.
    if (header.biSize < sizeof header || header.biSize > size || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biWidth > 32768 || header.biHeight > 32768 || header.biHeight < -32768)
        return 0;
    std::size_t colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8)
        colours = std::size_t{1} << header.biBitCount;
    if (colours > 256)
        return 0;
    // A 40-byte header with BI_BITFIELDS is followed by three 4-byte masks; larger headers include
    // the masks themselves.
    std::size_t masks = header.biCompression == BI_BITFIELDS && header.biSize == sizeof header ? 12 : 0;
    std::size_t offset = header.biSize + masks + colours * sizeof(RGBQUAD);
    // Rows are padded to 4 bytes. At 24 bits and width 10: (240+31)/32 = 8 words, giving a 32-byte
    // stride. An 8-bit, 256-colour picture with a 40-byte header has its pixels at 40 + 1024 =
    // 1064.
    std::size_t stride = ((static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    std::size_t rows = static_cast<std::size_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS)
        return 0;
    // offset is checked first so that size - offset cannot wrap. A valid offset is never 0, so 0
    // can mean failure.
    if (offset > size || stride * rows > size - offset)
        return 0;
    return offset;
}

HANDLE BitmapFromDib(HANDLE dibBlock)
{
    std::vector<BYTE> dib = BytesOf(dibBlock);
    std::size_t offset = DibBitsOffset(dib.data(), dib.size());
    if (!offset)
        return nullptr;
    auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, dib.data() + offset, info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

HANDLE DibFromBitmap(HANDLE bitmapHandle)
{
    auto bitmap = static_cast<HBITMAP>(bitmapHandle);
    BITMAP info{};
    if (!GetObject(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = info.bmWidth;
    header.biHeight = info.bmHeight;  // bottom-up, as the desktop hands DIBs out
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // At 32 bits per pixel, rows need no padding, so a 3×2 picture takes 24 bytes after the
    // header.
    std::size_t bytes = static_cast<std::size_t>(info.bmWidth) * info.bmHeight * 4;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + bytes);
    if (!block)
        return nullptr;
    auto* out = static_cast<BYTE*>(GlobalLock(block));
    std::memcpy(out, &header, sizeof header);
    HDC screen = GetDC(nullptr);
    int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), out + sizeof header,
                          reinterpret_cast<BITMAPINFO*>(out), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    GlobalUnlock(block);
    // If GetDIBits returned no lines, the block is freed here, not handed out.
    if (lines <= 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

UINT Stored(const ClipboardState& s, UINT format)
{
    // The exact format wins; CF_TEXT and CF_OEMTEXT otherwise stand in for each other. 0 means
    // neither is stored.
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
    // One open at a time for the whole process, and the host may refuse the open.
    if (s.open)
        return FALSE;
    window::Host* host = window::CurrentHost();
    if (host && !host->ClipboardOpen())
        return FALSE;
    s.open = true;
    s.openThread = window::detail::Here().Id();
    s.opener = owner;
    s.changed = false;
    // Each open pulls in the desktop's current contents, so reads see what other programs copied.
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
    // The desktop is written only when EmptyClipboard or SetClipboardData ran during this open.
    if (!s.changed)
        return TRUE;
    window::ClipboardContent content;
    if (UINT text = Stored(s, CF_TEXT))
        content.text = TextOf(s.data[text]);
    if (!s.data.count(CF_DIB) && s.data.count(CF_BITMAP)) {
        // A bitmap is turned into a DIB for the desktop, and the DIB is kept with the rest.
        if (HANDLE dib = DibFromBitmap(s.data[CF_BITMAP]))
            s.data[CF_DIB] = dib;
    }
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
    // Emptying makes the window that opened the clipboard its owner.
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
    // The old handle of the same format is freed unless it is the one passed in again. The new
    // handle belongs to the clipboard from here on.
    if (it != s.data.end() && it->second != data)
        FreeData(format, it->second);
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
    if (stored)
        return s.data[stored];
    // Pictures stand for each other too; the made form is kept with the rest.
    HANDLE made = nullptr;
    if (format == CF_BITMAP && s.data.count(CF_DIB))
        made = BitmapFromDib(s.data[CF_DIB]);
    else if (format == CF_DIB && s.data.count(CF_BITMAP))
        made = DibFromBitmap(s.data[CF_BITMAP]);
    // A converted picture is stored, so later reads and CloseClipboard reuse it.
    if (made)
        s.data[format] = made;
    return made;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    // When closed, this refreshes from the desktop, replacing local contents whenever the host
    // returns any.
    if (!s.open)
        PullFromDesktop(s);
    if (Stored(s, format))
        return TRUE;
    // A picture counts as available in the other form even though the conversion happens only on
    // GetClipboardData and can still fail there.
    return (format == CF_BITMAP && s.data.count(CF_DIB)) || (format == CF_DIB && s.data.count(CF_BITMAP)) ? TRUE : FALSE;
}

int CountClipboardFormats()
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    // Only stored formats are counted; forms made on request are counted once they are made.
    return static_cast<int>(s.data.size());
}

UINT EnumClipboardFormats(UINT format)
{
    ClipboardState& s = State();
    std::lock_guard lock(s.mutex);
    // The map is ordered, so with formats {1, 8} stored: Enum(0) = 1, Enum(1) = 8, Enum(8) = 0.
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
    // A destroyed owner window reads as no owner.
    return window::detail::Find(s.owner) ? s.owner : nullptr;
}

bool window::PutClipboardText(UINT format, std::string_view text)
{
    HANDLE block = BlockFrom(text.data(), text.size(), true);
    if (!block)
        return false;
    if (SetClipboardData(format, block))
        return true;
    // SetClipboardData did not take the block, so it is freed here.
    GlobalFree(static_cast<HGLOBAL>(block));
    return false;
}

std::optional<std::string> window::ClipboardText(UINT format)
{
    HANDLE data = GetClipboardData(format);
    if (!data)
        return std::nullopt;
    return TextIn(data);
}
