#include "platform/mfc/CControlBar.h"

#include "platform/controls/ClassicLook.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CCmdUI.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_MESSAGE(WM_SIZEPARENT, &CControlBar::OnSizeParent)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

BOOL CControlBar::CreateBar(DWORD style, CWnd* parent, UINT id, DWORD exStyle)
{
    m_dwStyle = style & 0xFFFF;
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    RECT zero{0, 0, 0, 0};
    return CWnd::CreateEx(exStyle, cls, "", (style & 0xFFFF0000u) | WS_CHILD, zero, parent, id);
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(0, 0);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    RECT& r = layout->rect;
    bool horizontal = (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    CSize size = CalcFixedLayout(layout->bStretch, horizontal);
    RECT place = r;
    if (m_dwStyle & CBRS_ALIGN_TOP) {
        place.bottom = r.top + size.cy;
        r.top = place.bottom;
    } else if (m_dwStyle & CBRS_ALIGN_BOTTOM) {
        place.top = r.bottom - size.cy;
        r.bottom = place.top;
    } else if (m_dwStyle & CBRS_ALIGN_LEFT) {
        place.right = r.left + size.cx;
        r.left = place.right;
    } else if (m_dwStyle & CBRS_ALIGN_RIGHT) {
        place.left = r.right - size.cx;
        r.right = place.left;
    }
    ::MoveWindow(m_hWnd, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!(GetStyle() & WS_VISIBLE))
        return 0;
    // Items ask the frame the bar sits on, which routes like the bar's commands themselves: an
    // MDI frame offers each one to its active child (and that child's view) first, then itself.
    if (CFrameWnd* frame = GetParentFrame())
        OnUpdateCmdUI(frame, static_cast<BOOL>(wParam));
    return 0;
}

// ---- status bar ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    return CreateBar(style, parent, id);
}

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD, DWORD style, UINT id)
{
    return CreateBar(style, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    m_panes.assign(static_cast<size_t>(std::max(count, 0)), Pane{});
    for (int i = 0; i < count; ++i)
        m_panes[static_cast<size_t>(i)].id = ids ? ids[i] : 0;
    Invalidate();
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    m_panes[static_cast<size_t>(index)].text = text ? text : "";
    if (update && m_hWnd)
        InvalidateRect(nullptr, TRUE);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : CString();
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    CClientDC dc(this);
    HGDIOBJ old = ::SelectObject(dc.m_hDC, controls::DefaultFont());
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc.m_hDC, &tm);
    ::SelectObject(dc.m_hDC, old);
    return CSize(32767, static_cast<int>(tm.tmHeight) + 8);
}

RECT CStatusBar::PaneRect(int index) const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // Pane 0 stretches; the others are 100 pixels each at the right.
    int fixed = 100;
    int others = GetCount() - 1;
    if (index == 0)
        return RECT{2, 2, client.right - others * (fixed + 2) - 2, client.bottom - 1};
    int right = client.right - (others - index) * (fixed + 2) - 2;
    return RECT{right - fixed, 2, right, client.bottom - 1};
}

void CStatusBar::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    classic::Fill(dc.m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = ::SelectObject(dc.m_hDC, controls::DefaultFont());
    for (int i = 0; i < GetCount(); ++i) {
        RECT pane = PaneRect(i);
        ::DrawEdge(dc.m_hDC, &pane, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        pane.left += 2;
        ::SetTextColor(dc.m_hDC, ::GetSysColor(COLOR_BTNTEXT));
        classic::Label(dc.m_hDC, pane, m_panes[static_cast<size_t>(i)].text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, true);
    }
    ::SelectObject(dc.m_hDC, old);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    // Panes with an id ask their handlers for text (SetText) and state.
    for (int i = 0; i < GetCount(); ++i) {
        UINT id = m_panes[static_cast<size_t>(i)].id;
        if (id == 0)
            continue;
        struct PaneUI : CCmdUI {
            CStatusBar* bar = nullptr;
            int index = 0;
            void Enable(BOOL) override { m_bEnableChanged = TRUE; }
            void SetCheck(int) override {}
            void SetText(const char* text) override { bar->SetPaneText(index, text); }
        } ui;
        ui.bar = this;
        ui.index = i;
        ui.m_nID = id;
        ui.DoUpdate(target, FALSE);
    }
}
