/*
 * Builds and shows the chevron pop-up. CreatePopup makes a hidden bordered tool window; each
 * ShowPopup throws away the previous toolbar and image list, copies the band toolbar's images and
 * button size, and fills a new toolbar with the band's non-separator buttons not wholly inside the
 * visible rectangle. The pop-up is sized to that toolbar, clamped to the screen and given the
 * focus, so losing focus or Escape hides it, while OnCommand and OnNotify pass messages on to the
 * owner.
 */
#include "docking/CChevDrop.h"

#include "platform/mfc/MessageMap.h"

#include <vector>

BEGIN_MESSAGE_MAP(CChevDrop, CWnd)
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL CChevDrop::CreatePopup(CWnd* owner)
{
    m_owner = owner;
    const char* cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                          ::GetSysColorBrush(COLOR_BTNFACE));
    return CreateEx(WS_EX_TOOLWINDOW, cls, "", WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                    owner ? owner->GetSafeHwnd() : nullptr, nullptr);
}

BOOL CChevDrop::ShowPopup(CWnd* owner, HWND band, const RECT& visible, POINT screen)
{
    m_owner = owner;
    if (m_tb.GetSafeHwnd())
        m_tb.DestroyWindow();
    m_images.DeleteImageList();
    if (!band || !::IsWindow(band) || !m_hWnd)
        return FALSE;
    const DWORD style = WS_CHILD | TBSTYLE_FLAT | TBSTYLE_WRAPABLE | TBSTYLE_TOOLTIPS | CCS_NODIVIDER;
    if (!m_tb.Create(style, RECT{0, 0, 10, 10}, this, kToolBarId))
        return FALSE;
    m_tb.SetButtonStructSize(sizeof(TBBUTTON));
    m_tb.SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    if (auto list = reinterpret_cast<HIMAGELIST>(::SendMessage(band, TB_GETIMAGELIST, 0, 0))) {
        // The band's image list is duplicated, so the pop-up owns a copy that DeleteImageList at
        // the start of the next call can free without touching the band's own list.
        m_images.Attach(ImageList_Duplicate(list));
        m_tb.SetImageList(&m_images);
        int cx = 0;
        int cy = 0;
        if (ImageList_GetIconSize(list, &cx, &cy))
            m_tb.SetBitmapSize(CSize(cx, cy));
    }
    const auto buttonSize = static_cast<DWORD>(::SendMessage(band, TB_GETBUTTONSIZE, 0, 0));
    m_tb.SetButtonSize(CSize(LOWORD(buttonSize), HIWORD(buttonSize)));
    std::vector<TBBUTTON> hidden;
    const auto count = static_cast<int>(::SendMessage(band, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        RECT r{};
        if (!::SendMessage(band, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)) ||
            (button.fsStyle & TBSTYLE_SEP) ||
            !::SendMessage(band, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
            continue;
        // A button half cut off by the chevron counts as hidden, since only a rectangle wholly
        // inside `visible` is left out.
        const bool inside = r.left >= visible.left && r.top >= visible.top && r.right <= visible.right &&
                            r.bottom <= visible.bottom;
        if (!inside)
            hidden.push_back(button);
    }
    if (hidden.empty()) {
        ShowWindow(SW_HIDE);
        return FALSE;
    }
    m_tb.AddButtons(static_cast<int>(hidden.size()), hidden.data());
    m_tb.AutoSize();
    RECT rows{};
    // RowsFor gives rows of about four: 6 hidden buttons give (6 + 3) / 4 = 2 rows.
    m_tb.SetRows(RowsFor(static_cast<int>(hidden.size())), TRUE, &rows);
    SIZE size{};
    m_tb.GetMaxSize(&size);
    const DWORD padding = m_tb.GetPadding();
    RECT outer{0, 0, size.cx + LOWORD(padding), size.cy + HIWORD(padding)};
    m_tb.MoveWindow(0, 0, outer.right, outer.bottom);
    ::AdjustWindowRectEx(&outer, GetStyle(), FALSE, GetExStyle());
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // Kept on the screen: moved left or up when it would leave it.
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    // Clamping example: on a 1024-pixel screen a 200-pixel pop-up asked at x 900 moves to 824; one
    // wider than the screen is put at 0.
    const int x = std::max(0, std::min(static_cast<int>(screen.x), screenWidth - width));
    const int y = std::max(0, std::min(static_cast<int>(screen.y), screenHeight - height));
    ::SetWindowPos(m_hWnd, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
    m_tb.ShowWindow(SW_SHOW);
    // Taking the focus is what lets OnKillFocus hide the pop-up once the user clicks elsewhere.
    SetFocus();
    return TRUE;
}

BOOL CChevDrop::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The command counts as handled (TRUE) even when no owner window exists to receive it.
    if (m_owner && m_owner->GetSafeHwnd())
        m_owner->SendMessage(WM_COMMAND, wParam, lParam);
    return TRUE;
}

BOOL CChevDrop::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (m_owner && m_owner->GetSafeHwnd())
        *result = m_owner->SendMessage(WM_NOTIFY, wParam, lParam);
    return TRUE;
}

void CChevDrop::Hide()
{
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void CChevDrop::OnKillFocus(CWnd* next)
{
    // Focus moving to the pop-up's own toolbar keeps it open.
    if (next && next->GetSafeHwnd() == m_tb.GetSafeHwnd())
        return;
    Hide();
}

void CChevDrop::OnKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_ESCAPE) {
        Hide();
        return;
    }
    Default();
}
