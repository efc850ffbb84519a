/*
 * Turns an ordinary button into an owner-drawn one that paints itself. PreSubclassWindow and
 * WindowProc replace the button type with BS_OWNERDRAW, and the check state and default-button
 * role are kept in members of their own. The mouse, focus, activation, enable and cancel-mode
 * handlers set or clear m_mouseOver and request a repaint. DrawItem then copies the item state
 * into members, fills the background with a solid colour or from a cached copy of the parent's
 * pixels, draws the chosen image through its mask and centres the caption. SetBitmaps owns the
 * handles it stores until FreeResources deletes them.
 */
#include "controls/CButtonST.h"

#include "controls/ColourMask.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"
#include "platform/shell/ShellExecute.h"

#include <cstring>
#include <vector>

namespace {

// The low style bits that PreSubclassWindow and BM_SETSTYLE read as the button type and then
// replace with BS_OWNERDRAW.
constexpr DWORD kTypeBits = 0x1F;
// Id of the one tool the tooltip holds for this button; SetTooltipText adds it once and afterwards
// only updates its text.
constexpr UINT_PTR kToolId = 1;

// Reports through ok whether GetObject filled the BITMAP; a null handle gives ok false and a
// zeroed BITMAP.
BITMAP DescribeBitmap(HBITMAP bitmap, bool* ok)
{
    BITMAP info{};
    *ok = bitmap && ::GetObject(bitmap, sizeof info, &info) != 0;
    return info;
}

} // namespace

// Reflected WM_CTLCOLOR and BN_CLICKED arrive at the button itself, and with ON_CONTROL_REFLECT_EX
// the return value of OnClicked decides whether the parent also gets BN_CLICKED.
BEGIN_MESSAGE_MAP(CButtonST, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_KILLFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_ENABLE()
    ON_WM_CANCELMODE()
    ON_WM_GETDLGCODE()
    ON_WM_SETCURSOR()
    ON_WM_CTLCOLOR_REFLECT()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CButtonST::OnClicked)
END_MESSAGE_MAP()

CButtonST::CButtonST()
{
    // Every colour slot starts from the system button face and text colours; there is no repaint
    // because no window exists yet.
    SetDefaultColors(FALSE);
}

CButtonST::~CButtonST()
{
    // Releases every GDI object the button holds: both images with their masks, the cached parent
    // background, and the cursor and menu if set.
    FreeResources();
    DropBackground();
    if (m_cursor)
        ::DestroyCursor(m_cursor);
    if (m_menu)
        ::DestroyMenu(m_menu);
}

void CButtonST::PreSubclassWindow()
{
    // The button type is read from the low byte before ModifyStyle overwrites it, because
    // afterwards the style only says BS_OWNERDRAW.
    const DWORD style = GetStyle() & 0xFF;
    const DWORD type = style & kTypeBits;
    // Check boxes and the other types that carry this bit behave as a check box.
    m_isCheckBox = (style & 0x2) != 0;
    // A button created as BS_DEFPUSHBUTTON keeps that role in m_isDefault, which OnGetDlgCode and
    // OnDrawBackground read.
    m_isDefault = type == BS_DEFPUSHBUTTON;
    // SWP_FRAMECHANGED makes the changed style take effect at once.
    ModifyStyle(kTypeBits, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

LRESULT CButtonST::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The check state lives in m_checked, so BM_GETCHECK is answered here and never reaches the
    // base button.
    case BM_GETCHECK:
        return m_checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Checked and indeterminate both count as checked, since the drawing has no third state.
        m_checked = wParam == BST_CHECKED || wParam == BST_INDETERMINATE;
        Invalidate();
        return 0;
    case BM_SETSTYLE:
        // BM_SETSTYLE moves the default-button role. The new type is recorded and the style is
        // passed on with BS_OWNERDRAW in its place. Example: wParam BS_DEFPUSHBUTTON (1) sets
        // m_isDefault and forwards (1 & ~0x1F) | BS_OWNERDRAW, which is BS_OWNERDRAW.
        m_isDefault = (wParam & kTypeBits) == BS_DEFPUSHBUTTON;
        return CButton::WindowProc(message, (wParam & ~kTypeBits) | BS_OWNERDRAW, lParam);
    case WM_SYSCOLORCHANGE:
        // After a system colour change the cached parent pixels are out of date. Resetting the
        // colours also replaces any set through SetColor. The message still goes on to the base
        // class afterwards.
        DropBackground();
        SetDefaultColors(TRUE);
        break;
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

void CButtonST::FreeResources(BOOL)
{
    // Deletes each image's bitmap and mask and resets the slot, so DrawItem's test of
    // m_images[0].bitmap then finds no image. The parameter is not read.
    for (Image& image : m_images) {
        if (image.bitmap)
            ::DeleteObject(image.bitmap);
        if (image.mask)
            ::DeleteObject(image.mask);
        image = Image{};
    }
}

void CButtonST::Repaint()
{
    // Does nothing until the button has a window, so the setters can run before creation.
    if (GetSafeHwnd())
        Invalidate();
}

// A copy of `source` whose pixels other than the transparent colour are greyed or kept at 75 %.
HBITMAP CButtonST::CreateTintedCopy(HBITMAP source, COLORREF transparent, bool grey)
{
    bool ok = false;
    BITMAP info = DescribeBitmap(source, &ok);
    // A zero or negative size gives null, which SetBitmaps treats as having no out image.
    if (!ok || info.bmWidth <= 0 || info.bmHeight <= 0)
        return nullptr;
    BITMAPINFO header = TopDownInfo32(info.bmWidth, info.bmHeight);
    // The loop below reads each DWORD as one pixel: blue in the low byte, then green, then red.
    std::vector<DWORD> pixels(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    // The screen DC supplies the format for GetDIBits, SetDIBits and CreateCompatibleBitmap, and
    // is released after the block whatever the outcome.
    HDC screen = ::GetDC(nullptr);
    HBITMAP copy = nullptr;
    if (::GetDIBits(screen, source, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &header, DIB_RGB_COLORS)) {
        for (DWORD& p : pixels) {
            const int b = static_cast<int>(p & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                      r = static_cast<int>((p >> 16) & 0xFF);
            // Pixels of the transparent colour are left as they are, so the copy can get its own
            // mask from the same colour. The top byte of transparent is masked off before
            // comparing.
            if (RGB(r, g, b) == (transparent & 0xFFFFFF))
                continue;
            int nr, ng, nb;
            if (grey) {
                // Grey uses luminance weights; e.g. pure red (255,0,0) becomes 0.299*255 = 76 on
                // all three channels.
                nr = ng = nb = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
            } else {
                // Darker keeps 75 % of each channel: 200 becomes 150 and 255 becomes 191 after
                // truncation.
                nr = static_cast<int>(r - r * 0.25);
                ng = static_cast<int>(g - g * 0.25);
                nb = static_cast<int>(b - b * 0.25);
            }
            // The top byte of the source pixel is carried over unchanged.
            p = (p & 0xFF000000u) | (static_cast<DWORD>(nr) << 16) | (static_cast<DWORD>(ng) << 8) |
                static_cast<DWORD>(nb);
        }
        // The new bitmap matches the screen and is filled from the altered pixels.
        copy = ::CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
        if (copy)
            ::SetDIBits(screen, copy, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &header, DIB_RGB_COLORS);
    }
    ::ReleaseDC(nullptr, screen);
    // Null when the source cannot be described or read; otherwise the caller owns the new bitmap.
    return copy;
}

DWORD CButtonST::SetBitmaps(UINT bitmapIn, COLORREF transparentIn, UINT bitmapOut, COLORREF transparentOut)
{
    // Both bitmaps are loaded from the application instance; an id of 0 gives no bitmap, so a 0 in
    // id clears the images through the other overload.
    HBITMAP in = bitmapIn ? ::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(bitmapIn)) : nullptr;
    HBITMAP out = bitmapOut ? ::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(bitmapOut)) : nullptr;
    return SetBitmaps(in, transparentIn, out, transparentOut);
}

DWORD CButtonST::SetBitmaps(HBITMAP bitmapIn, COLORREF transparentIn, HBITMAP bitmapOut, COLORREF transparentOut)
{
    // The old images go first, so every failure below also leaves the button without any image.
    FreeResources();
    // A null in bitmap only clears; bitmapOut is then ignored.
    if (!bitmapIn) {
        Repaint();
        return BTNST_OK;
    }
    bool ok = false;
    BITMAP info = DescribeBitmap(bitmapIn, &ok);
    if (!ok) {
        ::DeleteObject(bitmapIn);
        FreeResources();
        return BTNST_INVALIDRESOURCE;
    }
    // Slot 0 is the in image, shown while pressed or hovered.
    m_images[0].bitmap = bitmapIn;
    m_images[0].width = info.bmWidth;
    m_images[0].height = info.bmHeight;
    m_images[0].transparent = transparentIn;
    // The out image is made before the in bitmap gets its transparent pixels blackened.
    const INT_PTR outValue = reinterpret_cast<INT_PTR>(bitmapOut);
    // Passing BTNST_AUTO_DARKER or BTNST_AUTO_GRAY as the out handle asks for a tinted copy. The
    // copy reuses transparentIn because CreateTintedCopy leaves pixels of that colour unchanged.
    if (outValue == BTNST_AUTO_DARKER || outValue == BTNST_AUTO_GRAY) {
        bitmapOut = CreateTintedCopy(bitmapIn, transparentIn, outValue == BTNST_AUTO_GRAY);
        transparentOut = transparentIn;
    }
    // The mask pairs with the bitmap in DrawTheBitmap's SRCAND then SRCPAINT blits.
    m_images[0].mask = CreateColourMask(bitmapIn, transparentIn);
    if (!m_images[0].mask) {
        if (bitmapOut)
            ::DeleteObject(bitmapOut);
        FreeResources();
        return BTNST_FAILEDMASK;
    }
    if (bitmapOut) {
        BITMAP outInfo = DescribeBitmap(bitmapOut, &ok);
        if (!ok) {
            ::DeleteObject(bitmapOut);
            FreeResources();
            return BTNST_INVALIDRESOURCE;
        }
        // Slot 1 is the out image; its size is taken on its own, so it may differ from the in
        // image.
        m_images[1].bitmap = bitmapOut;
        m_images[1].width = outInfo.bmWidth;
        m_images[1].height = outInfo.bmHeight;
        m_images[1].transparent = transparentOut;
        m_images[1].mask = CreateColourMask(bitmapOut, transparentOut);
        if (!m_images[1].mask) {
            FreeResources();
            return BTNST_FAILEDMASK;
        }
    }
    Repaint();
    return BTNST_OK;
}

void CButtonST::SetTooltipText(LPCSTR text, BOOL activate)
{
    // The tooltip is created with this button as its parent, so the window must exist; a null text
    // leaves the tooltip as it is.
    if (!text || !GetSafeHwnd())
        return;
    // The tooltip is created on first use and stays inactive until the Activate call below;
    // setting a maximum width lets long tips wrap onto several lines.
    if (!m_tooltip.GetSafeHwnd()) {
        m_tooltip.Create(this);
        m_tooltip.Activate(FALSE);
        m_tooltip.SetMaxTipWidth(400);
    }
    // The tool covers the client rectangle as it is when first added; later resizing does not
    // change it.
    if (m_tooltip.GetToolCount() == 0) {
        CRect client;
        GetClientRect(&client);
        m_tooltip.AddTool(this, text, &client, kToolId);
    }
    m_tooltip.UpdateTipText(text, this, kToolId);
    // With activate FALSE the text is kept but the tip does not show.
    m_tooltip.Activate(activate);
}

void CButtonST::DrawTransparent(BOOL repaint)
{
    // Dropping the cache makes the next DrawItem take a fresh copy of the parent's pixels.
    m_drawTransparent = TRUE;
    DropBackground();
    if (repaint)
        Repaint();
}

DWORD CButtonST::SetCheck(int check, BOOL repaint)
{
    // Push buttons ignore this and still return BTNST_OK; any non-zero check counts as checked.
    if (m_isCheckBox) {
        m_checked = check != 0;
        if (repaint)
            Repaint();
    }
    return BTNST_OK;
}

DWORD CButtonST::SetPressedStyle(int style, BOOL repaint)
{
    // The offset moves image and caption while pressed: LEFTRIGHT by (1,1) and TOPBOTTOM by (0,2)
    // pixels; any other style is rejected and the offset kept.
    switch (style) {
    case BTNST_PRESSED_LEFTRIGHT: m_pressedOffset = CPoint(1, 1); break;
    case BTNST_PRESSED_TOPBOTTOM: m_pressedOffset = CPoint(0, 2); break;
    default: return BTNST_INVALIDPRESSEDSTYLE;
    }
    if (repaint)
        Repaint();
    return BTNST_OK;
}

DWORD CButtonST::SetDefaultColors(BOOL repaint)
{
    // Fills the slots in pairs, relying on the enum alternating background and foreground: even
    // slots get COLOR_BTNFACE and odd slots COLOR_BTNTEXT.
    for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
        m_colours[i] = ::GetSysColor(COLOR_BTNFACE);
        m_colours[i + 1] = ::GetSysColor(COLOR_BTNTEXT);
    }
    if (repaint)
        Repaint();
    return BTNST_OK;
}

DWORD CButtonST::SetColor(int index, COLORREF colour, BOOL repaint)
{
    // An index outside 0..BTNST_MAX_COLORS-1 changes no colour.
    if (index < 0 || index >= BTNST_MAX_COLORS)
        return BTNST_INVALIDRESOURCE;
    m_colours[index] = colour;
    if (repaint)
        Repaint();
    return BTNST_OK;
}

void CButtonST::SetFlat(BOOL flat, BOOL repaint)
{
    // Flat buttons track hover in OnMouseMove, get no black frame and show focus only with
    // m_drawFlatFocus.
    m_flat = flat;
    if (repaint)
        Repaint();
}

void CButtonST::SetAlign(int align, BOOL repaint)
{
    // Values outside the three alignments keep the current one, but the repaint still happens.
    if (align >= ST_ALIGN_HORIZ && align <= ST_ALIGN_HORIZ_RIGHT)
        m_align = align;
    if (repaint)
        Repaint();
}

void CButtonST::SetMenu(HMENU menu, HWND owner)
{
    // The button owns the menu from here on: the previous one is destroyed now and the current one
    // in the destructor. OnClicked shows its first submenu and sends the choice to owner.
    if (m_menu)
        ::DestroyMenu(m_menu);
    m_menu = menu;
    m_menuOwner = owner;
}

void CButtonST::SetURL(LPCSTR url)
{
    // At most 259 characters are copied into the zeroed buffer, so it always stays terminated. A
    // null url leaves it empty, and then a click opens nothing.
    std::memset(m_url, 0, sizeof m_url);
    if (url)
        std::strncpy(m_url, url, sizeof m_url - 1);
}

void CButtonST::CancelHover()
{
    // Only a real change of hover state causes a repaint, so the many handlers that call this cost
    // nothing otherwise.
    if (!m_mouseOver)
        return;
    m_mouseOver = FALSE;
    Repaint();
}

void CButtonST::OnMouseMove(UINT flags, CPoint point)
{
    // Default runs first so the base button still sees every move.
    Default();
    if (!m_flat)
        return;
    CPoint screen = point;
    ClientToScreen(&screen);
    // Hover depends on the window actually under the cursor, since moves can still arrive while
    // the cursor is over another window.
    HWND under = ::WindowFromPoint(screen);
    // While the left button is held, hover can end but not start, so dragging in from outside does
    // not light the button.
    if ((flags & MK_LBUTTON) && !m_mouseOver)
        return;
    if (under == GetSafeHwnd()) {
        if (!m_mouseOver) {
            m_mouseOver = TRUE;
            Repaint();
            // TME_LEAVE asks for one WM_MOUSELEAVE, which ends hover in OnMouseLeave; it is
            // requested again each time hover starts.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = GetSafeHwnd();
            ::TrackMouseEvent(&track);
        }
    } else {
        CancelHover();
    }
}

void CButtonST::OnMouseLeave()
{
    CancelHover();
    Default();
}

// Losing focus, the window going inactive, WM_CANCELMODE and being disabled all end hover, so the
// button is never left lit.
void CButtonST::OnKillFocus(CWnd*)
{
    Default();
    CancelHover();
}

void CButtonST::OnActivate(UINT state, CWnd*, BOOL)
{
    Default();
    if (state == WA_INACTIVE)
        CancelHover();
}

void CButtonST::OnEnable(BOOL enable)
{
    Default();
    if (!enable) {
        // A disabled button cannot keep the focus: hand it on.
        if (::GetFocus() == GetSafeHwnd()) {
            // Focus goes to the parent's next tab stop, or to the parent itself when there is none
            // or the search returns this button again.
            HWND parent = ::GetParent(GetSafeHwnd());
            HWND next = parent ? ::GetNextDlgTabItem(parent, GetSafeHwnd(), FALSE) : nullptr;
            ::SetFocus(next && next != GetSafeHwnd() ? next : parent);
        }
        CancelHover();
    }
}

void CButtonST::OnCancelMode()
{
    Default();
    CancelHover();
}

UINT CButtonST::OnGetDlgCode()
{
    // Adds the default or non-default push-button code to the base result, so the dialog manager
    // can move the default role to and from this owner-drawn button.
    UINT code = static_cast<UINT>(Default());
    return code | (m_isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

BOOL CButtonST::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // A set cursor replaces the class cursor over the whole button; returning TRUE stops further
    // cursor handling.
    if (m_cursor) {
        ::SetCursor(m_cursor);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

HBRUSH CButtonST::CtlColor(CDC*, UINT)
{
    // The reflected WM_CTLCOLOR gets the stock hollow brush, so no background is painted under
    // DrawItem's own.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

BOOL CButtonST::OnClicked()
{
    // Only one action runs per click, in this order: check-box toggle, then the menu, then the web
    // address.
    SetFocus();
    if (m_isCheckBox) {
        m_checked = !m_checked;
        Repaint();
    } else if (m_menu) {
        CRect rect;
        GetWindowRect(&rect);
        // m_menuShown keeps the button drawn pressed while the popup is open. With TPM_RETURNCMD,
        // TrackPopupMenu returns only after the menu closes, giving the chosen id or 0. The popup
        // opens at the button's bottom-left corner in screen coordinates.
        m_menuShown = TRUE;
        Repaint();
        if (HMENU popup = ::GetSubMenu(m_menu, 0)) {
            UINT command = static_cast<UINT>(::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY |
                                                                         TPM_RIGHTBUTTON,
                                                              rect.left, rect.bottom, 0, m_menuOwner, nullptr));
            m_menuShown = FALSE;
            Repaint();
            // TPM_NONOTIFY keeps the menu from sending its own WM_COMMAND, so the choice is posted
            // to the owner here; no owner or no choice posts nothing.
            if (command && m_menuOwner)
                ::PostMessage(m_menuOwner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        } else {
            m_menuShown = FALSE;
            Repaint();
        }
    } else if (m_url[0]) {
        ::ShellExecute(nullptr, "open", m_url, nullptr, nullptr, SW_SHOWMAXIMIZED);
    }
    return FALSE;  // the parent hears of the click as well
}

BOOL CButtonST::PreTranslateMessage(MSG* msg)
{
    // The tooltip only learns that the mouse is resting over the tool from messages relayed to it.
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.RelayEvent(msg);
    // A quick second click counts as a click of its own.
    if (msg->message == WM_LBUTTONDBLCLK)
        msg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(msg);
}

// Lets go of the parent's pixels taken for a transparent button, so the next paint takes them again.
void CButtonST::DropBackground()
{
    // The original bitmap is selected back before the DC is deleted, so the cached bitmap is no
    // longer selected when it is deleted.
    if (m_backgroundDC) {
        ::SelectObject(m_backgroundDC, m_backgroundOld);
        ::DeleteDC(m_backgroundDC);
        m_backgroundDC = nullptr;
    }
    if (m_backgroundBitmap) {
        ::DeleteObject(m_backgroundBitmap);
        m_backgroundBitmap = nullptr;
    }
}

// Copies the cached parent pixels into dc at the client origin, using the size the client has now,
// though the cache keeps the size it had when it was taken.
void CButtonST::PaintBackgroundFromParent(CDC* dc)
{
    CWnd* parent = GetParent();
    if (!parent)
        return;
    CRect client;
    GetClientRect(&client);
    if (!m_backgroundDC) {
        // The parent's pixels under the button, taken once.
        CRect inParent;
        GetWindowRect(&inParent);
        // The window rectangle, turned into the parent's client coordinates, is where the copy is
        // taken from in the parent.
        parent->ScreenToClient(&inParent);
        HDC parentDC = ::GetDC(parent->GetSafeHwnd());
        m_backgroundDC = ::CreateCompatibleDC(parentDC);
        m_backgroundBitmap = ::CreateCompatibleBitmap(parentDC, client.Width(), client.Height());
        m_backgroundOld = ::SelectObject(m_backgroundDC, m_backgroundBitmap);
        ::BitBlt(m_backgroundDC, 0, 0, client.Width(), client.Height(), parentDC, inParent.left, inParent.top, SRCCOPY);
        ::ReleaseDC(parent->GetSafeHwnd(), parentDC);
    }
    ::BitBlt(dc->GetSafeHdc(), 0, 0, client.Width(), client.Height(), m_backgroundDC, 0, 0, SRCCOPY);
}

DWORD CButtonST::OnDrawBackground(CDC* dc, CRect* rect)
{
    // Non-flat buttons with focus or the default role get a one-pixel black frame, and the fill
    // then starts one pixel inside it.
    if (!m_flat && (m_focused || m_isDefault)) {
        ::FrameRect(dc->GetSafeHdc(), rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        rect->DeflateRect(1, 1);
    }
    // Hover or pressed comes before focus, which comes before the plain out colour; DrawTheText
    // picks text colours in the same order.
    COLORREF colour = m_colours[BTNST_COLOR_BK_OUT];
    if (m_mouseOver || m_pressed)
        colour = m_colours[BTNST_COLOR_BK_IN];
    else if (m_focused)
        colour = m_colours[BTNST_COLOR_BK_FOCUS];
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc->GetSafeHdc(), rect, brush);
    ::DeleteObject(brush);
    return BTNST_OK;
}

DWORD CButtonST::OnDrawBorder(CDC*, CRect*)
{
    // Draws nothing; it is an override point called after the background and before the image and
    // caption.
    return BTNST_OK;
}

void CButtonST::PrepareImageRect(BOOL hasCaption, RECT* item, CRect* caption, BOOL pressed, int width, int height,
                                 CRect* image) const
{
    // Places the image in item for m_align and, when there is a caption, moves the caption's edges
    // to make room. Example with the default alignment, item 100x30, image 16x16 and a margin of
    // 3: the image sits at left 3 and top (30-16)/2 = 7, and the caption's left edge moves 16+6 =
    // 22 to the right.
    CRect button(*item);
    image->CopyRect(&button);
    switch (m_align) {
    // Vertical alignment centres the image across the button and, with a caption, puts the image
    // m_yMargin from the top and starts the caption m_yMargin below it.
    case ST_ALIGN_VERT:
        image->left += (button.Width() - width) / 2;
        if (hasCaption) {
            image->top += m_yMargin;
            caption->top = image->top + height + m_yMargin;
        } else {
            image->top += (button.Height() - height) / 2;
        }
        break;
    case ST_ALIGN_HORIZ_RIGHT:
        // Right alignment puts the image m_xMargin from the right edge and ends the caption
        // m_xMargin before the image.
        if (hasCaption) {
            caption->left = button.left + m_xMargin;
            caption->right = button.right - width - 2 * m_xMargin;
            image->left = button.right - width - m_xMargin;
        } else {
            image->left += (button.Width() - width) / 2;
        }
        image->top += (button.Height() - height) / 2;
        break;
    default:
        if (hasCaption) {
            image->left += m_xMargin;
            caption->left += width + 2 * m_xMargin;
        } else {
            image->left += (button.Width() - width) / 2;
        }
        image->top += (button.Height() - height) / 2;
        break;
    }
    // Check boxes show being pressed by their choice of image, not by an offset.
    if (pressed && !m_isCheckBox)
        image->OffsetRect(m_pressedOffset.x, m_pressedOffset.y);
    // Right and bottom are set last, so the rectangle is exactly width by height after any offset.
    image->right = image->left + width;
    image->bottom = image->top + height;
}

void CButtonST::DrawTheBitmap(CDC* dc, BOOL hasCaption, RECT* item, CRect* caption, BOOL pressed, BOOL disabled)
{
    int index = 0;
    // A check box shows the in image while pressed, which for it includes being checked; a push
    // button also shows it while hovered. Otherwise the out image is used if there is one, else
    // slot 0.
    if (m_isCheckBox)
        index = pressed ? 0 : (m_images[1].bitmap ? 1 : 0);
    else
        index = (pressed || m_mouseOver) ? 0 : (m_images[1].bitmap ? 1 : 0);
    const Image& image = m_images[index];
    CRect place;
    PrepareImageRect(hasCaption, item, caption, pressed, image.width, image.height, &place);
    HDC target = dc->GetSafeHdc();
    HDC source = ::CreateCompatibleDC(target);
    // The mask clears the image area on a white bitmap with SRCAND and the bitmap is then ORed in,
    // so transparent areas stay white before DrawState's DSS_DISABLED makes the image look
    // embossed.
    if (disabled && m_showDisabledBitmap) {
        // Composed on white, then drawn embossed.
        HBITMAP composed = ::CreateCompatibleBitmap(target, image.width, image.height);
        HGDIOBJ old = ::SelectObject(source, composed);
        RECT all{0, 0, image.width, image.height};
        ::FillRect(source, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        HDC parts = ::CreateCompatibleDC(target);
        HGDIOBJ oldPart = ::SelectObject(parts, image.mask);
        ::BitBlt(source, 0, 0, image.width, image.height, parts, 0, 0, SRCAND);
        ::SelectObject(parts, image.bitmap);
        ::BitBlt(source, 0, 0, image.width, image.height, parts, 0, 0, SRCPAINT);
        ::SelectObject(parts, oldPart);
        ::DeleteDC(parts);
        ::SelectObject(source, old);
        ::DrawState(target, nullptr, nullptr, reinterpret_cast<LPARAM>(composed), 0, place.left, place.top,
                    image.width, image.height, DST_BITMAP | DSS_DISABLED);
        ::DeleteObject(composed);
    } else {
        ::SetBkColor(target, RGB(255, 255, 255));
        ::SetTextColor(target, RGB(0, 0, 0));
        // With a white background and black text colour, the monochrome mask blits as white where
        // its bits are set and black where they are clear. SRCAND keeps the button's pixels only
        // under the white parts, and SRCPAINT then ORs the bitmap in.
        HGDIOBJ old = ::SelectObject(source, image.mask);
        ::BitBlt(target, place.left, place.top, image.width, image.height, source, 0, 0, SRCAND);
        ::SelectObject(source, image.bitmap);
        ::BitBlt(target, place.left, place.top, image.width, image.height, source, 0, 0, SRCPAINT);
        ::SelectObject(source, old);
    }
    ::DeleteDC(source);
}

void CButtonST::DrawTheText(CDC* dc, LPCSTR text, RECT*, CRect* caption, BOOL pressed, BOOL disabled)
{
    HDC target = dc->GetSafeHdc();
    CRect area = *caption;
    // Check boxes keep the caption still when pressed, as they do the image.
    if (pressed && !m_isCheckBox)
        area.OffsetRect(m_pressedOffset.x, m_pressedOffset.y);
    // DT_CALCRECT only measures. The wrapped text's size is found first and the rectangle then
    // moved so the text is centred in area both ways. Example: area 100x30 at (0,0) and text 40x13
    // move the text to (30,8).
    CRect measured = area;
    ::DrawText(target, text, -1, &measured, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    measured.OffsetRect((area.Width() - measured.Width()) / 2 + area.left - measured.left,
                        (area.Height() - measured.Height()) / 2 + area.top - measured.top);
    ::SetBkMode(target, TRANSPARENT);
    // Disabled text is drawn twice: the highlight colour one pixel down and to the right, then the
    // shadow colour on top at the real position, so it looks engraved.
    if (disabled) {
        measured.OffsetRect(1, 1);
        ::SetTextColor(target, ::GetSysColor(COLOR_3DHILIGHT));
        ::DrawText(target, text, -1, &measured, DT_WORDBREAK | DT_CENTER);
        measured.OffsetRect(-1, -1);
        ::SetTextColor(target, ::GetSysColor(COLOR_3DSHADOW));
        ::DrawText(target, text, -1, &measured, DT_WORDBREAK | DT_CENTER);
        return;
    }
    // Hover or pressed comes before focus, which comes before the out colours, as in
    // OnDrawBackground.
    if (m_mouseOver || pressed) {
        ::SetTextColor(target, m_colours[BTNST_COLOR_FG_IN]);
        ::SetBkColor(target, m_colours[BTNST_COLOR_BK_IN]);
    } else if (m_focused) {
        ::SetTextColor(target, m_colours[BTNST_COLOR_FG_FOCUS]);
        ::SetBkColor(target, m_colours[BTNST_COLOR_BK_FOCUS]);
    } else {
        ::SetTextColor(target, m_colours[BTNST_COLOR_FG_OUT]);
        ::SetBkColor(target, m_colours[BTNST_COLOR_BK_OUT]);
    }
    ::DrawText(target, text, -1, &measured, DT_WORDBREAK | DT_CENTER);
}

void CButtonST::DrawItem(LPDRAWITEMSTRUCT draw)
{
    CDC* dc = CDC::FromHandle(draw->hDC);
    // Pressed means the mouse is holding the button down, or for a check box that it is checked,
    // or for a menu button that its popup is open.
    m_pressed = m_isCheckBox ? ((draw->itemState & ODS_SELECTED) || m_checked)
                             : ((draw->itemState & ODS_SELECTED) || m_menuShown);
    // Focus and disabled are copied into members that the drawing helpers and handlers read.
    m_focused = (draw->itemState & ODS_FOCUS) != 0;
    m_disabled = (draw->itemState & ODS_DISABLED) != 0;
    // OnDrawBackground may shrink item for its frame; the image and caption are still laid out
    // from the full rcItem.
    CRect item = draw->rcItem;
    ::SetBkMode(draw->hDC, TRANSPARENT);
    if (m_drawTransparent)
        PaintBackgroundFromParent(dc);
    else
        OnDrawBackground(dc, &item);
    OnDrawBorder(dc, &item);

    CString title;
    GetWindowText(title);
    // The caption starts as the whole button, and PrepareImageRect narrows it when an image is
    // drawn.
    CRect caption = draw->rcItem;
    if (m_images[0].bitmap) {
        ::SetBkColor(draw->hDC, RGB(255, 255, 255));
        DrawTheBitmap(dc, !title.IsEmpty(), &draw->rcItem, &caption, m_pressed, m_disabled);
    }
    if (!title.IsEmpty()) {
        // The button's own font is selected for the caption and the previous font restored; when
        // WM_GETFONT gives no font, the DC's current one is used.
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
        HGDIOBJ old = font ? ::SelectObject(draw->hDC, font) : nullptr;
        DrawTheText(dc, title.GetString(), &draw->rcItem, &caption, m_pressed, m_disabled);
        if (old)
            ::SelectObject(draw->hDC, old);
    }
    // The focus rectangle sits three pixels inside the button; flat buttons show it only with
    // m_drawFlatFocus.
    if (m_focused && (!m_flat || m_drawFlatFocus)) {
        CRect focus = draw->rcItem;
        focus.DeflateRect(3, 3);
        ::DrawFocusRect(draw->hDC, &focus);
    }
}
