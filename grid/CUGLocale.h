#pragma once
// Number conventions the grid formats and parses cell numbers with. The program runs with one
// set of conventions; tests switch them to prove the separators are really used.
#include <string>
#include <string_view>

struct CUGLocale {
    std::string decimalSep = ".";
    std::string thousandSep = ",";
    std::string currencySymbol = "\xA3\xA4"; // full-width yen sign in code page 936
    int leadingZero = 1;                     // 1: "0.5", 0: ".5"
    int negativeOrder = 1;                   // 0: "(1.5)", 1: "-1.5", 2: "- 1.5", 3: "1.5-", 4: "1.5 -"

    static const CUGLocale& Current();
    static void SetCurrent(const CUGLocale& locale);

    // Digits in plain form ("-1234.5", '.' as separator) rendered with these conventions:
    // `decimals` digits after the separator (rounded or padded), grouping by three unless
    // `group` is false. Returns false (and leaves `out` alone) for text that is no plain number.
    bool FormatNumber(std::string_view plain, int decimals, bool group, std::string& out) const;

    // The leading number of `text` after removing the thousands separator and the currency
    // symbol and turning the decimal separator into '.'; 0.0 when there is none.
    double ParseNumber(std::string_view text) const;
    // Whether all of `text` (blanks at either end aside) is the number ParseNumber reads: "3,000"
    // and "-1.5" are, "待定", "12abc" and "" are not.
    bool ReadsAsNumber(std::string_view text) const;

    // A currency amount in ten-thousandths of a unit, rounded; false when the text holds none.
    bool ParseCurrency(std::string_view text, long long& tenThousandths) const;

private:
    // The leading number of `text`, as ParseNumber; `whole` tells whether nothing but blanks follows it.
    double ReadNumber(std::string_view text, bool& whole) const;
};

// Date and time text ("2024-03-05", "2024/3/5 14:30", "2024-03-05 14:30:15") as a day count
// from 1899-12-30 with the time as fraction. Text that is no date gives 0; a date shape with
// fields out of range gives -1.
double UGParseDateTime(std::string_view text);
