// The attributes a device context keeps for drawing: colours, background mode, raster
// operation, text alignment, fill and stretch modes, character spacing and brush origin.
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/Gdi.h"

#include <utility>

using namespace gdi;

// ---------------------------------------------------------------------------------------------
// Attributes

COLORREF SetTextColor(HDC hdc, COLORREF color) { DC_OR(CLR_INVALID) std::swap(dc->state.textColor, color); return color; }
// Each function's DC_OR argument is what it returns when the handle names no device context:
// CLR_INVALID for colours, GDI_ERROR for alignment, 0 or FALSE elsewhere.
COLORREF GetTextColor(HDC hdc) { DC_OR(CLR_INVALID) return dc->state.textColor; }
COLORREF SetBkColor(HDC hdc, COLORREF color) { DC_OR(CLR_INVALID) std::swap(dc->state.bkColor, color); return color; }
COLORREF GetBkColor(HDC hdc) { DC_OR(CLR_INVALID) return dc->state.bkColor; }
int SetBkMode(HDC hdc, int mode)
{
    DC_OR(0)
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    // After the swap, mode holds the old value, which is what the setter returns.
    std::swap(dc->state.bkMode, mode);
    return mode;
}
int GetBkMode(HDC hdc) { DC_OR(0) return dc->state.bkMode; }
// Only values from R2_BLACK through R2_WHITE are stored; anything else returns 0 and leaves the
// mode unchanged.
int SetROP2(HDC hdc, int rop2)
{
    DC_OR(0)
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    std::swap(dc->state.rop2, rop2);
    return rop2;
}
int GetROP2(HDC hdc) { DC_OR(0) return dc->state.rop2; }
// Alignment, fill mode, stretch mode and character spacing are stored without range checks.
UINT SetTextAlign(HDC hdc, UINT align) { DC_OR(GDI_ERROR) std::swap(dc->state.textAlign, align); return align; }
UINT GetTextAlign(HDC hdc) { DC_OR(GDI_ERROR) return dc->state.textAlign; }
int SetPolyFillMode(HDC hdc, int mode) { DC_OR(0) std::swap(dc->state.polyFillMode, mode); return mode; }
int GetPolyFillMode(HDC hdc) { DC_OR(0) return dc->state.polyFillMode; }
int SetStretchBltMode(HDC hdc, int mode) { DC_OR(0) std::swap(dc->state.stretchMode, mode); return mode; }
int GetStretchBltMode(HDC hdc) { DC_OR(0) return dc->state.stretchMode; }
int SetTextCharacterExtra(HDC hdc, int extra) { DC_OR(0) std::swap(dc->state.textCharExtra, extra); return extra; }
// previous is optional; when given it receives the old origin before the new one is stored as
// passed.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* previous)
{
    DC_OR(FALSE)
    if (previous)
        *previous = dc->state.brushOrg;
    dc->state.brushOrg = POINT{x, y};
    return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, POINT* out) { DC_OR(FALSE) if (out) *out = dc->state.brushOrg; return TRUE; }
