/*
 * Holds up to sixteen picture buttons laid out in a grid of 22-pixel cells. GetHeight sizes the
 * item from the column count at its width, and Draw places the cells and records their rectangles.
 * ButtonAt and OnClick hit-test against those rectangles, so a button can be clicked only after it
 * has been drawn in palette mode.
 */
#include "sidebars/CDirectUIItemButtons.h"

#include "imaging/CxImageFormat.h"
#include "imaging/CxMemFile.h"
#include "platform/base/Resources.h"
#include "platform/gdi/Gdi.h"
#include "sidebars/CWndDirectUI.h"
#include "sidebars/SideBarMessages.h"

#include <algorithm>

// The count is clamped to 0..16, so every loop over m_count stays inside the fixed arrays.
CDirectUIItemButtons::CDirectUIItemButtons(int count)
    : CDirectUIItem(CString(), -1, 0), m_count(std::clamp(count, 0, kMaxButtons))
{
}

// For example, a width of 200 gives (200 - 20 - 22) / 22 = 7 columns; any width below 42 gives 0.
int CDirectUIItemButtons::Columns(int width) { return std::max(0, (width - 20 - kCell) / kCell); }

int CDirectUIItemButtons::Rows(int count, int width)
{
    // A column too narrow for one button still measures as one column, so the item keeps a
    // sane height instead of dividing by zero.
    const int columns = std::max(1, Columns(width));
    // Ceiling division: 10 buttons over 7 columns need 2 rows.
    return (count + columns - 1) / columns;
}

int CDirectUIItemButtons::GetHeight(CDC&, int, int width)
{
    m_rows = Rows(m_count, width);
    // The height is recomputed from the width on every call, unlike the cached base height; 2 rows
    // give 2 * 22 + 32 = 76 pixels.
    m_height = m_rows * kCell + 32;
    return m_height;
}

void CDirectUIItemButtons::Draw(CDC& dc, const CRect& rect, int listMode)
{
    m_rect = rect;
    // All rectangles are emptied first, so buttons not drawn this time, whether in another mode or
    // in a column with no room, cannot be clicked.
    for (CRect& r : m_buttonRects)
        r.SetRectEmpty();
    const CRect inner(rect.left + 10, rect.top + 10, rect.right - 10, rect.bottom - 10);
    const int columns = Columns(rect.Width());
    if (listMode != 2 || columns == 0)
        return;
    for (int i = 0; i < m_count; ++i) {
        const int x = inner.left + (i % columns) * kCell;
        const int y = inner.top + (i / columns) * kCell;
        m_buttonRects[i] = CRect(x, y, x + kCell, y + kCell);
        if (m_images[i] && m_images[i]->IsValid())
            m_images[i]->Draw(dc.GetSafeHdc(), x + 4, y + 4, 16, 16);
    }
}

int CDirectUIItemButtons::ButtonAt(int x, int y) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_buttonRects[i].PtInRect(CPoint(x, y)))
            return i;
    return -1;
}

int CDirectUIItemButtons::OnClick(CWndDirectUI& host, int x, int y, int, int)
{
    const int index = ButtonAt(x, y);
    // A value below 1 makes a button that sends nothing.
    if (index >= 0 && m_values[index] >= 1)
        if (HWND notify = host.NotifyWindow())
            ::PostMessage(notify, sidebar::WM_FORWARD_TO_VIEW, static_cast<WPARAM>(m_values[index]), 0);
    return 0;
}

BOOL CDirectUIItemButtons::LoadImageFromMemory(int index, const BYTE* bytes, int size, int type, int value)
{
    if (index < 0 || index >= m_count)
        return FALSE;
    // The value and a fresh empty picture replace the slot's old ones before any check, so even a
    // failed load takes away the previous picture.
    m_values[index] = value;
    m_images[index] = std::make_unique<CxImage>();
    if (type != 2 || !bytes || size <= 0)
        return FALSE;
    CxMemFile file(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    return m_images[index]->Decode(&file, CxImageFormat::Unknown) ? TRUE : FALSE;
}

namespace {

// A picture drawn in code: rendered on magenta, which then becomes transparent.
std::unique_ptr<CxImage> RenderDrawn(const resources::Source& source)
{
    // A source with no size is rendered at 16 by 16.
    const int w = source.size.cx > 0 ? source.size.cx : 16;
    const int h = source.size.cy > 0 ? source.size.cy : 16;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
    RECT all{0, 0, w, h};
    ::FillRect(dc, &all, magenta);
    ::DeleteObject(magenta);
    source.draw(dc, w, h);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    auto image = std::make_unique<CxImage>();
    const bool made = image->CreateFromHBITMAP(bitmap);
    ::DeleteObject(bitmap);
    if (!made)
        return nullptr;
    // Only exactly magenta pixels get alpha 0, so any magenta the drawing itself uses becomes
    // transparent as well.
    image->AlphaCreate();
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            if (image->GetPixelColor(x, y).rgbRed == 255 && image->GetPixelColor(x, y).rgbGreen == 0 &&
                image->GetPixelColor(x, y).rgbBlue == 255)
                image->AlphaSet(x, y, 0);
    return image;
}

} // namespace

BOOL CDirectUIItemButtons::LoadImageFromResource(int index, UINT resourceId, int type, int value)
{
    if (index < 0 || index >= m_count)
        return FALSE;
    const resources::Entry* entry = resources::Find(nullptr, resources::Name("PNG"), resources::Name(resourceId));
    // Only a drawn source with type 2 goes through RenderDrawn; if the render fails, the slot
    // still gets an empty picture and FALSE is returned.
    if (entry && !entry->sources.empty() && entry->sources.front().draw && type == 2) {
        m_values[index] = value;
        m_images[index] = RenderDrawn(entry->sources.front());
        if (!m_images[index])
            m_images[index] = std::make_unique<CxImage>();
        return m_images[index]->IsValid() ? TRUE : FALSE;
    }
    std::optional<std::vector<BYTE>> bytes;
    if (entry && !entry->sources.empty())
        bytes = resources::ReadBytes(entry->sources.front());
    // With no entry or no readable bytes, the value is stored with an empty picture and FALSE is
    // returned.
    if (!bytes) {
        LoadImageFromMemory(index, nullptr, 0, 0, value);
        return FALSE;
    }
    return LoadImageFromMemory(index, bytes->data(), static_cast<int>(bytes->size()), type, value);
}

