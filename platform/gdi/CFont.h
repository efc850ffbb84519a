/*
 * Wraps a font handle. Each Create member passes the platform's new handle to Attach, which stores
 * it and returns TRUE, or returns FALSE and leaves the wrapper as it was when creation yields
 * null. GetLogFont fills a LOGFONT from the held font, and FromHandle returns a temporary wrapper
 * that the caller must not delete.
 */
#pragma once
#include "platform/gdi/CGdiObject.h"

class CDC;

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* log) { return Attach(::CreateFontIndirect(log)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR face)
    {
        return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                   outPrecision, clipPrecision, quality, pitchAndFamily, face));
    }
    // Height in tenths of a point, at the DC's resolution (the screen's when dc is null).
    BOOL CreatePointFont(int pointSizeTenths, LPCSTR face, CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* log, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* out) const { return ::GetObject(m_hObject, sizeof(LOGFONT), out); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT font) { return TempFromHandle<CFont>(font); }
};
