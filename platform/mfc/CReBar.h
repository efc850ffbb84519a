#pragma once
// The framework's rebar bar: a control bar that is a rebar control, holding other bars (a
// toolbar, a dialog bar) as bands.
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CReBarCtrl.h"

constexpr UINT AFX_IDW_REBAR = 0xE804;

class CBitmap;

class CReBar : public CControlBar {
    DECLARE_DYNAMIC(CReBar)
public:
    ~CReBar() override;
    BOOL Create(CWnd* parent, DWORD ctrlStyle = RBS_BANDBORDERS,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                UINT id = AFX_IDW_REBAR);
    CReBarCtrl& GetReBarCtrl() const;
    // Adds `bar` as a band whose minimum is the bar's own size.
    BOOL AddBar(CWnd* bar, LPCSTR text = nullptr, CBitmap* background = nullptr,
                DWORD style = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    BOOL AddBar(CWnd* bar, COLORREF fore, COLORREF back, LPCSTR text = nullptr, DWORD style = RBBS_GRIPPERALWAYS);

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    LRESULT OnSizeParent(WPARAM, LPARAM lParam);

private:
    BOOL AddBand(CWnd* bar, REBARBANDINFO& info, LPCSTR text, DWORD style);
    mutable CReBarCtrl m_ctrl;

    DECLARE_MESSAGE_MAP()
};
