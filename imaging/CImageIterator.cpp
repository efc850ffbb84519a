/*
 * Keeps a pointer to one stored row of a CxImage, rows lying GetEffWidth bytes apart, and copies
 * bytes into or out of that row. Upset puts it on the last stored row, height minus one, and each
 * PrevRow steps one stride back toward row 0.
 */
#include "imaging/CImageIterator.h"

#include <algorithm>
#include <cstring>

CImageIterator::CImageIterator(CxImage* image) : m_image(image)
{
    if (m_image)
        m_row = m_image->GetBits(0);
}

BYTE* CImageIterator::SetY(LONG y)
{
    if (m_image && m_row && y >= 0 && y <= LONG(m_image->GetHeight())) {
        m_y = y;
        m_row = m_image->GetBits(0) + size_t(m_image->GetEffWidth()) * size_t(y);
    }
    return m_row;
}

void CImageIterator::Upset()
{
    m_x = 0;
    if (!m_image || !m_image->IsValid())
        return;
    m_y = LONG(m_image->GetHeight()) - 1;
    m_row = m_image->GetBits(0) + size_t(m_image->GetEffWidth()) * size_t(m_y);
}

bool CImageIterator::PrevRow()
{
    // m_y drops before the test, so past row 0 it stays -1 with m_row unmoved, and SetRow and
    // GetRow then do nothing.
    if (!m_image || --m_y < 0)
        return false;
    m_row -= m_image->GetEffWidth();
    return true;
}

void CImageIterator::SetRow(const BYTE* buffer, LONG n)
{
    if (!m_image || !m_row || !buffer || m_y < 0 || m_y >= LONG(m_image->GetHeight()))
        return;
    LONG stride = LONG(m_image->GetEffWidth());
    if (n < 0 || n > stride)
        n = stride;
    std::memcpy(m_row, buffer, size_t(n));
}

void CImageIterator::GetRow(BYTE* buffer, LONG n)
{
    if (!m_image || !m_row || !buffer || n <= 0 || m_y < 0 || m_y >= LONG(m_image->GetHeight()))
        return;
    std::memcpy(buffer, m_row, size_t(std::min<LONG>(n, LONG(m_image->GetEffWidth()))));
}
