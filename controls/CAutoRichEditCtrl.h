#pragma once
// A rich edit control with its content as RTF or plain text in one call, and the character
// and paragraph toggles of the text pages: bold, underline, strike-out, link, bullets, colour
// and size. A toggle inverts an effect that is uniform over the selection and sets a mixed one.
#include "platform/mfc/CRichEditCtrl.h"

class CAutoRichEditCtrl : public CRichEditCtrl {
public:
    CString GetRTF();
    // Replace the whole content; false when the control took nothing.
    bool SetRTF(const CString& rtf);
    bool SetText(const CString& text);

    void ToggleBold() { ToggleEffect(CFE_BOLD); }
    void ToggleUnderline() { ToggleEffect(CFE_UNDERLINE); }
    void ToggleStrikeout() { ToggleEffect(CFE_STRIKEOUT); }
    void ToggleLink() { ToggleEffect(CFE_LINK); }
    void ToggleBullet();
    void SetColour(COLORREF colour);
    void SetFontSize(int points);
    int GetFontSize();

    // The selection's effect bit when it is uniform over the selection.
    bool HasEffect(DWORD effect);

private:
    void ToggleEffect(DWORD effect);
    bool StreamText(const CString& text, UINT format);
};
