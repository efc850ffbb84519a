#pragma once
// The check-box cell type: the cell's number shown as a box (or radio mark) with its label
// beside it, toggled by a press inside the box, a double click or the space bar.
#include "grid/CUGCell.h"
#include "grid/CUGCellType.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"

// Extended style bits of a check-box cell.
constexpr long UGCT_CHECKBOX3DRECESS = 0x100;
constexpr long UGCT_CHECKBOX3DRAISED = 0x200;
constexpr long UGCT_CHECKBOXROUND = 0x400;
constexpr long UGCT_CHECKBOXUSEALIGN = 0x800;
constexpr long UGCT_CHECKBOXCHECKMARK = 0x1000;
constexpr long UGCT_CHECKBOX3STATE = 0x2000;
constexpr long UGCT_CHECKBOXDISABLED = 0x4000;

// With UGCT_CHECKBOXUSEALIGN, this alignment bit puts the box at the top of the cell.
constexpr short UGCT_CHECKBOXALIGNTOP = 8;

// The cell-type notification sent with the new value whenever a box changes.
constexpr long UGCT_CHECKBOXSET = 53;

class CUGCheckBoxType : public CUGCellType {
public:
    CUGCheckBoxType();

    const char* GetName() override;
    const UGGUID* GetGUID() override;
    int OnLClicked(int col, long row, int updn, RECT* rect, POINT* point) override;
    int OnDClicked(int col, long row, RECT* rect, POINT* point) override;
    int OnCharDown(int col, long row, UINT* vcKey) override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void GetBestSize(CDC* dc, CSize* size, CUGCell* cell) override;

    // The box of a cell of the given rectangle, style and alignment at the given scale.
    static RECT BoxRect(const RECT& cell, long style, short align, double scale);

private:
    // False when the cell can't be toggled (read-only or disabled).
    bool CanToggle(int col, long row);
    void Toggle(int col, long row);
    void DrawFrame(CDC* dc, RECT* box, long style, int selected);
    void DrawMark(CDC* dc, const RECT& box, long style, double value, int selected);

    CPen m_shadowPen;
    CPen m_lightPen;
    CPen m_facePen;
    CBrush m_patternBrush;
    bool m_hasPattern = false;
    CUGCell m_scratch;
};
