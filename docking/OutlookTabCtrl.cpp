/*
 * Paints an Outlook-style tab control on top of OutlookTabCtrlBase: the caption, large and compact
 * buttons, the divider with its grip dots, the menu button and the border. Each draw method asks
 * GetButtonLook how a button looks in its state. Hot and pushed fills are mixed from system
 * colours on creation and again on WM_SYSCOLORCHANGE. The menu glyph is drawn pixel by pixel from
 * a bit table into a magenta-keyed bitmap and then copied transparently, and a hot image is lifted
 * over its own shadow.
 */
#include "docking/OutlookTabCtrl.h"

#include "platform/base/CodePage.h"

#include <algorithm>

namespace {

// 8 x 13, one byte per row, leftmost pixel in the top bit; a clear bit is a glyph pixel: a
// double chevron pointing right, then a small downward triangle.
constexpr unsigned char kMenuGlyph[13] = {0x33, 0x99, 0xCC, 0x99, 0x33, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xC1, 0xE3, 0xF7};
constexpr COLORREF kMagenta = RGB(255, 0, 255);

} // namespace

BEGIN_MESSAGE_MAP(OutlookTabCtrl, OutlookTabCtrlBase)
    ON_WM_CREATE()
    ON_MESSAGE(WM_SYSCOLORCHANGE, &OutlookTabCtrl::OnSysColorChange)
END_MESSAGE_MAP()

OutlookTabCtrl::~OutlookTabCtrl()
{
    // m_toolTip points at m_tip after CreateToolTip; it is cleared before that window is
    // destroyed.
    m_toolTip = nullptr;
    if (m_tip.GetSafeHwnd())
        m_tip.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

bool OutlookTabCtrl::MenuGlyphPixel(int x, int y)
{
    // Outside the 8 x 13 grid no pixel is set, which also keeps the table index in range.
    if (x < 0 || x > 7 || y < 0 || y > 12)
        return false;
    // Row y holds x 0 to 7 from the top bit down: x 0 tests 0x80 and x 7 tests 0x01.
    return (kMenuGlyph[y] & (0x80 >> x)) == 0;
}

void OutlookTabCtrl::MixColours(COLORREF window, COLORREF face, COLORREF highlight, COLORREF* hot, COLORREF* pushed)
{
    auto channel = [&](int shift) {
        const int w = (window >> shift) & 0xFF;
        const int f = (face >> shift) & 0xFF;
        const int h = (highlight >> shift) & 0xFF;
        // Each pair of weights sums to 255, so mix and blend are weighted averages within 0 to
        // 255. Hot is blend raised by 2 percent and capped at 255, and pushed is 87 percent of
        // hot. Worked for one channel with window 255, face 192 and highlight 0: mix 246, blend
        // 171, hot 174, pushed 151.
        const int mix = (w * 219 + f * 36) / 255;
        const int blend = (h * 77 + mix * 178) / 255;
        const int hotValue = std::min(255, blend * 102 / 100);
        return std::make_pair(hotValue, hotValue * 87 / 100);
    };
    const auto r = channel(0);
    const auto g = channel(8);
    const auto b = channel(16);
    *hot = RGB(r.first, g.first, b.first);
    *pushed = RGB(r.second, g.second, b.second);
}

void OutlookTabCtrl::UpdateColours()
{
    MixColours(::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_HIGHLIGHT), &m_hotColour,
               &m_pushedColour);
}

int OutlookTabCtrl::OnCreate(LPCREATESTRUCT)
{
    NONCLIENTMETRICS metrics;
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Both fonts are made bold before they are created. If the metrics call fails, these fonts
        // are not set, but the caption text font and the colours still are.
        metrics.lfCaptionFont.lfWeight = FW_BOLD;
        metrics.lfMenuFont.lfWeight = FW_BOLD;
        HFONT caption = ::CreateFontIndirect(&metrics.lfCaptionFont);
        HFONT button = ::CreateFontIndirect(&metrics.lfMenuFont);
        SetFonts(caption, button);
        ::DeleteObject(caption);
        ::DeleteObject(button);
    }
    m_fontCaptionText.DeleteObject();
    // CreatePointFont takes tenths of a point, so 100 asks for 10 point.
    m_fontCaptionText.CreatePointFont(100, Gbk("新宋体").GetString());
    UpdateColours();
    return 0;
}

LRESULT OutlookTabCtrl::OnSysColorChange(WPARAM, LPARAM)
{
    UpdateColours();
    // Invalidate(FALSE) repaints with the new colours without erasing the background first.
    Invalidate(FALSE);
    return 0;
}

bool OutlookTabCtrl::CreateToolTip()
{
    // m_toolTip is set only once the window exists, so a failed create leaves it as it was.
    if (!m_tip.Create(this, TTS_ALWAYSTIP))
        return false;
    m_toolTip = &m_tip;
    return true;
}

COLORREF OutlookTabCtrl::GetButtonTextColor(const ButtonState& state)
{
    bool highlighted = false;
    bool pushed = false;
    GetButtonLook(state, &highlighted, &pushed);
    return ::GetSysColor(pushed ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

void OutlookTabCtrl::DrawButtonBackground(CDC& dc, const ButtonState& state, const CRect& rect)
{
    bool highlighted = false;
    bool pushed = false;
    GetButtonLook(state, &highlighted, &pushed);
    // Highlighted wins over pushed, so a button that is both shows the hot fill, while its text
    // colour from GetButtonTextColor still follows pushed.
    const COLORREF colour = highlighted ? m_hotColour : pushed ? m_pushedColour : ::GetSysColor(COLOR_BTNFACE);
    dc.FillSolidRect(&rect, colour);
}

void OutlookTabCtrl::DrawCaption(CDC& dc, const CRect& rect)
{
    dc.FillSolidRect(&rect, GetCaptionBackColor());
    // Without a selected item the caption band is filled but left without text.
    if (!m_selected)
        return;
    CFont* old = dc.SelectObject(&m_fontCaptionText);
    dc.SetTextColor(RGB(0, 0, 0));
    CRect text = rect;
    text.left += GetCaptionTextIndent();
    dc.DrawText(m_selected->caption, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc.SelectObject(old);
}

void OutlookTabCtrl::DrawBorder(CDC& dc)
{
    CRect window;
    GetWindowRect(&window);
    // Moving the screen rect to (0, 0) keeps only the window's size for the border.
    window.OffsetRect(-window.left, -window.top);
    dc.Draw3dRect(&window, GetBorderColor(), GetBorderColor());
}

void OutlookTabCtrl::DrawGripDots(CDC& dc, const CRect& rect, int count, COLORREF dark, COLORREF light)
{
    // Worked: a rect 9 pixels high gives 3-pixel dots 6 pixels apart, so 10 dots span 60 pixels
    // starting 30 left of the centre. Each dark dot is painted over its light one, which sits one
    // pixel right and down.
    const int size = (rect.Height() - 3) / 2;
    const int pitch = rect.Height() - 3;
    int x = (rect.left + rect.right) / 2 - pitch * count / 2;
    for (int i = 0; i < count; ++i, x += pitch) {
        dc.FillSolidRect(x + 1, rect.top + 3, size, size, light);
        dc.FillSolidRect(x, rect.top + 2, size, size, dark);
    }
}

void OutlookTabCtrl::DrawDivider(CDC& dc, const CRect& rect)
{
    if (rect.IsRectEmpty())
        return;
    dc.FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
    // One pixel wider than the rect, so the face-coloured right edge falls outside it. Starting
    // one pixel down, so the highlight top edge lies below the line drawn along the top.
    const CRect frame(rect.left, rect.top + 1, rect.right + 1, rect.bottom);
    dc.Draw3dRect(&frame, ::GetSysColor(COLOR_3DHILIGHT), ::GetSysColor(COLOR_BTNFACE));
    DrawGripDots(dc, rect, 10, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_3DHILIGHT));
    const COLORREF line = GetDividerLineColor();
    dc.FillSolidRect(rect.left, rect.top, rect.Width(), 1, line);
    dc.FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, line);
}

void OutlookTabCtrl::DrawMenuButton(CDC& dc, const CRect& rect)
{
    if (rect.IsRectEmpty())
        return;
    DrawButtonBackground(dc, StateOf(kTargetMenu), rect);
    // The glyph goes through a magenta-keyed bitmap so only its own pixels reach the button.
    CDC glyph;
    glyph.CreateCompatibleDC(&dc);
    CBitmap bits;
    bits.CreateCompatibleBitmap(&dc, 8, 13);
    CBitmap* old = glyph.SelectObject(&bits);
    glyph.FillSolidRect(0, 0, 8, 13, kMagenta);
    const COLORREF colour = GetMenuGlyphColor();
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (MenuGlyphPixel(x, y))
                glyph.SetPixelV(x, y, colour);
        }
    }
    // Worked: a rect 20 wide and 21 high places the glyph 6 pixels in and 4 down.
    const int x = rect.left + (rect.Width() - 8) / 2;
    const int y = rect.top + (rect.Height() - 13) / 2;
    ::TransparentBlt(dc.GetSafeHdc(), x, y, 8, 13, glyph.GetSafeHdc(), 0, 0, 8, 13, kMagenta);
    // The old bitmap goes back into the memory DC before the CBitmap is destroyed at the end of
    // the scope.
    glyph.SelectObject(old);
}

void OutlookTabCtrl::DrawImage(CDC& dc, CImageList& list, int index, int width, int height, CPoint at,
                               const ButtonState& state)
{
    if (index < 0 || !list.GetSafeHandle())
        return;
    // Lifted only while hot, not selected, and with no press in progress.
    const bool raised = m_pressed == kTargetNone && state.hot && !state.selected;
    if (raised) {
        // The image's shape in the shadow colour where the image sat, the image itself lifted.
        CDC shape;
        shape.CreateCompatibleDC(&dc);
        CBitmap bits;
        bits.CreateCompatibleBitmap(&dc, width, height);
        CBitmap* old = shape.SelectObject(&bits);
        // ILD_MASK leaves the image's shape in black on the white fill; DrawState with DSS_MONO
        // paints that shape with the shadow brush at the unlifted position.
        shape.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
        ::ImageList_Draw(list, index, shape.GetSafeHdc(), 0, 0, ILD_MASK);
        // The bitmap is taken out of the memory DC before DrawState uses it.
        shape.SelectObject(old);
        HBRUSH brush = ::CreateSolidBrush(GetIconShadowColor());
        ::DrawState(dc.GetSafeHdc(), brush, nullptr, reinterpret_cast<LPARAM>(static_cast<HBITMAP>(bits)), 0, at.x,
                    at.y, width, height, DST_BITMAP | DSS_MONO);
        ::DeleteObject(brush);
        // The image itself is then drawn 2 pixels up and to the left of its shadow.
        at.Offset(-2, -2);
    }
    ::ImageList_Draw(list, index, dc.GetSafeHdc(), at.x, at.y, ILD_TRANSPARENT);
}

void OutlookTabCtrl::DrawLargeButton(CDC& dc, HITEM item, bool separator)
{
    const ButtonState state = StateOf(item);
    CRect r = item->button;
    // The separator takes the button's bottom row, so the background is filled one row shorter and
    // does not paint over it.
    if (separator && r.Height() > 0) {
        dc.FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, GetDividerLineColor());
        r.bottom -= 1;
    }
    DrawButtonBackground(dc, state, r);
    int textLeft = r.left + GetButtonImageIndent();
    if (item->largeImage != -1 && m_large.GetSafeHandle()) {
        const CPoint at(r.left + GetButtonImageIndent(), r.top + (r.Height() - m_largeHeight) / 2);
        DrawImage(dc, m_large, item->largeImage, m_largeWidth, m_largeHeight, at, state);
        // With an image, the text starts 10 pixels past the image's width, measured from the
        // button's left edge, instead of at the image indent.
        textLeft = r.left + m_largeWidth + 10;
    }
    CFont* old = dc.SelectObject(&m_fontButton);
    dc.SetTextColor(item->disabled ? GetDisabledTextColor() : GetButtonTextColor(state));
    CRect text(textLeft, r.top, r.right, r.bottom);
    dc.DrawText(item->caption, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc.SelectObject(old);
}

void OutlookTabCtrl::DrawCompactButton(CDC& dc, HITEM item)
{
    const ButtonState state = StateOf(item);
    const CRect& r = item->button;
    DrawButtonBackground(dc, state, r);
    // With no compact image or no list, the button shows only its background.
    if (item->compactImage == -1 || !m_compactList.GetSafeHandle())
        return;
    // The image is centred both ways within the button, whatever the button's size.
    const CPoint at(r.left + (r.Width() - m_compactWidth) / 2, r.top + (r.Height() - m_compactHeight) / 2);
    DrawImage(dc, m_compactList, item->compactImage, m_compactWidth, m_compactHeight, at, state);
}
