#pragma once
// The cell area of the grid: paints the cells of the current sheet through their cell types,
// repainting only what the redraw list holds, and turns keys, clicks, drags and the wheel into
// moves of the current cell and notifications.
#include "grid/CUGCell.h"
#include "grid/CUGRepaintList.h"
#include "platform/gdi/CBitmap.h"
#include "platform/mfc/CWnd.h"

#include <memory>
#include <utility>

class CUGCellType;
class CUGCtrl;
class CUGGridInfo;

class CUGGrid : public CWnd {
public:
    CUGGrid() = default;
    ~CUGGrid() override = default;

    void Attach(CUGCtrl* ctrl, CUGGridInfo* sheet)
    {
        m_ctrl = ctrl;
        m_GI = sheet;
    }
    void SetSheet(CUGGridInfo* sheet) { m_GI = sheet; }

    // Adds a cell to the pass that is running (or to the next one).
    void AddToPass(int col, long row);
    // Draws every cell of the redraw list now, on the window.
    void RedrawCells();
    // Marks every cell for the next pass.
    void AddAll();
    // After the view or the current cell moved: moves the pixels that stay and draws only what
    // came into view, the old and the new current cell.
    void Moved();
    int SetDoubleBufferMode(int mode);
    int GetDoubleBufferMode() const { return m_doubleBufferMode; }

    CUGRepaintList m_drawHint;
    int m_hasFocus = 0;
    // Turns of the drag loop that ran, and a bound tests set so it ends without input.
    long m_dragLoopTurns = 0;
    long m_dragLoopLimit = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void DrawCellsIntoDC(CDC* dc);
    void OnKeyDown(UINT key);
    void OnKeyUp(UINT key);
    void OnCharMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnChar(UINT ch);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    void OnLButtonDblClk(UINT flags, POINT point);
    void OnRButtonDown(UINT flags, POINT point);
    void OnRButtonUp(UINT flags, POINT point);
    void OnMouseMove(UINT flags, POINT point);
    // Hands a press (`updn` 1) or a release of a button at `point` to the type of the cell
    // under it, then to the grid's notification with whether the type took it; off the cells
    // only the notification hears of it, for column and row -1. A press first makes that cell
    // current, and with `captureForType` a type that takes it gets the mouse moves that follow.
    // Returns the cell.
    std::pair<int, long> Click(int (CUGCellType::*typeClick)(int, long, int, RECT*, POINT*),
                               void (CUGCtrl::*notice)(int, long, int, RECT*, POINT*, int), int updn, POINT point,
                               bool captureForType = false);
    void OnMouseWheel(short delta);
    void DragLoop(POINT point);
    void DragStep(POINT point);

    CUGCtrl* m_ctrl = nullptr;
    CUGGridInfo* m_GI = nullptr;
    int m_buttonDown = 0;
    int m_keyRepeatCount = 0;
    // The first byte of a double-byte character that came as two WM_CHARs, until its second.
    UINT m_pendingLead = 0;
    int m_cellTypeCapture = 0;
    int m_doubleBufferMode = 0;
    bool m_painting = false;
    std::unique_ptr<CBitmap> m_bitmap;
    CUGCell m_cell;
    RECT m_focusRect{-1, -1, -1, -1};
    // The view the pixels on screen show (-1 before the first full pass); a scroll moves the
    // pixels by the distance from there, whatever changed the view in between.
    int m_paintedLeftCol = -1;
    long m_paintedTopRow = -1;
};
