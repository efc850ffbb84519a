/*
 * Shows a property as the text of one drop-down list entry and edits it with a child combo box
 * placed over the row. The value is an item-data number: SetValue stores it and Refresh selects
 * the matching entry, while Commit turns the current selection back into its item data. Both
 * directions go through FindData, so a value is shown only when it equals some entry's data.
 */
#include "controls/CPropTreeItemCombo.h"

#include "controls/CPropTree.h"
#include "platform/gdi/Gdi.h"

BEGIN_MESSAGE_MAP(CPropTreeItemCombo, CComboBox)
    ON_CONTROL_REFLECT(CBN_SELENDOK, &CPropTreeItemCombo::OnSelEndOk)
    ON_CONTROL_REFLECT(CBN_KILLFOCUS, &CPropTreeItemCombo::OnKillFocusReflect)
END_MESSAGE_MAP()

CPropTreeItemCombo::~CPropTreeItemCombo()
{
    m_pProp = nullptr;
}

BOOL CPropTreeItemCombo::CreateComboBox(DWORD style)
{
    // Calling again replaces any existing combo together with all its entries.
    if (GetSafeHwnd())
        DestroyWindow();
    if (!m_pProp)
        return FALSE;
    // WS_VISIBLE is removed so the box stays hidden until Activate, and the child and scroll-bar
    // styles are always added.
    const DWORD created = (style & ~WS_VISIBLE) | WS_CHILD | WS_VSCROLL;
    if (!CComboBox::Create(created, m_rc, m_pProp->GetCtrlParent(), GetCtrlID()))
        return FALSE;
    SetFont(CPropTree::GetNormalFont(), FALSE);
    return TRUE;
}

int CPropTreeItemCombo::AddString(LPCSTR text)
{
    const int index = CComboBox::AddString(text);
    // In a sorted list the returned index is the sorted position, and later insertions can move
    // entries so their data no longer equals their position.
    if (index >= 0)
        SetItemData(index, static_cast<DWORD_PTR>(index));
    return index;
}

int CPropTreeItemCombo::FindData(LPARAM data)
{
    if (!GetSafeHwnd())
        return -1;
    for (int i = 0; i < GetCount(); ++i) {
        // A linear scan; with duplicate data the first entry wins.
        if (static_cast<LPARAM>(GetItemData(i)) == data)
            return i;
    }
    return -1;
}

CString CPropTreeItemCombo::ChosenText()
{
    CString text;
    const int index = FindData(m_lComboData);
    // An unknown value, or no combo window yet, draws as empty text.
    if (index >= 0)
        GetLBText(index, text);
    return text;
}

void CPropTreeItemCombo::DrawValue(CDC* dc, CRect& rect)
{
    PrepareValueText(dc);
    CRect text = rect;
    dc->DrawText(ChosenText(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CPropTreeItemCombo::SetValue(LPARAM value)
{
    m_lComboData = value;
    Refresh();
}

void CPropTreeItemCombo::Refresh()
{
    if (GetSafeHwnd())
        SetCurSel(FindData(m_lComboData));
}

void CPropTreeItemCombo::Reposition()
{
    if (GetSafeHwnd() && IsWindowVisible())
        SetWindowPos(nullptr, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height() + kDropHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPropTreeItemCombo::Activate()
{
    if (!GetSafeHwnd())
        return;
    Refresh();
    // The extra kDropHeight is added to the height, which for a drop-down combo is the room given
    // to its dropped list.
    SetWindowPos(nullptr, m_rc.left, m_rc.top, m_rc.Width(), m_rc.Height() + kDropHeight,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    SetFocus();
    // The list is dropped only when there is something to choose.
    if (GetCount() > 0)
        ShowDropDown(TRUE);
}

void CPropTreeItemCombo::Commit()
{
    if (!GetSafeHwnd())
        return;
    const int index = GetCurSel();
    // With no selection the value becomes 0.
    m_lComboData = index >= 0 ? static_cast<LPARAM>(GetItemData(index)) : 0;
    ShowWindow(SW_HIDE);
}

void CPropTreeItemCombo::OnSelEndOk()
{
    if (IsActivated())
        CommitChanges();
}

void CPropTreeItemCombo::OnKillFocusReflect()
{
    if (IsActivated())
        CommitChanges();
}
