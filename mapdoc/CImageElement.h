#pragma once
// A floating picture, one slot of the map's picture pool.
#include "mapdoc/MapPicture.h"

class CImageElement {
public:
    virtual ~CImageElement() = default;

    int InUse = 0;
    MapPicture Image;
    CString Path;  // the file it was loaded from, when it came from a file
    CString Type;  // image type name, as a picture node's ImageType
};
