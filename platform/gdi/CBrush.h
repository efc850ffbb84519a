/*
 * Wraps a GDI brush handle. Each Create call builds a solid, hatched, pattern, packed-DIB, logical
 * or system-colour brush and returns what Attach reports. The colour, hatch and bitmap
 * constructors call these but drop that result, so a failed creation shows only when the handle is
 * tested afterwards.
 */
#pragma once
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CGdiObject.h"

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
    explicit CBrush(CBitmap* bitmap) { CreatePatternBrush(bitmap); }

    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
    // A null bitmap yields FALSE without creating a brush; otherwise the bitmap converts to its
    // HBITMAP for the call.
    BOOL CreatePatternBrush(CBitmap* bitmap) { return bitmap && Attach(::CreatePatternBrush(*bitmap)); }
    BOOL CreateDIBPatternBrush(const void* packedDib, UINT usage) { return Attach(::CreateDIBPatternBrushPt(packedDib, usage)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* log) { return Attach(::CreateBrushIndirect(log)); }
    // A brush of its own in a system colour (unlike GetSysColorBrush's shared one).
    BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(GetSysColor(index))); }
    int GetLogBrush(LOGBRUSH* out) const { return ::GetObject(m_hObject, sizeof(LOGBRUSH), out); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH brush) { return TempFromHandle<CBrush>(brush); }
};
