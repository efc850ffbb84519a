// The rebar control: bands laid out in rows across the window, each with its gripper, title,
// child and, when the child does not get its ideal width, a chevron.
#include "platform/controls/ReBar.h"

#include "platform/base/CString.h"
#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace controls::detail {
namespace {

// Width of a header that shows a gripper; a header without one starts from 2 px.
constexpr int kGripper = 10;
// Width taken from the child's space for the chevron at the band's right end.
constexpr int kChevron = 14;
constexpr int kEdge = 2;  // space above and below a child

// One band: the fields a caller sets through REBARBANDINFO, plus rect, chevron and chevronShown,
// which Layout works out.
struct Band {
    UINT style = 0;
    COLORREF fore = CLR_INVALID;
    COLORREF back = CLR_INVALID;
    std::string text;
    HWND child = nullptr;
    int cxMinChild = 0;
    int cyMinChild = 0;
    // The width the caller asked for; 0 lets Layout use the header plus the larger of the ideal
    // and minimum child widths.
    int cx = 0;
    int cxIdeal = 0;
    int cxHeader = -1;  // -1: worked out from the gripper and the title
    UINT id = 0;
    LPARAM lParam = 0;
    // Set by Layout in client coordinates; hidden bands get an empty rect.
    RECT rect{};
    RECT chevron{};
    bool chevronShown = false;
};

// Per-window state, created at WM_NCCREATE and erased at WM_NCDESTROY; rows and height are results
// of Layout, reported by RB_GETROWCOUNT and RB_GETBARHEIGHT.
struct ReBarState {
    HFONT font = nullptr;
    std::vector<Band> bands;
    int rows = 0;
    int height = 0;
    int pressed = -1;  // the band whose chevron is held down
};
StateTable<ReBarState> g_rebars;

bool Visible(const Band& b)
{
    return !(b.style & RBBS_HIDDEN);
}

// Returns cxHeader when the caller set one; otherwise the gripper width (or 2 px) plus, for a
// shown title, its text width in the current font and 4 px of space.
int HeaderWidth(HWND hwnd, const ReBarState& s, const Band& b)
{
    if (b.cxHeader >= 0)
        return b.cxHeader;
    int visible = 0;
    for (const Band& other : s.bands)
        visible += Visible(other) ? 1 : 0;
    // A gripper shows when RBBS_GRIPPERALWAYS forces it, or when RBBS_NOGRIPPER is absent and more
    // than one band is visible, so a lone band has none.
    const bool gripper = (b.style & RBBS_GRIPPERALWAYS) || (!(b.style & RBBS_NOGRIPPER) && visible > 1);
    int width = gripper ? kGripper : 2;
    if (!b.text.empty() && !(b.style & RBBS_HIDETITLE)) {
        // Measures on the window's DC with the same font Paint selects, so layout and drawing
        // agree on title widths.
        HDC dc = ::GetDC(hwnd);
        HGDIOBJ old = ::SelectObject(dc, s.font ? s.font : ::GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        ::GetTextExtentPoint32(dc, b.text.c_str(), static_cast<int>(b.text.size()), &size);
        ::SelectObject(dc, old);
        ::ReleaseDC(hwnd, dc);
        width += size.cx + 4;
    }
    return width;
}

// Places the bands in rows across the client width and their children inside them.
void Layout(HWND hwnd, ReBarState& s)
{
    // Called after every change to bands, font or size; it sets each band's rect and chevron,
    // moves the children, and updates rows and height.
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const int width = std::max(1, static_cast<int>(client.right));
    // Rows: a band starts a new one when it asks to or when its minimum no longer fits.
    std::vector<std::vector<size_t>> rows;
    int used = 0;
    for (size_t i = 0; i < s.bands.size(); ++i) {
        Band& b = s.bands[i];
        if (!Visible(b)) {
            b.rect = RECT{};
            continue;
        }
        const int minimum = HeaderWidth(hwnd, s, b) + b.cxMinChild;
        // The first visible band always opens a row. With width 300 and minimums of 120, 120 and
        // 120, the rows are [120, 120] and [120], since 240 + 120 > 300.
        if (rows.empty() || (b.style & RBBS_BREAK) || used + minimum > width) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += minimum;
    }
    int y = 0;
    for (const auto& row : rows) {
        // A row is as tall as its tallest minimum child height plus kEdge above and below.
        int height = 0;
        for (size_t i : row)
            height = std::max(height, s.bands[i].cyMinChild + 2 * kEdge);
        // Widths: what each asks for (at least its minimum); the last takes the rest; when too
        // wide, bands from the right give way down to their minimums.
        std::vector<int> widths;
        int total = 0;
        for (size_t i : row) {
            const Band& b = s.bands[i];
            const int header = HeaderWidth(hwnd, s, b);
            // Wanted width: cx when set, else header plus the larger of ideal and minimum child
            // width; never below header plus minimum.
            const int w = std::max(header + b.cxMinChild, b.cx > 0 ? b.cx : header + std::max(b.cxIdeal, b.cxMinChild));
            widths.push_back(w);
            total += w;
        }
        // Shrinks from the row's last band leftward, each only down to its minimum, until the row
        // fits. Width 300, widths 200 and 180 with a minimum of 100: the last gives up 80, leaving
        // 100. A row whose minimums alone exceed the width stays wider.
        for (size_t k = widths.size(); k-- > 0 && total > width;) {
            const Band& b = s.bands[row[k]];
            const int minimum = HeaderWidth(hwnd, s, b) + b.cxMinChild;
            const int give = std::min(total - width, widths[k] - minimum);
            widths[k] -= give;
            total -= give;
        }
        // Any space left goes to the last band, so every row spans the full width.
        if (total < width)
            widths.back() += width - total;
        int x = 0;
        for (size_t k = 0; k < row.size(); ++k) {
            Band& b = s.bands[row[k]];
            b.rect = RECT{x, y, x + widths[k], y + height};
            const int header = HeaderWidth(hwnd, s, b);
            // The child gets the band's width less the header, and 2 px less again when the rebar
            // holds more than one band.
            int childWidth = widths[k] - header - (s.bands.size() > 1 ? 2 : 0);
            // A chevron shows only for an RBBS_USECHEVRON band with an ideal width its child falls
            // short of: child space 80 against cxIdeal 120 shows it, and the child narrows by
            // kChevron to 66.
            b.chevronShown = (b.style & RBBS_USECHEVRON) && b.cxIdeal > 0 && childWidth < b.cxIdeal;
            if (b.chevronShown) {
                childWidth -= kChevron;
                // Sits 2 px in from the band's right end and kEdge in from its top and bottom;
                // WM_LBUTTONDOWN hit-tests this rect.
                b.chevron = RECT{b.rect.right - kChevron - 2, y + kEdge, b.rect.right - 2, y + height - kEdge};
            } else {
                b.chevron = RECT{};
            }
            // Children stand at the header's right edge, centred vertically at their minimum
            // height; a negative width is held at 0.
            if (b.child && ::IsWindow(b.child))
                ::MoveWindow(b.child, x + header, y + (height - b.cyMinChild) / 2, std::max(0, childWidth), b.cyMinChild,
                             TRUE);
            x += widths[k];
        }
        y += height;
    }
    const int oldHeight = s.height;
    s.rows = static_cast<int>(rows.size());
    s.height = y;
    // The parent hears RBN_HEIGHTCHANGE only when the total height of the rows changed, not on
    // every layout.
    if (oldHeight != s.height) {
        NMHDR header{hwnd, static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd)), RBN_HEIGHTCHANGE};
        if (HWND parent = ::GetParent(hwnd))
            ::SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Draws the chevron glyph inside r, sunken and shifted 1 px right while pressed; the pen is
// created and deleted on each call.
void DrawChevron(HDC dc, const RECT& r, bool pressed)
{
    if (pressed)
        ::DrawEdge(dc, const_cast<RECT*>(&r), BDR_SUNKENOUTER, BF_RECT);
    // Two small right-pointing angles, one beside the other.
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ old = ::SelectObject(dc, pen);
    const int cy = (r.top + r.bottom) / 2;
    const int left = r.left + 3 + (pressed ? 1 : 0);
    // Each angle is drawn twice 1 px apart, so its strokes are 2 px thick; the second angle starts
    // 4 px after the first.
    for (int k = 0; k < 2; ++k) {
        const int x = left + k * 4;
        for (int w = 0; w < 2; ++w) {
            ::MoveToEx(dc, x + w, cy - 3, nullptr);
            ::LineTo(dc, x + w + 3, cy);
            ::LineTo(dc, x + w - 1, cy + 4);
        }
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

// Paints the face colour, then for each visible band its own back colour, gripper, title, chevron
// and, with RBS_BANDBORDERS, etched borders, all from the rects Layout set.
void Paint(HWND hwnd, ReBarState& s, HDC dc)
{
    RECT client{};
    ::GetClientRect(hwnd, &client);
    classic::Fill(dc, client, ::GetSysColor(COLOR_BTNFACE));
    const bool borders = (Style(hwnd) & RBS_BANDBORDERS) != 0;
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = ::SelectObject(dc, s.font ? s.font : ::GetStockObject(DEFAULT_GUI_FONT));
    for (size_t i = 0; i < s.bands.size(); ++i) {
        const Band& b = s.bands[i];
        if (!Visible(b))
            continue;
        if (b.back != CLR_INVALID)
            classic::Fill(dc, b.rect, b.back);
        int x = b.rect.left;
        const int header = HeaderWidth(hwnd, s, b);
        // The gripper is drawn only when the header is at least kGripper wide, so a cxHeader set
        // narrower than that leaves it out.
        if (header >= kGripper && ((b.style & RBBS_GRIPPERALWAYS) || !(b.style & RBBS_NOGRIPPER))) {
            RECT grip{x + 3, b.rect.top + 3, x + 6, b.rect.bottom - 3};
            ::DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
            x += kGripper;
        }
        if (!b.text.empty() && !(b.style & RBBS_HIDETITLE)) {
            // The title fills the space from after the gripper to the header's end.
            RECT text{x, b.rect.top, b.rect.left + header, b.rect.bottom};
            ::SetTextColor(dc, b.fore != CLR_INVALID ? b.fore : ::GetSysColor(COLOR_BTNTEXT));
            ::DrawText(dc, b.text.c_str(), static_cast<int>(b.text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        if (b.chevronShown)
            DrawChevron(dc, b.chevron, s.pressed == static_cast<int>(i));
        // A vertical border goes at a band's right end unless the band reaches the client edge; a
        // horizontal one goes under each row except the last.
        if (borders && b.rect.right < client.right)
            classic::EtchedLine(dc, b.rect.right - 2, b.rect.top + 1, b.rect.bottom - b.rect.top - 2, true);
        if (borders && b.rect.bottom < s.height)
            classic::EtchedLine(dc, b.rect.left, b.rect.bottom - 2, b.rect.right - b.rect.left, false);
    }
    ::SelectObject(dc, oldFont);
}

// Copies into the band only the fields that fMask names.
void Assign(Band& b, const REBARBANDINFO& info)
{
    const UINT m = info.fMask;
    if (m & RBBIM_STYLE)
        b.style = info.fStyle;
    if (m & RBBIM_COLORS) {
        b.fore = info.clrFore;
        b.back = info.clrBack;
    }
    if (m & RBBIM_TEXT)
        b.text = info.lpText ? std::string(info.lpText) : std::string();
    if (m & RBBIM_CHILD)
        b.child = info.hwndChild;
    if (m & RBBIM_CHILDSIZE) {
        // Sizes arrive as UINT and are capped at 32767, so a huge value such as 0xFFFFFFFF stays a
        // positive int.
        b.cxMinChild = static_cast<int>(std::min<UINT>(info.cxMinChild, 32767));
        b.cyMinChild = static_cast<int>(std::min<UINT>(info.cyMinChild, 32767));
    }
    if (m & RBBIM_SIZE)
        b.cx = static_cast<int>(std::min<UINT>(info.cx, 32767));
    if (m & RBBIM_ID)
        b.id = info.wID;
    if (m & RBBIM_IDEALSIZE)
        b.cxIdeal = static_cast<int>(std::min<UINT>(info.cxIdeal, 32767));
    if (m & RBBIM_LPARAM)
        b.lParam = info.lParam;
    if (m & RBBIM_HEADERSIZE)
        b.cxHeader = static_cast<int>(std::min<UINT>(info.cxHeader, 32767));
}

// The reverse of Assign for RB_GETBANDINFO: fills only the fields that fMask names.
void Fill(const Band& b, REBARBANDINFO& info)
{
    const UINT m = info.fMask;
    if (m & RBBIM_STYLE)
        info.fStyle = b.style;
    if (m & RBBIM_COLORS) {
        info.clrFore = b.fore;
        info.clrBack = b.back;
    }
    if ((m & RBBIM_TEXT) && info.lpText && info.cch > 0) {
        // GbkFitLength decides how many of the title's bytes fit in cch - 1, leaving room for the
        // terminator; a null lpText or a cch of 0 leaves the buffer untouched.
        const size_t n = GbkFitLength(b.text.data(), b.text.size(), info.cch - 1);
        std::copy_n(b.text.data(), n, info.lpText);
        info.lpText[n] = 0;
    }
    if (m & RBBIM_CHILD)
        info.hwndChild = b.child;
    if (m & RBBIM_CHILDSIZE) {
        info.cxMinChild = static_cast<UINT>(b.cxMinChild);
        info.cyMinChild = static_cast<UINT>(b.cyMinChild);
    }
    // Reports the width Layout gave the band, which may differ from the cx that was asked for.
    if (m & RBBIM_SIZE)
        info.cx = static_cast<UINT>(b.rect.right - b.rect.left);
    if (m & RBBIM_ID)
        info.wID = b.id;
    if (m & RBBIM_IDEALSIZE)
        info.cxIdeal = static_cast<UINT>(b.cxIdeal);
    if (m & RBBIM_LPARAM)
        info.lParam = b.lParam;
}

// Handles the RB_ messages; for most of them wParam is the band index, and valid says whether it
// names an existing band.
LRESULT BandMessage(HWND hwnd, ReBarState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto index = static_cast<size_t>(wParam);
    const bool valid = index < s.bands.size();
    switch (message) {
    case RB_INSERTBAND: {
        const auto* info = reinterpret_cast<const REBARBANDINFO*>(lParam);
        if (!info)
            return FALSE;
        Band b;
        Assign(b, *info);
        // wParam is read as a signed int so that -1, like any index past the end, appends the
        // band.
        const size_t at = static_cast<int>(wParam) < 0 || index > s.bands.size() ? s.bands.size() : index;
        s.bands.insert(s.bands.begin() + static_cast<std::ptrdiff_t>(at), b);
        // Layout places children in the rebar's client coordinates, so a child with another parent
        // is moved under the rebar.
        if (b.child && ::IsWindow(b.child) && ::GetParent(b.child) != hwnd)
            ::SetParent(b.child, hwnd);
        Layout(hwnd, s);
        return TRUE;
    }
    case RB_SETBANDINFO: {
        const auto* info = reinterpret_cast<const REBARBANDINFO*>(lParam);
        if (!valid || !info)
            return FALSE;
        Assign(s.bands[index], *info);
        if ((info->fMask & RBBIM_CHILD) && info->hwndChild && ::GetParent(info->hwndChild) != hwnd)
            ::SetParent(info->hwndChild, hwnd);
        Layout(hwnd, s);
        return TRUE;
    }
    case RB_GETBANDINFO: {
        auto* info = reinterpret_cast<REBARBANDINFO*>(lParam);
        if (!valid || !info)
            return FALSE;
        Fill(s.bands[index], *info);
        return TRUE;
    }
    case RB_DELETEBAND:
        if (!valid)
            return FALSE;
        // The deleted band's child is hidden, not destroyed, and stays a child of the rebar.
        if (HWND child = s.bands[index].child; child && ::IsWindow(child))
            ::ShowWindow(child, SW_HIDE);
        s.bands.erase(s.bands.begin() + static_cast<std::ptrdiff_t>(index));
        Layout(hwnd, s);
        return TRUE;
    case RB_SHOWBAND:
        if (!valid)
            return FALSE;
        // Nonzero lParam shows the band and its child without activating it; zero hides both.
        s.bands[index].style = lParam ? (s.bands[index].style & ~RBBS_HIDDEN) : (s.bands[index].style | RBBS_HIDDEN);
        if (HWND child = s.bands[index].child; child && ::IsWindow(child))
            ::ShowWindow(child, lParam ? SW_SHOWNA : SW_HIDE);
        Layout(hwnd, s);
        return TRUE;
    case RB_GETRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!valid || !out)
            return FALSE;
        *out = s.bands[index].rect;
        return TRUE;
    }
    case RB_GETBANDCOUNT:
        return static_cast<LRESULT>(s.bands.size());
    case RB_GETROWCOUNT:
        return s.rows;
    case RB_GETBARHEIGHT:
        return s.height;
    case RB_GETROWHEIGHT:
        // All bands in a row share its height, so the band's own rect gives the row height; a bad
        // index gives 0.
        return valid ? s.bands[index].rect.bottom - s.bands[index].rect.top : 0;
    case RB_IDTOINDEX:
        // Returns the index of the first band whose id matches, or -1.
        for (size_t i = 0; i < s.bands.size(); ++i)
            if (s.bands[i].id == static_cast<UINT>(wParam))
                return static_cast<LRESULT>(i);
        return -1;
    case RB_MAXIMIZEBAND:
        if (valid) {
            // Asks for header plus ideal width, or 32767 when no ideal is set; Layout then shrinks
            // bands from the right of the row to fit.
            s.bands[index].cx = s.bands[index].cxIdeal > 0 ? HeaderWidth(hwnd, s, s.bands[index]) + s.bands[index].cxIdeal : 32767;
            Layout(hwnd, s);
        }
        return 0;
    case RB_MINIMIZEBAND:
        if (valid) {
            // Asks for just header plus minimum child width; a band that ends its row still takes
            // the leftover space.
            s.bands[index].cx = HeaderWidth(hwnd, s, s.bands[index]) + s.bands[index].cxMinChild;
            Layout(hwnd, s);
        }
        return 0;
    case RB_SETBARINFO:
        return TRUE;
    case RB_GETBARINFO:
        return TRUE;
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Sends RBN_CHEVRONPUSHED to the parent with the band's index, id, lParam and the chevron's rect
// in rebar coordinates.
void ChevronPushed(HWND hwnd, ReBarState& s, size_t index)
{
    const Band& b = s.bands[index];
    NMREBARCHEVRON note;
    note.hdr.hwndFrom = hwnd;
    note.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(hwnd));
    note.hdr.code = RBN_CHEVRONPUSHED;
    note.uBand = static_cast<UINT>(index);
    note.wID = b.id;
    note.lParam = b.lParam;
    note.rc = b.chevron;
    if (HWND parent = ::GetParent(hwnd))
        ::SendMessage(parent, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

// Font messages come first, then painting, sizing, chevron clicks and the forwarding of children's
// messages; messages from WM_USER to WM_USER + 0x7F go to BandMessage.
LRESULT ReBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        g_rebars.Create(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    ReBarState* state = g_rebars.Get(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    ReBarState& s = *state;
    LRESULT result = 0;
    if (HandleFont(s.font, hwnd, message, wParam, lParam, result)) {
        // A new font changes title widths, so the bands are laid out again.
        if (message == WM_SETFONT)
            Layout(hwnd, s);
        return result;
    }
    switch (message) {
    case WM_NCDESTROY:
        g_rebars.Erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT:
        return PaintOrPrint(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SIZE:
        Layout(hwnd, s);
        return 0;
    case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (size_t i = 0; i < s.bands.size(); ++i)
            if (s.bands[i].chevronShown && Visible(s.bands[i]) && ::PtInRect(&s.bands[i].chevron, p)) {
                // The chevron is drawn pressed while the parent handles the notification, which
                // SendMessage delivers before returning.
                s.pressed = static_cast<int>(i);
                ::InvalidateRect(hwnd, &s.bands[i].chevron, TRUE);
                ChevronPushed(hwnd, s, i);
                s.pressed = -1;
                // The window may be gone after the notification, so the repaint is made only when
                // it still exists.
                if (::IsWindow(hwnd))
                    ::InvalidateRect(hwnd, nullptr, TRUE);
                return 0;
            }
        return 0;
    }
    case WM_NOTIFY:
    case WM_COMMAND:
        // The bands' children talk to the rebar's parent.
        if (HWND parent = ::GetParent(hwnd))
            return ::SendMessage(parent, message, wParam, lParam);
        return 0;
    default:
        // RB_ messages are WM_USER plus small numbers; any in this range that BandMessage does not
        // know go to its default.
        if (message >= WM_USER && message < WM_USER + 0x80)
            return BandMessage(hwnd, s, message, wParam, lParam);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace
} // namespace controls::detail

namespace controls {

// Registers the rebar class with ReBarProc as its window procedure.
void RegisterReBar()
{
    detail::RegisterControlClass(REBARCLASSNAME, &detail::ReBarProc);
}

} // namespace controls
