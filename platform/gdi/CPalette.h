/*
 * Wraps a palette handle for SelectPalette; FromHandle gives borrowed temporary wrappers.
 */
#pragma once
#include "platform/gdi/CGdiObject.h"

class CPalette : public CGdiObject {
public:
    BOOL CreatePalette(const LOGPALETTE* log) { return Attach(::CreatePalette(log)); }
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
    static CPalette* FromHandle(HPALETTE palette) { return TempFromHandle<CPalette>(palette); }
};
