#pragma once
// The pop-up of a rebar's chevron: a small window holding a flat, wrapping toolbar with the
// band's buttons that do not fit, in rows of about four. Its commands and notifications go on
// unchanged to the owner window; it hides when it loses the focus or on Escape.
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CToolBarCtrl.h"
#include "platform/mfc/CWnd.h"

#include <algorithm>

class CChevDrop : public CWnd {
public:
    static constexpr UINT kToolBarId = 59552;

    // The pop-up's window, hidden until ShowPopup.
    BOOL CreatePopup(CWnd* owner);
    // Fills the pop-up with the buttons of `bandToolBar` whose rectangles are not wholly inside
    // `visible` (the toolbar's client coordinates) and shows it with its top-left at `screen`,
    // kept on the screen. False (the pop-up stays hidden) when every button is visible.
    BOOL ShowPopup(CWnd* owner, HWND bandToolBar, const RECT& visible, POINT screen);
    // The number of toolbar rows for `buttons` buttons.
    static int RowsFor(int buttons) { return std::max(1, (buttons + 3) / 4); }

    CToolBarCtrl& ToolBar() { return m_tb; }
    int ButtonCount() const { return m_tb.GetSafeHwnd() ? m_tb.GetButtonCount() : 0; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnKillFocus(CWnd* next);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    void Hide();

    CToolBarCtrl m_tb;
    CImageList m_images;
    CWnd* m_owner = nullptr;
};
