#pragma once
// What the side panes' picture loaders share: decoding a picture stored in the library,
// the white a thumbnail is fitted on, and handing a decoded payload to a window.
#include "imaging/CxImage.h"
#include "platform/window/WinUser.h"
#include "store/Query.h"

#include <memory>

namespace sidebar {

// The white thumbnails are fitted on.
RGBQUAD WhiteBackground();

// The picture in the first column of the row `sql` finds, decoded as `type`; null when no row
// is found, the bytes are empty or they do not decode.
std::unique_ptr<CxImage> DecodeStoredPicture(Query& q, const char* sql, const SqlParams& params, DWORD type);

// Posts an owned payload; a window that is gone takes nothing, so the payload is freed here.
template <typename T>
void PostOwned(HWND hwnd, UINT message, int generation, std::unique_ptr<T> payload)
{
    if (::PostMessage(hwnd, message, static_cast<WPARAM>(generation), reinterpret_cast<LPARAM>(payload.get())))
        payload.release();
}

} // namespace sidebar
