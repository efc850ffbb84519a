#pragma once
// The map view: one window per open map, embedded in its frame. It owns the map (through its
// canvas, which is the map document's host) and hands its messages to the canvas: creation
// starts the blink thread, destruction stops and joins it and tells the shell, painting lays
// the map out and draws it off-screen before one copy, and the scroll bars, the wheel and the
// blink ticks are handled here, and so are the keys, the typed characters, the in-place editor's
// notices and the context menu's commands.
#include "mapview/MapCanvas.h"
#include "platform/mfc/CWnd.h"

class CChildView : public CWnd {
public:
    explicit CChildView(MapViewShell& shell);
    ~CChildView() override;

    MapCanvas& Canvas() { return m_canvas; }
    CMapDocument& Document() { return m_canvas.Document(); }
    MapLayout& Layout() { return m_canvas.Layout(); }

    // 1 in, 0 out, 2 reset.
    void Zoom(int mode) { m_canvas.Zoom(mode); }
    void EnsureVisible(const CTreeNode* node) { m_canvas.EnsureVisible(node); }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    LRESULT OnBlinkTick(WPARAM wParam, LPARAM lParam);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    UINT OnGetDlgCode();
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnImeChar(UINT ch, UINT repeat, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    LRESULT OnEditorDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnReleaseEditor(WPARAM wParam, LPARAM lParam);
    LRESULT OnCheckSelection(WPARAM wParam, LPARAM lParam);
    void OnContextCommand(UINT id);

    DECLARE_MESSAGE_MAP()

private:
    MapCanvas m_canvas;
};
