#pragma once
// An edit box that shows a grey prompt while it is empty and without the focus. The prompt is
// never the edit's text: reading the text in prompt mode gives an empty string. Enter reports
// the text to the parent as a search request (the card list's command message, code 0).
#include "platform/gdi/CBrush.h"
#include "platform/mfc/CEdit.h"

class CXEditPrompt : public CEdit {
public:
    // The card list's command message; wParam 0 with the text as lParam asks for a search.
    static constexpr UINT kCommandMessage = 0xB7F;

    CXEditPrompt();

    // An empty prompt leaves prompt mode for good; otherwise, in prompt mode, it is shown.
    void SetPromptText(const char* text);
    const CString& PromptText() const { return m_prompt; }
    void SetPromptColor(COLORREF colour) { m_promptColor = colour; }
    bool InPromptMode() const { return m_promptMode; }

    // Empty in prompt mode, else the edit's text.
    void GetWindowText(CString& text) const;
    CString GetText() const;
    // In prompt mode an empty text changes nothing; any text other than the prompt leaves it.
    void SetWindowText(const char* text);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH CtlColor(CDC* dc, UINT code);
    DECLARE_MESSAGE_MAP()

private:
    void Attached();
    void ShowPrompt();
    void LeavePromptAndClear();

    bool m_promptMode = true;
    bool m_attached = false;
    CString m_prompt;
    COLORREF m_promptColor = 0x767977;
    CBrush m_background;
};
