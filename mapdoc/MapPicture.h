#pragma once
// A picture as the map carries it: the encoded bytes and the name of their format
// ("BMP", "PNG", "JPG", ...). Decoding for display belongs to the canvas; the map only
// keeps, copies and writes the bytes, so no picture is re-encoded or lost on a round trip.
#include "platform/base/CString.h"

#include <string>

struct MapPicture {
    CString Type;
    std::string Bytes;

    bool IsEmpty() const { return Bytes.empty(); }
    void Destroy() { Type.Empty(); Bytes.clear(); }
};
