#pragma once
// The base of the left bar's plain list panes (templates, saved searches): a list box of
// word-wrapped rows with 32 x 32 icons and the 10-point "新宋体" font filling the pane. A double
// click on a row asks the main frame for the pane's request (WM_FRAME_REQUEST with the pane's
// code and the row's data).
#include "controls/CListBoxST.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWnd.h"
#include "sidebars/DeferredFill.h"

#include <initializer_list>
#include <vector>

class IconListPane : public CWnd {
public:
    // Whether creating the pane fills it from the store (the default). A holder that fills it
    // once the store is up turns this off, so the store is not read twice.
    void SetFillOnCreate(bool fill) { m_fillOnCreate = fill; }
    // Fills the pane from the store when it is first shown, or when its rows are first read;
    // a pane shown already is filled at once. Until then it is empty.
    void FillWhenShown() { m_fill.Defer(*this); }
    // Runs the fill FillWhenShown left, if it has not run yet.
    void FillNow() { m_fill.Run(); }
    bool FillPending() const { return m_fill.Pending(); }
    static constexpr UINT kListId = 6550;
    static constexpr DWORD kListStyle = 0x50000061;  // child, visible, notify, owner-drawn rows with strings
    static constexpr UINT WM_FRAME_REQUEST = 0x5B1;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Where requests go; the application's main window unless set.
    void SetFrameWindow(HWND frame) { m_frame = frame; }

    CListBoxST& List() { return m_list; }
    // The rows' texts and data, in order.
    CString RowText(int row);
    DWORD_PTR RowData(int row)
    {
        FillNow();
        return m_list.GetItemData(row);
    }
    int RowCount()
    {
        FillNow();
        return m_list.GetSafeHwnd() ? m_list.GetCount() : 0;
    }

protected:
    // `requestCode`: what a double click asks the frame for; `icons`: the icon resources, in
    // image order.
    IconListPane(WPARAM requestCode, std::initializer_list<UINT> icons);
    // Fills the list from the store once the window is there.
    virtual void Fill() = 0;
    void AddRow(const CString& text, int image, DWORD_PTR data);

    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    void OnShowWindow(BOOL show, UINT status);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnListDblClk();
    DECLARE_MESSAGE_MAP()

private:
    HWND RequestWindow() const;
    void LoadIcons();

    WPARAM m_requestCode = 0;
    std::vector<UINT> m_iconIds;
    CListBoxST m_list;
    CImageList m_icons;
    CFont m_font;
    HWND m_frame = nullptr;
    bool m_fillOnCreate = true;
    DeferredFill m_fill{[this] { Fill(); }};
};
