#pragma once
// The page selector's model, layout and mouse handling: one page window shown at a time above,
// a caption line with the selected page's name, a draggable divider, a stack of large buttons
// (image and caption) and a row of compact buttons (image only, caption as tooltip). Dragging
// the divider moves buttons between the stack and the row; a double click on it moves all of
// them one way. Measuring and drawing are virtual; the drawing bodies here are empty
// (OutlookTabCtrl draws).
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CToolTipCtrl.h"
#include "platform/mfc/CWnd.h"

#include <functional>
#include <memory>
#include <vector>

constexpr LRESULT kOutlookHitDivider = 0xFFF0;

class OutlookTabCtrlBase : public CWnd {
public:
    struct Item {
        HWND page = nullptr;
        int largeImage = -1;
        int compactImage = -1;
        CString caption;
        CRect button{0, 0, 0, 0};
        BYTE compact = 0;
        BYTE visible = 1;
        BYTE disabled = 0;
    };
    using HITEM = Item*;
    // What the mouse is over or pressed on: nothing, the divider, the menu button, or an item.
    using Target = INT_PTR;
    static constexpr Target kTargetNone = 0;
    static constexpr Target kTargetDivider = 1;
    static constexpr Target kTargetMenu = 2;
    static Target TargetOf(HITEM item) { return reinterpret_cast<Target>(item); }

    struct ButtonState {
        bool selected = false;
        bool hot = false;
        bool pressed = false;
    };

    OutlookTabCtrlBase();
    ~OutlookTabCtrlBase() override;

    BOOL Create(CWnd* parent, DWORD style, const RECT& rect, UINT id);
    // Each list given replaces the kept one by a copy; null leaves that one.
    void SetImageLists(CImageList* large, CImageList* compact, CImageList* largeDisabled, CImageList* compactDisabled);
    // Large and compact pictures made only when a button of that kind is first drawn: until then
    // the layout reckons with the sizes given here. Each maker runs once, just before the first
    // such button is painted, and hands its list over with SetImageLists.
    void SetImageListsWhenDrawn(CSize large, std::function<void()> makeLarge, CSize compact,
                                std::function<void()> makeCompact);
    // Whether the pictures of the large (or compact) buttons are still to be made.
    bool ImagesPending(bool large) const { return static_cast<bool>(large ? m_makeLarge : m_makeCompact); }
    HITEM AddItem(HWND page, LPCSTR caption, int largeImage, int compactImage);
    void ShowMenuButton(bool show) { m_menuButton = show ? 1 : 0; }
    void SetButtonsAlign(int align) { m_compactAlign = align; }
    void ShowFewerButtons();
    int GetLargeButtonCount() const;
    int GetCompactButtonCount() const;
    void SetLargeButtonCount(int count);
    void Update();
    void RecalcLayout();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // The item at that position; null for a position outside the items.
    HITEM GetItemHandle(int index) const;
    void SelectItem(HITEM item);
    HITEM GetSelectedItem() const { return m_selected; }
    Target HitTest(CPoint client) const;
    Target GetHotTarget() const { return m_hot; }
    Target GetPressedTarget() const { return m_pressed; }
    void GetButtonLookOf(HITEM item, bool* highlighted, bool* pushed);

    // After layout (client coordinates).
    const CRect& GetCaptionRect() const { return m_rectCaption; }
    const CRect& GetPageRect() const { return m_rectPage; }
    const CRect& GetDividerRect() const { return m_rectDivider; }
    const CRect& GetMenuButtonRect() const { return m_rectMenu; }
    const CRect& GetLargeArea() const { return m_rectLarge; }
    const CRect& GetCompactRow() const { return m_rectCompact; }
    CToolTipCtrl* GetToolTip() const { return m_toolTip; }

    BOOL PreTranslateMessage(MSG* msg) override;

    // ---- the measuring and drawing hooks, in their order ----
    virtual bool CreateToolTip() { return true; }
    virtual int GetBorderWidth() { return 1; }
    virtual int GetCaptionHeight();
    virtual int GetDividerHeight() { return 7; }
    virtual int GetLargeButtonHeight();
    virtual int GetCompactRowHeight();
    virtual int GetCompactButtonWidth();
    virtual void GetButtonLook(const ButtonState& state, bool* highlighted, bool* pushed);
    virtual void DrawButtonBackground(CDC&, const ButtonState&, const CRect&) {}
    virtual void DrawCaption(CDC&, const CRect&) {}
    virtual void DrawBorder(CDC&) {}
    virtual void DrawDivider(CDC&, const CRect&) {}
    virtual void DrawMenuButton(CDC&, const CRect&) {}
    virtual void DrawLargeButton(CDC&, HITEM, bool separator) {}
    virtual void DrawCompactButton(CDC&, HITEM) {}
    virtual void OnMenuButtonClick(const CRect&) {}
    virtual bool CanSelectItem(HITEM) { return true; }
    virtual void OnItemSelected(HITEM) {}

    void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params);
    void OnNcPaint();
    void OnPaint();
    LRESULT OnNcHitTest(CPoint screen);
    BOOL OnSetCursor(CWnd*, UINT hit, UINT);
    void OnSize(UINT, int, int);
    void OnNcLButtonDown(UINT hit, CPoint screen);
    void OnNcLButtonDblClk(UINT hit, CPoint screen);
    void OnMouseMove(UINT, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT, CPoint point);
    void OnLButtonUp(UINT, CPoint point);
    void OnCaptureChanged(CWnd* wnd);

protected:
    ButtonState StateOf(HITEM item) const;
    ButtonState StateOf(Target target) const;
    int VisibleCount() const;
    int TextHeight(CFont& font);
    void SetFonts(HFONT caption, HFONT button);
    static void RecordSize(CImageList& list, int& width, int& height);
    // Runs the pending maker of the large or compact pictures, if there is one.
    void MakePendingImages(bool large);

    HITEM m_selected = nullptr;
    Target m_hot = kTargetNone;
    Target m_pressed = kTargetNone;
    CToolTipCtrl* m_toolTip = nullptr;
    std::vector<std::unique_ptr<Item>> m_items;
    int m_compactAlign = 0;
    CRect m_rectClient{0, 0, 0, 0};
    CRect m_rectCaption{0, 0, 0, 0};
    CRect m_rectPage{0, 0, 0, 0};
    CRect m_rectDivider{0, 0, 0, 0};
    CRect m_rectMenu{0, 0, 0, 0};
    CRect m_rectLarge{0, 0, 0, 0};
    CRect m_rectCompact{0, 0, 0, 0};
    HITEM m_firstLarge = nullptr;
    HITEM m_lastLarge = nullptr;
    BYTE m_border = 0;
    BYTE m_captionShown = 1;
    BYTE m_dividerDraggable = 1;
    BYTE m_menuButton = 1;
    UINT_PTR m_hoverTimer = 0;
    CPoint m_dragStart;
    int m_dragStartLarge = 0;
    CImageList m_large;
    CImageList m_compactList;
    CImageList m_largeDisabled;
    CImageList m_compactDisabled;
    int m_largeWidth = 0, m_largeHeight = 0;
    int m_compactWidth = 0, m_compactHeight = 0;
    int m_largeDisabledWidth = 0, m_largeDisabledHeight = 0;
    int m_compactDisabledWidth = 0, m_compactDisabledHeight = 0;
    CFont m_fontCaption;
    CFont m_fontButton;
    std::function<void()> m_makeLarge;
    std::function<void()> m_makeCompact;

    DECLARE_MESSAGE_MAP()
};
