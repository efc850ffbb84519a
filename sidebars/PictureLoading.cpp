#include "sidebars/PictureLoading.h"

#include "platform/controls/CommCtrl.h"
#include "platform/gdi/Gdi.h"

#include <sqlite3.h>

#include <vector>

namespace sidebar {

RGBQUAD WhiteBackground()
{
    RGBQUAD white{};
    white.rgbRed = white.rgbGreen = white.rgbBlue = 255;
    return white;
}

std::unique_ptr<CxImage> DecodeStoredPicture(Query& q, const char* sql, const SqlParams& params, DWORD type)
{
    // The bytes are copied out and the statement ended before the picture is decoded: an open
    // statement holds the store's read lock, and a decode on a loader thread of low priority
    // can take long enough to make a writer's commit give up waiting for it. (The decoder also
    // takes a writable buffer; the statement's bytes are read-only.)
    std::vector<BYTE> copy;
    sqlite3_stmt* row = q.get_result(sql, params);
    if (row && q.next_row()) {
        const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(row, 0));
        const int size = sqlite3_column_bytes(row, 0);
        if (bytes && size > 0)
            copy.assign(bytes, bytes + size);
    }
    q.release_result();
    if (copy.empty())
        return nullptr;
    auto picture = std::make_unique<CxImage>(copy.data(), static_cast<DWORD>(copy.size()), type);
    if (!picture->IsValid())
        picture.reset();
    return picture;
}

void PlaceThumbnailSquare(CWnd& window, CImageList& images, int slot, int size, const CRect& box, CxImage& picture,
                          COLORREF frame)
{
    CClientDC screen(&window);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap square;
    square.CreateCompatibleBitmap(&screen, size, size);
    CBitmap* old = memory.SelectObject(&square);
    memory.FillSolidRect(0, 0, size, size, RGB(255, 255, 255));
    picture.Draw(memory.GetSafeHdc(), box.left, box.top, box.Width(), box.Height());
    if (frame != CLR_NONE) {
        CBrush brush(frame);
        CRect all(0, 0, size, size);
        memory.FrameRect(&all, &brush);
    }
    memory.SelectObject(old);
    images.Replace(slot, &square, nullptr);
}

void InsertPictureRow(CListCtrl& list, int index, const CString& label, LPARAM id)
{
    // Text, picture and id in one insert: every change of the list lays it out again.
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<char*>(label.GetString());
    item.iImage = index;
    item.lParam = id;
    list.InsertItem(&item);
}

} // namespace sidebar
