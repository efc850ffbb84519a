/*
 * Maps a picture's type name to an image type number by a case-blind table lookup. Decodes stored
 * bytes under that number, retrying with format detection. Encodes images under the asked name, or
 * as PNG when that fails.
 */
#include "mapdoc/MapPictureCodec.h"

#include "imaging/CxImageFormat.h"
#include "imaging/CxMemFile.h"

#include <cstdio>

DWORD MapPictureTypeNumber(const CString& typeName)
{
    struct Name {
        const char* name;
        DWORD type;
    };
    // The empty name selects BMP, which is why EncodeMapPicture stores an empty name as "BMP".
    static const Name names[] = {{"", CxImageFormat::Bmp},  {"BMP", CxImageFormat::Bmp}, {"GIF", CxImageFormat::Gif},
                                 {"JPG", CxImageFormat::Jpeg}, {"JPEG", CxImageFormat::Jpeg}, {"PNG", CxImageFormat::Png},
                                 {"ICO", CxImageFormat::Ico}, {"WMF", CxImageFormat::Wmf}};
    for (const Name& n : names) {
        if (typeName.CompareNoCase(n.name) == 0)
            return n.type;
    }
    return CxImageFormat::Unknown;
}

bool DecodeMapPicture(const MapPicture& picture, CxImage& image)
{
    // The memory stream takes its length as a DWORD, so byte strings longer than 32 bits can
    // express are refused rather than cut short.
    if (picture.IsEmpty() || picture.Bytes.size() > 0xffffffffu)
        return false;
    CxMemFile stream(reinterpret_cast<BYTE*>(const_cast<char*>(picture.Bytes.data())),
                     static_cast<DWORD>(picture.Bytes.size()));
    const DWORD type = MapPictureTypeNumber(picture.Type);
    if (image.Decode(&stream, type))
        return true;
    // Bytes under a wrong name (a file renamed by hand) are still pictures.
    if (type == CxImageFormat::Unknown)
        return false;
    // Rewinds because the failed decode may have moved the stream's position.
    stream.Seek(0, SEEK_SET);
    return image.Decode(&stream, CxImageFormat::Unknown);
}

namespace {

bool EncodeAs(CxImage& image, DWORD type, std::string& bytes)
{
    BYTE* buffer = nullptr;
    LONG size = 0;
    if (!image.EncodeToBuffer(buffer, size, type))
        return false;
    bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    // The encoder's buffer is copied into the string and then released through the image library's
    // own free function.
    CxImage::FreeMemory(buffer);
    return true;
}

} // namespace

MapPicture EncodeMapPicture(CxImage& image, const CString& typeName)
{
    MapPicture picture;
    const DWORD type = MapPictureTypeNumber(typeName);
    if (type != CxImageFormat::Unknown && EncodeAs(image, type, picture.Bytes)) {
        // Other names are kept in upper case, so "png" is stored as "PNG".
        picture.Type = typeName.IsEmpty() ? CString("BMP") : CString(typeName).MakeUpper();
        return picture;
    }
    // Names with no type number and types whose encoding fails both end up here, stored as PNG.
    if (EncodeAs(image, CxImageFormat::Png, picture.Bytes)) {
        picture.Type = "PNG";
        return picture;
    }
    return MapPicture{};
}
