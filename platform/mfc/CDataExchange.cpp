/*
 * Moves values between a dialog's controls and its members, in the direction the save flag sets,
 * and ends the whole exchange at the first control that is missing or whose text does not parse.
 * Each DDX_ call prepares its control through CDataExchange, which remembers that control so Fail
 * can return the focus to it. Failures travel as an ExchangeFailed exception, which UpdateData
 * catches and turns into FALSE. While UpdateData runs, the window's handle sits in a per-thread
 * slot so AfxNotificationsLockedOut can recognise the notifications its controls send.
 */
#include "platform/mfc/CDataExchange.h"

#include "platform/base/CodePage.h"
#include "platform/controls/ControlStyles.h"
#include "platform/mfc/CWnd.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// Thrown by Fail and caught by UpdateData: the exchange ends where the refused value was.
struct ExchangeFailed {};

// Handle of the window now inside UpdateData on this thread, or null; only UpdateData's Lockout
// guard sets and restores it.
thread_local HWND g_lockedOut = nullptr;

// A function-local static, so the prompt exists on first use whatever the order of static
// initialisation; it starts empty.
DataExchangePrompt& Prompt()
{
    static DataExchangePrompt prompt;
    return prompt;
}

std::string_view Trimmed(std::string_view text)
{
    // Only spaces and tabs count as blanks; a newline or any other whitespace makes the parse
    // fail.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole number in decimal, with an optional sign and blanks around it.
std::optional<long long> ParseWhole(std::string_view text, bool allowMinus)
{
    text = Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A lone sign is refused, and so is any minus when allowMinus is false, even "-0".
    if (text.empty() || (negative && !allowMinus))
        return std::nullopt;
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The remaining text must be digits to its end, so "12a" or "1 2" is refused. Magnitudes above
    // 2^40 are refused too, which keeps the negation below inside long long.
    if (error != std::errc() || end != text.data() + text.size() || magnitude > (1ULL << 40))
        return std::nullopt;
    const auto value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

std::optional<double> ParseNumber(std::string_view text)
{
    text = Trimmed(text);
    // std::from_chars rejects a leading '+', so it is taken off here; a leading '-' is left for
    // from_chars to read.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Infinity and NaN, which from_chars reads from text such as "inf", are refused through
    // isfinite.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

CString TextOf(HWND control)
{
    const int length = ::GetWindowTextLength(control);
    CString text;
    char* buffer = text.GetBuffer(length);
    ::GetWindowText(control, buffer, length + 1);
    text.ReleaseBuffer();
    return text;
}

void SetTextOf(HWND control, const CString& text)
{
    // Unchanged text is left alone, so the control neither flickers nor reports a change.
    if (TextOf(control) != text)
        ::SetWindowText(control, text);
}

[[noreturn]] void Refuse(CDataExchange* dx, const char* utf8Reason)
{
    // An unset prompt converts to false, so by default nothing is shown. The reason passes through
    // Gbk before it reaches the prompt.
    if (const DataExchangePrompt& prompt = Prompt())
        prompt(dx->m_pDlgWnd ? dx->m_pDlgWnd->m_hWnd : nullptr, Gbk(utf8Reason));
    dx->Fail();
}

// Exchanges a number held as text: `parse` reads the control's text, `format` writes the member.
template <typename T, typename Parse>
void ExchangeNumber(CDataExchange* dx, int id, T& value, Parse parse, const char* format, const char* reason)
{
    HWND control = dx->PrepareEditCtrl(id);
    // Loading: the member is printed with `format`, and the control is written only if its text
    // differs.
    if (!dx->m_bSaveAndValidate) {
        CString text;
        text.Format(format, value);
        SetTextOf(control, text);
        return;
    }
    const CString text = TextOf(control);
    const auto parsed = parse(std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    // On refused text the member keeps its old value, because Refuse never returns.
    if (!parsed)
        Refuse(dx, reason);
    value = *parsed;
}

} // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    // With no dialog or no such item, this throws directly, so neither the remembered control nor
    // the focus changes.
    if (!control)
        throw ExchangeFailed{};
    m_idLastControl = id;
    // Cleared here and set again only by PrepareEditCtrl, so only edit exchanges select text on
    // failure.
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    // Only a save moves the focus. m_idLastControl stays 0 until a control has been prepared, so a
    // failure before that only throws.
    if (m_bSaveAndValidate && m_idLastControl && m_pDlgWnd) {
        if (HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl)) {
            ::SetFocus(control);
            if (m_bEditLastControl)
                ::SendMessage(control, EM_SETSEL, 0, -1);
        }
    }
    throw ExchangeFailed{};
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // An already attached control is left alone, so a second UpdateData does not subclass it
    // again.
    if (control.m_hWnd)
        return;
    HWND item = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(item))
        dx->Fail();
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(control);
    else
        SetTextOf(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    const auto parse = [](std::string_view text) -> std::optional<int> {
        const auto whole = ParseWhole(text, true);
        // ParseWhole allows up to 2^40, so values outside int's range, such as 3000000000, are
        // refused here rather than wrapped.
        if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(*whole);
    };
    ExchangeNumber(dx, id, value, parse, "%d", "请输入一个整数。");
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    const auto parse = [](std::string_view text) -> std::optional<UINT> {
        // ParseWhole has already refused minus signs, so only UINT's upper bound is left:
        // 4294967296 is refused.
        const auto whole = ParseWhole(text, false);
        if (!whole || *whole > std::numeric_limits<UINT>::max())
            return std::nullopt;
        return static_cast<UINT>(*whole);
    };
    ExchangeNumber(dx, id, value, parse, "%u", "请输入一个不小于零的整数。");
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    // Loaded with up to 15 significant digits, so 0.5 shows as "0.5" and 1e20 as "1e+20".
    ExchangeNumber(dx, id, value, ParseNumber, "%.15g", "请输入一个数字。");
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
        return;
    }
    if (value < 0 || value > 2)
        value = 0;  // not a check state: shown (and kept) as unchecked
    ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    // Saving starts at -1, so a group with no checked button saves -1; if several are checked, the
    // last one wins.
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    do {
        // Only windows that answer as radio buttons take an index, so a label inside the group
        // does not shift the numbering.
        if (::SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (dx->m_bSaveAndValidate) {
                if (::SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
                    value = index;
            } else {
                ::SendMessage(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
        // The walk follows sibling order and stops at the next window with WS_GROUP, which starts
        // the next group, or after the last sibling.
        control = ::GetWindow(control, GW_HWNDNEXT);
    } while (control && !(::GetWindowLong(control, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    // Saving gives -1 when nothing is selected; loading -1 clears the selection.
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void AfxSetDataExchangePrompt(DataExchangePrompt prompt)
{
    Prompt() = std::move(prompt);
}

bool AfxNotificationsLockedOut(HWND hwnd)
{
    // A null handle never matches, so the answer is false whenever no window is locked out.
    return hwnd && hwnd == g_lockedOut;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    // The guard saves the previous handle and restores it on every exit, including the exception
    // path, so a nested UpdateData on another window hands the lockout back afterwards.
    struct Lockout {
        HWND previous = g_lockedOut;
        explicit Lockout(HWND hwnd) { g_lockedOut = hwnd; }
        ~Lockout() { g_lockedOut = previous; }
    } lockout(m_hWnd);
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const ExchangeFailed&) {
        // Only ExchangeFailed is caught here; any other exception passes out of UpdateData.
        return FALSE;
    }
    return TRUE;
}
