#pragma once
// The program's locale: Chinese (PRC) with code page 936. Numbers use "." and "," (a test
// or a setting may pin others); nothing is read from the host's locale, so the program
// formats the same on every machine.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <string>

using LCID = DWORD;
using LCTYPE = DWORD;
using HRESULT = LONG;
using OLECHAR = WCHAR;
using LPCOLESTR = const OLECHAR*;
using DATE = double;

union CY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;  // ten-thousandths
};

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LANG_CHINESE_PRC = 0x0804;

constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0F;
constexpr LCTYPE LOCALE_SGROUPING = 0x10;
constexpr LCTYPE LOCALE_IDIGITS = 0x11;
constexpr LCTYPE LOCALE_ILZERO = 0x12;
constexpr LCTYPE LOCALE_SCURRENCY = 0x14;
constexpr LCTYPE LOCALE_SDATE = 0x1D;
constexpr LCTYPE LOCALE_STIME = 0x1E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x1F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x20;
constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;

struct NUMBERFMT {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping;  // 3: groups of three; 32: three, then twos; 0: none
    LPSTR lpDecimalSep;
    LPSTR lpThousandSep;
    UINT NegativeOrder;  // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};

// Writes `value` (an optional '-', digits, an optional '.' and digits) in the format, rounded
// to its digits. Returns the characters written with the zero (or needed, for size 0);
// 0 with ERROR_INVALID_PARAMETER for a malformed value, ERROR_INSUFFICIENT_BUFFER when short.
int GetNumberFormat(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMT* format, LPSTR out, int size);
// The locale's answer as code-page text, with the same return convention.
int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR out, int size);

// Text to a date (days since 1899-12-30): year-first dates with '-', '/', '.' or 年月日,
// a month and day alone (this year), times "h:mm[:ss]" with AM/PM or 上午/下午, or both.
// DISP_E_TYPEMISMATCH for text that is not a date, DISP_E_OVERFLOW outside years 100-9999.
HRESULT VarDateFromStr(LPCOLESTR text, LCID locale, ULONG flags, DATE* out);
// Text to currency (ten-thousandths, rounded half to even): sign, thousands separators, the
// decimal separator and the currency symbol are accepted.
HRESULT VarCyFromStr(LPCOLESTR text, LCID locale, ULONG flags, CY* out);

namespace locale {

struct Settings {
    std::string decimal = ".";
    std::string thousand = ",";
};
// The number separators in use; tests pin them.
Settings Current();
void Set(const Settings& settings);

} // namespace locale
