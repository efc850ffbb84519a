/*
 * Implements an owner-drawn button that draws its own push, hot, drop-down, split, check, radio,
 * static and hyperlink looks. SetType turns a kind into flags that DrawItem and the mouse handlers
 * read. The other setters only store a style and repaint, so they can run before the window
 * exists. Radio groups live in a process-wide map from group name to member buttons: SetGroup
 * moves a button between groups, the destructor leaves its group, and SetCheck clears the other
 * members. The mouse handlers track hovering and whether the split button's right part is pressed,
 * and DrawItem draws both.
 */
#include "controls/FooButton.h"

#include "platform/controls/Menus.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CWinApp.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// The radio groups of every live button, by group name.
std::map<std::string, std::set<FooButton*>>& Groups()
{
    // Built on first use; a group's entry is removed when its last member leaves.
    static std::map<std::string, std::set<FooButton*>> groups;
    return groups;
}

bool IsCheckKind(int kind)
{
    // Relies on the check kinds lying in one run of kind values, from CheckButton to Radio.
    return kind >= FooButton::CheckButton && kind <= FooButton::Radio;
}

} // namespace

BEGIN_MESSAGE_MAP(FooButton, CButton)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

FooButton::FooButton()
{
    // Starts as a single-line, centred push button with no focus rectangle and no bitmap, with
    // magenta as the transparent colour.
    m_textColour = ::GetSysColor(COLOR_BTNTEXT);
    SetType(PushButton);
    SetTextStyle(SingleLineCenter);
    SetFocusStyle(NoFocus);
    SetBitmap(0, RGB(255, 0, 255));
}

FooButton::~FooButton()
{
    // Leaving the group keeps the map from holding a pointer to a destroyed button.
    SetGroup("");
}

void FooButton::PreSubclassWindow()
{
    // Buttons taken over from a dialog become owner-drawn before the base class subclasses them.
    MakeOwnerDrawn();
    CButton::PreSubclassWindow();
}

// A button made by Create (rather than one of a dialog taken over) becomes owner-drawn here, or
// it would show as a plain push button without its arrow and separator.
int FooButton::OnCreate(LPCREATESTRUCT)
{
    // A creation failure from the default handling is passed on unchanged.
    if (Default() == -1)
        return -1;
    MakeOwnerDrawn();
    return 0;
}

// The button draws itself; whether it began as a default push button is kept for the frame.
void FooButton::MakeOwnerDrawn()
{
    // The low four bits of the style are the button type. BS_PUSHBUTTON is 0, so any other type,
    // such as BS_DEFPUSHBUTTON, counts as default for DrawItem's default frame.
    const DWORD type = GetStyle() & 0xF;
    if (type == BS_OWNERDRAW)
        return;
    m_isDefault = type != 0;
    // SWP_FRAMECHANGED makes the window apply the new style at once.
    ModifyStyle(0xF, BS_OWNERDRAW, SWP_FRAMECHANGED);
}

void FooButton::Repaint()
{
    // Setters also run from the constructor, before any window exists, so the repaint is skipped
    // then.
    if (GetSafeHwnd())
        Invalidate();
}

void FooButton::SetType(int kind)
{
    // All look flags are cleared first, so each kind sets only its own; kinds absent from the
    // switch, such as PushButton or CheckBox, leave them all false.
    m_dropDown = m_multi = m_static = m_hot = m_hyperlink = false;
    switch (kind) {
    case Static: m_static = true; break;
    case HotPushButton: m_hot = true; break;
    case PushButtonDropDown: m_dropDown = true; break;
    case HotPushButtonDropDown: m_dropDown = m_hot = true; break;
    case PushButtonMulti: m_multi = true; break;
    case HotPushButtonMulti: m_multi = m_hot = true; break;
    case HotCheckButton: m_hot = true; break;
    case Hyperlink: m_hyperlink = true; break;
    default: break;
    }
    // A kind beyond the table only clears the flags.
    if (kind >= Static && kind <= Hyperlink)
        m_kind = kind;
    // Only CheckButton and HotCheckButton keep their checked state across a change of kind; every
    // other kind is unchecked.
    if (kind != CheckButton && kind != HotCheckButton)
        m_checked = false;
    Repaint();
}

void FooButton::SetTextStyle(int style)
{
    m_textStyle = style;
    // None hides the text; only SingleLineCenter centres it, and only MultiLine wraps it.
    m_showText = style != None;
    m_centred = style == SingleLineCenter;
    m_multiLine = style == MultiLine;
    Repaint();
}

void FooButton::SetFocusStyle(int style)
{
    m_focusStyle = style;
    Repaint();
}

void FooButton::SetBitmap(int bitmapId, COLORREF transparent)
{
    m_bitmapId = bitmapId;
    m_transparent = transparent;
    Repaint();
}

void FooButton::SetGroup(const std::string& name)
{
    // The button is first removed from its old group, and that group is erased if it is left
    // empty. An empty name means no group.
    if (!m_group.empty()) {
        auto it = Groups().find(m_group);
        if (it != Groups().end()) {
            it->second.erase(this);
            if (it->second.empty())
                Groups().erase(it);
        }
    }
    m_group = name;
    if (!m_group.empty())
        Groups()[m_group].insert(this);
}

void FooButton::SetCheck(bool checked)
{
    // Kinds that are not check kinds ignore the call.
    if (!IsCheckKind(m_kind))
        return;
    m_checked = checked;
    // Checking a grouped button unchecks and repaints every other checked member. Unchecking
    // leaves the others alone, so a group may end with none checked.
    if (checked && !m_group.empty()) {
        for (FooButton* other : Groups()[m_group]) {
            if (other != this && other->m_checked) {
                other->m_checked = false;
                other->Repaint();
            }
        }
    }
    Repaint();
}

int FooButton::TrackMenu(HMENU menu)
{
    Repaint();
    if (!menu)
        return 0;
    CRect r;
    GetWindowRect(&r);
    HWND owner = ::GetParent(GetSafeHwnd());
    // The menu opens below the button's bottom-left corner, owned by the parent. TPM_RETURNCMD
    // makes the chosen command id the result, or 0 if none, instead of sending it.
    return static_cast<int>(::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, r.left, r.bottom, 0,
                                             owner, nullptr));
}

BOOL FooButton::OnEraseBkgnd(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    ::FillRect(dc->GetSafeHdc(), &client, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

void FooButton::OnSetFocus(CWnd*)
{
    // Focus changes alter the focus rectangle and the default frame, hence the repaint.
    Default();
    Repaint();
}

void FooButton::OnKillFocus(CWnd*)
{
    Default();
    Repaint();
}

void FooButton::OnLButtonDown(UINT, CPoint point)
{
    // For split buttons, a press in the rightmost kDropPartWidth pixels marks the drop part as
    // pressed. This happens before the default handling, so the owner's click handler can read it.
    if (m_multi) {
        CRect client;
        GetClientRect(&client);
        m_dropPartPressed = point.x >= client.right - kDropPartWidth;
    }
    Default();
}

void FooButton::OnLButtonUp(UINT, CPoint point)
{
    // Check kinds change state only when released inside the button, and before Default sends the
    // click, so the owner sees the new state. Radio and grouped buttons only ever check; the
    // others toggle.
    if (IsCheckKind(m_kind)) {
        CRect client;
        GetClientRect(&client);
        if (client.PtInRect(point)) {
            if (m_kind == Radio || !m_group.empty())
                SetCheck(true);
            else
                SetCheck(!m_checked);
        }
    }
    Default();
    // The owner read the drop-part flag in its click handler, which ran inside Default.
    m_dropPartPressed = false;
    Repaint();
}

void FooButton::OnMouseMove(UINT, CPoint)
{
    // Hot buttons ask for one WM_MOUSELEAVE per entry; m_mouseOver stops the request from
    // repeating on every move.
    if (m_hot && !m_mouseOver) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        ::TrackMouseEvent(&track);
        m_mouseOver = true;
        Repaint();
    }
    Default();
}

void FooButton::OnMouseLeave()
{
    m_mouseOver = false;
    // Leaving also cancels a pressed drop part, so a split button does not stay drawn as pressed.
    m_dropPartPressed = false;
    Repaint();
    Default();
}

BOOL FooButton::OnSetCursor(CWnd*, UINT, UINT)
{
    // Hyperlinks show the hand cursor, and TRUE stops further cursor handling.
    if (m_hyperlink) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

// A vertical blend from `top` to `bottom`.
void FooButton::FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom)
{
    TRIVERTEX vertices[2] = {};
    vertices[0].x = r.left;
    vertices[0].y = r.top;
    // COLORREF channels are 8-bit and TRIVERTEX channels 16-bit, so each is shifted up: 0xDC
    // becomes 0xDC00.
    vertices[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    vertices[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    vertices[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    vertices[1].x = r.right;
    vertices[1].y = r.bottom;
    vertices[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    vertices[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    vertices[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    GRADIENT_RECT mesh{0, 1};
    ::GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

void FooButton::DrawItem(LPDRAWITEMSTRUCT draw)
{
    HDC dc = draw->hDC;
    CRect item = draw->rcItem;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    const bool focused = (draw->itemState & ODS_FOCUS) != 0;
    const bool disabled = (draw->itemState & ODS_DISABLED) != 0;
    const bool boxKind = m_kind == CheckBox || m_kind == Radio;
    // Pushable kinds move their bitmap and text one pixel right and down while pressed, except
    // while the drop part is pressed.
    const bool shiftable = !boxKind && !m_static && !m_hyperlink && !m_dropPartPressed;

    // 1. Frame.
    if (!boxKind && !m_static && !m_hyperlink) {
        // Flat hot buttons without a gradient draw a frame only while hovered: raised, or sunken
        // while pressed.
        if (m_hot && !m_checked && !m_gradient) {
            if (m_mouseOver) {
                ::FillRect(dc, &item, ::GetSysColorBrush(m_checked ? COLOR_3DLIGHT : COLOR_BTNFACE));
                ::DrawEdge(dc, &item, selected ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            }
        } else {
            UINT state = DFCS_BUTTONPUSH;
            if (m_checked)
                state |= DFCS_CHECKED;
            // A split button never shows its whole face pushed; a pressed drop part gets its own
            // checked frame over the right 14 pixels.
            if (selected && !m_multi)
                state |= DFCS_PUSHED;
            if (disabled)
                state |= DFCS_INACTIVE;
            CRect frame = item;
            ::DrawFrameControl(dc, &frame, DFC_BUTTON, state);
            if (m_gradient) {
                // The gradient fills the face inside the frame, with a different bottom colour
                // while hovered.
                CRect face(item.left + 1, item.top + 1, item.right - 2, item.bottom - 2);
                FillGradient(dc, face, RGB(255, 255, 255), m_mouseOver ? RGB(0xDC, 0xDC, 0xDC) : RGB(0xC8, 0xC8, 0xD8));
            }
            if (m_multi && m_dropPartPressed) {
                CRect part(item.right - 14, item.top, item.right, item.bottom - 1);
                ::DrawFrameControl(dc, &part, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED);
            }
        }
    }

    CString text;
    GetWindowText(text);
    const bool hasText = m_showText && !text.IsEmpty();
    int textStart = item.left;

    // 2. Bitmap.
    if (m_bitmapId) {
        // The bitmap is loaded from the application's resources on each draw and deleted at the
        // end of this block.
        HBITMAP bitmap = ::LoadBitmap(AfxGetInstanceHandle(), MAKEINTRESOURCE(m_bitmapId));
        BITMAP info{};
        if (bitmap && ::GetObject(bitmap, sizeof info, &info)) {
            // A bitmap alone (no text, not a box kind) is centred; otherwise it sits 5 pixels from
            // the left. For example, a 16-pixel bitmap alone in a 100-pixel item starts at left +
            // 42.
            int x = (!hasText && !boxKind) ? item.left + (item.Width() - info.bmWidth) / 2 : item.left + 5;
            int y = item.top + (item.Height() - info.bmHeight) / 2;
            if (selected && shiftable) {
                ++x;
                ++y;
            }
            // Disabled bitmaps are drawn embossed by DrawState; enabled ones skip every pixel of
            // the colour m_transparent.
            if (disabled) {
                ::DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(bitmap), 0, x, y, info.bmWidth,
                            info.bmHeight, DST_BITMAP | DSS_DISABLED);
            } else {
                HDC source = ::CreateCompatibleDC(dc);
                HGDIOBJ old = ::SelectObject(source, bitmap);
                ::TransparentBlt(dc, x, y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth, info.bmHeight,
                                 m_transparent);
                ::SelectObject(source, old);
                ::DeleteDC(source);
            }
            // The glyph and text that follow start after the bitmap.
            textStart = x + info.bmWidth;
        }
        if (bitmap)
            ::DeleteObject(bitmap);
    }

    // 3. Check box and radio button glyphs.
    if (boxKind) {
        const int side = ::GetSystemMetrics(SM_CXSIZE) - 5;
        // The glyph gets a 5-pixel gap after a bitmap, or none without one, and is centred
        // vertically with a side of SM_CXSIZE less 5.
        const int x = textStart == item.left ? textStart : textStart + 5;
        CRect glyph(x, item.top + (item.Height() - side) / 2, x + side, item.top + (item.Height() - side) / 2 + side);
        UINT state = m_kind == CheckBox ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO;
        if (m_checked)
            state |= DFCS_CHECKED;
        if (selected)
            state |= DFCS_PUSHED;
        if (disabled)
            state |= DFCS_INACTIVE;
        ::DrawFrameControl(dc, &glyph, DFC_BUTTON, state);
        textStart = glyph.right;
    }

    // 4. Drop arrow and the split button's separator.
    if (m_dropDown || m_multi) {
        // The arrow moves one pixel down and right while pressed.
        const int shift = (selected || m_dropPartPressed) ? 1 : 0;
        COLORREF colour = m_hyperlink ? ::GetSysColor(COLOR_HOTLIGHT)
                                      : disabled ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_BTNTEXT);
        HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        // Lines of 5, 3 and 1 pixels from (right - 10, bottom - 8) down.
        const int ax = item.right - 10 + shift;
        const int ay = item.bottom - 8 + shift;
        for (int row = 0; row < 3; ++row) {
            ::MoveToEx(dc, ax + row, ay + row, nullptr);
            ::LineTo(dc, ax + 5 - row, ay + row);
        }
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
        // The etched separator left of the arrow shows only while the drop part is not pressed.
        if (m_multi && !m_dropPartPressed) {
            CRect separator(item.right - 15, item.top + 3, item.right - 13, item.bottom - 3);
            ::DrawEdge(dc, &separator, EDGE_ETCHED, BF_LEFT);
        }
    }

    // 5. Text.
    CRect textRect(textStart + (m_centred ? 0 : 5), item.top, item.right - (m_dropDown ? 6 : m_multi ? 12 : 0),
                   item.bottom);
    // The text area stops short of the arrow: by 6 pixels for drop-downs and 12 for split buttons.
    // Left-aligned text gets a 5-pixel indent.
    if (hasText) {
        if (selected && shiftable)
            textRect.OffsetRect(1, 1);
        UINT format = m_multiLine ? (DT_WORDBREAK | DT_WORD_ELLIPSIS)
                                  : (DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER);
        if (m_centred)
            format |= DT_CENTER;
        // Wrapped text is centred vertically by hand, since DT_VCENTER applies only to single
        // lines: a 40-pixel area holding 16 pixels of text moves the text down 12.
        if (m_multiLine) {
            CRect measured = textRect;
            ::DrawText(dc, text.GetString(), -1, &measured, format | DT_CALCRECT);
            textRect.top += std::max<LONG>(0, (textRect.Height() - measured.Height()) / 2);
        }
        HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        HFONT underlined = nullptr;
        // Hyperlinks draw with an underlined copy of the button's font, which is deleted after
        // drawing.
        if (m_hyperlink && font) {
            LOGFONT log{};
            ::GetObject(font, sizeof log, &log);
            log.lfUnderline = TRUE;
            underlined = ::CreateFontIndirect(&log);
        }
        HGDIOBJ oldFont = (underlined || font) ? ::SelectObject(dc, underlined ? underlined : font) : nullptr;
        ::SetBkMode(dc, TRANSPARENT);
        // Disabled text is drawn twice: a highlight copy one pixel down and right, then the grey
        // text over it.
        if (disabled) {
            CRect shadow = textRect;
            shadow.OffsetRect(1, 1);
            ::SetTextColor(dc, ::GetSysColor(COLOR_3DHILIGHT));
            ::DrawText(dc, text.GetString(), -1, &shadow, format);
            ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
        } else {
            ::SetTextColor(dc, m_hyperlink ? RGB(0, 0, 0xE0) : m_textColour);
        }
        ::DrawText(dc, text.GetString(), -1, &textRect, format);
        if (oldFont)
            ::SelectObject(dc, oldFont);
        if (underlined)
            ::DeleteObject(underlined);
    }

    // 6. Focus rectangle.
    if (m_focusStyle != NoFocus && !m_static && !m_hot && focused) {
        // Static and hot buttons never show a focus rectangle. It sits 4 pixels inside the area
        // from the text's start to the text area's right edge.
        CRect focus(textStart + 4, item.top + 4, textRect.right - 4, item.bottom - 4);
        ::DrawFocusRect(dc, &focus);
    }

    // 7. Default-button frame.
    if ((m_kind == PushButton || m_kind == PushButtonDropDown || m_kind == PushButtonMulti) &&
        m_focusStyle == DefaultFocus && focused && m_isDefault) {
        // Only push kinds that began as default buttons get this frame, and only when focused with
        // DefaultFocus. When pressed, it is a single dark frame shifted up-left and drawing ends.
        // Otherwise a dark frame encloses a bevel that is light on the top and left and dark on
        // the right and bottom.
        CRect frame = item;
        if (selected) {
            frame.OffsetRect(-1, -1);
            ::FrameRect(dc, &frame, ::GetSysColorBrush(COLOR_3DDKSHADOW));
            return;
        }
        ::FrameRect(dc, &frame, ::GetSysColorBrush(COLOR_3DDKSHADOW));
        frame.DeflateRect(1, 1);
        HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DHILIGHT));
        HPEN dark = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
        HGDIOBJ oldPen = ::SelectObject(dc, light);
        ::MoveToEx(dc, frame.left, frame.bottom - 1, nullptr);
        ::LineTo(dc, frame.left, frame.top);
        ::LineTo(dc, frame.right - 1, frame.top);
        ::SelectObject(dc, dark);
        ::LineTo(dc, frame.right - 1, frame.bottom - 1);
        ::LineTo(dc, frame.left - 1, frame.bottom - 1);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(light);
        ::DeleteObject(dark);
    }
}
