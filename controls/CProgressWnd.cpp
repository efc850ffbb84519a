/*
 * Shows a top-most popup with a text area, an optional animation clip, a progress bar and a cancel
 * button, and keeps its caption showing the percentage done. Create builds the children at 1×1 and
 * Layout sizes them and the window from the font's line height. GoModal disables the parent, and
 * ReleaseParent gives it back from DestroyWindow or OnDestroy. A cancel sets m_cancelled, which a
 * long task can see, and PeekAndPump pumps messages between steps so the button and Escape keep
 * working.
 */
#include "controls/CProgressWnd.h"

#include "platform/base/CodePage.h"
#include "platform/controls/Animation.h"
#include "platform/controls/Progress.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMargin = 10;
constexpr int kRowGap = 8;
constexpr int kAnimationSize = 32;
constexpr int kButtonMargin = 16;
// Text is cut to 511 bytes; the buffer adds one for the terminator.
constexpr size_t kTextLimit = 511;

} // namespace

BEGIN_MESSAGE_MAP(CProgressWnd, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_BN_CLICKED(CProgressWnd::kCancelId, &CProgressWnd::OnCancel)
END_MESSAGE_MAP()

CProgressWnd::CProgressWnd()
{
    Reset();
}

CProgressWnd::CProgressWnd(CWnd* parent, LPCSTR title, BOOL smooth, BOOL stayHidden)
{
    Reset();
    // This is set before Create, so the Show at the end of Create already respects it.
    m_stayHidden = stayHidden;
    Create(parent, title, smooth);
}

CProgressWnd::~CProgressWnd()
{
    DestroyWindow();
}

void CProgressWnd::Reset()
{
    m_cancelled = FALSE;
    m_modal = FALSE;
    m_centreOnCreate = TRUE;
    m_position = 0;
    m_percent = 0;
    // Defaults: range 0..100, step 1, room for 4 lines of text. The title and cancel caption are
    // converted by Gbk.
    m_step = 1;
    m_upper = 100;
    m_lower = 0;
    m_textLines = 4;
    m_disabledParent = nullptr;
    m_title = Gbk("进度");
    m_cancelCaption = Gbk(" 取消 ");
}

BOOL CProgressWnd::Create(CWnd* parent, LPCSTR title, BOOL smooth)
{
    if (!parent)
        parent = AfxGetMainWnd();
    if (title)
        m_title = title;
    NONCLIENTMETRICS metrics;
    // The message font is created only once, so a later Create reuses it.
    if (!m_font.GetSafeHandle() && ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        m_font.CreateFontIndirect(&metrics.lfMessageFont);
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_APPSTARTING), ::GetSysColorBrush(COLOR_BTNFACE));
    // The window starts at 200 pixels high; Layout replaces that height with the one the content
    // needs.
    if (!CreateEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, cls, m_title.GetString(), WS_POPUP | WS_CAPTION, 0, 0, kWidth, 200,
                  parent ? parent->GetSafeHwnd() : nullptr, nullptr))
        return FALSE;
    const CRect none(0, 0, 1, 1);
    if (!m_animation.Create(WS_VISIBLE | ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY, none, this, kAnimationId) ||
        !m_text.Create("", WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, none, this, kTextId) ||
        !m_bar.Create(WS_VISIBLE | (smooth ? PBS_SMOOTH : 0), none, this, kBarId) ||
        !m_cancelButton.Create(m_cancelCaption.GetString(), WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, none, this, kCancelId))
        return FALSE;
    HFONT font = m_font.GetSafeHandle() ? static_cast<HFONT>(m_font.GetSafeHandle()) : nullptr;
    if (font) {
        m_text.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        m_cancelButton.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // The bar takes the range and step stored now, which are Reset's defaults unless changed
    // before.
    m_bar.SetRange32(m_lower, m_upper);
    m_bar.SetStep(m_step);
    Layout(kWidth);
    if (m_centreOnCreate)
        Centre(parent);
    // The clip is optional: without it the window simply shows no animation.
    if (m_animation.Open(kAnimationResource))
        m_animation.Play(0, static_cast<UINT>(-1), static_cast<UINT>(-1));
    Show();
    return TRUE;
}

void CProgressWnd::Layout(int width)
{
    CClientDC dc(this);
    CFont* old = m_font.GetSafeHandle() ? dc.SelectObject(&m_font) : nullptr;
    // The height of "M" gives the line height, and the caption's width sizes the button. Example:
    // with a 16-pixel line and 4 lines, the text area is 64 high. The row starts at 82, the button
    // is 28 high with a 2-pixel offset, and the client ends up 124 high.
    CSize line = dc.GetTextExtent("M", 1);
    CSize caption = dc.GetTextExtent(m_cancelCaption.GetString(), m_cancelCaption.GetLength());
    if (old)
        dc.SelectObject(old);

    CRect frame(0, 0, 0, 0);
    ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
    const int clientWidth = width - frame.Width();
    const int textHeight = line.cy * m_textLines;
    CRect text(kMargin, kMargin, clientWidth - kMargin, kMargin + textHeight);
    const int rowTop = text.bottom + kRowGap;
    const int buttonWidth = caption.cx + 2 * kButtonMargin;
    const int buttonHeight = line.cy + 12;
    const int rowHeight = std::max(kAnimationSize, buttonHeight);
    CRect button(clientWidth - kMargin - buttonWidth, rowTop + (rowHeight - buttonHeight) / 2, clientWidth - kMargin,
                 rowTop + (rowHeight - buttonHeight) / 2 + buttonHeight);
    CRect animation(kMargin, rowTop, kMargin + kAnimationSize, rowTop + kAnimationSize);
    const int barHeight = std::max(12, line.cy);
    CRect bar(animation.right + kRowGap, rowTop + (rowHeight - barHeight) / 2, button.left - kRowGap,
              rowTop + (rowHeight - barHeight) / 2 + barHeight);
    m_text.MoveWindow(text.left, text.top, text.Width(), text.Height());
    m_animation.MoveWindow(animation.left, animation.top, animation.Width(), animation.Height());
    m_bar.MoveWindow(bar.left, bar.top, bar.Width(), bar.Height());
    m_cancelButton.MoveWindow(button.left, button.top, button.Width(), button.Height());

    CRect outer(0, 0, clientWidth, rowTop + rowHeight + kMargin);
    ::AdjustWindowRectEx(&outer, GetStyle(), FALSE, GetExStyle());
    CRect now;
    GetWindowRect(&now);
    // The top-left corner is kept and only the size changes, without a repaint.
    MoveWindow(now.left, now.top, outer.Width(), outer.Height(), FALSE);
}

// Centred over the parent's window (the owner or the main window when it has none to show),
// kept inside the work area.
void CProgressWnd::Centre(CWnd* parent)
{
    CenterWindow(parent && parent->GetSafeHwnd() && parent->IsWindowVisible() ? parent : nullptr);
}

void CProgressWnd::SetWindowSize(int lines, int width)
{
    // At least one line. The count is stored; the width takes effect only when a window exists to
    // lay out.
    m_textLines = std::max(1, lines);
    if (GetSafeHwnd())
        Layout(width);
}

void CProgressWnd::ReleaseParent()
{
    if (!m_modal)
        return;
    m_modal = FALSE;
    // Only the handle this object disabled is re-enabled, and only if it still exists. Clearing
    // m_modal makes later calls do nothing.
    if (m_disabledParent && ::IsWindow(m_disabledParent))
        ::EnableWindow(m_disabledParent, TRUE);
    m_disabledParent = nullptr;
}

BOOL CProgressWnd::DestroyWindow()
{
    // The parent is re-enabled even when there is no window left to destroy.
    ReleaseParent();
    if (!GetSafeHwnd())
        return FALSE;
    return CWnd::DestroyWindow();
}

// A modal window closed by its cancel (WM_CLOSE) is destroyed without DestroyWindow above:
// the parent is given back here too.
void CProgressWnd::OnDestroy()
{
    ReleaseParent();
    // WM_DESTROY continues to default handling.
    Default();
}

void CProgressWnd::GoModal(CWnd* parent)
{
    if (!parent)
        parent = AfxGetMainWnd();
    // An already-disabled parent is not recorded, so releasing will not enable a window this call
    // did not disable.
    if (parent && parent->GetSafeHwnd() && parent->IsWindowEnabled()) {
        parent->EnableWindow(FALSE);
        m_disabledParent = parent->GetSafeHwnd();
    }
    m_modal = TRUE;
    Show();
}

void CProgressWnd::SetRange(int lower, int upper, int step)
{
    // Without a window the range is ignored entirely, so the stored bounds and the bar stay equal.
    if (!GetSafeHwnd())
        return;
    m_bar.SetRange32(lower, upper);
    m_bar.SetStep(step);
    m_lower = lower;
    m_upper = upper;
    m_step = step;
}

void CProgressWnd::SetText(LPCSTR format, ...)
{
    if (!GetSafeHwnd() || !format)
        return;
    char buffer[kTextLimit + 1] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Never end the line inside a double-byte character.
    buffer[GbkFitLength(buffer, std::strlen(buffer), kTextLimit)] = '\0';
    m_text.SetWindowText(buffer);
}

int CProgressWnd::SetPos(int position)
{
    if (!GetSafeHwnd())
        return m_position;
    Show();
    const int previous = m_position;
    m_position = position;
    int percent = 0;
    if (m_upper > m_lower)
        percent = static_cast<int>(static_cast<double>(position - m_lower) * 100.0 / (m_upper - m_lower) + 0.5);
    // The caption is rewritten only when the percentage changes.
    if (percent != m_percent) {
        m_percent = percent;
        CString caption;
        caption.Format("%s [%d%%]", m_title.GetString(), percent);
        SetWindowText(caption.GetString());
    }
    m_bar.SetPos(position);
    return previous;
}

void CProgressWnd::CreepThrough(int from, int to, ULONGLONG elapsedMs)
{
    if (to <= from)
        return;
    // The position moves toward to - 1 ever more slowly and stays below it. From 0 to 101: after
    // 1000 ms it is 50, after 3000 ms it is 75. It never moves backward.
    const ULONGLONG through = static_cast<ULONGLONG>(to - from - 1) * elapsedMs / (elapsedMs + 1000);
    const int position = from + static_cast<int>(through);
    if (position > m_position)
        SetPos(position);
}

int CProgressWnd::StepIt()
{
    if (!GetSafeHwnd())
        return m_position;
    Show();
    return SetPos(m_position + m_step);
}

void CProgressWnd::Show()
{
    if (m_stayHidden || !GetSafeHwnd() || IsWindowVisible())
        return;
    // SW_SHOWNA shows the window without taking activation; the redraw paints the frame and
    // children at once.
    ModifyStyle(0, WS_VISIBLE);
    ShowWindow(SW_SHOWNA);
    RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
}

void CProgressWnd::Hide()
{
    if (!GetSafeHwnd() || !IsWindowVisible())
        return;
    ShowWindow(SW_HIDE);
    ModifyStyle(WS_VISIBLE, 0);
}

void CProgressWnd::CancelStep()
{
    m_cancelled = TRUE;
    Hide();
    // For a modal window, WM_CLOSE destroys it, and OnDestroy then re-enables the parent.
    if (m_modal)
        PostMessage(WM_CLOSE);
    CWnd* main = AfxGetMainWnd();
    if (main && main->GetSafeHwnd())
        ::SetForegroundWindow(main->GetSafeHwnd());
}

void CProgressWnd::OnCancel()
{
    CancelStep();
}

BOOL CProgressWnd::OnEraseBkgnd(CDC* dc)
{
    CRect box;
    dc->GetClipBox(&box);
    ::FillRect(dc->GetSafeHdc(), &box, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

void CProgressWnd::PeekAndPump(BOOL cancelOnEscape)
{
    // Focus is kept on a modal window, since its parent is disabled.
    if (m_modal && ::GetFocus() != GetSafeHwnd())
        SetFocus();
    if (m_cancelled)
        return;
    MSG msg;
    // Each pass peeks at the next message without removing it, acts on Escape or a click on the
    // button, then pumps one message. The loop ends when the queue is empty or the window is
    // cancelled.
    while (!m_cancelled && ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (cancelOnEscape && msg.message == WM_CHAR && msg.wParam == VK_ESCAPE)
            CancelStep();
        if (m_modal && msg.message == WM_LBUTTONUP && m_cancelButton.GetSafeHwnd()) {
            CRect button;
            m_cancelButton.GetWindowRect(&button);
            // Mouse coordinates are relative to the client area of the window the message is for.
            // They are converted to the screen to compare with the button's screen rectangle.
            POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(msg.hwnd, &at);
            if (button.PtInRect(at))
                CancelStep();
        }
        bool more = true;
        if (CWinApp* app = AfxGetApp()) {
            more = app->PumpMessage() != FALSE;
        } else if (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                more = false;
            } else {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
        // WM_QUIT was taken off the queue, so it is posted again so the outer message loop still
        // ends.
        if (!more) {
            ::PostQuitMessage(0);
            return;
        }
    }
}
