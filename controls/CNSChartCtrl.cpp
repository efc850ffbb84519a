/*
 * Draws labelled positive amounts as a pie, as bars, or both, and keeps hit-testing in step with
 * that drawing. AddValue keeps three things current: the value list, the running total that every
 * share divides by, and the largest amount that scales the bar axis. The palette fills two
 * parallel vectors, colours and brushes, which drawing cycles through by index. OnPaint paints
 * into a cached off-screen bitmap and then copies it to the screen; OnSize drops that bitmap so it
 * is rebuilt at the new size. A click sets the picked index, which bolds that item's label, and
 * sends the parent a WM_NOTIFY built by MakeNotify.
 */
#include "controls/CNSChartCtrl.h"

#include "controls/CTGraphics.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

BEGIN_MESSAGE_MAP(CNSChartCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

constexpr double kTwoPi = 6.283185307;

// The point of the pie's rim (or any radius) at angle a, counter-clockwise on the screen.
CPoint AtAngle(CPoint centre, double radius, double a)
{
    // Screen y grows downward, so subtracting the sine makes angles run counter-clockwise from 3
    // o'clock. Both coordinates are truncated toward zero.
    return CPoint(centre.x + static_cast<int>(radius * std::cos(a)), centre.y - static_cast<int>(radius * std::sin(a)));
}

} // namespace

CNSChartCtrl::CNSChartCtrl()
{
    // A null instance looks up a global class, so the class is registered once and later instances
    // reuse it.
    if (!::GetClassInfo(nullptr, kClassName, nullptr)) {
        WNDCLASS wc;
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = &::DefWindowProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kClassName;
        ::RegisterClass(&wc);
    }
    LOGFONT log{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof log, &log);
    // The bold copy of the default GUI font marks the picked item's label.
    LOGFONT bold = log;
    bold.lfWeight = FW_BOLD;
    m_boldFont.CreateFontIndirect(&bold);
    // The title font is the default GUI font with height 13 and a face name converted by Gbk.
    LOGFONT title = log;
    title.lfHeight = 13;
    std::snprintf(title.lfFaceName, sizeof title.lfFaceName, "%s", Gbk("新宋体").GetString());
    m_titleFont.CreateFontIndirect(&title);
}

CNSChartCtrl::~CNSChartCtrl()
{
    // GetSafeHwnd is null when Create never ran or the window is already gone, so this only
    // destroys a live window.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CNSChartCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The window text starts empty; OnPaint draws whatever text is set later as the title.
    return CWnd::Create(kClassName, "", style, rect, parent, id);
}

BOOL CNSChartCtrl::AddValue(double amount, LPCSTR label, BOOL redraw)
{
    // Written as !(amount > 0) so that NaN, which fails every comparison, is refused along with
    // zero and negatives.
    if (!(amount > 0) || !std::isfinite(amount))
        return FALSE;
    auto value = std::make_unique<CNSChartValue>();
    value->m_dValue = amount;
    value->m_sLabel = label ? label : "";
    m_values.push_back(std::move(value));
    m_dTotal += amount;
    m_dLargest = std::max(m_dLargest, amount);
    // Any pick is cleared, so a bold label never carries over into a new set of values.
    m_nPicked = -1;
    if (redraw && GetSafeHwnd())
        Invalidate(TRUE);
    return TRUE;
}

void CNSChartCtrl::Reset()
{
    // Colours and brushes are kept, and no repaint is requested.
    m_values.clear();
    m_dTotal = 0;
    m_dLargest = 0;
    m_nPicked = -1;
}

void CNSChartCtrl::SetChartType(UINT bits)
{
    // Holds a combination of kBar and kPie; both bits draw the bars and then the pie over them.
    m_nKind = bits;
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

BOOL CNSChartCtrl::AddColour(COLORREF colour)
{
    // The table holds 100 colours; more are refused.
    if (static_cast<int>(m_colours.size()) >= kMaxColours)
        return FALSE;
    // The brush is pushed at the same index as its colour, so the two vectors always have the same
    // length.
    m_colours.push_back(colour);
    m_brushes.push_back(std::make_unique<CBrush>(colour));
    return TRUE;
}

void CNSChartCtrl::SetPalette(int mode)
{
    static constexpr COLORREF kWarm[] = {0x83D4FF, 0x6FC0FF, 0x5BACFF, 0x4B96FF, 0x3383FF, 0x1F6FFF, 0x0B5CFF, 0x0046FF};
    static constexpr COLORREF kBright[] = {0x00CC00, 0xFF0000, 0xCCCC00, 0x0000FF, 0x0000CC, 0x00FF00,
                                           0xFF00FF, 0xCC00CC, 0xCC0000, 0x00FFFF, 0x00CCCC, 0xFFFF00};
    // Any mode outside 0..2 leaves the table unchanged. Mode 0 empties it, which makes OnPaint
    // show a message until colours are added. Mode 1 loads the 8 kWarm entries and mode 2 the 12
    // kBright entries.
    if (mode < 0 || mode > 2)
        return;
    m_colours.clear();
    m_brushes.clear();
    if (mode == 1) {
        for (COLORREF c : kWarm)
            AddColour(c);
    } else if (mode == 2) {
        for (COLORREF c : kBright)
            AddColour(c);
    }
}

double CNSChartCtrl::AxisMax(double largest)
{
    // Amounts of 1 or less, including 0 from an empty chart, give an axis top of 1.
    if (!(largest > 1))
        return 1;
    char digits[400];
    // The leading digit of the rounded whole part is raised by one and then padded with zeros. For
    // 347: "347" has 3 digits, p = 100, d = 3, giving 400. For 95 the result is 100, and for 999.5
    // the text "1000" gives 2000.
    std::snprintf(digits, sizeof digits, "%.0f", largest);
    const int count = static_cast<int>(std::strlen(digits));
    const double p = std::pow(10.0, count - 1);
    const int d = digits[0] - '0';
    const double max = (d + 1) * p;
    return max < largest ? largest : max;
}

CString CNSChartCtrl::TickText(double value)
{
    CString text;
    // The value is tried with 0 and then 1 decimal, each with a tolerance relative to its size.
    // For 1.5, 15 is whole at 1 decimal, giving "1.5". For 0.25 neither attempt succeeds and the
    // "%.2f" fallback gives "0.25".
    for (int decimals = 0; decimals < 2; ++decimals) {
        const double scaled = value * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::fabs(scaled))) {
            text.Format("%.*f", decimals, value);
            return text;
        }
    }
    text.Format("%.2f", value);
    return text;
}

// ---- geometry --------------------------------------------------------------------------

int CNSChartCtrl::PieRadius(const CRect& client)
{
    // The pie keeps a 40-pixel margin above and below and 50 at each side. A 300×200 client gives
    // min(60, 100) = 60.
    return std::min(client.Height() / 2 - 40, client.Width() / 2 - 50);
}

CPoint CNSChartCtrl::PieCentre(const CRect& client)
{
    // The centre is moved 15 pixels down to leave room for the title drawn at the top.
    return CPoint(client.left + client.Width() / 2, client.top + client.Height() / 2 + 15);
}

CRect CNSChartCtrl::BarRect(int index, const CRect& client) const
{
    // The plot area is the same rectangle DrawBars uses, so clicks match what is drawn.
    const CRect plot(client.left + 40, client.top + 30, client.right - 20, client.bottom - 20);
    if (m_values.empty() || index < 0 || index >= Count() || plot.Width() <= 0 || plot.Height() <= 0)
        return CRect();
    // Each value gets an equal slot, and bars are scaled so that AxisMax's value reaches the plot
    // top. For a width of 380 and 4 values, slot is 95. Bar 1 then spans x = left+97 to left+188.
    const int slot = plot.Width() / Count();
    const double max = AxisMax(m_dLargest);
    const int height = static_cast<int>(m_values[static_cast<size_t>(index)]->m_dValue * plot.Height() / max);
    const int left = plot.left + index * slot;
    // The bottom is one past the axis row, so Rectangle, which stops a pixel short of its bottom
    // coordinate, reaches the axis.
    return CRect(left + 2, plot.bottom - height, left + slot - 2, plot.bottom + 1);
}

int CNSChartCtrl::HitTest(CPoint point) const
{
    if (!(m_dTotal > 0) || !GetSafeHwnd())
        return -1;
    CRect client;
    GetClientRect(&client);
    // Bars are tested first; when both kinds are drawn, a point inside a bar wins over the pie.
    if (m_nKind & kBar) {
        for (int i = 0; i < Count(); ++i) {
            if (BarRect(i, client).PtInRect(point))
                return i;
        }
    }
    if (m_nKind & kPie) {
        const int r = PieRadius(client);
        const CPoint centre = PieCentre(client);
        const double dx = point.x - centre.x;
        // y is flipped so that atan2 measures counter-clockwise from 3 o'clock, the same way
        // DrawPie lays out slices.
        const double dy = centre.y - point.y;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // The exact centre and the rim are excluded because they belong to no slice.
        if (r > 0 && distance > 0 && distance < r) {
            double angle = std::atan2(dy, dx);
            if (angle < 0)
                angle += 2 * M_PI;
            // Slices are swept in order until their cumulative angle passes the point's angle.
            // With values 1 and 3, slice 0 covers 0..π/2, so a click at angle π falls in slice 1.
            double swept = 0;
            for (int i = 0; i < Count(); ++i) {
                swept += m_values[static_cast<size_t>(i)]->m_dValue * kTwoPi / m_dTotal;
                if (swept >= angle)
                    return i;
            }
            // This covers rounding, when the summed sweeps end just short of the click's angle
            // near a full turn.
            return Count() - 1;
        }
    }
    return -1;
}

NSChartNotify CNSChartCtrl::MakeNotify(int index) const
{
    NSChartNotify notify{};
    notify.hdr.hwndFrom = GetSafeHwnd();
    // GetDlgCtrlID needs a window; without one the id is 0.
    notify.hdr.idFrom = GetSafeHwnd() ? static_cast<UINT_PTR>(GetDlgCtrlID()) : 0;
    notify.hdr.code = 1;
    notify.iItem = index;
    if (index < 0 || index >= Count())
        return notify;
    const CNSChartValue& value = *m_values[static_cast<size_t>(index)];
    notify.dValue = value.m_dValue;
    // At most 60 bytes, never half a double-byte character, always terminated.
    const char* text = value.m_sLabel.GetString();
    const int length = value.m_sLabel.GetLength();
    int taken = 0;
    while (taken < length) {
        // A byte of 0x81 or more is taken as the lead of a two-byte character when a trail byte
        // follows. For 59 single bytes followed by such a pair, 59 + 2 > 60, so the copy stops at
        // 59.
        const int width = static_cast<unsigned char>(text[taken]) >= 0x81 && taken + 1 < length ? 2 : 1;
        if (taken + width > 60)
            break;
        taken += width;
    }
    std::memcpy(notify.sLabel, text, static_cast<size_t>(taken));
    notify.sLabel[taken] = '\0';
    return notify;
}

// ---- messages --------------------------------------------------------------------------

void CNSChartCtrl::OnSize(UINT, int, int)
{
    // The cached bitmap matches the old client size, so it is released and OnPaint creates one at
    // the new size.
    m_cache.DeleteObject();
    m_cacheReady = false;
}

void CNSChartCtrl::OnLButtonDown(UINT, CPoint point)
{
    // A miss gives -1, which clears the previous pick and is still reported to the parent.
    m_nPicked = HitTest(point);
    Invalidate(FALSE);
    NSChartNotify notify = MakeNotify(m_nPicked);
    // The notice lives on this stack frame, so it is only valid while SendMessage runs.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
}

CString CNSChartCtrl::Share(int index) const
{
    CString text;
    // Percent of the total with one decimal. OnPaint draws only when values exist and all are
    // above 0, so the total is positive here.
    text.Format("%.1f%%", m_values[static_cast<size_t>(index)]->m_dValue * 100 / m_dTotal);
    return text;
}

void CNSChartCtrl::DrawMessage(CDC& dc, const CRect& client, const CString& text)
{
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    CFont* old = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect line(client.left, client.top + 50, client.right, client.top + 70);
    dc.DrawText(text, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

void CNSChartCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // Both empty cases paint a centred one-line message with text converted by Gbk in place of a
    // chart.
    if (m_values.empty()) {
        DrawMessage(paint, client, Gbk("无关注数据"));
        return;
    }
    // At least two colours are needed; this also keeps the brush modulo in the drawing code from
    // dividing by zero.
    if (m_colours.size() < 2) {
        DrawMessage(paint, client, Gbk("序列数不正确"));
        return;
    }
    CDC dc;
    dc.CreateCompatibleDC(&paint);
    if (!m_cacheReady) {
        m_cacheReady = m_cache.CreateCompatibleBitmap(&paint, std::max(1, client.Width()), std::max(1, client.Height()));
    }
    CBitmap* oldBitmap = dc.SelectObject(&m_cache);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    if (m_nKind & kBar)
        DrawBars(dc, client);
    if (m_nKind & kPie)
        DrawPie(dc, client);
    CString title;
    GetWindowText(title);
    dc.SelectObject(&m_titleFont);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect top = client;
    dc.DrawText(title, &top, DT_CENTER);
    // All drawing goes to the memory DC and is copied in one step; together with the suppressed
    // erase, this avoids flicker.
    paint.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBitmap);
}

void CNSChartCtrl::DrawBars(CDC& dc, const CRect& client)
{
    const CRect plot(client.left + 40, client.top + 30, client.right - 20, client.bottom - 20);
    if (plot.Width() <= 0 || plot.Height() <= 0)
        return;
    CPen axis(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CPen* oldPen = dc.SelectObject(&axis);
    dc.MoveTo(plot.left, plot.bottom);
    dc.LineTo(plot.left, plot.top - 7);
    dc.MoveTo(plot.left, plot.bottom);
    dc.LineTo(plot.right + 7, plot.bottom);
    // Ticks are drawn at quarter heights, but only the top and half-way ticks get text.
    for (int quarter = 1; quarter <= 3; ++quarter) {
        const int y = plot.bottom - plot.Height() * quarter / 4;
        dc.MoveTo(plot.left - 3, y);
        dc.LineTo(plot.left + 4, y);
    }
    const CString top = TopTickText();
    const CString half = HalfTickText();
    dc.SetTextColor(RGB(0, 0, 0));
    CRect topLabel(client.left, plot.top - 7, plot.left - 3, plot.top + 7);
    dc.DrawText(top, &topLabel, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    const int middle = plot.bottom - plot.Height() / 2;
    CRect halfLabel(client.left, middle - 7, plot.left - 3, middle + 7);
    dc.DrawText(half, &halfLabel, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);

    CFont* normal = CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    const int slot = plot.Width() / Count();
    for (int i = 0; i < Count(); ++i) {
        const CRect bar = BarRect(i, client);
        // Brushes repeat once the values outnumber the colours.
        CBrush* oldBrush = dc.SelectObject(m_brushes[static_cast<size_t>(i) % m_brushes.size()].get());
        dc.Rectangle(&bar);
        dc.SelectObject(oldBrush);
        dc.SelectObject(i == m_nPicked ? &m_boldFont : normal);
        const int left = plot.left + i * slot;
        // The share text sits in a 15-pixel band just above the bar, and the label sits under the
        // axis.
        CRect share(left, bar.top - 1 - 15, left + slot, bar.top - 1);
        dc.DrawText(Share(i), &share, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        CRect label(left, plot.bottom + 2, left + slot, plot.bottom + 17);
        dc.DrawText(m_values[static_cast<size_t>(i)]->m_sLabel, &label, DT_CENTER | DT_SINGLELINE);
    }
    dc.SelectObject(normal);
    dc.SelectObject(oldPen);
}

void CNSChartCtrl::DrawPie(CDC& dc, const CRect& client)
{
    const int r = PieRadius(client);
    if (r <= 0)
        return;  // no room for a pie
    const CPoint centre = PieCentre(client);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const CRect square(centre.x - r, centre.y - r, centre.x + r, centre.y + r);
    CPen outline(PS_SOLID, 1, shadow);
    CPen* oldPen = dc.SelectObject(&outline);
    double angle = 0;
    CPoint start = AtAngle(centre, r, 0);
    for (int i = 0; i < Count(); ++i) {
        const double sweep = m_values[static_cast<size_t>(i)]->m_dValue * kTwoPi / m_dTotal;
        const double end = angle + sweep;
        const CPoint stop = AtAngle(centre, r, end);
        CBrush* oldBrush = dc.SelectObject(m_brushes[static_cast<size_t>(i) % m_brushes.size()].get());
        // A single value fills the whole circle with Ellipse, since a Pie whose start and end
        // points coincide would not give that full slice.
        if (Count() == 1)
            dc.Ellipse(&square);
        else
            dc.Pie(square.left, square.top, square.right, square.bottom, start.x, start.y, stop.x, stop.y);
        dc.SelectObject(oldBrush);
        CTGraphics::DrawLine(&dc, centre.x, centre.y, stop.x, stop.y, shadow);
        start = stop;
        angle = end;
    }
    // The outline and the radius at angle 0, where the first slice begins, are drawn again over
    // the slice fills.
    CTGraphics::DrawEllipse(&dc, square.left, square.top, square.right, square.bottom, shadow);
    CTGraphics::DrawLine(&dc, centre.x, centre.y, centre.x + r, centre.y, shadow);

    CFont* normal = CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    dc.SetTextColor(RGB(0, 0, 0));
    angle = 0;
    for (int i = 0; i < Count(); ++i) {
        const double sweep = m_values[static_cast<size_t>(i)]->m_dValue * kTwoPi / m_dTotal;
        const double middle = angle + sweep / 2;
        angle += sweep;
        const CPoint rim = AtAngle(centre, r, middle);
        // The leader line runs from the slice's mid-angle on the rim out to 1.2 r, then 40 pixels
        // horizontally away from the centre, where a 64×30 box holds the label above the
        // percentage.
        const CPoint elbow = AtAngle(centre, 1.2 * r, middle);
        const CPoint end(elbow.x > centre.x ? elbow.x + 40 : elbow.x - 40, elbow.y);
        CTGraphics::DrawLine(&dc, rim.x, rim.y, elbow.x, elbow.y, shadow);
        CTGraphics::DrawLine(&dc, elbow.x, elbow.y, end.x, end.y, shadow);
        CString text;
        text.Format("%s\n%.1f%%", m_values[static_cast<size_t>(i)]->m_sLabel.GetString(),
                    m_values[static_cast<size_t>(i)]->m_dValue * 100 / m_dTotal);
        CRect box(end.x - 30 - 2, end.y - 15, end.x + 30 + 2, end.y + 15);
        dc.SelectObject(i == m_nPicked ? &m_boldFont : normal);
        dc.DrawText(text, &box, DT_CENTER | DT_VCENTER);
    }
    dc.SelectObject(normal);
    dc.SelectObject(oldPen);
}
