/*
 * Declares the owner-drawn button: public setters change its state and may repaint, protected
 * virtual drawing steps can be overridden, and private members hold the two images, the cached
 * parent background and the per-paint state copied from the draw item.
 */
#pragma once
// A bitmap push button drawn by its owner: hover tracking (flat), six state colours, a
// tooltip, check-box behaviour, a drop-down menu and a web address. Bitmaps are drawn through
// masks made from a transparent colour, and with transparent drawing the parent's own pixels
// show through as the background.
#include "platform/mfc/CButton.h"
#include "platform/mfc/CToolTipCtrl.h"

class CButtonST : public CButton {
public:
    // Results of SetBitmaps and SetPressedStyle.
    static constexpr DWORD BTNST_OK = 0;
    // Non-zero results mean failure; SetColor also returns BTNST_INVALIDRESOURCE for a bad slot
    // index.
    static constexpr DWORD BTNST_INVALIDRESOURCE = 1;
    static constexpr DWORD BTNST_FAILEDMASK = 2;
    static constexpr DWORD BTNST_INVALIDPRESSEDSTYLE = 6;
    // Stand-ins for the out bitmap: a darker or a grey copy of the in bitmap.
    static constexpr INT_PTR BTNST_AUTO_DARKER = -3;
    // SetBitmaps compares these negative values with the handle's integer value; they are never
    // used as real handles.
    static constexpr INT_PTR BTNST_AUTO_GRAY = -2;
    // Colour slots.
    enum { BTNST_COLOR_BK_IN, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT, BTNST_COLOR_BK_FOCUS,
           // BTNST_MAX_COLORS is the slot count; SetDefaultColors assumes the background and
           // foreground slots alternate.
           BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };
    // The pressed offsets are (1,1) for LEFTRIGHT and (0,2) for TOPBOTTOM.
    enum { BTNST_PRESSED_LEFTRIGHT = 0, BTNST_PRESSED_TOPBOTTOM = 1 };
    // HORIZ puts the image left of the caption, VERT above it, and HORIZ_RIGHT right of it; with
    // no caption the image is centred across.
    enum { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2 };

    CButtonST();
    ~CButtonST() override;

    DWORD SetBitmaps(UINT bitmapIn, COLORREF transparentIn, UINT bitmapOut = 0, COLORREF transparentOut = 0);
    DWORD SetBitmaps(HBITMAP bitmapIn, COLORREF transparentIn, HBITMAP bitmapOut = nullptr, COLORREF transparentOut = 0);
    void SetTooltipText(LPCSTR text, BOOL activate = TRUE);
    void DrawTransparent(BOOL repaint = FALSE);
    DWORD SetCheck(int check, BOOL repaint = TRUE);
    // Reads the same locally kept state that BM_GETCHECK returns.
    int GetCheck() const { return m_checked ? 1 : 0; }
    DWORD SetPressedStyle(int style, BOOL repaint = TRUE);
    DWORD SetDefaultColors(BOOL repaint = TRUE);
    DWORD SetColor(int index, COLORREF colour, BOOL repaint = TRUE);
    void SetFlat(BOOL flat = TRUE, BOOL repaint = TRUE);
    void SetAlign(int align, BOOL repaint = TRUE);
    void SetMenu(HMENU menu, HWND owner);
    void SetURL(LPCSTR url);

    BOOL IsMouseOver() const { return m_mouseOver; }
    BOOL IsCheckBox() const { return m_isCheckBox; }
    BOOL IsDefaultButton() const { return m_isDefault; }
    CToolTipCtrl& Tooltip() { return m_tooltip; }

    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual DWORD OnDrawBackground(CDC* dc, CRect* rect);
    virtual DWORD OnDrawBorder(CDC* dc, CRect* rect);
    virtual void DrawTheBitmap(CDC* dc, BOOL hasCaption, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);
    virtual void DrawTheText(CDC* dc, LPCSTR text, RECT* item, CRect* caption, BOOL pressed, BOOL disabled);

    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnKillFocus(CWnd* next);
    void OnActivate(UINT state, CWnd* other, BOOL minimised);
    void OnEnable(BOOL enable);
    void OnCancelMode();
    UINT OnGetDlgCode();
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    BOOL OnClicked();
    HBRUSH CtlColor(CDC* dc, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    // One image state: the bitmap with its size and the mask made from transparent. FreeResources
    // deletes both and resets the slot.
    struct Image {
        HBITMAP bitmap = nullptr;
        int width = 0;
        int height = 0;
        HBITMAP mask = nullptr;
        COLORREF transparent = 0;
    };

    void FreeResources(BOOL checkForNull = TRUE);
    void CancelHover();
    void Repaint();
    void PrepareImageRect(BOOL hasCaption, RECT* item, CRect* caption, BOOL pressed, int width, int height,
                          CRect* image) const;
    void PaintBackgroundFromParent(CDC* dc);
    void DropBackground();
    static HBITMAP CreateTintedCopy(HBITMAP source, COLORREF transparent, bool grey);

    // When set, a disabled button draws its image embossed.
    BOOL m_showDisabledBitmap = TRUE;
    int m_xMargin = 3;
    int m_yMargin = 3;
    // The default is the same offset as BTNST_PRESSED_LEFTRIGHT.
    CPoint m_pressedOffset{1, 1};
    BOOL m_flat = TRUE;
    BOOL m_mouseOver = FALSE;
    BOOL m_drawTransparent = FALSE;
    // Pressed, focused and disabled are refreshed at the start of each DrawItem and read by the
    // drawing helpers.
    BOOL m_pressed = FALSE;
    BOOL m_focused = FALSE;
    BOOL m_disabled = FALSE;
    BOOL m_isDefault = FALSE;
    BOOL m_isCheckBox = FALSE;
    int m_align = ST_ALIGN_HORIZ;
    BOOL m_drawFlatFocus = FALSE;
    COLORREF m_colours[BTNST_MAX_COLORS] = {};
    HWND m_menuOwner = nullptr;
    // Set only while OnClicked's popup menu is open.
    BOOL m_menuShown = FALSE;
    HMENU m_menu = nullptr;
    HCURSOR m_cursor = nullptr;
    CToolTipCtrl m_tooltip;
    // The cached parent pixels; the DC keeps its original bitmap in m_backgroundOld so
    // DropBackground can select it back.
    HDC m_backgroundDC = nullptr;
    HBITMAP m_backgroundBitmap = nullptr;
    HGDIOBJ m_backgroundOld = nullptr;
    BOOL m_checked = FALSE;
    char m_url[260] = {};
    Image m_images[2];  // in (pressed or hovered), out (normal)
};
