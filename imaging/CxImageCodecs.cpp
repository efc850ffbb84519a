#include "imaging/CxImageCodecs.h"

#include "imaging/CxImagePNG.h"
#include "imaging/CxImageUnsupported.h"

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
        UnbuiltEntry<CXIMAGE_FORMAT_BMP>(),
        UnbuiltEntry<CXIMAGE_FORMAT_GIF>(),
        UnbuiltEntry<CXIMAGE_FORMAT_JPG>(),
        Entry<CxImagePNG>(CXIMAGE_FORMAT_PNG, "PNG"),
        UnbuiltEntry<CXIMAGE_FORMAT_ICO>(),
        UnbuiltEntry<CXIMAGE_FORMAT_TGA>(),
        UnbuiltEntry<CXIMAGE_FORMAT_PCX>(),
        UnbuiltEntry<CXIMAGE_FORMAT_WBMP>(),
        UnbuiltEntry<CXIMAGE_FORMAT_WMF>(),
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
