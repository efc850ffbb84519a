/*
 * Makes a rebar control act as a framework control bar. Create builds the window and registers it
 * with the parent frame. AddBar inserts another bar as a band sized from that bar's own layout.
 * OnSizeParent places the rebar along the top or bottom of the frame's remaining space, reading
 * the height from the control only after the width is set, since the bands wrap into rows by
 * width. m_ctrl is a view on the same window: it is pointed at the window after creation and
 * cleared in the destructor.
 */
#include "platform/mfc/CReBar.h"

#include "platform/mfc/CFrameWnd.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CReBar, CControlBar)

BEGIN_MESSAGE_MAP(CReBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, &CReBar::OnSizeParent)
END_MESSAGE_MAP()

LRESULT CReBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    // The bands are laid out for the width first; the height follows from their rows.
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // The frame's space still free for bars; this bar takes its height off the top or bottom of
    // it.
    RECT& r = layout->rect;
    RECT now{};
    ::GetWindowRect(m_hWnd, &now);
    const int width = r.right - r.left;
    if (now.right - now.left != width)
        ::MoveWindow(m_hWnd, r.left, r.top, width, std::max<LONG>(1, now.bottom - now.top), FALSE);
    // Height of all band rows at the new width.
    const int height = static_cast<int>(m_ctrl.GetBarHeight());
    if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
        ::MoveWindow(m_hWnd, r.left, r.bottom - height, width, height, TRUE);
        // Shrinking the rect leaves the rest to the bars and view laid out after this one.
        r.bottom -= height;
    } else {
        ::MoveWindow(m_hWnd, r.left, r.top, width, height, TRUE);
        r.top += height;
    }
    return 0;
}

CReBar::~CReBar()
{
    // The view lets go of the handle before CReBarCtrl's destructor runs, leaving the window to
    // this bar.
    m_ctrl.ViewOf(nullptr);
}

BOOL CReBar::Create(CWnd* parent, DWORD ctrlStyle, DWORD style, UINT id)
{
    InitCommonControls();
    // Only the CBRS_ALIGN_ bits are kept as the bar style; OnSizeParent tests CBRS_ALIGN_BOTTOM.
    m_dwStyle = style & CBRS_ALIGN_ANY;
    // Window styles come from the high word of style and rebar styles from the low word of
    // ctrlStyle, e.g. RBS_BANDBORDERS.
    const DWORD windowStyle = (style & 0xFFFF0000u) | (ctrlStyle & 0xFFFF) | WS_CHILD;
    RECT zero{0, 0, 0, 0};
    // Starts as an empty rect; the real size comes from OnSizeParent.
    if (!CWnd::CreateEx(0, REBARCLASSNAME, "", windowStyle, zero, parent, id))
        return FALSE;
    m_ctrl.ViewOf(m_hWnd);
    if (CFrameWnd* frame = GetParentFrame())
        frame->AddControlBar(this);
    return TRUE;
}

CReBarCtrl& CReBar::GetReBarCtrl() const
{
    return m_ctrl;
}

BOOL CReBar::AddBand(CWnd* bar, REBARBANDINFO& info, LPCSTR text, DWORD style)
{
    if (!bar || !bar->m_hWnd)
        return FALSE;
    // Mask bits the caller already set, such as RBBIM_COLORS, are kept.
    info.fMask |= RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_ID | RBBIM_IDEALSIZE | RBBIM_SIZE;
    info.fStyle = style;
    info.hwndChild = bar->m_hWnd;
    // The band's id is the child's control id, so IDToIndex can find the band by it.
    info.wID = static_cast<UINT>(::GetDlgCtrlID(bar->m_hWnd));
    // The band's child is as big as the bar wants to be laid out horizontally.
    CSize size;
    // A control bar reports its horizontal, unstretched size; any other window gives its current
    // window size.
    if (auto* controlBar = dynamic_cast<CControlBar*>(bar))
        size = controlBar->CalcFixedLayout(FALSE, TRUE);
    else {
        RECT r{};
        ::GetWindowRect(bar->m_hWnd, &r);
        size = CSize(r.right - r.left, r.bottom - r.top);
    }
    info.cxMinChild = static_cast<UINT>(std::max<LONG>(0, size.cx));
    info.cyMinChild = static_cast<UINT>(std::max<LONG>(0, size.cy));
    // The ideal width equals the minimum, e.g. a toolbar 230 pixels wide asks for 230.
    info.cxIdeal = info.cxMinChild;
    info.cx = 0;
    if (text) {
        info.fMask |= RBBIM_TEXT;
        info.lpText = const_cast<LPSTR>(text);
    }
    // Index -1 appends the band after all others.
    return m_ctrl.InsertBand(static_cast<UINT>(-1), &info);
}

BOOL CReBar::AddBar(CWnd* bar, LPCSTR text, CBitmap*, DWORD style)
{
    REBARBANDINFO info;
    return AddBand(bar, info, text, style);
}

BOOL CReBar::AddBar(CWnd* bar, COLORREF fore, COLORREF back, LPCSTR text, DWORD style)
{
    REBARBANDINFO info;
    info.fMask = RBBIM_COLORS;
    info.clrFore = fore;
    info.clrBack = back;
    return AddBand(bar, info, text, style);
}

CSize CReBar::CalcFixedLayout(BOOL stretch, BOOL)
{
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    const int height = static_cast<int>(m_ctrl.GetBarHeight());
    // Stretching asks for the largest width; otherwise the result is the current window width.
    return CSize(stretch ? 32767 : r.right - r.left, height);
}

void CReBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    // The bands' own bars bring themselves up to date: they are the rebar's descendants.
}
