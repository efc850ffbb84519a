#pragma once
// Small owned byte string of the XML library. Empty means no text at all or a text that
// starts with a zero byte. It has no virtual destructor: nothing derives from it, and every
// name and text of a parsed tree holds one, so the table pointer would be paid per object.
#include <string>
#include <utility>

class COXQuickString {
public:
    COXQuickString() = default;
    explicit COXQuickString(const char* text) { SetString(text); }
    ~COXQuickString() = default;
    COXQuickString(const COXQuickString&) = default;
    COXQuickString& operator=(const COXQuickString&) = default;

    void SetString(const char* text);
    void SetString(const std::string& text) { m_text = text; }
    void SetString(std::string&& text) { m_text = std::move(text); }
    // Gives the text away, leaving this string empty.
    std::string Take() && { return std::move(m_text); }
    // The first n bytes of text; empty for n below 1.
    void SetSubstring(const char* text, int n);
    void Append(char ch);
    void AppendString(const char* text);
    void AppendN(const char* text, int n);
    // A new capacity: shorter cuts the text, longer keeps it, 0 empties.
    void Truncate(int capacity);
    // 1 when equal; 0 when this string is empty or text is null. caseSensitive 0 compares
    // letters without regard to case.
    int Compare(const char* text, int caseSensitive) const;
    bool IsEmpty() const { return m_text.empty() || m_text[0] == '\0'; }
    const char* GetString() const { return IsEmpty() ? "" : m_text.c_str(); }
    const std::string& Str() const { return m_text; }
    int GetLength() const { return static_cast<int>(IsEmpty() ? 0 : m_text.size()); }
    void TrimRight();
    void TrimLeft();
    void Trim();
    // The n-th field (from 0) of the text split at the separator byte.
    COXQuickString GetField(int n, char separator) const;

private:
    static constexpr int kGrowthStep = 10;
    std::string m_text;
};
