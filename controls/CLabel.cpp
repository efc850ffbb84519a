/*
 * Paints a static control itself. OnPaint draws the background, either a solid brush or bands from
 * GradientBands, then the text in the current font, colour and style alignment; unless the label
 * is transparent, it draws into an off-screen bitmap first. Each setter stores its state, rebuilds
 * the font from m_logFont when a font attribute changes, and calls UpdateSurface to redraw at
 * once. A 500 ms timer toggles m_blinkPhase for flashing. Clicks notify the parent, open the link
 * or start a mail message.
 */
#include "controls/CLabel.h"

#include "platform/gdi/Gdi.h"
#include "platform/shell/ShellExecute.h"

#include <algorithm>
#include <cstring>

namespace {

// One timer id serves both text and background flashing, so starting either one stops the other.
constexpr UINT_PTR kBlinkTimer = 1;

} // namespace

BEGIN_MESSAGE_MAP(CLabel, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CLabel::CLabel() : m_textColour(::GetSysColor(COLOR_WINDOWTEXT))
{
    // Used for Normal fill when no background brush exists; recreated on a system colour change.
    m_defaultBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

// The label owns its font and both brushes.
CLabel::~CLabel()
{
    if (m_font)
        ::DeleteObject(m_font);
    if (m_defaultBrush)
        ::DeleteObject(m_defaultBrush);
    if (m_backBrush)
        ::DeleteObject(m_backBrush);
}

void CLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // The control's current font is copied into m_logFont so later setters change one attribute of
    // it. The system font is used when the control reports none.
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    if (!font)
        font = ::GetStockObject(SYSTEM_FONT);
    ::GetObject(font, sizeof m_logFont, &m_logFont);
    ReconstructFont();
}

LRESULT CLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The button-face colour may have changed, so the default brush is rebuilt and the label
    // repainted.
    if (message == WM_SYSCOLORCHANGE) {
        if (m_defaultBrush)
            ::DeleteObject(m_defaultBrush);
        m_defaultBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        UpdateSurface();
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

void CLabel::ReconstructFont()
{
    if (m_font)
        ::DeleteObject(m_font);
    // The old font is deleted first; m_font always matches m_logFont.
    m_font = ::CreateFontIndirect(&m_logFont);
}

// Redraws the label at once, then the parent under it, so a transparent label shows the
// parent's background.
void CLabel::UpdateSurface()
{
    // Before the window exists, setters only store their state.
    if (!GetSafeHwnd())
        return;
    ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HWND parent = ::GetParent(GetSafeHwnd());
    if (!parent)
        return;
    CRect r;
    GetWindowRect(&r);
    // The label's screen rectangle is converted to parent client coordinates so only the area
    // under the label is repainted.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ::ScreenToClient(parent, &corners[0]);
    ::ScreenToClient(parent, &corners[1]);
    RECT inParent{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ::InvalidateRect(parent, &inParent, TRUE);
    ::UpdateWindow(parent);
}

CLabel& CLabel::SetBkColor(COLORREF start, COLORREF end, int kind)
{
    m_startColour = start;
    m_endColour = end;
    m_backKind = kind;
    if (m_backBrush)
        ::DeleteObject(m_backBrush);
    // Gradient mode keeps no brush; OnPaint creates one brush per band.
    m_backBrush = kind == Normal ? ::CreateSolidBrush(start) : nullptr;
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetTextColor(COLORREF colour)
{
    m_textColour = colour;
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetText(const CString& text)
{
    // Text set before the window exists is dropped, unlike the other setters' state.
    if (!GetSafeHwnd())
        return *this;
    m_text = text;
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetFontBold(BOOL bold)
{
    m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    ReconstructFont();
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetFontName(const CString& face, BYTE charSet)
{
    m_logFont.lfCharSet = charSet;
    std::memset(m_logFont.lfFaceName, 0, sizeof m_logFont.lfFaceName);
    std::strncpy(m_logFont.lfFaceName, face.GetString(), sizeof m_logFont.lfFaceName - 1);
    m_logFont.lfFaceName[GbkFitLength(m_logFont.lfFaceName, std::strlen(m_logFont.lfFaceName), 31)] = '\0';
    ReconstructFont();
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetFontUnderline(BOOL set)
{
    m_logFont.lfUnderline = static_cast<BYTE>(set ? 1 : 0);
    ReconstructFont();
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetFontItalic(BOOL set)
{
    m_logFont.lfItalic = static_cast<BYTE>(set ? 1 : 0);
    ReconstructFont();
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetFontSize(int points)
{
    // A temporary font at the size in tenths of a point (12 gives 120) is made only to read the
    // height and width the device gives it. Only those two fields are copied, so weight, face and
    // style stay.
    HFONT sized = ::CreatePointFont(points * 10, m_logFont.lfFaceName);
    LOGFONT log{};
    if (sized && ::GetObject(sized, sizeof log, &log)) {
        m_logFont.lfHeight = log.lfHeight;
        m_logFont.lfWidth = log.lfWidth;
    }
    if (sized)
        ::DeleteObject(sized);
    ReconstructFont();
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetSunken(BOOL set)
{
    if (GetSafeHwnd())
        ModifyStyleEx(set ? 0 : WS_EX_STATICEDGE, set ? WS_EX_STATICEDGE : 0, SWP_FRAMECHANGED);
    return *this;
}

CLabel& CLabel::SetBorder(BOOL set)
{
    if (GetSafeHwnd())
        ModifyStyle(set ? 0 : WS_BORDER, set ? WS_BORDER : 0, SWP_FRAMECHANGED);
    return *this;
}

CLabel& CLabel::SetTransparent(BOOL set)
{
    m_transparent = set;
    if (GetSafeHwnd())
        ModifyStyleEx(0, WS_EX_TRANSPARENT);
    UpdateSurface();
    return *this;
}

void CLabel::StopTimer()
{
    if (m_timerRunning && GetSafeHwnd())
        KillTimer(kBlinkTimer);
    m_timerRunning = FALSE;
}

CLabel& CLabel::FlashText(BOOL activate)
{
    StopTimer();
    if (activate) {
        m_blinkPhase = FALSE;
        // The flash mode is stored even when no timer could start; then the label simply does not
        // blink.
        m_timerRunning = GetSafeHwnd() && SetTimer(kBlinkTimer, 500);
        m_flash = Text;
    } else {
        m_flash = None;
    }
    return *this;
}

CLabel& CLabel::FlashBackground(BOOL activate)
{
    StopTimer();
    if (activate) {
        m_blinkPhase = FALSE;
        m_timerRunning = GetSafeHwnd() && SetTimer(kBlinkTimer, 500);
        m_flash = Background;
    }
    return *this;
}

CLabel& CLabel::SetLink(BOOL link, BOOL notifyParent)
{
    m_link = link ? HyperLink : LinkNone;
    m_notify = notifyParent;
    // Without SS_NOTIFY a static control lets mouse clicks pass through, so OnLButtonDown and link
    // behaviour would not run.
    if (GetSafeHwnd())
        ModifyStyle(link ? 0 : SS_NOTIFY, link ? SS_NOTIFY : 0);
    return *this;
}

CLabel& CLabel::SetLinkCursor(HCURSOR cursor)
{
    m_linkCursor = cursor;
    return *this;
}

CLabel& CLabel::SetText3D(BOOL set, int direction)
{
    m_3d = set;
    m_3dDirection = direction;
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetRotationAngle(UINT angle, BOOL rotation)
{
    // Both fields are in tenths of a degree, so 90 becomes 900. m_rotated picks the TextOut path
    // in OnPaint.
    m_logFont.lfEscapement = static_cast<LONG>(angle * 10);
    m_logFont.lfOrientation = static_cast<LONG>(angle * 10);
    m_rotated = rotation;
    ReconstructFont();
    UpdateSurface();
    return *this;
}

CLabel& CLabel::Set3DHighlightColor(COLORREF colour)
{
    m_highlightColour = colour;
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetLogFont(const LOGFONT& font)
{
    m_logFont = font;
    ReconstructFont();
    UpdateSurface();
    return *this;
}

CLabel& CLabel::SetMailLink(BOOL enable, BOOL notifyParent)
{
    m_link = enable ? MailLink : LinkNone;
    m_notify = notifyParent;
    if (GetSafeHwnd())
        ModifyStyle(enable ? 0 : SS_NOTIFY, enable ? SS_NOTIFY : 0);
    return *this;
}

CLabel& CLabel::SetLinkUrl(const CString& url)
{
    m_url = url;
    return *this;
}

std::vector<CLabel::Band> CLabel::GradientBands(const RECT& r, COLORREF start, COLORREF end, int maxBands)
{
    std::vector<Band> bands;
    const int width = r.right - r.left;
    // Band count is capped by the width, so each band is at least one pixel wide; a width of 0 or
    // less gives no bands.
    const int n = std::min(maxBands, width);
    if (n < 1)
        return bands;
    // Channels are held in 8.8 fixed point so fractional steps add up. With red going 0 to 255
    // over 50 bands, the step is 1305 and band 49 gets 49 * 1305 / 256 = 249.
    int red = GetRValue(start) * 256, green = GetGValue(start) * 256, blue = GetBValue(start) * 256;
    const int redStep = (GetRValue(end) - GetRValue(start)) * 256 / n;
    const int greenStep = (GetGValue(end) - GetGValue(start)) * 256 / n;
    const int blueStep = (GetBValue(end) - GetBValue(start)) * 256 / n;
    const int bandWidth = width / n;
    int left = r.left;
    for (int i = 0; i < n; ++i) {
        // The last band takes the remaining pixels: width 250 with 100 bands gives 2-pixel bands
        // and a last band of 52.
        const int right = i == n - 1 ? r.right : left + bandWidth;
        bands.push_back({RECT{left, r.top, right, r.bottom},
                         RGB(static_cast<BYTE>(red / 256), static_cast<BYTE>(green / 256), static_cast<BYTE>(blue / 256))});
        red += redStep;
        green += greenStep;
        blue += blueStep;
        left = right;
    }
    return bands;
}

void CLabel::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CString text = m_text;
    HDC screen = paint.GetSafeHdc();
    HDC dc = screen;
    HDC memory = nullptr;
    HBITMAP image = nullptr;
    HGDIOBJ oldImage = nullptr;
    // Drawing is double-buffered unless the label is transparent; a transparent label must draw
    // straight over what the parent painted.
    if (!m_transparent) {
        memory = ::CreateCompatibleDC(screen);
        image = ::CreateCompatibleBitmap(screen, client.Width(), client.Height());
        oldImage = ::SelectObject(memory, image);
        dc = memory;
    }
    // Text is drawn without a background box of its own.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF colour = m_textColour;
    HGDIOBJ oldFont = m_font ? ::SelectObject(dc, m_font) : nullptr;

    if (!m_transparent) {
        if (m_backKind == Normal) {
            ::FillRect(dc, &client, m_backBrush ? m_backBrush : m_defaultBrush);
        } else {
            for (const Band& band : GradientBands(client, m_startColour, m_endColour)) {
                HBRUSH brush = ::CreateSolidBrush(band.colour);
                RECT r = band.rect;
                ::FillRect(dc, &r, brush);
                ::DeleteObject(brush);
            }
        }
    }
    // A blinking text takes the background's colour in its off phase.
    if (m_flash == Text && !m_blinkPhase) {
        LOGBRUSH log{};
        // The colour comes from the solid background brush; in gradient mode there is none, so
        // black is used.
        colour = m_backBrush && ::GetObject(m_backBrush, sizeof log, &log) ? log.lbColor : RGB(0, 0, 0);
    }
    const COLORREF oldColour = ::SetTextColor(dc, colour);

    const DWORD style = GetStyle();
    const DWORD type = style & SS_TYPEMASK;
    UINT format = 0;
    if (type == SS_CENTER)
        format = DT_CENTER | DT_WORDBREAK;
    else if (type == SS_RIGHT)
        format = DT_RIGHT | DT_WORDBREAK;
    else if (type == SS_LEFTNOWORDWRAP)
        format = DT_LEFT;
    else
        format = DT_LEFT | DT_WORDBREAK;
    if (text.Find('\t') >= 0)
        format |= DT_EXPANDTABS;
    // SS_CENTERIMAGE overrides the alignment. It centres vertically on one line only when the text
    // has no CRLF.
    if (style & SS_CENTERIMAGE) {
        format = DT_CENTER;
        if (text.Find("\r\n") < 0)
            format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    }

    if (!m_rotated) {
        RECT r = client;
        ::DrawText(dc, text.GetString(), text.GetLength(), &r, format);
        if (m_3d) {
            ::SetTextColor(dc, m_highlightColour);
            // After the main text, a highlight copy is drawn 1 pixel up-left for direction 0, else
            // down-right.
            const int d = m_3dDirection == 0 ? -1 : 1;
            ::OffsetRect(&r, d, d);
            ::DrawText(dc, text.GetString(), text.GetLength(), &r, format);
        }
    } else {
        // Rotated text starts at the client centre, on its baseline.
        const UINT oldAlign = ::SetTextAlign(dc, TA_BASELINE);
        POINT oldOrigin{};
        ::SetViewportOrgEx(dc, client.Width() / 2, client.Height() / 2, &oldOrigin);
        ::TextOut(dc, 0, 0, text.GetString(), text.GetLength());
        ::SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
        ::SetTextAlign(dc, oldAlign);
    }

    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColour);
    if (oldFont)
        ::SelectObject(dc, oldFont);
    // The finished buffer is copied to the screen in one step.
    if (memory) {
        ::BitBlt(screen, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, oldImage);
        ::DeleteObject(image);
        ::DeleteDC(memory);
    }
}

void CLabel::OnTimer(UINT_PTR id)
{
    // Timers other than the blink timer get default handling.
    if (id != kBlinkTimer) {
        Default();
        return;
    }
    m_blinkPhase = !m_blinkPhase;
    UpdateSurface();
}

void CLabel::OnLButtonDown(UINT, CPoint)
{
    // Parent notification takes precedence over both link kinds.
    if (m_notify) {
        NMHDR note{};
        note.hwndFrom = GetSafeHwnd();
        note.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        note.code = NM_LINKCLICK;
        ::SendMessage(::GetParent(GetSafeHwnd()), WM_NOTIFY, note.idFrom, reinterpret_cast<LPARAM>(&note));
    } else if (m_link == HyperLink) {
        CString window;
        GetWindowText(window);
        // The URL set by SetLinkUrl wins; otherwise the window text, not m_text, is opened.
        const CString target = m_url.IsEmpty() ? window : m_url;
        ::ShellExecute(nullptr, "open", target.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
    } else if (m_link == MailLink) {
        CString window;
        GetWindowText(window);
        ::ShellExecute(nullptr, nullptr, ("mailto:" + window).GetString(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    // The static control's default processing still runs after the link action.
    Default();
}

BOOL CLabel::OnSetCursor(CWnd*, UINT, UINT)
{
    // The link cursor is used whenever one is set, whatever the link mode.
    if (m_linkCursor) {
        ::SetCursor(m_linkCursor);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}
