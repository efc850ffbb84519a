#pragma once
// The arrow cell type: one or two small arrows pointing left or right in the middle of the
// cell, in the cell's text colour. It has no input behaviour of its own.
#include "grid/CUGCellType.h"

// Extended style bits of an arrow cell, tested in this order; no bit is one right arrow.
constexpr long UGCT_ARROWRIGHT = 0x10;
constexpr long UGCT_ARROWLEFT = 0x20;
constexpr long UGCT_ARROWDRIGHT = 0x40;
constexpr long UGCT_ARROWDLEFT = 0x80;

class CUGArrowType : public CUGCellType {
public:
    CUGArrowType();

    const char* GetName() override;
    const UGGUID* GetGUID() override;
    void OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current) override;
    void GetBestSize(CDC* dc, CSize* size, CUGCell* cell) override;

private:
    void DrawStrokes(CDC* dc, int cx, int cy, long style);
    void DrawFilled(CDC* dc, const RECT& rect, long style, COLORREF colour);
};
