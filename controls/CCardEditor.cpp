/*
 * Gives a card's in-place editor the cards' font and its opening text, selected whole, and passes
 * card commands on to the window that holds the card list.
 */
#include "controls/CCardEditor.h"

#include "platform/base/CodePage.h"

BEGIN_MESSAGE_MAP(CCardEditor, CEdit)
    ON_WM_CREATE()
END_MESSAGE_MAP()

int CCardEditor::OnCreate(LPCREATESTRUCT create)
{
    if (CEdit::OnCreate(create) == -1)
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    SetFont(&m_font, TRUE);
    SetWindowText(m_strText);
    SetFocus();
    // Select from 0 to the end (-1) and scroll the caret into view, so typing replaces the old
    // text.
    SendMessage(EM_SETSEL, 0, -1);
    SendMessage(EM_SCROLLCARET);
    return 0;
}

void CCardEditor::SendToHolder(HWND host, WPARAM code, LPARAM lParam)
{
    // A null host has no holder, so no message is sent.
    HWND holder = host ? ::GetParent(host) : nullptr;
    if (holder)
        ::SendMessage(holder, WM_CARD_COMMAND, code, lParam);
}
