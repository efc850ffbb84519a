#include "sidebars/PictureLoading.h"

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

} // namespace sidebar
