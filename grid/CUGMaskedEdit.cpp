/*
 * Input-mask editing for grid cells. ParseMask turns a mask into two strings of equal length, one
 * position per mask character or literal, which Accepts and ApplyMask read side by side. SetMask
 * stores and parses the mask and refits the current text; it is set from the edited cell each time
 * the editor gets the focus. Typed characters are checked against the position at the caret, then
 * the grid, before the base editor inserts them. m_busy keeps the editor's own text changes from
 * being masked again.
 */
#include "grid/CUGMaskedEdit.h"

#include "grid/CUGCell.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char* kMaskChars = "09#L?Aa&C";

// Bytes of the double-byte code page count as letters, so that Chinese text passes the
// letter and printable positions.
bool IsLetter(unsigned char ch) { return ch >= 0x80 || std::isalpha(ch) != 0; }
bool IsDigit(unsigned char ch) { return std::isdigit(ch) != 0; }
bool IsPrintable(unsigned char ch) { return ch >= 0x80 || std::isprint(ch) != 0; }

} // namespace

bool CUGMaskedEdit::IsMaskChar(char c) { return c != 0 && std::strchr(kMaskChars, c) != nullptr; }

void CUGMaskedEdit::ParseMask(const char* mask, std::string& pattern, std::string& literals)
{
    pattern.clear();
    literals.clear();
    if (!mask)
        return;
    for (const char* p = mask; *p; ++p) {
        // "\0" gives a literal '0' position; a trailing backslash is dropped.
        if (*p == '\\') {
            if (!p[1])
                break;
            ++p;
            pattern += kLiteral;
            literals += *p;
            continue;
        }
        // Example: "(00)" gives pattern kLiteral,'0','0',kLiteral and literals
        // "(",kLiteral,kLiteral,")".
        if (IsMaskChar(*p)) {
            pattern += *p;
            literals += kLiteral;
        } else {
            pattern += kLiteral;
            literals += *p;
        }
    }
}

bool CUGMaskedEdit::Accepts(char maskChar, unsigned char ch)
{
    switch (maskChar) {
    case '0':
        return IsDigit(ch);
    case '9':
        return IsDigit(ch) || ch == ' ';
    case '#':
        return IsDigit(ch) || ch == ' ' || ch == '+' || ch == '-';
    case 'L':
        return IsLetter(ch);
    case '?':
        return IsLetter(ch) || ch == ' ';
    case 'A':
        return IsLetter(ch) || IsDigit(ch);
    case 'a':
        return IsLetter(ch) || IsDigit(ch) || ch == ' ';
    case '&':
    case 'C':
        return IsPrintable(ch);
    default:
        return true;  // a literal position takes anything typed on it
    }
}

std::string CUGMaskedEdit::ApplyMask(const std::string& pattern, const std::string& literals, const std::string& text)
{
    std::string out;
    size_t j = 0;
    // Literal positions take no text, and the walk ends when the text runs out: pattern "00-00"
    // with "12ab34" gives "12-34", since 'a' and 'b' are skipped at the fourth position.
    for (size_t i = 0; i < pattern.size() && j < text.size(); ++i) {
        if (pattern[i] == kLiteral) {
            out += literals[i];
            continue;
        }
        while (j < text.size()) {
            const auto ch = static_cast<unsigned char>(text[j++]);
            if (Accepts(pattern[i], ch)) {
                out += static_cast<char>(ch);
                break;
            }
        }
    }
    return out;
}

BOOL CUGMaskedEdit::PreCreateWindow(CREATESTRUCT& cs)
{
    // Lets the text run past the visible width.
    cs.style |= ES_AUTOHSCROLL;
    return CUGEditBase::PreCreateWindow(cs);
}

int CUGMaskedEdit::SetMask(const char* mask)
{
    if (!mask || !*mask) {
        m_useMask = 0;
        m_mask.clear();
        m_pattern.clear();
        m_literals.clear();
        return 0;
    }
    m_mask = mask;
    m_useMask = 1;
    // Without a window the limit is not set here.
    if (m_hWnd)
        LimitText(static_cast<int>(m_mask.size()));
    ParseMask(mask, m_pattern, m_literals);
    Reformat();
    return 0;
}

void CUGMaskedEdit::Reformat()
{
    if (m_busy || !m_hWnd || !m_useMask)
        return;
    CString text;
    GetWindowText(text);
    if (text.IsEmpty())
        return;
    m_busy = true;
    int start = 0, end = 0;
    GetSel(start, end);
    const std::string masked = ApplyMask(m_pattern, m_literals, std::string(static_cast<const char*>(text)));
    SetWindowText(masked.c_str());
    // The old selection comes back after the text is replaced, even though the text may have
    // changed length.
    SetSel(start, end);
    m_busy = false;
}

void CUGMaskedEdit::OnEditorSetFocus()
{
    CUGCell* cell = EditedCell();
    SetMask(cell ? cell->GetMask() : nullptr);
    SetSel(0, -1);
}

void CUGMaskedEdit::OnEditorKillFocus()
{
    // A limit of 0 gives the edit control its largest limit, lifting the mask's length limit.
    if (m_hWnd)
        SetLimitText(0);
}

void CUGMaskedEdit::OnEditorChar(UINT ch, LPARAM lParam)
{
    const auto typed = static_cast<unsigned char>(ch & 0xFF);
    // Keys such as Backspace are not printable and go to the base editor unchecked.
    if (m_busy || !m_useMask || !IsPrintable(typed)) {
        CUGEditBase::OnEditorChar(ch, lParam);
        return;
    }
    m_busy = true;
    // Deletes the selection first, so the new character lands at its start.
    ReplaceSel("");
    int start = 0, end = 0;
    GetSel(start, end);
    size_t p = static_cast<size_t>(start);
    // Typing past the mask's length is ignored.
    if (p >= m_pattern.size()) {
        m_busy = false;
        return;
    }
    // One literal types itself ahead of the character.
    if (m_literals[p] != kLiteral) {
        const char literal[2] = {m_literals[p], 0};
        ReplaceSel(literal);
        ++p;
    }
    m_busy = false;
    // Example: mask "(000)", typing '5' at 0 inserts "(" ahead of it, then checks '5' against '0'
    // at position 1.
    if (p >= m_pattern.size() || !Accepts(m_pattern[p], typed))
        return;
    UINT checked = ch;
    // The grid's check may refuse the character.
    if (!VerifyWithGrid(&checked))
        return;
    CUGEditBase::OnEditorChar(checked, lParam);
}

// A double-byte character takes two positions; both must take a letter (or be literal
// positions, which take anything). Literals are not typed ahead of it.
void CUGMaskedEdit::OnEditorDoubleByte(UINT lead, UINT trail, LPARAM lParam)
{
    if (m_busy || !m_useMask) {
        CUGEditBase::OnEditorDoubleByte(lead, trail, lParam);
        return;
    }
    m_busy = true;
    ReplaceSel("");
    m_busy = false;
    int start = 0, end = 0;
    GetSel(start, end);
    const auto p = static_cast<size_t>(start);
    // Both halves need a position, so a double-byte character in the last position is refused.
    if (p + 1 >= m_pattern.size())
        return;
    // The whole character counts as a letter, whatever byte values its halves have.
    constexpr unsigned char kLetter = 0x80;
    if (!Accepts(m_pattern[p], kLetter) || !Accepts(m_pattern[p + 1], kLetter))
        return;
    UINT checkedLead = lead;
    UINT checkedTrail = trail;
    // Each half is checked with the grid on its own, and both must pass.
    if (!VerifyWithGrid(&checkedLead) || !VerifyWithGrid(&checkedTrail))
        return;
    CUGEditBase::OnEditorDoubleByte(checkedLead, checkedTrail, lParam);
}
