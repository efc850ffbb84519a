/*
 * Turns keys pressed in a card line's in-place editor into card commands for the window that holds
 * the card list, and returns the line's text when the editor window is destroyed. Losing focus
 * destroys the window. OnNcDestroy then copies the text into the item, detaches it and sends
 * kStoreLine, after which PostNcDestroy deletes the object.
 */
#include "controls/CInPlaceEdit2.h"

#include "platform/window/WinUser.h"

BEGIN_MESSAGE_MAP(CInPlaceEdit2, CCardEditor)
    ON_WM_KILLFOCUS()
    ON_WM_NCDESTROY()
    ON_WM_CHAR()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {
// The high bit of GetKeyState is set while the key is down.
bool Held(int key) { return (::GetKeyState(key) & 0x8000) != 0; }
} // namespace

// The line editor's parent is the card list; the card list's parent holds it.
void CInPlaceEdit2::Send(WPARAM code, LPARAM lParam)
{
    SendToHolder(m_pItem ? m_pItem->HostWindow() : ::GetParent(m_hWnd), code, lParam);
}

BOOL CInPlaceEdit2::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN)
        return CEdit::PreTranslateMessage(msg);
    const UINT key = static_cast<UINT>(msg->wParam);
    const bool shift = Held(VK_SHIFT);
    const bool control = Held(VK_CONTROL);
    // Shift+Insert and Ctrl+Enter add a line, Shift+Delete deletes one. Tab moves to the next
    // line, with wParam 1 when Control is held; Shift+Tab leaves the line.
    if (key == VK_INSERT && shift) {
        Send(card::kAddLine, 0);
        return TRUE;
    }
    if (key == VK_DELETE && shift) {
        Send(card::kDeleteLine, 0);
        return TRUE;
    }
    if (key == VK_TAB) {
        if (shift)
            Send(card::kLeaveLine, 0);
        else
            Send(card::kNextLine, control ? 1 : 0);
        return TRUE;
    }
    if (key == VK_RETURN && control) {
        Send(card::kAddLine, 0);
        return TRUE;
    }
    // Enter, Delete and Control combinations belong to the edit alone: nothing above it (the
    // dialog's default button, the frames' accelerators) may take them.
    if (key == VK_RETURN || key == VK_DELETE || control) {
        ::TranslateMessage(msg);
        ::DispatchMessage(msg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

void CInPlaceEdit2::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // Typing or clicking makes this line the card's current one.
    if (m_pItem)
        m_pItem->MakeCurrent();
    CEdit::OnChar(ch, repeat, flags);
}

void CInPlaceEdit2::OnLButtonDown(UINT flags, CPoint point)
{
    CEdit::OnLButtonDown(flags, point);
    if (m_pItem)
        m_pItem->MakeCurrent();
}

void CInPlaceEdit2::OnKillFocus(CWnd* next)
{
    CEdit::OnKillFocus(next);
    // Destroying the window here leads to OnNcDestroy, which stores the text.
    DestroyWindow();
}

void CInPlaceEdit2::OnNcDestroy()
{
    CCardEditItem* item = m_pItem;
    if (item) {
        CString text;
        GetWindowText(text);
        item->SetText(text);
        item->EditorClosed();
        // The item is detached before kStoreLine goes out, so anything the holder does with this
        // editor meanwhile finds no item attached. The local copy still carries the pointer in the
        // message.
        m_pItem = nullptr;
        SendToHolder(item->HostWindow(), card::kStoreLine, reinterpret_cast<LPARAM>(item));
    }
    CEdit::OnNcDestroy();
}
