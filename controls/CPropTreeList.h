#pragma once
// The scrolling list of the property tree: paints the rows through an off-screen bitmap, and
// takes the mouse (selection, expanding, check boxes, divider drags, activation) and the keys.
#include "platform/gdi/CBitmap.h"
#include "platform/mfc/CWnd.h"

class CPropTree;

class CPropTreeList : public CWnd {
public:
    static constexpr int kLine = 21;

    void SetPropOwner(CPropTree* tree) { m_pProp = tree; }
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void RecreateBackBuffer(int width, int height);
    void UpdateResize();
    void CheckVisibleFocus();

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnSize(UINT type, int cx, int cy);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    LRESULT OnImeChar(WPARAM wParam, LPARAM lParam);
    UINT OnGetDlgCode();
    void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void DrawDividerBar(int x);
    void ScrollTo(int position);
    // A character typed on the focused row: a text row opens its editor with the character as
    // its new text, as a cell of a worksheet does. False when the row takes no typing.
    bool TypeIntoFocusedItem(UINT message, WPARAM wParam, LPARAM lParam);

    CPropTree* m_pProp = nullptr;
    CBitmap m_BackBuffer;
    CSize m_BackBufferSize;
    BOOL m_bColDrag = FALSE;
    int m_nPrevCol = 0;
};
