/*
 * Wraps a GDI bitmap handle in a CGdiObject. Each create or load call hands the new handle to
 * Attach and returns its result. The accessors read or rewrite the held handle directly, and
 * FromHandle wraps an existing handle through TempFromHandle.
 */
#pragma once
#include "platform/gdi/CGdiObject.h"
#include "platform/gdi/ResourceLoading.h"

class CDC;

class CBitmap : public CGdiObject {
public:
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(w, h, planes, bitsPerPixel, bits));
    }
    BOOL CreateBitmapIndirect(const BITMAP* bm)
    {
        // A null description gives FALSE before any bitmap is made; otherwise its size, planes,
        // depth and bits go straight to CreateBitmap.
        return bm && CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
    }
    BOOL CreateCompatibleBitmap(CDC* dc, int w, int h);
    // A bitmap of the program's resources, at its own size (FALSE when there is none).
    BOOL LoadBitmap(UINT id) { return Attach(::LoadBitmap(resources::ProgramModule(), reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id)))); }
    BOOL LoadBitmap(LPCSTR name) { return Attach(::LoadBitmap(resources::ProgramModule(), name)); }
    // Returns the byte count GetObject copied into out, zero on failure.
    int GetBitmap(BITMAP* out) const { return ::GetObject(m_hObject, sizeof(BITMAP), out); }
    LONG GetBitmapBits(LONG size, void* bits) const { return ::GetBitmapBits(static_cast<HBITMAP>(m_hObject), size, bits); }
    LONG SetBitmapBits(DWORD size, const void* bits) { return ::SetBitmapBits(static_cast<HBITMAP>(m_hObject), size, bits); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP bitmap) { return TempFromHandle<CBitmap>(bitmap); }
};
