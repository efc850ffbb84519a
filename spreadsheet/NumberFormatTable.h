#pragma once
// The number formats a book knows: the built-in formats and the book's own FORMAT records,
// by index and by text. A file may store formats at built-in indexes too (the currency and
// accounting ones in its own currency): those replace the built-in ones.
#include <cstdint>
#include <map>
#include <string>

class ExcelBook;

class NumberFormatTable {
public:
    explicit NumberFormatTable(ExcelBook& book);
    ~NumberFormatTable() = default;

    const std::map<uint32_t, std::u16string>& FormatsByIndex() const { return m_formatsByIndex; }
    const std::map<std::u16string, uint32_t>& IndexesByText() const { return m_indexesByText; }
    uint32_t NextUserIndex() const { return m_nextUserIndex; }

private:
    ExcelBook& m_book;
    uint32_t m_nextUserIndex = 164;
    std::map<uint32_t, std::u16string> m_formatsByIndex;
    std::map<std::u16string, uint32_t> m_indexesByText;
};
