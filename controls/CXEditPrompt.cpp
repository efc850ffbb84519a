/*
 * Keeps the prompt in the edit while m_promptMode is set and hides it from readers, answering
 * WM_GETTEXT and WM_GETTEXTLENGTH as empty in WindowProc. Prompt text is written through
 * DefWindowProc, bypassing WindowProc's WM_SETTEXT rules. A key, character or mouse press clears
 * it, and losing the focus with no text brings it back. Attached runs once, from PreSubclassWindow
 * or WM_CREATE, whichever comes, to make the background brush and show the starting prompt.
 */
#include "controls/CXEditPrompt.h"

#include "platform/gdi/Gdi.h"

BEGIN_MESSAGE_MAP(CXEditPrompt, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CXEditPrompt::CXEditPrompt() : m_prompt("<Enter filter here>") {}

void CXEditPrompt::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    Attached();
}

void CXEditPrompt::Attached()
{
    if (m_attached) return;
    m_attached = true;
    if (!m_background.GetSafeHandle()) m_background.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    if (m_promptMode) ShowPrompt();
    // A start of -1 removes any selection; the caret is then scrolled into view.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), 0);
    SendMessage(EM_SCROLLCARET);
}

void CXEditPrompt::ShowPrompt()
{
    m_promptMode = true;
    // Straight to the edit: the prompt is shown, not taken as the edit's text.
    DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_prompt.GetString()));
    Invalidate();
}

void CXEditPrompt::LeavePromptAndClear()
{
    m_promptMode = false;
    // Cleared through DefWindowProc too, since in prompt mode WindowProc would ignore an empty
    // WM_SETTEXT.
    DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    Invalidate();
}

void CXEditPrompt::SetPromptText(const char* text)
{
    m_prompt = text ? text : "";
    // An empty prompt ends prompt mode even before the window exists, so Attached will not show
    // it.
    if (m_prompt.IsEmpty()) {
        if (m_promptMode && GetSafeHwnd()) LeavePromptAndClear();
        m_promptMode = false;
        return;
    }
    if (m_promptMode && GetSafeHwnd()) ShowPrompt();
}

void CXEditPrompt::GetWindowText(CString& text) const
{
    if (m_promptMode) {
        text.Empty();
        return;
    }
    CEdit::GetWindowText(text);
}

CString CXEditPrompt::GetText() const
{
    CString text;
    GetWindowText(text);
    return text;
}

// Sent as a message so WindowProc's WM_SETTEXT rules apply; null becomes an empty text.
void CXEditPrompt::SetWindowText(const char* text) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")); }

HBRUSH CXEditPrompt::CtlColor(CDC* dc, UINT)
{
    // Only the text colour depends on prompt mode; the background colour and brush are the same in
    // both.
    if (m_promptMode) dc->SetTextColor(m_promptColor);
    dc->SetBkColor(::GetSysColor(COLOR_WINDOW));
    return static_cast<HBRUSH>(m_background.GetSafeHandle());
}

LRESULT CXEditPrompt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        if (result != -1) Attached();
        return result;
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char*>(lParam);
        if (!text) return FALSE;
        if (m_promptMode) {
            // An empty text keeps the prompt; the prompt string itself keeps prompt mode too and
            // is written as usual.
            if (!*text) return TRUE;
            if (m_prompt != text) m_promptMode = false;
        }
        break;
    }
    case WM_GETTEXT:
        if (m_promptMode) {
            // The buffer gets a terminator only when it has room for one; the count copied is 0.
            if (wParam > 0 && lParam) reinterpret_cast<char*>(lParam)[0] = '\0';
            return 0;
        }
        break;
    case WM_GETTEXTLENGTH:
        if (m_promptMode) return 0;
        break;
    case WM_GETDLGCODE: {
        // In a dialog, Enter is the box's own (it searches) rather than the default button's.
        const LRESULT code = CEdit::WindowProc(message, wParam, lParam);
        // DLGC_WANTMESSAGE is added only when the query is about Enter.
        return wParam == VK_RETURN ? code | DLGC_WANTMESSAGE : code;
    }
    case WM_CHAR:
        // Enter is not passed to the edit: it sends the text, empty in prompt mode, as lParam with
        // wParam 0.
        if (wParam == VK_RETURN) {
            const CString text = GetText();
            if (CWnd* parent = GetParent())
                parent->SendMessage(kCommandMessage, 0, reinterpret_cast<LPARAM>(text.GetString()));
            return 0;
        }
        // Clearing before the default handler inserts the character makes the first typed
        // character replace the prompt.
        if (m_promptMode) LeavePromptAndClear();
        break;
    case WM_IME_CHAR:  // a Chinese character typed
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (m_promptMode) LeavePromptAndClear();
        break;
    case WM_SETFOCUS: {
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        if (m_promptMode) {
            // The length is read through DefWindowProc because WM_GETTEXTLENGTH through WindowProc
            // answers 0 in prompt mode; the caret goes after the prompt.
            const int end = static_cast<int>(DefWindowProc(WM_GETTEXTLENGTH, 0, 0));
            SendMessage(EM_SETSEL, static_cast<WPARAM>(end), end);
        }
        return result;
    }
    case WM_KILLFOCUS: {
        const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        // Runs after the default handling, and only with a non-empty prompt and no real text.
        if (!m_prompt.IsEmpty() && GetText().IsEmpty()) ShowPrompt();
        return result;
    }
    default:
        break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}
