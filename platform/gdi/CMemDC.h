#pragma once
// A double-buffer device context: drawing goes into an off-screen bitmap over a rectangle of
// the target, which is copied back to the target when the memory DC is destroyed. Over a
// printing context it draws straight into the target and copies nothing.
#include "platform/gdi/CDC.h"

class CMemDC : public CDC {
public:
    // `rect` in the target's logical units, or null for the target's clip box. With `copy` the
    // target's pixels under the rectangle are copied in first; otherwise the rectangle is
    // filled with the target's background colour.
    explicit CMemDC(CDC* target, const RECT* rect = nullptr, bool copy = false);
    ~CMemDC() override;

    CMemDC* operator->() { return this; }
    operator CMemDC*() { return this; }
    const CRect& GetRect() const { return m_rect; }
    bool IsMemDC() const { return m_memDC; }

private:
    CBitmap m_bitmap;
    CBitmap* m_oldBitmap = nullptr;
    CDC* m_target = nullptr;
    CRect m_rect;
    bool m_memDC = false;
};
