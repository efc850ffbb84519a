#pragma once
// The tab strip: one row of trapezoid tabs with optional close and scroll buttons, drawn by
// itself (window class "ATL_MyCustomTabCtrl"). It keeps the tabs, selects, highlights, renames,
// moves and copies them, shows tooltips, and tells its parent about every user action with a
// WM_NOTIFY carrying a CustomTabNotify record.
//
// The source is split by concern: CCustomTabCtrl.cpp holds the model, the operations and the
// input; CCustomTabCtrlLayout.cpp the geometry, scrolling and docking; CCustomTabCtrlPaint.cpp
// the drawing and the theme look.
#include "docking/CCustomTabCtrlItem.h"
#include "docking/CThemeUtil.h"
#include "platform/mfc/CEdit.h"
#include "platform/mfc/CToolTipCtrl.h"
#include "platform/mfc/CWnd.h"

#include <array>
#include <memory>
#include <vector>

// Style bits (low word of the window style).
constexpr DWORD TabStyleFixedWidth = 0x1;
constexpr DWORD TabStyleFourButtons = 0x2;
constexpr DWORD TabStyleAutoHideButtons = 0x4;
constexpr DWORD TabStyleToolTips = 0x8;
constexpr DWORD TabStyleMultiHighlight = 0x10;
constexpr DWORD TabStyleEditLabels = 0x20;
constexpr DWORD TabStyleDragMove = 0x40;
constexpr DWORD TabStyleDragCopy = 0x80;
constexpr DWORD TabStyleCloseButton = 0x100;
constexpr DWORD TabStyleButtonsFarEnd = 0x200;
constexpr DWORD TabStyleTop = 0x400;
constexpr DWORD TabStyleVertical = 0x800;

// Hit codes: 0..n-1 is a tab.
constexpr int TabHitFirst = -1;
constexpr int TabHitPrev = -2;
constexpr int TabHitNext = -3;
constexpr int TabHitLast = -4;
constexpr int TabHitClose = -5;
constexpr int TabHitNowhere = -6;

// Notification codes besides NM_CLICK, NM_DBLCLK and NM_RCLICK.
constexpr UINT TabNotifyOutOfMemory = static_cast<UINT>(-1);
constexpr UINT TabNotifyRDblClk = static_cast<UINT>(-6);
constexpr UINT TabNotifySelChanged = 0;
constexpr UINT TabNotifyHighlightChanged = 1;
constexpr UINT TabNotifyItemMoved = 2;
constexpr UINT TabNotifyItemCopied = 3;
constexpr UINT TabNotifyLabelEdit = 4;

// Results: 0 or an index for success, these for failure.
constexpr int TabResultOutOfMemory = -1;
constexpr int TabResultBadIndex = -2;
constexpr int TabResultNoLabelEditing = -3;
constexpr int TabResultNoHighlighting = -4;
constexpr int TabResultNotSelected = -5;
constexpr int TabResultEditorOpen = -6;
constexpr int TabResultLabelTooLong = -7;
constexpr int TabResultNoToolTips = -8;
constexpr int TabResultToolTipFailed = -9;
constexpr int TabResultVertical = -10;

// The longest label in bytes (code page 936).
constexpr int kTabLabelMax = 59;

// What the strip sends with WM_NOTIFY. The record is zero before it is filled; label, data,
// rectangle and flags are filled only for a tab (item 0 or more). The label is cut at a whole
// character so it always fits its field with the terminator.
struct CustomTabNotify {
    NMHDR hdr;
    int item = 0;             // tab index or hit code
    char label[60] = {};
    DWORD_PTR data = 0;
    RECT labelRect{};
    POINT point{};            // client coordinates of the mouse; 0, 0 where the action has none
    BOOL selected = FALSE;
    BOOL highlighted = FALSE;
};

// Button states, one each for previous, next, first, last and close.
enum ButtonState { ButtonHidden = 0, ButtonNormal = 1, ButtonHot = 2, ButtonPressed = 3 };
enum TabButton { TabButtonPrev = 0, TabButtonNext, TabButtonFirst, TabButtonLast, TabButtonClose, TabButtonCount };

// Layout operations (each re-measures and re-places the tabs).
enum TabLayoutOp {
    TabLayoutPrev = 0,
    TabLayoutNext = 1,
    TabLayoutShowItem = 2,
    TabLayoutRefit = 3,
    TabLayoutFirst = 4,
    TabLayoutLast = 5,
    TabLayoutEditor = 6,
    TabLayoutClosePressed = 7,
};

class CCustomTabCtrl : public CWnd {
public:
    static constexpr const char* kClassName = "ATL_MyCustomTabCtrl";

    CCustomTabCtrl();
    ~CCustomTabCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // ---- the model ----
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int GetCurSel() const { return m_selected; }
    int InsertItem(int index, LPCSTR label, DWORD_PTR data = 0);
    int DeleteItem(int index);
    int SetCurSel(int index, BOOL mouse = FALSE, BOOL ctrl = FALSE);
    int HighlightItem(int index, BOOL mouse = FALSE, BOOL ctrl = FALSE);
    int GetItemText(int index, CString& label) const;
    int SetItemText(int index, LPCSTR label);
    int GetItemData(int index, DWORD_PTR& data) const;
    int SetItemData(int index, DWORD_PTR data);
    int MoveItem(int from, int to, BOOL mouse = FALSE);
    int CopyItem(int from, int to, BOOL mouse = FALSE);
    int EditLabel(int index, BOOL mouse = FALSE);
    int SetItemTooltipText(int item, LPCSTR text);
    void SetControlFont(const LOGFONT& font, BOOL redraw = TRUE);
    int HitTest(CPoint point) const;
    // The cursors a drag shows; a drag starts only while the matching one is held. The strip
    // takes ownership and destroys them.
    void SetDragCursors(HCURSOR move, HCURSOR copy);

    // ---- what layout and input left (for the frame, tests and the painter) ----
    const CCustomTabCtrlItem* GetItem(int index) const;
    int GetFirstVisible() const { return m_firstVisible; }
    ButtonState GetButtonState(TabButton button) const { return m_buttons[button]; }
    int GetPressed() const { return m_pressed; }
    int GetDragTarget() const { return m_dragTarget; }
    bool IsEditing() const { return m_editor.GetSafeHwnd() != nullptr; }
    HWND GetEditor() const { return m_editor.GetSafeHwnd(); }
    CToolTipCtrl* GetToolTips() { return m_tooltip.GetSafeHwnd() ? &m_tooltip : nullptr; }
    // A button's rectangle for hit testing and its tool (client coordinates; empty when hidden).
    CRect GetButtonRect(TabButton button) const;
    BOOL IsThemed() const { return m_themeBitmaps[0] != nullptr; }
    // Runs one layout operation (the scroll buttons and the frame's code call these).
    void Layout(TabLayoutOp op, int item = -1);

    // The built-in glyphs: six 8 x 7 cells (first, previous, next, last, close, block); true
    // where the cell's pixel belongs to the glyph.
    static bool GlyphPixel(int cell, int x, int y);
    // A copy's label: the first "base (n)" (or "base(n)") from 2 up that no tab carries.
    CString MakeCopyLabel(const CString& source) const;

    BOOL PreTranslateMessage(MSG* msg) override;
    void PreSubclassWindow() override;

    // ---- messages ----
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSizeParent(WPARAM, LPARAM lParam);
    LRESULT OnThemeChanged(WPARAM, LPARAM);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnEditUpdate();

private:
    // ---- band geometry (CCustomTabCtrlLayout.cpp) ----
    struct Band {
        int length = 0;     // along the strip
        int thickness = 0;  // h
        int button = 0;     // b = h - 3
    };
    Band GetBand() const;
    void Measure();
    void UpdateButtons(const Band& band);
    int ButtonAreaLength(const Band& band) const;
    int TabsStart(const Band& band) const;
    int UsableEnd(const Band& band) const;
    int LastRightFrom(int first, const Band& band) const;
    void Place(const Band& band);
    void BuildCorners(CCustomTabCtrlItem& item, int h) const;
    CRect BandButtonRect(TabButton button, const Band& band) const;
    void PlaceEditor(const Band& band);
    void UpdateToolRects(const Band& band);
    CPoint ToBand(CPoint client) const;
    CRect ToClient(const CRect& band) const;
    bool HitItem(const CCustomTabCtrlItem& item, CPoint bandPoint) const;

    // ---- painting (CCustomTabCtrlPaint.cpp) ----
    void PaintBand(CDC& dc, const Band& band);
    void PaintTab(CDC& dc, const CCustomTabCtrlItem& item, int h);
    void PaintButton(CDC& dc, TabButton button, const Band& band);
    void PaintGlyph(CDC& dc, int cell, const CRect& r, COLORREF colour);
    void TakeThemeLook();
    void DropThemeLook();

    // ---- model helpers (CCustomTabCtrl.cpp) ----
    bool ValidIndex(int index) const { return index >= 0 && index < GetItemCount(); }
    LRESULT Notify(UINT code, int item, CPoint point);
    void Refresh();  // refit and repaint
    void SyncTools();
    void MouseDown(int hit, UINT flags, CPoint point);
    void ReleaseButtons();
    void ScrollOnce(int hit);
    bool RunEditorLoop();
    void CommitEdit();
    void CancelEdit();
    void FreeTheme();
    CFont& BoldFont() { return m_fontBold; }

    std::vector<std::unique_ptr<CCustomTabCtrlItem>> m_items;
    int m_selected = -1;
    int m_firstVisible = 0;
    int m_dragTarget = TabHitNowhere;
    int m_pressed = TabHitNowhere;
    std::array<ButtonState, TabButtonCount> m_buttons{};
    std::array<CString, 5> m_buttonTips;  // tips of the buttons, by -hit - 1
    DWORD m_lastScrollTick = 0;
    CFont m_font;
    CFont m_fontBold;
    std::array<COLORREF, 4> m_glyphColours{};
    CThemeUtil m_theme;
    std::array<HBITMAP, 2> m_themeBitmaps{};       // left- and right-pointing button images
    std::array<MARGINS, 2> m_themeMargins{};
    std::array<int, 2> m_themeLayouts{};
    HCURSOR m_cursorMove = nullptr;
    HCURSOR m_cursorCopy = nullptr;
    CToolTipCtrl m_tooltip;
    std::vector<UINT_PTR> m_toolIds;  // the tools given to m_tooltip
    CEdit m_editor;
    CString m_oldLabel;          // the label before the editor opened
    int m_totalLength = 0;       // the measured tabs' length
    bool m_tracking = false;     // a WM_MOUSELEAVE is requested
    bool m_leaveEditor = false;  // the editor loop ends

    DECLARE_MESSAGE_MAP()
};
