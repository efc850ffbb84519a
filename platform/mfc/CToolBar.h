#pragma once
// The framework's toolbar: a control bar whose window is a toolbar control. Its buttons come
// from a toolbar resource (LoadToolBar) or SetButtons; a click reaches the frame as WM_COMMAND
// and runs through the same routing as a menu command; at idle time each button asks the
// command's update handlers whether it is enabled or checked; tips come from the frame
// (TTN_GETDISPINFO). Floating and docking are not provided: the bar stays on its frame's edge.
#include "platform/mfc/CControlBar.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CToolBarCtrl.h"

constexpr UINT ID_SEPARATOR = 0;

// A button's style as the framework gives it: the control's button style in the low word and its
// state in the high word, with TBBS_DISABLED standing for "not enabled".
constexpr UINT TBBS_BUTTON = TBSTYLE_BUTTON;
constexpr UINT TBBS_SEPARATOR = TBSTYLE_SEP;
constexpr UINT TBBS_CHECKBOX = TBSTYLE_CHECK;
constexpr UINT TBBS_GROUP = TBSTYLE_GROUP;
constexpr UINT TBBS_CHECKGROUP = TBSTYLE_CHECKGROUP;
constexpr UINT TBBS_DROPDOWN = TBSTYLE_DROPDOWN;
constexpr UINT TBBS_AUTOSIZE = TBSTYLE_AUTOSIZE;
constexpr UINT TBBS_CHECKED = static_cast<UINT>(TBSTATE_CHECKED) << 16;
constexpr UINT TBBS_PRESSED = static_cast<UINT>(TBSTATE_PRESSED) << 16;
constexpr UINT TBBS_DISABLED = static_cast<UINT>(TBSTATE_ENABLED) << 16;
constexpr UINT TBBS_HIDDEN = static_cast<UINT>(TBSTATE_HIDDEN) << 16;
constexpr UINT TBBS_INDETERMINATE = static_cast<UINT>(TBSTATE_INDETERMINATE) << 16;
constexpr UINT TBBS_WRAPPED = static_cast<UINT>(TBSTATE_WRAP) << 16;

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;

    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    // `ctrlStyle` goes to the toolbar control (TBSTYLE_), `style` holds the window style in its high
    // word and the bar style (CBRS_) in its low word; `borders` are the space left around the
    // buttons on each side, besides the etched CBRS_BORDER_ edges.
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = TBSTYLE_FLAT, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                  const RECT& borders = RECT{0, 0, 0, 0}, UINT id = AFX_IDW_TOOLBAR);

    // Buttons, sizes and pictures from a registered toolbar resource.
    BOOL LoadToolBar(UINT id);
    BOOL LoadToolBar(LPCSTR name);  // MAKEINTRESOURCE ids only
    // Buttons for the ids (ID_SEPARATOR makes a separator), pictures in order of the others.
    BOOL SetButtons(const UINT* ids, int count);
    // The pictures of the buttons: a strip of pictures of the size SetSizes gave, light grey
    // (192, 192, 192) showing the bar through. The bar keeps its own copy.
    BOOL SetBitmap(HBITMAP strip);
    void SetSizes(SIZE button, SIZE image);

    int GetCount() const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    void GetItemRect(int index, LPRECT rect) const;
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    CToolBarCtrl& GetToolBarCtrl() const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    void OnNcPaint();

private:
    RECT m_borders{0, 0, 0, 0};
    SIZE m_sizeButton{23, 22};
    SIZE m_sizeImage{16, 15};
    CImageList m_strip;  // the pictures of SetBitmap / LoadToolBar
    mutable CToolBarCtrl m_ctrl;  // a view of this window through the control's messages

    RECT BorderSizes() const;  // the non-client space on each side
    bool ButtonAt(int index, TBBUTTON& button) const;
    void SetState(int index, BYTE state);

    friend class CToolCmdUI;

    DECLARE_MESSAGE_MAP()
};
