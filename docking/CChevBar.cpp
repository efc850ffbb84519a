/*
 * Puts toolbars into a rebar so that each toolbar band given an id gets a chevron, and answers the
 * rebar's chevron notification with a CChevDrop pop-up holding the cut-off buttons. AddBar sets
 * the band sizes the rebar compares against the band's width; OnChevronPushed passes the pressed
 * band and chevron rectangle to ShowChevronDrop, which makes the pop-up on first use and reuses it
 * after.
 */
#include "docking/CChevBar.h"

#include "platform/mfc/CToolBar.h"
#include "platform/mfc/MessageMap.h"

IMPLEMENT_DYNAMIC(CChevBar, CReBar)

BEGIN_MESSAGE_MAP(CChevBar, CReBar)
    ON_NOTIFY_REFLECT(RBN_CHEVRONPUSHED, &CChevBar::OnChevronPushed)
END_MESSAGE_MAP()

CChevBar::~CChevBar()
{
    if (m_pDropWindow && m_pDropWindow->GetSafeHwnd())
        m_pDropWindow->DestroyWindow();
}

BOOL CChevBar::AddBar(CWnd* bar, int id, LPCSTR text, DWORD bandStyle)
{
    auto* toolBar = dynamic_cast<CToolBar*>(bar);
    const bool chevron = toolBar && id != -1;
    if (chevron)
        bandStyle |= RBBS_USECHEVRON;
    else
        bandStyle &= ~RBBS_USECHEVRON;
    if (!CReBar::AddBar(bar, text, nullptr, bandStyle))
        return FALSE;
    if (!chevron)
        return TRUE;
    // Band sizes come from the toolbar's full size: a 200x22 toolbar gives width 200, ideal width
    // 204 and minimum height 26, applied to the band just added (the last one).
    SIZE max{};
    toolBar->GetToolBarCtrl().GetMaxSize(&max);
    REBARBANDINFO info;
    info.fMask = RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE | RBBIM_ID;
    info.cxMinChild = 0;
    info.cyMinChild = static_cast<UINT>(max.cy + 4);
    info.cx = static_cast<UINT>(max.cx);
    info.cxIdeal = static_cast<UINT>(max.cx + 4);
    info.wID = static_cast<UINT>(id);
    GetReBarCtrl().SetBandInfo(GetReBarCtrl().GetBandCount() - 1, &info);
    return TRUE;
}

BOOL CChevBar::ShowChevronDrop(UINT band, const RECT& chevron)
{
    REBARBANDINFO info;
    info.fMask = RBBIM_CHILD;
    if (!GetReBarCtrl().GetBandInfo(band, &info) || !info.hwndChild)
        return FALSE;
    // What of the toolbar shows: its client up to the chevron's left edge.
    RECT child{};
    ::GetWindowRect(info.hwndChild, &child);
    ScreenToClient(&child);
    RECT visible{};
    ::GetClientRect(info.hwndChild, &visible);
    // chevron.left - child.left moves the chevron's edge into toolbar coordinates: a toolbar at x
    // 50 in the rebar with the chevron at 230 keeps buttons up to x 180.
    visible.right = std::min<LONG>(visible.right, chevron.left - child.left);
    if (!m_pDropWindow) {
        m_pDropWindow = std::make_unique<CChevDrop>();
        if (!m_pDropWindow->CreatePopup(GetParent())) {
            m_pDropWindow.reset();
            return FALSE;
        }
    }
    POINT at{chevron.left, chevron.bottom};
    ClientToScreen(&at);
    return m_pDropWindow->ShowPopup(GetParent(), info.hwndChild, visible, at);
}

void CChevBar::OnChevronPushed(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* note = reinterpret_cast<const NMREBARCHEVRON*>(header);
    ShowChevronDrop(note->uBand, note->rc);
}
