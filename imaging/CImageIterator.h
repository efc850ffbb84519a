#pragma once
// Walks the rows of an image for the codecs: rows are stored bottom first, so a
// decoder writing a picture top down starts with Upset() and moves with PrevRow().
#include "imaging/CxImage.h"

class CImageIterator {
public:
    explicit CImageIterator(CxImage* image);

    BYTE* SetY(LONG y);
    void Upset();
    bool PrevRow();
    // Copies n bytes into the current row (clamped to the row stride; negative n
    // means the whole stride).
    void SetRow(const BYTE* buffer, LONG n);
    // Copies min(n, row stride) bytes out of the current row.
    void GetRow(BYTE* buffer, LONG n);
    BYTE* GetRow() const { return m_row; }
    LONG GetY() const { return m_y; }

private:
    LONG m_x = 0;
    LONG m_y = 0;
    LONG m_stepX = 0;
    LONG m_stepY = 0;
    BYTE* m_row = nullptr;
    CxImage* m_image = nullptr;
};
