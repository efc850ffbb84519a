#pragma once
// Between the pictures a map carries (encoded bytes with a type name) and decoded
// images, for the canvas that draws them and the commands that insert pictures.
// The map itself never decodes: it keeps and writes the bytes as they came.
#include "imaging/CxImage.h"
#include "mapdoc/MapPicture.h"

// The image type number a picture's type name selects, without regard to case:
// "BMP" or no name 1, "GIF" 2, "JPG" and "JPEG" 3, "PNG" 4, "ICO" 5, "WMF" 10;
// 0 (detect from the bytes) for any other name.
DWORD MapPictureTypeNumber(const CString& typeName);

// Decodes the picture's bytes by its type name into `image`, detecting the format when
// the name is wrong; false, with the reason in the image's last error, when they do not
// decode.
bool DecodeMapPicture(const MapPicture& picture, CxImage& image);

// Encodes an image for the map under the given type name; a type this build cannot
// write is stored as PNG instead, so no picture is lost. Empty when encoding fails.
MapPicture EncodeMapPicture(CxImage& image, const CString& typeName);
