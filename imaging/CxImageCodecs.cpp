#include "imaging/CxImageCodecs.h"

#include "imaging/CxImageBMP.h"
#include "imaging/CxImageGIF.h"
#include "imaging/CxImageICO.h"
#include "imaging/CxImageJPG.h"
#include "imaging/CxImagePCX.h"
#include "imaging/CxImagePNG.h"
#include "imaging/CxImageTGA.h"
#include "imaging/CxImageWBMP.h"
#include "imaging/CxImageWMF.h"

#include <array>

namespace imagecodecs {
namespace {

std::array<CxImageCodec, 9>& Table()
{
    static std::array<CxImageCodec, 9> table = {
        Entry<CxImageBMP>(CxImageFormat::Bmp, "BMP"),
        Entry<CxImageGIF>(CxImageFormat::Gif, "GIF"),
        Entry<CxImageJPG>(CxImageFormat::Jpeg, "JPEG"),
        Entry<CxImagePNG>(CxImageFormat::Png, "PNG"),
        Entry<CxImageICO>(CxImageFormat::Ico, "ICO"),
        Entry<CxImageTGA>(CxImageFormat::Tga, "TGA"),
        Entry<CxImagePCX>(CxImageFormat::Pcx, "PCX"),
        Entry<CxImageWBMP>(CxImageFormat::Wbmp, "WBMP"),
        Entry<CxImageWMF>(CxImageFormat::Wmf, "WMF"),
    };
    return table;
}

CxImageCodec* FindMutable(DWORD type)
{
    for (CxImageCodec& entry : Table()) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

} // namespace

const CxImageCodec* Find(DWORD type)
{
    return FindMutable(type);
}

ScopedOverride::ScopedOverride(DWORD type, const CxImageCodec& replacement) : m_type(type)
{
    CxImageCodec* entry = FindMutable(type);
    if (entry) {
        m_saved = *entry;
        *entry = replacement;
        entry->type = type;
    }
}

ScopedOverride::~ScopedOverride()
{
    if (CxImageCodec* entry = FindMutable(m_type))
        *entry = m_saved;
}

} // namespace imagecodecs
