/*
 * Converts between code pages through iconv: code page numbers map to iconv names, each thread
 * caches one converter per pair of names, and convert runs a converter through 4096-byte output
 * chunks, putting replacement text where input cannot be converted instead of stopping. The
 * codepage functions and the Windows-style MultiByteToWideChar and WideCharToMultiByte wrap
 * convert with fixed replacements; the Windows-style ones go through UTF-16LE, report failure as 0
 * and, given a destination size of 0, return only the needed count.
 */
#include "platform/base/CodePage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>

namespace {

const char* iconvName(UINT codePage)
{
    // CP_ACP is taken as GBK; an unlisted code page gives null, and every caller then returns an
    // empty result or 0.
    switch (codePage) {
    case CP_ACP:
    case CP_GBK:
        return "CP936";
    case CP_UTF8:
        return "UTF-8";
    case CP_UTF16LE:
        return "UTF-16LE";
    case CP_UTF16BE:
        return "UTF-16BE";
    default:
        return nullptr;
    }
}

// One converter per direction and thread: an iconv handle keeps state and is not shared.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }
    void reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

Converter* converter(const char* to, const char* from)
{
    // Keyed by the name pair; a handle that failed to open stays cached, so each later call for
    // that pair returns null without retrying.
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> cache;
    auto key = std::make_pair(std::string(to), std::string(from));
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, std::make_unique<Converter>(to, from)).first;
    if (!it->second->valid())
        return nullptr;
    // Cleared on each hand-out so no shift state carries over from the previous conversion.
    it->second->reset();
    return it->second.get();
}

// Converts `in` (bytes in `from`) to bytes in `to`. Input that cannot be read is skipped
// one unit at a time and replaced by `badInput`; characters the target lacks become `unmappable`.
std::string convert(const char* to, const char* from, std::string_view in, size_t inUnit,
                    std::string_view badInput, std::string_view unmappable, bool* failed)
{
    std::string out;
    Converter* cv = converter(to, from);
    if (!cv) {
        if (failed)
            *failed = true;
        return out;
    }
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cv->get(), &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1))
            continue;
        // E2BIG only means the chunk buffer is full; its bytes are already appended, so the loop
        // just runs again.
        if (errno == E2BIG)
            continue;
        if (failed)
            *failed = true;
        // EILSEQ or EINVAL: find out whether the source is bad or the target lacks the character
        // by trying the unit alone to UTF-8 (which has every character).
        size_t skip = inUnit;
        // A GBK lead byte with a byte after it is tried as one two-byte character.
        if (std::strcmp(from, "CP936") == 0 && left >= 2 && static_cast<unsigned char>(*src) >= 0x81 &&
            static_cast<unsigned char>(*src) <= 0xFE)
            skip = 2;
        if (std::strcmp(from, "UTF-16LE") == 0 || std::strcmp(from, "UTF-16BE") == 0) {
            // A surrogate pair counts as one character.
            skip = 2;
            if (left >= 4) {
                unsigned hi = std::strcmp(from, "UTF-16LE") == 0
                                  ? (static_cast<unsigned char>(src[0]) | (static_cast<unsigned char>(src[1]) << 8))
                                  : ((static_cast<unsigned char>(src[0]) << 8) | static_cast<unsigned char>(src[1]));
                unsigned lo = std::strcmp(from, "UTF-16LE") == 0
                                  ? (static_cast<unsigned char>(src[2]) | (static_cast<unsigned char>(src[3]) << 8))
                                  : ((static_cast<unsigned char>(src[2]) << 8) | static_cast<unsigned char>(src[3]));
                if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000)
                    skip = 4;
            }
        }
        if (std::strcmp(from, "UTF-8") == 0 && left > 0) {
            unsigned char b = static_cast<unsigned char>(*src);
            // Sequence length from the lead byte; a stray continuation byte counts as one.
            size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            skip = len;
        }
        skip = std::min(skip, left);
        bool readable = false;
        // A single UTF-8 byte needs no probe: it is readable only if it is ASCII.
        if (skip > 1 || std::strcmp(from, "UTF-8") != 0) {
            Converter* probe = converter("UTF-8", from);
            if (probe) {
                char* s = src;
                size_t l = skip;
                char tmp[16];
                char* d = tmp;
                size_t rm = sizeof tmp;
                readable = iconv(probe->get(), &s, &l, &d, &rm) != static_cast<size_t>(-1) && l == 0;
            }
            // When the target is itself UTF-8 the probe is the same cached converter as cv, so cv
            // is reset before the loop resumes.
            cv->reset();
        } else {
            readable = static_cast<unsigned char>(*src) < 0x80;
        }
        // An unreadable unit costs only inUnit bytes: a GBK lead byte before a digit loses the
        // lead byte, and the digit converts on the next pass.
        if (!readable)
            skip = inUnit;  // a bad unit: replace only the first unit and resynchronise
        // Example: Utf8ToGbk of an emoji, bytes F0 9F 98 80, skips four bytes, the probe reads
        // them, and one "?" stands for the character GBK lacks.
        out += readable ? unmappable : badInput;
        src += skip;
        left -= skip;
    }
    return out;
}

std::string_view asBytes(std::u16string_view text)
{
    return std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::u16string toU16(const std::string& bytes)
{
    // An odd trailing byte is dropped.
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

const std::string& replacementIn(UINT codePage)
{
    // U+FFFD encoded for UTF-8 and UTF-16LE; any other code page gets "?".
    static const std::string utf8("\xEF\xBF\xBD");
    static const std::string utf16le("\xFD\xFF", 2);
    static const std::string question("?");
    if (codePage == CP_UTF8)
        return utf8;
    if (codePage == CP_UTF16LE)
        return utf16le;
    return question;
}

} // namespace

namespace codepage {

std::u16string ToUtf16(std::string_view bytes, UINT codePage)
{
    const char* from = iconvName(codePage);
    if (!from)
        return {};
    // Unreadable input and characters UTF-16 cannot hold both become U+FFFD.
    return toU16(convert("UTF-16LE", from, bytes, 1, replacementIn(CP_UTF16LE), replacementIn(CP_UTF16LE), nullptr));
}

std::string FromUtf16(std::u16string_view text, UINT codePage)
{
    const char* to = iconvName(codePage);
    if (!to)
        return {};
    // Unreadable UTF-16, such as a lone surrogate, becomes the target's replacement; characters
    // the target lacks become "?".
    return convert(to, "UTF-16LE", asBytes(text), 2, replacementIn(codePage), "?", nullptr);
}

std::string GbkToUtf8(std::string_view gbk)
{
    return convert("UTF-8", "CP936", gbk, 1, replacementIn(CP_UTF8), replacementIn(CP_UTF8), nullptr);
}

std::string Utf8ToGbk(std::string_view utf8)
{
    return convert("CP936", "UTF-8", utf8, 1, "?", "?", nullptr);
}

std::u32string Utf8ToUtf32(std::string_view utf8)
{
    // U+FFFD as four UTF-32LE bytes for either kind of failure.
    std::string bytes = convert("UTF-32LE", "UTF-8", utf8, 1, std::string("\xFD\xFF\x00\x00", 4),
                                std::string("\xFD\xFF\x00\x00", 4), nullptr);
    std::u32string out(bytes.size() / 4, U'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::u32string GbkToUtf32(std::string_view gbk)
{
    // Goes through UTF-8, so unreadable GBK arrives as U+FFFD.
    return Utf8ToUtf32(GbkToUtf8(gbk));
}

} // namespace codepage

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstSize)
{
    const char* from = iconvName(codePage);
    if (!from || !src || dstSize < 0)
        return 0;
    // A negative length takes the text up to and including its zero, so the result counts that
    // zero too.
    size_t length = srcLength < 0 ? std::strlen(src) + 1 : static_cast<size_t>(srcLength);
    bool failed = false;
    std::string bytes = convert("UTF-16LE", from, std::string_view(src, length), 1, replacementIn(CP_UTF16LE),
                                replacementIn(CP_UTF16LE), &failed);
    // With MB_ERR_INVALID_CHARS any replacement fails the whole call; other flags are ignored.
    if (failed && (flags & MB_ERR_INVALID_CHARS))
        return 0;
    std::u16string units = toU16(bytes);
    if (dstSize == 0)
        return static_cast<int>(units.size());
    // A buffer too small for every unit gets nothing and 0, not a cut-off prefix.
    if (units.size() > static_cast<size_t>(dstSize))
        return 0;
    std::memcpy(dst, units.data(), units.size() * 2);
    return static_cast<int>(units.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcLength, LPSTR dst, int dstSize,
                        LPCSTR defaultChar, BOOL* usedDefault)
{
    const char* to = iconvName(codePage);
    if (!to || !src || dstSize < 0)
        return 0;
    size_t length = 0;
    if (srcLength < 0) {
        while (src[length])
            ++length;
        ++length;
    } else {
        length = static_cast<size_t>(srcLength);
    }
    bool failed = false;
    // The default character replaces unreadable and unmappable units alike, except that a UTF-8
    // target gets U+FFFD for unreadable input.
    std::string fallback = defaultChar ? std::string(defaultChar) : std::string("?");
    std::string bytes = convert(to, "UTF-16LE", asBytes(std::u16string_view(src, length)), 2,
                                codePage == CP_UTF8 ? replacementIn(CP_UTF8) : fallback, fallback, &failed);
    if (usedDefault)
        *usedDefault = failed ? TRUE : FALSE;
    if (dstSize == 0)
        return static_cast<int>(bytes.size());
    if (bytes.size() > static_cast<size_t>(dstSize))
        return 0;
    std::memcpy(dst, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}

CString Gbk(std::string_view utf8)
{
    // Bad UTF-8 and characters GBK lacks both become "?".
    return CString(codepage::Utf8ToGbk(utf8));
}
