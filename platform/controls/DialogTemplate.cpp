#include "platform/controls/DialogTemplate.h"

#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"

#include <cstring>
#include <string>

namespace dialogs {
namespace {

// A bounded cursor over the template bytes: every read checks the remaining length first, and
// a failed read leaves the cursor failed for good.
class Cursor {
public:
    Cursor(const BYTE* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Ok() const { return m_ok; }
    std::size_t Offset() const { return m_at; }

    template <typename T>
    bool Read(T& out)
    {
        if (!Need(sizeof(T)))
            return false;
        std::memcpy(&out, m_data + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }

    bool Word(WORD& out) { return Read(out); }

    bool Skip(std::size_t count)
    {
        if (!Need(count))
            return false;
        m_at += count;
        return true;
    }

    bool AlignTo(std::size_t boundary)
    {
        std::size_t pad = (boundary - m_at % boundary) % boundary;
        if (m_at + pad > m_size) {
            // Padding after the last item may be cut off; only a read beyond it fails.
            m_at = m_size;
            return true;
        }
        m_at += pad;
        return true;
    }

    // A zero-terminated UTF-16 string whose first unit is `first` (already read).
    bool StringFrom(WORD first, std::u16string& out)
    {
        out.clear();
        WORD unit = first;
        while (unit != 0) {
            out.push_back(static_cast<char16_t>(unit));
            if (!Word(unit))
                return false;
        }
        return true;
    }

    bool String(std::u16string& out)
    {
        WORD first = 0;
        return Word(first) && StringFrom(first, out);
    }

    const BYTE* Here() const { return m_data + m_at; }

private:
    bool Need(std::size_t count)
    {
        if (!m_ok || count > m_size - m_at) {
            m_ok = false;
            return false;
        }
        return true;
    }

    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
    bool m_ok = true;
};

// A "string or ordinal" array: 0x0000 (nothing), 0xFFFF and an ordinal, or a UTF-16 string.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::u16string name;
};

bool ReadNameOrOrdinal(Cursor& in, NameOrOrdinal& out)
{
    WORD first = 0;
    if (!in.Word(first))
        return false;
    if (first == 0xFFFF) {
        out.isOrdinal = true;
        return in.Word(out.ordinal);
    }
    return in.StringFrom(first, out.name);
}

std::string Utf8(const std::u16string& text)
{
    return codepage::FromUtf16(text, CP_UTF8);
}

// The predefined control classes by their atoms.
const char* ClassOfAtom(WORD atom)
{
    switch (atom) {
    case 0x0080: return "BUTTON";
    case 0x0081: return "EDIT";
    case 0x0082: return "STATIC";
    case 0x0083: return "LISTBOX";
    case 0x0084: return "SCROLLBAR";
    case 0x0085: return "COMBOBOX";
    default: return nullptr;
    }
}

bool ReadItem(Cursor& in, DialogItemTemplate& item)
{
    in.AlignTo(4);
    DLGITEMTEMPLATE header{};
    if (!in.Read(header))
        return false;
    item.style = header.style;
    item.exStyle = header.dwExtendedStyle;
    item.x = header.x;
    item.y = header.y;
    item.cx = header.cx;
    item.cy = header.cy;
    item.id = header.id;

    NameOrOrdinal cls;
    if (!ReadNameOrOrdinal(in, cls))
        return false;
    if (cls.isOrdinal) {
        const char* name = ClassOfAtom(cls.ordinal);
        if (!name)
            return false;
        item.className = name;
    } else {
        if (cls.name.empty())
            return false;  // a control needs a class
        item.className = Utf8(cls.name);
    }

    NameOrOrdinal title;
    if (!ReadNameOrOrdinal(in, title))
        return false;
    if (title.isOrdinal)
        item.titleOrdinal = title.ordinal;
    else
        item.text = Utf8(title.name);

    WORD extra = 0;
    if (!in.Word(extra))
        return false;
    if (extra == 0)
        return true;
    // The size counts the size word itself.
    if (extra < sizeof(WORD))
        return false;
    const BYTE* data = in.Here() - sizeof(WORD);
    if (!in.Skip(extra - sizeof(WORD)))
        return false;
    item.creationData.assign(data, data + extra);
    return true;
}

} // namespace

std::optional<DialogTemplate> ReadTemplate(const void* bytes, std::size_t size)
{
    if (!bytes)
        return std::nullopt;
    Cursor in(static_cast<const BYTE*>(bytes), size);
    DLGTEMPLATE header{};
    if (!in.Read(header))
        return std::nullopt;
    if (LOWORD(header.style) == 1 && HIWORD(header.style) == 0xFFFF)
        return std::nullopt;  // DLGTEMPLATEEX

    DialogTemplate dialog;
    dialog.style = header.style;
    dialog.exStyle = header.dwExtendedStyle;
    dialog.x = header.x;
    dialog.y = header.y;
    dialog.cx = header.cx;
    dialog.cy = header.cy;

    NameOrOrdinal menu;
    NameOrOrdinal cls;
    std::u16string title;
    if (!ReadNameOrOrdinal(in, menu) || !ReadNameOrOrdinal(in, cls) || !in.String(title))
        return std::nullopt;
    if (cls.isOrdinal)
        return std::nullopt;  // a predefined system class cannot host a dialog here
    if (menu.isOrdinal)
        dialog.menu = std::string(1, '#').append(std::to_string(menu.ordinal));  // "#" + ... trips GCC 12's -Wrestrict
    else
        dialog.menu = Utf8(menu.name);
    dialog.className = Utf8(cls.name);
    dialog.title = Utf8(title);

    if (header.style & DS_SETFONT) {
        std::u16string face;
        if (!in.Word(dialog.pointSize) || !in.String(face))
            return std::nullopt;
        dialog.faceName = Utf8(face);
    }

    // Each control takes at least its header and three words: no count can promise more
    // controls than the bytes could hold.
    constexpr std::size_t kSmallestItem = sizeof(DLGITEMTEMPLATE) + 3 * sizeof(WORD);
    if (header.cdit > (size - in.Offset()) / kSmallestItem)
        return std::nullopt;
    dialog.items.reserve(header.cdit);
    for (WORD i = 0; i < header.cdit; ++i) {
        DialogItemTemplate item;
        if (!ReadItem(in, item))
            return std::nullopt;
        dialog.items.push_back(std::move(item));
    }
    return dialog;
}

std::size_t BytesInGlobalBlock(const void* memory)
{
    HGLOBAL block = ::GlobalHandle(memory);
    if (!block)
        return 0;
    const BYTE* begin = static_cast<const BYTE*>(::GlobalLock(block));
    std::size_t size = ::GlobalSize(block);
    ::GlobalUnlock(block);
    const BYTE* at = static_cast<const BYTE*>(memory);
    if (!begin || at < begin || at >= begin + size)
        return 0;
    return size - static_cast<std::size_t>(at - begin);
}

} // namespace dialogs
