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
    BYTE* GetRow() const { return IterImage; }
    LONG GetY() const { return Itj; }

private:
    LONG Itx = 0;
    LONG Ity = 0;
    LONG Stepx = 0;
    LONG Stepy = 0;
    BYTE* IterImage = nullptr;
    CxImage* ima = nullptr;
    LONG Itj = 0;
};
