#pragma once
// The table of codecs that CxImage::Decode and CxImage::Encode dispatch over. Each
// codec is a class derived from CxImage with Decode(CxFile*) and Encode(CxFile*); its
// entry says how to build the temporary and call it. Adding a codec is one row in
// CxImageCodecs.cpp.
#include "imaging/CxImage.h"

#include <memory>

struct CxImageCodec {
    DWORD type = 0;
    const char* name = "";
    std::unique_ptr<CxImage> (*make)() = nullptr;
    bool (*decode)(CxImage& codec, CxFile* file) = nullptr;
    bool (*encode)(CxImage& codec, CxFile* file) = nullptr;
};

namespace imagecodecs {

// The entry of a type number, or null for numbers that name no format.
const CxImageCodec* Find(DWORD type);

// The order in which decoding with type 0 tries the formats.
inline constexpr DWORD kDetectionOrder[] = {
    CxImageFormat::Bmp, CxImageFormat::Jpeg, CxImageFormat::Ico, CxImageFormat::Gif, CxImageFormat::Png,
    CxImageFormat::Tga, CxImageFormat::Pcx, CxImageFormat::Wbmp, CxImageFormat::Wmf,
};

// Whether the first bytes of a file carry the signature of format `type`. Formats
// without one (TGA, WBMP) recognise nothing; detection keeps the refusal of a reader that
// recognised the file, since it says more than that no reader took it.
bool Recognises(DWORD type, const BYTE* head, size_t size);

template <class Codec>
CxImageCodec Entry(DWORD type, const char* name)
{
    CxImageCodec entry;
    entry.type = type;
    entry.name = name;
    entry.make = []() -> std::unique_ptr<CxImage> { return std::make_unique<Codec>(); };
    entry.decode = [](CxImage& codec, CxFile* file) { return static_cast<Codec&>(codec).Decode(file); };
    entry.encode = [](CxImage& codec, CxFile* file) { return static_cast<Codec&>(codec).Encode(file); };
    return entry;
}

// Replaces one entry for the lifetime of the object (tests use it to watch the
// dispatch); not for use while other threads decode.
class ScopedOverride {
public:
    ScopedOverride(DWORD type, const CxImageCodec& replacement);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    DWORD m_type;
    CxImageCodec m_saved;
};

} // namespace imagecodecs
