/*
 * Keeps one table of nine codec entries and answers lookups on it by type number. Find returns the
 * first entry whose type matches, or null. Recognises compares a file's first bytes with a
 * format's signature. ScopedOverride swaps one entry in place and puts the saved entry back when
 * it is destroyed.
 */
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

#include <algorithm>
#include <array>
#include <initializer_list>

namespace imagecodecs {
namespace {

std::array<CxImageCodec, 9>& Table()
{
    // Built on the first call and kept for the rest of the program; ScopedOverride writes into
    // this same array.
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

bool Recognises(DWORD type, const BYTE* head, size_t size)
{
    auto startsWith = [&](std::initializer_list<BYTE> signature) {
        // The size check comes first, so std::equal never reads past `head`: with size 1, BMP
        // gives false.
        return size >= signature.size() && std::equal(signature.begin(), signature.end(), head);
    };
    switch (type) {
    case CxImageFormat::Bmp: return startsWith({'B', 'M'});
    case CxImageFormat::Jpeg: return startsWith({0xFF, 0xD8, 0xFF});
    case CxImageFormat::Gif: return startsWith({'G', 'I', 'F', '8'});
    case CxImageFormat::Png: return startsWith({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    case CxImageFormat::Ico: return startsWith({0, 0, 1, 0}) || startsWith({0, 0, 2, 0});
    // Byte 0 is 0x0A, the version byte is at most 5, and the encoding byte is 1.
    case CxImageFormat::Pcx: return size >= 3 && head[0] == 0x0A && head[1] <= 5 && head[2] == 1;
    case CxImageFormat::Wmf: return startsWith({0xD7, 0xCD, 0xC6, 0x9A});
    default: return false;
    }
}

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
        // The type is set again so that Find still reaches the replacement under the overridden
        // number.
        entry->type = type;
    }
}

ScopedOverride::~ScopedOverride()
{
    // When the constructor found no entry, this lookup fails too, so nothing is written back.
    if (CxImageCodec* entry = FindMutable(m_type))
        *entry = m_saved;
}

} // namespace imagecodecs
