/*
 * Reports the end of a line edit to the parent exactly once: Enter or Escape on key up sends 1 or
 * 0, and the first loss of focus sends 1.
 */
#include "controls/CEditHelper.h"

BEGIN_MESSAGE_MAP(CEditHelper, CEdit)
    ON_WM_KEYUP()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CEditHelper::OnKeyUp(UINT key, UINT, UINT)
{
    if (key != VK_RETURN && key != VK_ESCAPE) {
        Default();
        return;
    }
    if (m_reported || !GetParent()) return;
    m_reported = true;
    GetParent()->SendMessage(WM_END_LINE_EDIT, key == VK_RETURN ? 1 : 0);
}

void CEditHelper::OnKillFocus(CWnd*)
{
    // Default handling runs first, so the edit loses the focus normally even when nothing is
    // reported.
    Default();
    if (m_reported || !GetParent()) return;
    m_reported = true;
    GetParent()->SendMessage(WM_END_LINE_EDIT, 1);
}
