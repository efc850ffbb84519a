/*
 * Implements the GBK string's members over its std::string: searches, case changes, reversal,
 * removal and single-character replacement walk with IsLeadAt and move two bytes at a lead byte,
 * while trimming, spans, Left/Right/Mid, Insert and Delete work on plain bytes. Positions, counts
 * and lengths are in bytes, and out-of-range positions are clamped rather than rejected.
 * Formatting measures with vsnprintf before it writes.
 */
#include "platform/base/CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

bool isTrimSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// '\0' is refused because strchr would match the set's own terminator; a null set matches nothing,
// so a null trim or span set takes nothing off.
bool inSet(char c, const char* set)
{
    return set && c != '\0' && std::strchr(set, c) != nullptr;
}

} // namespace

bool CString::IsLeadAt(size_t pos) const
{
    // A lead byte in the last position has no trail byte and counts as a one-byte character.
    return pos + 1 < m_text.size() && IsGbkLeadByte(static_cast<unsigned char>(m_text[pos]));
}

char* CString::GetBuffer(int minLength)
{
    // Only grows, so a smaller minLength keeps the whole current text; std::string keeps a zero
    // past size(), which gives the extra byte.
    if (minLength > GetLength())
        m_text.resize(static_cast<size_t>(minLength));
    return m_text.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_text.resize(static_cast<size_t>(std::max(0, length)));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // Length up to the first zero byte, for text written C-style into the buffer.
        m_text.resize(std::strlen(m_text.c_str()));
        return;
    }
    // Can only shorten: a length past the current size is clamped to it.
    m_text.resize(std::min(static_cast<size_t>(newLength), m_text.size()));
}

int CString::Compare(const char* text) const
{
    int r = std::strcmp(m_text.c_str(), text ? text : "");
    // Folded to -1, 0 or 1; a null argument compares as the empty string.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* text) const
{
    int r = ::strcasecmp(m_text.c_str(), text ? text : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    // Right(2) of "abcde" starts at 5 - 2 = 3 and gives "de"; Right(9) gives the whole text.
    return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // Count is clamped after first, so Mid(3, 10) of "abcde" gives "de".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const char* set) const
{
    size_t n = 0;
    while (n < m_text.size() && inSet(m_text[n], set))
        ++n;
    return CString(m_text.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const
{
    size_t n = 0;
    while (n < m_text.size() && !inSet(m_text[n], set))
        ++n;
    return CString(m_text.substr(0, n));
}

CString CString::Tokenize(const char* separators, int& start) const
{
    // Start is the byte to resume from and becomes -1 once no token is left. Tracing "a,,b" with
    // ",": from 0 it returns "a" and start 2; from 2 it skips the second comma and returns "b"
    // with start 4, the length; the next call returns empty with -1.
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    size_t pos = static_cast<size_t>(start);
    while (pos < m_text.size() && inSet(m_text[pos], separators))
        ++pos;
    if (pos >= m_text.size()) {
        start = -1;
        return CString();
    }
    size_t end = pos;
    while (end < m_text.size() && !inSet(m_text[end], separators))
        end += IsLeadAt(end) ? 2 : 1;
    end = std::min(end, m_text.size());
    // Moves one byte past the separator that ended the token; any further separators are skipped
    // by the next call.
    start = static_cast<int>(end + (end < m_text.size() ? 1 : 0));
    return CString(m_text.substr(pos, end - pos));
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    // The walk begins at byte 0 even when start is larger, so character boundaries stay right;
    // matches before start are only passed over.
    for (size_t i = 0; i < m_text.size(); i += IsLeadAt(i) ? 2 : 1) {
        if (i >= static_cast<size_t>(start) && m_text[i] == ch)
            return static_cast<int>(i);
    }
    return -1;
}

int CString::Find(const char* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    std::string_view needle(sub);
    // A match is tried only at character starts, never inside a double-byte character.
    for (size_t i = 0; i + needle.size() <= m_text.size(); i += IsLeadAt(i) ? 2 : 1) {
        if (i >= static_cast<size_t>(start) && m_text.compare(i, needle.size(), needle) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int CString::ReverseFind(char ch) const
{
    int found = -1;
    for (size_t i = 0; i < m_text.size();) {
        if (m_text[i] == ch)
            found = static_cast<int>(i);
        i += IsLeadAt(i) ? 2 : 1;
    }
    return found;
}

int CString::FindOneOf(const char* set) const
{
    for (size_t i = 0; i < m_text.size();) {
        if (inSet(m_text[i], set))
            return static_cast<int>(i);
        i += IsLeadAt(i) ? 2 : 1;
    }
    return -1;
}

int CString::Replace(char oldCh, char newCh)
{
    int count = 0;
    for (size_t i = 0; i < m_text.size();) {
        // Taken before the byte may be overwritten, so the step still follows the original
        // character.
        bool lead = IsLeadAt(i);
        if (m_text[i] == oldCh) {
            m_text[i] = newCh;
            ++count;
        }
        i += lead ? 2 : 1;
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText)
{
    // An empty or null pattern replaces nothing; a null newText deletes each match.
    if (!oldText || !*oldText)
        return 0;
    std::string_view from(oldText);
    std::string_view to(newText ? newText : "");
    std::string out;
    out.reserve(m_text.size());
    int count = 0;
    for (size_t i = 0; i < m_text.size();) {
        if (m_text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
            ++count;
            continue;
        }
        size_t step = IsLeadAt(i) ? 2 : 1;
        out.append(m_text, i, step);
        i += step;
    }
    // With no match the text is left exactly as it was.
    if (count)
        m_text = std::move(out);
    return count;
}

int CString::Remove(char ch)
{
    std::string out;
    out.reserve(m_text.size());
    int count = 0;
    for (size_t i = 0; i < m_text.size();) {
        size_t step = IsLeadAt(i) ? 2 : 1;
        // Only single-byte characters are removed; both bytes of a double-byte character stay even
        // if one equals ch.
        if (step == 1 && m_text[i] == ch) {
            ++count;
        } else {
            out.append(m_text, i, step);
        }
        i += step;
    }
    m_text = std::move(out);
    return count;
}

int CString::Insert(int index, char ch)
{
    index = std::clamp(index, 0, GetLength());
    m_text.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_text.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    // Erase clamps count to the bytes left, so Delete(3, 100) of "abcde" leaves "abc"; an index at
    // or past the end deletes nothing.
    if (index < GetLength() && count > 0)
        m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::MakeUpper()
{
    for (size_t i = 0; i < m_text.size();) {
        // Both bytes of a double-byte character are left as they are.
        if (IsLeadAt(i)) {
            i += 2;
            continue;
        }
        if (m_text[i] >= 'a' && m_text[i] <= 'z')
            m_text[i] = static_cast<char>(m_text[i] - 'a' + 'A');
        ++i;
    }
    return *this;
}

CString& CString::MakeLower()
{
    for (size_t i = 0; i < m_text.size();) {
        if (IsLeadAt(i)) {
            i += 2;
            continue;
        }
        if (m_text[i] >= 'A' && m_text[i] <= 'Z')
            m_text[i] = static_cast<char>(m_text[i] - 'A' + 'a');
        ++i;
    }
    return *this;
}

CString& CString::MakeReverse()
{
    // Reverse by characters so that double-byte characters stay intact.
    std::string out;
    out.reserve(m_text.size());
    for (size_t i = 0; i < m_text.size();) {
        size_t step = IsLeadAt(i) ? 2 : 1;
        // Each character goes to the front with its two bytes kept in order: "ab" followed by a
        // double-byte character becomes that character, then "ba".
        out.insert(0, m_text, i, step);
        i += step;
    }
    m_text = std::move(out);
    return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(const char* targets) { return TrimRight(targets).TrimLeft(targets); }

CString& CString::TrimLeft()
{
    size_t n = 0;
    while (n < m_text.size() && isTrimSpace(m_text[n]))
        ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(char target)
{
    size_t n = 0;
    while (n < m_text.size() && m_text[n] == target)
        ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimLeft(const char* targets)
{
    size_t n = 0;
    while (n < m_text.size() && inSet(m_text[n], targets))
        ++n;
    m_text.erase(0, n);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && isTrimSpace(m_text.back()))
        m_text.pop_back();
    return *this;
}

CString& CString::TrimRight(char target)
{
    while (!m_text.empty() && m_text.back() == target)
        m_text.pop_back();
    return *this;
}

CString& CString::TrimRight(const char* targets)
{
    while (!m_text.empty() && inSet(m_text.back(), targets))
        m_text.pop_back();
    return *this;
}

void CString::FormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // The copy is consumed by the measuring call, leaving args untouched for the writing call.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A format error leaves the string empty.
    if (needed < 0) {
        m_text.clear();
        return;
    }
    // One extra byte for the zero vsnprintf writes, dropped again by the resize.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    m_text = std::move(out);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...)
{
    // Formatted into a separate string first so the existing text is kept and only appended to.
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_text += tail.m_text;
}
