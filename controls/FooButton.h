#pragma once
// A flat owner-drawn button of twelve kinds (push, hot-tracked, drop-down, split drop-down,
// check, radio, hyperlink ...) with an optional bitmap and an optional gradient face. A split
// button reports whether a press hit its drop part, so its owner can open a menu there.
#include "platform/mfc/CButton.h"

#include <string>

class FooButton : public CButton {
public:
    enum Type {
        Static = 0, PushButton, HotPushButton, PushButtonDropDown, HotPushButtonDropDown, PushButtonMulti,
        HotPushButtonMulti, CheckButton, HotCheckButton, CheckBox, Radio, Hyperlink,
    };
    enum TextStyle { None = 0, SingleLine, SingleLineCenter, MultiLine };
    enum FocusStyle { NoFocus = 0, NormalFocus, DefaultFocus };
    static constexpr int kDropPartWidth = 18;

    FooButton();
    ~FooButton() override;

    void SetType(int kind);
    int GetType() const { return m_kind; }
    void SetTextStyle(int style);
    void SetFocusStyle(int style);
    void SetBitmap(int bitmapId, COLORREF transparent = RGB(255, 0, 255));
    void SetCheck(bool checked);
    bool IsChecked() const { return m_checked; }
    void SetTextColor(COLORREF colour) { m_textColour = colour; }
    void SetGroup(const std::string& name);
    int TrackMenu(HMENU menu);

    bool IsMultiClicked() const { return m_dropPartPressed; }  // the drop part of a split button was hit
    bool IsHot() const { return m_mouseOver; }
    bool m_gradient = false;  // a vertical gradient face; owners set it directly

    // Kind flags (derived by SetType).
    bool m_dropDown = false, m_multi = false, m_static = false, m_hot = false, m_hyperlink = false;

    void DrawItem(LPDRAWITEMSTRUCT draw) override;

protected:
    void PreSubclassWindow() override;
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void Repaint();
    void MakeOwnerDrawn();
    static void FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom);

    int m_kind = PushButton;
    int m_textStyle = SingleLineCenter;
    int m_focusStyle = NoFocus;
    COLORREF m_textColour = 0;
    bool m_mouseOver = false;
    int m_bitmapId = 0;
    bool m_centred = true, m_multiLine = false, m_checked = false, m_showText = true;
    bool m_dropPartPressed = false;
    COLORREF m_transparent = RGB(255, 0, 255);
    bool m_isDefault = false;
    std::string m_group;
};
