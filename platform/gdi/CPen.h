/*
 * Wraps a pen handle; a created pen is owned and deleted with the wrapper.
 */
#pragma once
#include "platform/gdi/CGdiObject.h"

class CPen : public CGdiObject {
public:
    CPen() = default;
    /* Creation failure is silent here: the pen then holds no handle, which GetSafeHandle shows. */
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }

    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(const LOGPEN* log) { return Attach(::CreatePenIndirect(log)); }
    int GetLogPen(LOGPEN* out) const { return ::GetObject(m_hObject, sizeof(LOGPEN), out); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN pen) { return TempFromHandle<CPen>(pen); }
};
