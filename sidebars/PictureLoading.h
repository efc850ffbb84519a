#pragma once
// What the side panes' picture loaders share: decoding a picture stored in the library,
// the white a thumbnail is fitted on, the square a thumbnail is shown in, the list row of a
// picture, and handing a decoded payload to a window.
#include "imaging/CxImage.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/window/WinUser.h"
#include "store/Query.h"

#include <memory>

namespace sidebar {

// The white thumbnails are fitted on.
RGBQUAD WhiteBackground();

// The picture in the first column of the row `sql` finds, decoded as `type`; null when no row
// is found, the bytes are empty or they do not decode.
std::unique_ptr<CxImage> DecodeStoredPicture(Query& q, const char* sql, const SqlParams& params, DWORD type);

// Draws `picture` into `box` of a white `size` x `size` square made for `window`'s screen,
// framed in `frame` unless that is CLR_NONE, and puts the square into `images` at `slot`.
void PlaceThumbnailSquare(CWnd& window, CImageList& images, int slot, int size, const CRect& box, CxImage& picture,
                          COLORREF frame);

// Inserts row `index` of a picture list: its label, its image list slot (the same index) and
// the id the row stands for.
void InsertPictureRow(CListCtrl& list, int index, const CString& label, LPARAM id);

// Posts an owned payload; a window that is gone takes nothing, so the payload is freed here.
template <typename T>
void PostOwned(HWND hwnd, UINT message, int generation, std::unique_ptr<T> payload)
{
    if (::PostMessage(hwnd, message, static_cast<WPARAM>(generation), reinterpret_cast<LPARAM>(payload.get())))
        payload.release();
}

} // namespace sidebar
