#include "imaging/CImageIterator.h"

#include <algorithm>
#include <cstring>

CImageIterator::CImageIterator(CxImage* image) : ima(image)
{
    if (ima)
        IterImage = ima->GetBits(0);
}

BYTE* CImageIterator::SetY(LONG y)
{
    if (ima && IterImage && y >= 0 && y <= LONG(ima->GetHeight())) {
        Itj = y;
        IterImage = ima->GetBits(0) + size_t(ima->GetEffWidth()) * size_t(y);
    }
    return IterImage;
}

void CImageIterator::Upset()
{
    Itx = 0;
    if (!ima || !ima->IsValid())
        return;
    Itj = LONG(ima->GetHeight()) - 1;
    IterImage = ima->GetBits(0) + size_t(ima->GetEffWidth()) * size_t(Itj);
}

bool CImageIterator::PrevRow()
{
    if (!ima || --Itj < 0)
        return false;
    IterImage -= ima->GetEffWidth();
    return true;
}

void CImageIterator::SetRow(const BYTE* buffer, LONG n)
{
    if (!ima || !IterImage || !buffer || Itj < 0 || Itj >= LONG(ima->GetHeight()))
        return;
    LONG stride = LONG(ima->GetEffWidth());
    if (n < 0 || n > stride)
        n = stride;
    std::memcpy(IterImage, buffer, size_t(n));
}

void CImageIterator::GetRow(BYTE* buffer, LONG n)
{
    if (!ima || !IterImage || !buffer || n <= 0 || Itj < 0 || Itj >= LONG(ima->GetHeight()))
        return;
    std::memcpy(buffer, IterImage, size_t(std::min<LONG>(n, LONG(ima->GetEffWidth()))));
}
