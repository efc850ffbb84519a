#include "controls/CInPlaceEdit3.h"

BEGIN_MESSAGE_MAP(CInPlaceEdit3, CCardEditor)
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

// The title editor's parent is the card list; the card list's parent holds it.
void CInPlaceEdit3::Send(WPARAM code, LPARAM lParam)
{
    SendToHolder(::GetParent(m_hWnd), code, lParam);
}

BOOL CInPlaceEdit3::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        Send(card::kTitleEditor, 0);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit3::OnKillFocus(CWnd* next)
{
    Send(card::kTitleEditor, 1);
    CEdit::OnKillFocus(next);
    DestroyWindow();
}
