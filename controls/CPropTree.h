#pragma once
// A property sheet: a scrolling list of labelled values arranged as a tree of categories and
// properties, with a draggable divider between the label and value columns and a description
// pane under the list. The parent hears of insertions, deletions, commits, focus changes,
// expanding, divider drags, value clicks and check boxes by WM_NOTIFY (PropTreeNotify); a
// non-zero reply vetoes the deletions, expansions, drags and activations it is asked about.
#include "controls/CPropTreeInfo.h"
#include "controls/CPropTreeItem.h"
#include "controls/CPropTreeList.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CWnd.h"

// Notification codes.
constexpr int PTN_INSERTITEM = -1101;
constexpr int PTN_DELETEITEM = -1102;
constexpr int PTN_ITEMCHANGED = -1105;
constexpr int PTN_SELCHANGE = -1107;
constexpr int PTN_ITEMEXPANDING = -1108;
constexpr int PTN_COLUMNCLICK = -1109;
constexpr int PTN_PROPCLICK = -1110;
constexpr int PTN_CHECKCLICK = -1112;

// Hit-test results.
constexpr LONG HTPROPTREE_NOWHERE = 1;
constexpr LONG HTPROPTREE_LABEL = 50;
constexpr LONG HTPROPTREE_COLUMN = 51;
constexpr LONG HTPROPTREE_EXPAND = 52;
constexpr LONG HTPROPTREE_ATTRIBUTE = 53;
constexpr LONG HTPROPTREE_CHECKBOX = 54;

struct PropTreeNotify {
    NMHDR hdr;
    CPropTreeItem* pItem;
};

class CPropTree : public CWnd {
public:
    static constexpr UINT kListId = 100;
    static constexpr UINT kInfoId = 65535;
    static constexpr int kDividerSlop = 5;

    CPropTree();
    ~CPropTree() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    CPropTreeItem* AddItem(CPropTreeItem* item, CPropTreeItem* parent = nullptr);
    void Refresh();
    LRESULT DeleteItem(CPropTreeItem* item);
    void DeleteAllItems();
    void SetFocusedItem(CPropTreeItem* item);
    CPropTreeItem* GetFocusedItem() const { return m_pFocus; }
    void EnsureVisible(CPropTreeItem* item);
    CPropTreeItem* FindItemAt(const POINT& point);
    LONG HitTest(const POINT& point);
    void SetColumn(LONG x);
    LONG GetColumn() const { return m_Origin.x; }
    void SelectItems(CPropTreeItem* item, BOOL select = TRUE);
    void RefreshItems(CPropTreeItem* item = nullptr);
    void UpdateMoveAllItems();
    CPropTreeItem* GetRootItem() { return &m_Root; }
    BOOL IsItemVisible(CPropTreeItem* item) const;
    void ShowInfoText(BOOL show);
    void SetInfoHeight(LONG height);
    LONG GetInfoHeight() const { return m_nInfoHeight; }
    BOOL IsDisableInput() const { return m_bDisableInput; }
    void DisableInput(BOOL disable = TRUE) { m_bDisableInput = disable; }

    static CFont* GetNormalFont();
    static CFont* GetBoldFont();

    // For the list and the items.
    LRESULT SendNotify(int code, CPropTreeItem* item = nullptr);
    LONG GetScrollOffset() const { return m_ScrollPos; }
    void SetScrollOffset(LONG offset) { m_ScrollPos = offset; }
    CPropTreeItem* GetVisibleList() const { return m_pVisbleList; }
    void ClearVisibleList() { m_pVisbleList = nullptr; m_pLastVisible = nullptr; }
    void AddToVisibleList(CPropTreeItem* item);
    // Lays the rows out (the visible list and every row's rectangles) without drawing.
    void LayoutItems();
    CPropTreeList& GetList() { return m_List; }
    CWnd* GetCtrlParent() { return &m_List; }
    // Focus moves by the keyboard: focus, bring into view, select alone, notify.
    void FocusItemByKey(CPropTreeItem* item);
    // After an expand or collapse: a focused item no longer drawn loses the focus.
    void CheckFocusStillVisible();
    // Toggles an item's expanded flag unless the parent vetoes it.
    BOOL ToggleExpand(CPropTreeItem* item);
    CPropTreeItem* FirstVisible() const { return m_pVisbleList; }
    CPropTreeItem* LastVisible() const;
    CPropTreeItem* PreviousVisible(CPropTreeItem* item) const;

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnEnable(BOOL enable);
    LRESULT OnSysColorChange(WPARAM, LPARAM);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ResizeChildren();
    void Delete(CPropTreeItem* item, LRESULT& veto);

    CPropTreeList m_List;
    CPropTreeInfo m_Info;
    BOOL m_bShowInfo = TRUE;
    LONG m_nInfoHeight = 50;
    CPropTreeItem m_Root;
    CPropTreeItem* m_pVisbleList = nullptr;
    CPropTreeItem* m_pLastVisible = nullptr;
    CPropTreeItem* m_pFocus = nullptr;
    CPoint m_Origin{100, 0};
    LONG m_ScrollPos = 0;
    UINT m_nLastUID = 1;
    BOOL m_bDisableInput = FALSE;
    bool m_fontsHeld = false;
};
