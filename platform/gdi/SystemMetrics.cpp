// One fixed classic colour scheme and fixed metrics, so that screenshots are the same everywhere.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObject.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gdi {
int ScreenWidth();
int ScreenHeight();
}

namespace {

// Indexed by the COLOR_* value, so an entry's position is its index: reordering or removing
// entries changes which colour every index answers.
constexpr std::array<COLORREF, 31> kClassicColors{
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25 (unused)
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

} // namespace

DWORD GetSysColor(int index)
{
    // An index outside the 31 entries answers 0, which as a COLORREF is black.
    if (index < 0 || index >= static_cast<int>(kClassicColors.size()))
        return 0;
    return kClassicColors[static_cast<size_t>(index)];
}

HBRUSH GetSysColorBrush(int index)
{
    // One brush per table entry is made on the first call, and every later call returns the same
    // handle for an index. The function-local static is initialised only once even if several
    // threads call together.
    static const auto brushes = [] {
        std::array<HBRUSH, kClassicColors.size()> out{};
        for (size_t i = 0; i < out.size(); ++i) {
            out[i] = CreateSolidBrush(kClassicColors[i]);
        }
        return out;
    }();
    // Out-of-range indices get a null brush rather than a brush for some fallback colour.
    if (index < 0 || index >= static_cast<int>(brushes.size()))
        return nullptr;
    return brushes[static_cast<size_t>(index)];
}

int GetSystemMetrics(int index)
{
    // Apart from the screen-size cases, every answer is a fixed number, so layout is the same on
    // any machine.
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    // Screen-size answers follow gdi::ScreenWidth and gdi::ScreenHeight, so they change with the
    // configured screen rather than being fixed.
    case SM_CXMAXIMIZED: return gdi::ScreenWidth();
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED: return gdi::ScreenHeight();
    // With a screen height of 768 this answers 750.
    case SM_CYFULLSCREEN: return gdi::ScreenHeight() - 18;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CYSMCAPTION: return 15;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON: return 0;
    // Every index not listed, like SM_SWAPBUTTON above, answers 0.
    default: return 0;
    }
}

// ---- SystemParametersInfo: the fixed answers the program asks for.

namespace {

// Builds the one LOGFONT the UI metrics report, bold or normal by `weight`. The negative lfHeight
// asks for a 12-pixel character height rather than a 12-pixel cell height.
LOGFONT UiFont(LONG weight = FW_NORMAL)
{
    LOGFONT lf;
    lf.lfHeight = -12;
    lf.lfWeight = weight;
    lf.lfCharSet = GB2312_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(lf.lfFaceName, "\xcb\xce\xcc\xe5", LF_FACESIZE - 1);  // the Song face of the UI
    return lf;
}

} // namespace

// Answers only four actions; every other action returns FALSE, and the last argument is ignored.
BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT)
{
    switch (action) {
    case SPI_GETWORKAREA: {
        if (!data)
            return FALSE;
        *static_cast<RECT*>(data) = RECT{0, 0, gdi::ScreenWidth(), gdi::ScreenHeight()};
        return TRUE;
    }
    case SPI_GETDRAGFULLWINDOWS:
        if (!data)
            return FALSE;
        *static_cast<BOOL*>(data) = TRUE;
        return TRUE;
    case SPI_GETANIMATION: {
        auto* info = static_cast<ANIMATIONINFO*>(data);
        // `param` may be 0 or exactly the structure size; any other size is refused.
        if (!info || (param && param != sizeof(ANIMATIONINFO)))
            return FALSE;
        info->iMinAnimate = FALSE;
        return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICS*>(data);
        if (!m)
            return FALSE;
        // The size comes from cbSize when the caller set it, and from `param` otherwise.
        const UINT size = m->cbSize ? m->cbSize : param;
        // A structure one int shorter than this one, that is, without the trailing
        // iPaddedBorderWidth, is still accepted.
        if (size < sizeof(NONCLIENTMETRICS) - sizeof(int))
            return FALSE;
        NONCLIENTMETRICS out;
        out.cbSize = size;
        out.iBorderWidth = 1;
        out.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
        out.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
        out.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
        out.iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
        out.lfCaptionFont = UiFont(FW_BOLD);
        out.iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
        out.iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
        out.lfSmCaptionFont = UiFont(FW_BOLD);
        out.iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
        out.iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
        out.lfMenuFont = UiFont();
        out.lfStatusFont = UiFont();
        out.lfMessageFont = UiFont();
        out.iPaddedBorderWidth = 0;
        // Only `size` bytes are copied, so a caller's shorter structure is not written past its
        // end. cbSize in the copy reports the caller's own size.
        std::memcpy(m, &out, std::min<size_t>(size, sizeof(NONCLIENTMETRICS)));
        return TRUE;
    }
    default: return FALSE;
    }
}
