/*
 * Shows a property as text and edits it with a child edit control created over the row on first
 * activation. m_sEdit holds the text in every format: SetValue formats the value word into it,
 * Commit copies the edit's text back, and GetValue parses it again on each call. OpenEditor is
 * shared with derived items, which prepare their own text before calling it.
 */
#include "controls/CPropTreeItemEdit.h"

#include "controls/CPropTree.h"
#include "platform/gdi/Gdi.h"

#include <cstdio>
#include <cstdlib>

BEGIN_MESSAGE_MAP(CPropTreeItemEdit, CEdit)
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CPropTreeItemEdit::~CPropTreeItemEdit()
{
    m_pProp = nullptr;  // a focus change while the editor goes away commits nothing
}

CString CPropTreeItemEdit::DisplayText() const
{
    if (!m_bPassword)
        return m_sEdit;
    // The mask has the stored text's length, so a six-letter text draws as six asterisks.
    return CString('*', m_sEdit.GetLength());
}

void CPropTreeItemEdit::DrawValue(CDC* dc, CRect& rect)
{
    PrepareValueText(dc);
    CRect text = rect;
    dc->DrawText(DisplayText(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CPropTreeItemEdit::SetValue(LPARAM value)
{
    switch (m_nFormat) {
    case ValueFormatNumber:
        // The integer format takes the value word itself, truncated to int.
        m_sEdit.Format("%d", static_cast<int>(value));
        return;
    case ValueFormatFloatPointer:
        // A null pointer keeps the previous text, in the float and text formats alike.
        if (value)
            m_sEdit.Format("%f", static_cast<double>(*reinterpret_cast<const float*>(value)));
        return;
    default:
        if (value)
            m_sEdit = reinterpret_cast<LPCSTR>(value);
        return;
    }
}

LPARAM CPropTreeItemEdit::GetValue()
{
    switch (m_nFormat) {
    case ValueFormatNumber:
        // An unparsable number reads as 0.
        return static_cast<LPARAM>(static_cast<int>(std::strtol(m_sEdit.GetString(), nullptr, 10)));
    case ValueFormatFloatPointer: {
        float parsed = 0.0f;
        // An unparsable float keeps the previous one.
        if (std::sscanf(m_sEdit.GetString(), "%f", &parsed) == 1)
            m_fValue = parsed;
        // The pointer refers to this item's own float, rewritten on each call.
        return reinterpret_cast<LPARAM>(&m_fValue);
    }
    default:
        // The pointer is into m_sEdit's buffer and stays current only until that text is
        // reassigned.
        return reinterpret_cast<LPARAM>(m_sEdit.GetString());
    }
}

void CPropTreeItemEdit::OpenEditor(const CString& text, bool password)
{
    if (!m_pProp)
        return;
    if (!GetSafeHwnd()) {
        // The edit is created hidden as a child of the tree's control parent with the item's
        // control ID; SetWindowPos below shows it.
        CEdit::Create(WS_CHILD | ES_AUTOHSCROLL, m_rc, m_pProp->GetCtrlParent(), GetCtrlID());
        SetFont(CPropTree::GetNormalFont(), FALSE);
    }
    if (!GetSafeHwnd())
        return;
    // A zero password character turns masking off, so one edit window serves both modes.
    SetPasswordChar(password ? '*' : 0);
    SetWindowText(text);
    // The whole text is selected so that typing replaces it.
    SetSel(0, -1);
    SetWindowPos(nullptr, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height(),
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    SetFocus();
}

void CPropTreeItemEdit::Activate()
{
    OpenEditor(m_sEdit, m_bPassword);
}

void CPropTreeItemEdit::Reposition()
{
    if (GetSafeHwnd() && IsWindowVisible())
        SetWindowPos(nullptr, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropTreeItemEdit::Refresh()
{
    if (GetSafeHwnd())
        SetWindowText(m_sEdit);
}

void CPropTreeItemEdit::Commit()
{
    if (!GetSafeHwnd())
        return;
    GetWindowText(m_sEdit);
    ShowWindow(SW_HIDE);
}

UINT CPropTreeItemEdit::OnGetDlgCode()
{
    // Asking for all keys keeps Enter from going to a dialog's default button, so OnKeyDown
    // receives it.
    return DLGC_WANTALLKEYS;
}

void CPropTreeItemEdit::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_RETURN) {
        // Enter commits and is not passed on to the edit.
        CommitChanges();
        return;
    }
    CEdit::OnKeyDown(key, repeat, flags);
}

void CPropTreeItemEdit::OnKillFocus(CWnd* next)
{
    CEdit::OnKillFocus(next);
    if (IsActivated())
        CommitChanges();
}
