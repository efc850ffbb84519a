#pragma once
// The rich edit of a document window with the style operations the window's commands and its
// style menu use: toggled effects (bold, underline, strike-out, link), paragraph bullets,
// colour and whole-point sizes of the selection, and the whole content as RTF or plain text.
// A toggle sets the effect on the whole selection unless all of it has the effect already,
// in which case it clears it; on an empty selection it changes what typing writes next.
#include "platform/mfc/CRichEditCtrl.h"

#include <string>

class DocumentEdit : public CRichEditCtrl {
public:
    // The most characters a document holds. Its RTF text is kept in one store row, which takes
    // up to a thousand million bytes; RTF spends a few tens of bytes at most on a character (its
    // code and a change of format), so a document of this length always fits.
    static constexpr long kMaxCharacters = 16L * 1024 * 1024;

    void ToggleBold() { ToggleEffect(CFM_BOLD, CFE_BOLD); }
    void ToggleUnderline() { ToggleEffect(CFM_UNDERLINE, CFE_UNDERLINE); }
    void ToggleStrikeout() { ToggleEffect(CFM_STRIKEOUT, CFE_STRIKEOUT); }
    void ToggleLink() { ToggleEffect(CFM_LINK, CFE_LINK); }
    void ToggleBullet();
    void SetColour(COLORREF colour);
    // Size of the selection in whole points (its first character's size when it is mixed).
    int GetFontSize() const;
    void SetFontSize(int points);

    // The whole content as RTF (code page 936), and back.
    std::string GetRTF();
    void SetRTF(const std::string& rtf);
    // Replaces the content by plain text.
    void SetText(const std::string& text);

private:
    void ToggleEffect(DWORD mask, DWORD effect);
    void StreamIn(UINT format, const std::string& bytes);
};
