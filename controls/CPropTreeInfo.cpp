/*
 * Paints the description pane as a sunken button-face box with the owning tree's focused item
 * label in the shared bold font and its info text word-wrapped below in the normal font, greyed
 * while the list is disabled.
 */
#include "controls/CPropTreeInfo.h"

#include "controls/CPropTree.h"
#include "platform/gdi/Gdi.h"

BEGIN_MESSAGE_MAP(CPropTreeInfo, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CPropTreeInfo::Create(const RECT& rect, CWnd* parent, UINT id)
{
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void CPropTreeInfo::OnPaint()
{
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    dc.FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
    dc.DrawEdge(&rect, BDR_SUNKENOUTER, BF_RECT);
    rect.DeflateRect(3, 3);
    // Without an owner only the empty box is drawn.
    if (!m_pProp)
        return;
    const bool enabled = m_pProp->GetList().GetSafeHwnd() && m_pProp->GetList().IsWindowEnabled();
    dc.SetTextColor(::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    dc.SetBkMode(TRANSPARENT);
    CPropTreeItem* item = m_pProp->GetFocusedItem();
    const CString label = item ? CString(item->GetLabelText()) : CString();
    const CString info = item ? CString(item->GetInfoText()) : CString();
    CFont* old = dc.SelectObject(CPropTree::GetBoldFont());
    CRect labelRect = rect;
    // DT_CALCRECT only measures, shrinking labelRect to the label's size, so the info text starts
    // 2 pixels below the label.
    dc.DrawText(label, &labelRect, DT_SINGLELINE | DT_CALCRECT);
    dc.DrawText(label, &labelRect, DT_SINGLELINE);
    dc.SelectObject(CPropTree::GetNormalFont());
    CRect infoRect = rect;
    infoRect.top = labelRect.bottom + 2;
    dc.DrawText(info, &infoRect, DT_WORDBREAK);
    // The previous font is put back so the paint context is left as it was found.
    dc.SelectObject(old);
}
