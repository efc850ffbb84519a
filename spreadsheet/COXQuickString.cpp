#include "spreadsheet/COXQuickString.h"

#include <cstring>
#include <strings.h>

namespace {
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}

void COXQuickString::SetString(const char* text)
{
    if (text == nullptr)
        m_text.clear();
    else
        m_text.assign(text);
}

void COXQuickString::SetSubstring(const char* text, int n)
{
    m_text.clear();
    if (text == nullptr || n < 1)
        return;
    m_text.assign(text, strnlen(text, static_cast<size_t>(n)));
}

void COXQuickString::Append(char ch)
{
    if (m_text.size() + 1 >= m_text.capacity())
        m_text.reserve(m_text.capacity() + kGrowthStep);
    m_text.push_back(ch);
}

void COXQuickString::AppendString(const char* text)
{
    if (text != nullptr)
        m_text.append(text);
}

void COXQuickString::AppendN(const char* text, int n)
{
    if (text == nullptr || n < 1)
        return;
    m_text.append(text, strnlen(text, static_cast<size_t>(n)));
}

void COXQuickString::Truncate(int capacity)
{
    if (capacity <= 0) {
        m_text.clear();
        return;
    }
    if (static_cast<size_t>(capacity) < m_text.size())
        m_text.resize(static_cast<size_t>(capacity));
    else
        m_text.reserve(static_cast<size_t>(capacity));
}

int COXQuickString::Compare(const char* text, int caseSensitive) const
{
    if (IsEmpty() || text == nullptr)
        return 0;
    if (caseSensitive)
        return std::strcmp(m_text.c_str(), text) == 0 ? 1 : 0;
    return strcasecmp(m_text.c_str(), text) == 0 ? 1 : 0;
}

void COXQuickString::TrimRight()
{
    size_t end = m_text.size();
    while (end > 0 && IsBlank(static_cast<unsigned char>(m_text[end - 1])))
        --end;
    m_text.resize(end);
}

void COXQuickString::TrimLeft()
{
    size_t start = 0;
    while (start < m_text.size() && IsBlank(static_cast<unsigned char>(m_text[start])))
        ++start;
    m_text.erase(0, start);
}

void COXQuickString::Trim()
{
    TrimRight();
    TrimLeft();
}

COXQuickString COXQuickString::GetField(int n, char separator) const
{
    COXQuickString field;
    if (n < 0 || IsEmpty())
        return field;
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        size_t next = m_text.find(separator, start);
        if (next == std::string::npos)
            return field;  // a missing field is empty
        start = next + 1;
    }
    size_t end = m_text.find(separator, start);
    if (end != std::string::npos && end + 1 == m_text.size())
        return field;  // a field ended by the text's last byte reads as empty
    field.m_text = m_text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return field;
}
