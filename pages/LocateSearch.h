#pragma once
// The arithmetic of the locate page, without a window: what each symbol choice asks of a
// node's icon, how a typed day becomes a time, and the one statement a search runs. Every
// typed text travels as a bound value and is matched byte for byte, so quotes, "%" and "_"
// are looked for as themselves.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "store/Query.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pages {

// The six condition texts of the form as shown (the prompts included).
struct LocateConditions {
    CString symbol;
    CString nodeName;
    CString category;
    CString mapText;
    CString start;
    CString end;
};

class LocateSearch {
public:
    // One entry of the symbol list: its text (UTF-8), the comparison with the node's icon
    // ("" for none), the number compared with and the picture shown in the cell.
    struct Symbol {
        const char* text;
        const char* comparison;
        int value;
        UINT bitmap;
    };

    // The choice list in its order, "请选择" first.
    static const std::vector<Symbol>& Symbols();
    // The entry whose text is `text` (code page 936), or null.
    static const Symbol* FindSymbol(const CString& text);
    // The drop list's label: every choice followed by a newline.
    static CString ChoiceLabel();

    // The prompt of an empty field ("请输入").
    static CString Prompt();
    // Whether a field counts as empty: no text or its prompt.
    static bool IsEmptyField(const CString& text);

    // A day typed as eight digits (year 1900 to 2199, month 1 to 12, day 1 to 31) as local
    // seconds since 1970: its first second, or with `endOfDay` its last. Anything else: none.
    static std::optional<std::int64_t> ParseDay(const CString& text, bool endOfDay);

    // The statement of a search and its bound values.
    struct Statement {
        std::string sql;
        SqlParams params;
    };
    static Statement Compose(const LocateConditions& conditions);

    // The most rows a search shows.
    static constexpr int kMaxResults = 100;
};

} // namespace pages
