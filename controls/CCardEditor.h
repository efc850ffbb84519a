#pragma once
// What the in-place editors of a card's lines and of its title share: the text they open with,
// shown in the cards' font and selected whole, and the card commands they send to the window
// that holds the card list.
#include "controls/CardCommand.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CEdit.h"

class CCardEditor : public CEdit {
protected:
    explicit CCardEditor(const CString& text) : m_strText(text) {}

    // Sends a card command to the parent of `host` (the card list), the window that holds it.
    static void SendToHolder(HWND host, WPARAM code, LPARAM lParam);

    int OnCreate(LPCREATESTRUCT create);
    DECLARE_MESSAGE_MAP()

private:
    CFont m_font;
    CString m_strText;
};
