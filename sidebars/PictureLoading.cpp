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
    std::unique_ptr<CxImage> picture;
    sqlite3_stmt* row = q.get_result(sql, params);
    if (row && q.next_row()) {
        const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(row, 0));
        const int size = sqlite3_column_bytes(row, 0);
        if (bytes && size > 0) {
            // The decoder takes a writable buffer; the statement's bytes are read-only.
            std::vector<BYTE> copy(bytes, bytes + size);
            picture = std::make_unique<CxImage>(copy.data(), static_cast<DWORD>(copy.size()), type);
            if (!picture->IsValid())
                picture.reset();
        }
    }
    q.release_result();
    return picture;
}

} // namespace sidebar
