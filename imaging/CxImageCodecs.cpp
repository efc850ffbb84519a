#include "imaging/CxImageCodecs.h"

#include "imaging/CxImageBMP.h"
#include "imaging/CxImageGIF.h"
#include "imaging/CxImageICO.h"
#include "imaging/CxImageJPG.h"
#include "imaging/CxImagePCX.h"
#include "imaging/CxImagePNG.h"
#include "imaging/CxImageTGA.h"
#include "imaging/CxImageUnsupported.h"
#include "imaging/CxImageWBMP.h"
#include "imaging/CxImageWMF.h"

#include <array>

namespace imagecodecs {
namespace {

template <DWORD Type>
class Unbuilt : public CxImageUnsupported {
public:
    Unbuilt() : CxImageUnsupported(Type, NameOf()) {}
    static const char* NameOf()
    {
        switch (Type) {
        case CXIMAGE_FORMAT_BMP: return "BMP";
        case CXIMAGE_FORMAT_GIF: return "GIF";
        case CXIMAGE_FORMAT_JPG: return "JPEG";
        case CXIMAGE_FORMAT_ICO: return "ICO";
        case CXIMAGE_FORMAT_TGA: return "TGA";
        case CXIMAGE_FORMAT_PCX: return "PCX";
        case CXIMAGE_FORMAT_WBMP: return "WBMP";
        case CXIMAGE_FORMAT_WMF: return "WMF";
        default: return "?";
        }
    }
};

template <DWORD Type>
CxImageCodec UnbuiltEntry()
{
    return Entry<Unbuilt<Type>>(Type, Unbuilt<Type>::NameOf());
}

std::array<CxImageCodec, 9>& Table()
{
    static std::array<CxImageCodec, 9> table = {
        Entry<CxImageBMP>(CXIMAGE_FORMAT_BMP, "BMP"),
        Entry<CxImageGIF>(CXIMAGE_FORMAT_GIF, "GIF"),
        Entry<CxImageJPG>(CXIMAGE_FORMAT_JPG, "JPEG"),
        Entry<CxImagePNG>(CXIMAGE_FORMAT_PNG, "PNG"),
        Entry<CxImageICO>(CXIMAGE_FORMAT_ICO, "ICO"),
        Entry<CxImageTGA>(CXIMAGE_FORMAT_TGA, "TGA"),
        Entry<CxImagePCX>(CXIMAGE_FORMAT_PCX, "PCX"),
        Entry<CxImageWBMP>(CXIMAGE_FORMAT_WBMP, "WBMP"),
        Entry<CxImageWMF>(CXIMAGE_FORMAT_WMF, "WMF"),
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
