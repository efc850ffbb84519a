#include "controls/CInPlaceEdit3.h"

#include "platform/base/CodePage.h"

BEGIN_MESSAGE_MAP(CInPlaceEdit3, CEdit)
    ON_WM_CREATE()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

int CInPlaceEdit3::OnCreate(LPCREATESTRUCT create)
{
    if (CEdit::OnCreate(create) == -1)
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    SetFont(&m_font, TRUE);
    SetWindowText(m_strText);
    SetFocus();
    SendMessage(EM_SETSEL, 0, -1);
    SendMessage(EM_SCROLLCARET);
    return 0;
}

// The title editor's parent is the card list; the card list's parent holds it.
void CInPlaceEdit3::Send(WPARAM code, LPARAM lParam)
{
    HWND host = ::GetParent(m_hWnd);
    HWND holder = host ? ::GetParent(host) : nullptr;
    if (holder)
        ::SendMessage(holder, WM_CARD_COMMAND, code, lParam);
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
