/*
 * Setters are virtual and return the label, so calls chain, e.g.
 * label.SetText(t).SetFontBold(TRUE). All drawing state sits in the private members, which OnPaint
 * reads on each paint.
 */
#pragma once
// A static control whose text, colours, font, border, background (solid or a gradient of at
// most 100 bands), blinking, 3D text, rotation and link behaviour are set through chained
// setters.
#include "platform/mfc/CStatic.h"

#include <vector>

// Sent whenever notification is on, whatever the link style.
constexpr UINT NM_LINKCLICK = 0x8200;  // WM_NOTIFY code of a click with notification on

class CLabel : public CStatic {
public:
    enum LinkStyle { LinkNone = 0, HyperLink, MailLink };
    enum FlashType { None = 0, Text, Background };
    enum BackFillMode { Normal = 0, Gradient };

    CLabel();
    ~CLabel() override;

    // end and kind matter only for Gradient; Normal fills with start.
    virtual CLabel& SetBkColor(COLORREF start, COLORREF end = 0, int kind = Normal);
    virtual CLabel& SetTextColor(COLORREF colour);
    virtual CLabel& SetText(const CString& text);
    virtual CLabel& SetFontBold(BOOL bold);
    virtual CLabel& SetFontName(const CString& face, BYTE charSet = ANSI_CHARSET);
    virtual CLabel& SetFontUnderline(BOOL set);
    virtual CLabel& SetFontItalic(BOOL set);
    virtual CLabel& SetFontSize(int points);
    virtual CLabel& SetSunken(BOOL set);
    virtual CLabel& SetBorder(BOOL set);
    virtual CLabel& SetTransparent(BOOL set);
    virtual CLabel& FlashText(BOOL activate);
    virtual CLabel& FlashBackground(BOOL activate);
    virtual CLabel& SetLink(BOOL link, BOOL notifyParent);
    virtual CLabel& SetLinkCursor(HCURSOR cursor);
    virtual CLabel& SetText3D(BOOL set, int direction = 0);
    virtual CLabel& SetRotationAngle(UINT angle, BOOL rotation);
    virtual CLabel& Set3DHighlightColor(COLORREF colour);
    virtual CLabel& SetLogFont(const LOGFONT& font);
    virtual CLabel& SetMailLink(BOOL enable, BOOL notifyParent);
    virtual CLabel& SetLinkUrl(const CString& url);

    const LOGFONT& LogFont() const { return m_logFont; }
    const CString& LabelText() const { return m_text; }
    // FALSE is the off phase, in which flashing text takes the background colour.
    BOOL BlinkPhase() const { return m_blinkPhase; }

    // The bands of the gradient background: each rectangle with its colour.
    struct Band {
        RECT rect;
        COLORREF colour;
    };
    // maxBands caps the count; narrower rectangles get one band per pixel.
    static std::vector<Band> GradientBands(const RECT& r, COLORREF start, COLORREF end, int maxBands = 100);

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    // Erasing is skipped because OnPaint fills the whole client itself; a transparent label relies
    // on the parent redraw from UpdateSurface.
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void ReconstructFont();
    void UpdateSurface();
    void StopTimer();

    COLORREF m_textColour;
    COLORREF m_highlightColour = RGB(255, 255, 255);
    HBRUSH m_defaultBrush = nullptr;
    // Null in gradient mode.
    HBRUSH m_backBrush = nullptr;
    // The source for every rebuild of m_font.
    LOGFONT m_logFont{};
    HFONT m_font = nullptr;
    BOOL m_blinkPhase = FALSE;
    BOOL m_timerRunning = FALSE;
    int m_link = LinkNone;
    BOOL m_transparent = FALSE;
    BOOL m_3d = FALSE;
    BOOL m_notify = FALSE;
    BOOL m_rotated = FALSE;
    int m_flash = None;
    HCURSOR m_linkCursor = nullptr;
    // 0 draws the highlight up-left, anything else down-right.
    int m_3dDirection = 0;
    int m_backKind = Normal;
    COLORREF m_endColour = 0;
    COLORREF m_startColour = 0;
    CString m_url;
    CString m_text;
};
