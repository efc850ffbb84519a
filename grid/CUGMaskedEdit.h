#pragma once
// The grid's in-cell editor for cells with an input mask: each mask position takes one kind
// of character and literal positions type themselves.
//
// Mask characters: 0 digit; 9 digit or space; # digit, space, + or -; L letter; ? letter or
// space; A letter or digit; a letter, digit or space; & and C any printable character. Every
// other character is a literal; a backslash makes the next character a literal and takes no
// position itself.
#include "grid/CUGEditBase.h"

#include <string>

class CUGMaskedEdit : public CUGEditBase {
public:
    CUGMaskedEdit() = default;

    // A null or empty mask switches masking off; otherwise the text is limited to the mask's
    // length and reformatted to it.
    int SetMask(const char* mask);
    int IsMaskActive() const { return m_useMask; }

    // In `pattern` each position holds its mask character or kLiteral; in `literals` it holds
    // its literal or kLiteral.
    static constexpr char kLiteral = 8;
    static bool IsMaskChar(char c);
    static void ParseMask(const char* mask, std::string& pattern, std::string& literals);
    // Whether a typed character fits the mask character.
    static bool Accepts(char maskChar, unsigned char ch);
    // The text walked through the mask: literals placed, refused characters skipped.
    static std::string ApplyMask(const std::string& pattern, const std::string& literals, const std::string& text);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    void OnEditorSetFocus() override;
    void OnEditorKillFocus() override;
    void OnEditorChar(UINT ch, LPARAM lParam) override;
    void OnEditorDoubleByte(UINT lead, UINT trail, LPARAM lParam) override;

private:
    void Reformat();

    bool m_busy = false;
    int m_useMask = 0;
    std::string m_mask;
    std::string m_pattern;
    std::string m_literals;
};
