#include "pages/LocateSearch.h"

#include "platform/base/CodePage.h"

#include <cctype>
#include <ctime>

namespace pages {

const std::vector<LocateSearch::Symbol>& LocateSearch::Symbols()
{
    static const std::vector<Symbol> symbols = {
        {"请选择", "", 0, 275}, {"OK", "=", 1, 276},   {"不OK", "=", 2, 277},  {"旗子", "=", 3, 278},
        {"想法", "=", 4, 279},  {"地址", "=", 5, 280}, {"重要", "=", 6, 281},  {"钥匙", "=", 7, 282},
        {"电话", "=", 8, 283},  {"很好", "=", 9, 284}, {"时间", "=", 10, 285}, {"定制", ">", 1800, 288},
    };
    return symbols;
}

const LocateSearch::Symbol* LocateSearch::FindSymbol(const CString& text)
{
    for (const Symbol& symbol : Symbols()) {
        if (Gbk(symbol.text) == text)
            return &symbol;
    }
    return nullptr;
}

CString LocateSearch::ChoiceLabel()
{
    std::string label;
    for (const Symbol& symbol : Symbols())
        label += std::string(symbol.text) + "\n";
    return Gbk(label);
}

CString LocateSearch::Prompt() { return Gbk("请输入"); }

bool LocateSearch::IsEmptyField(const CString& text) { return text.IsEmpty() || text == Prompt(); }

std::optional<std::int64_t> LocateSearch::ParseDay(const CString& text, bool endOfDay)
{
    if (text.GetLength() != 8)
        return std::nullopt;
    for (int i = 0; i < 8; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text.GetString()[i])))
            return std::nullopt;
    }
    const std::string digits = text.str();
    const int year = std::stoi(digits.substr(0, 4));
    const int month = std::stoi(digits.substr(4, 2));
    const int day = std::stoi(digits.substr(6, 2));
    if (year < 1900 || year > 2199 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    // A day starts at midnight: maps made for a day from the calendar carry exactly that second.
    when.tm_hour = endOfDay ? 23 : 0;
    when.tm_min = endOfDay ? 59 : 0;
    when.tm_sec = endOfDay ? 59 : 0;
    when.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&when);
    if (seconds == static_cast<std::time_t>(-1) && !(when.tm_year == 69 && when.tm_mon == 11 && when.tm_mday == 31))
        return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

LocateSearch::Statement LocateSearch::Compose(const LocateConditions& c)
{
    // A text is found where its bytes occur in the column's bytes: no character of it is a
    // pattern, and code page 936 text is compared as stored.
    auto containsIn = [](const char* column) {
        return std::string("instr(cast(") + column + " as blob), cast(? as blob)) > 0";
    };
    // A node's index row holds the map's folder name in sname, the map's name in pname, the
    // node's title in snodeid and its code in snodetext: the title is what is searched and shown.
    Statement s;
    s.sql = "select snodeid, pname, sname, sid from snode where sid in ( select sid from sinfo where 1 = 1 ";
    if (const auto start = ParseDay(c.start, false)) {
        s.sql += " and cast(sdate as integer) >= ?";
        s.params.emplace_back(static_cast<long long>(*start));
    }
    if (const auto end = ParseDay(c.end, true)) {
        s.sql += " and cast(sdate as integer) <= ?";
        s.params.emplace_back(static_cast<long long>(*end));
    }
    if (!IsEmptyField(c.mapText)) {
        s.sql += " and " + containsIn("stag");
        s.params.emplace_back(c.mapText);
    }
    if (!IsEmptyField(c.category)) {
        s.sql += " and spid in ( select sid from sinfo where " + containsIn("sname") + " )";
        s.params.emplace_back(c.category);
    }
    s.sql += " )";
    const Symbol* symbol = FindSymbol(c.symbol);
    if (symbol && symbol->comparison[0] != '\0') {
        s.sql += std::string(" and snodeicon ") + symbol->comparison + " ?";
        s.params.emplace_back(symbol->value);
    }
    if (!IsEmptyField(c.nodeName)) {
        s.sql += " and " + containsIn("snodeid");
        s.params.emplace_back(c.nodeName);
    }
    s.sql += " limit 100";
    return s;
}

} // namespace pages
