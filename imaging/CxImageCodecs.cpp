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
        case CxImageFormat::Bmp: return "BMP";
        case CxImageFormat::Gif: return "GIF";
        case CxImageFormat::Jpeg: return "JPEG";
        case CxImageFormat::Ico: return "ICO";
        case CxImageFormat::Tga: return "TGA";
        case CxImageFormat::Pcx: return "PCX";
        case CxImageFormat::Wbmp: return "WBMP";
        case CxImageFormat::Wmf: return "WMF";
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
        UnbuiltEntry<CxImageFormat::Bmp>(),
        UnbuiltEntry<CxImageFormat::Gif>(),
        UnbuiltEntry<CxImageFormat::Jpeg>(),
        Entry<CxImagePNG>(CxImageFormat::Png, "PNG"),
        UnbuiltEntry<CxImageFormat::Ico>(),
        UnbuiltEntry<CxImageFormat::Tga>(),
        UnbuiltEntry<CxImageFormat::Pcx>(),
        UnbuiltEntry<CxImageFormat::Wbmp>(),
        UnbuiltEntry<CxImageFormat::Wmf>(),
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
