#pragma once
// The card list: one window that draws a vertical run of titled, collapsible groups of
// windowless items, in one column or in flowing columns, scrolls them, hit-tests and routes
// the mouse and the keyboard to them, and opens real edit windows over a line or a title only
// while one is edited. Its owner (the left bar's palettes, the sticky-notes window) fills it and
// receives its card commands (WM_CARD_COMMAND) and the slider's moves.
#include "controls/CBitmapSlider.h"
#include "controls/CInPlaceEdit3.h"
#include "sidebars/CDirectUIGroup.h"
#include "sidebars/CDirectUIItemButtons.h"
#include "sidebars/CDirectUIItemEdit.h"
#include "sidebars/CDirectUIItemStatic.h"
#include "sidebars/DeferredFill.h"

#include "platform/mfc/CWnd.h"

#include <functional>
#include <memory>
#include <vector>

class CWndDirectUI : public CWnd {
public:
    static constexpr const char* kClassName = "ATL_WND_QUICKNOTE";
    static constexpr int kFlowingColumns = 9;
    static constexpr int kColumnWidth = 306;
    static constexpr int kColumnCell = 316;
    static constexpr UINT kSliderId = 1111;

    CWndDirectUI();
    ~CWndDirectUI() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    BOOL CreateSlider();

    int AddGroup(const CString& title);
    int AddItem(int groupId, CDirectUIItem* item);
    int AddNewItem(int groupId, const CString& text, int commandId);
    CDirectUIGroup* FindGroup(int id) const;
    int FindGroupIdByTitle(const CString& text) const;
    int SetGroupTitle(int id, const CString& text);
    int DeleteGroup(int id);
    int ExpandGroup(int id, BOOL expand);
    void RemoveAllGroups();
    int RemoveCurrentItem();
    CDirectUIGroup* GetNextGroup() const;
    CDirectUIGroup* GetPrevGroup() const;
    CDirectUIItem* GetNextItem() const;
    CDirectUIItem* GetPrevItem() const;
    void SetListMode(int mode);
    void ResetCurrent();
    void EndEdit();
    void BeginEditGroupTitle();
    void ActivateItem(CDirectUIItem* item);
    void Redraw();

    // Content the owner fills only when the list is first shown (or first asked for): `fill`
    // runs once, on the first WM_SHOWWINDOW that shows the list, at once when the list is shown
    // already, or at the first FillNow. Until then the list is empty.
    void FillOnFirstShow(std::function<void()> fill);
    // Runs the pending fill now, if there is one; the owner calls it before it reads the content.
    void FillNow();
    bool FillPending() const { return m_fill.Pending(); }

    // Owner settings.
    void SetSliderHiding(int hide) { m_sliderHiding = hide; }
    void SetColumnLayout(int layout) { m_columnLayout = layout; }
    // Where open requests, favourite deletions and palette clicks go; the application's main
    // window unless set.
    void SetNotifyWindow(HWND window) { m_notify = window; }
    HWND NotifyWindow() const;

    // State for the owner.
    int GetListMode() const { return m_listMode; }
    int ColumnCount() const { return m_columnCount; }
    int ContentHeight() const { return m_contentHeight; }
    int ScrollPosition() const { return m_scroll; }
    bool ScrollBarShown() const { return m_scrollShown; }
    CDirectUIGroup* CurrentGroup() const { return m_currentGroup; }
    CDirectUIItem* CurrentItem() const { return m_currentItem; }
    CDirectUIGroup* HoveredGroup() const { return m_hoverGroup; }
    CDirectUIItem* HoveredItem() const { return m_hoverItem; }
    void SetCurrent(CDirectUIGroup* group, CDirectUIItem* item);
    void SetHovered(CDirectUIGroup* group, CDirectUIItem* item) { m_hoverGroup = group; m_hoverItem = item; }
    const std::vector<std::unique_ptr<CDirectUIGroup>>& Groups() const { return m_groups; }
    CDirectUIGroup* GroupOf(const CDirectUIItem* item) const;
    // The open title editor; none once its window has gone, whoever destroyed it.
    CInPlaceEdit3* TitleEditor() const;
    void ForgetTitleEditor() { m_titleEditor = nullptr; m_titleEditorWindow = nullptr; }
    void DestroyTitleEditor();
    CBitmapSlider& Slider() { return m_slider; }
    bool SliderDragging() const { return m_sliderDragging != 0; }

    // Lays the groups out for a client of this size and gives the content height; the paint
    // and the tests use it.
    int Layout(CDC& dc, int width);
    // The left edges of the columns for a client `width` wide (one entry in one column), and
    // the width of each.
    static std::vector<int> ColumnLefts(int width, int columnLayout, int* columnWidth);
    // The group and item under a point of the client area.
    CDirectUIGroup* GroupAt(CPoint client, CDirectUIItem** item) const;
    void ScrollTo(int position);
    // Makes the item the current one (and its group the current group) and repaints.
    void MakeCurrent(CDirectUIItem* item);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
    void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    LRESULT OnSliderMoving(WPARAM wParam, LPARAM lParam);
    LRESULT OnSliderMoved(WPARAM wParam, LPARAM lParam);
    LRESULT OnImeChar(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SendCard(WPARAM code, LPARAM lParam);
    void UpdateScrollBar(int clientHeight);
    void PlaceEditors();
    void ButtonDown(CPoint point, bool* ended);
    bool PassCharToEditor(UINT message, WPARAM ch, LPARAM flags, bool filter);
    CDirectUIItemEdit* CurrentEdit() const;
    CDirectUIItemEdit* FirstLine(CDirectUIGroup* group) const;
    void DeleteGroupAt(size_t index);

    int m_nextGroupId = 0;
    int m_sliderHiding = 0;
    int m_columnLayout = 0;
    int m_columnCount = 1;
    CDirectUIGroup* m_currentGroup = nullptr;
    CDirectUIItem* m_currentItem = nullptr;
    CBitmapSlider m_slider;
    int m_sliderDragging = 0;
    CInPlaceEdit3* m_titleEditor = nullptr;
    HWND m_titleEditorWindow = nullptr;
    CDirectUIItem* m_hoverItem = nullptr;
    CDirectUIGroup* m_hoverGroup = nullptr;
    int m_listMode = 4;
    HCURSOR m_hand = nullptr;
    std::vector<std::unique_ptr<CDirectUIGroup>> m_groups;
    int m_scroll = 0;
    int m_contentHeight = 0;
    bool m_scrollShown = false;
    HWND m_notify = nullptr;
    DeferredFill m_fill;
};
