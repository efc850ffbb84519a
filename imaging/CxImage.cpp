#include "imaging/CxImage.h"

#include "imaging/CxIOFile.h"
#include "imaging/CxImageCodecs.h"
#include "imaging/CxMemFile.h"
#include "platform/base/FileSystem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Largest pixel data an image may hold, in bits (268,435,456 bytes).
constexpr std::uint64_t kMaxPixelBits = 2147483648ull;
// Padded rows of very narrow images may exceed the pixel limit; this bounds them.
constexpr std::uint64_t kMaxPaddedBytes = 2 * 268435456ull;

} // namespace

////////////////////////////////////////////////////////////////////////////////
// Construction and lifetime

CxImage::CxImage(DWORD imagetype)
{
    Startup(imagetype);
}

CxImage::CxImage(DWORD dwWidth, DWORD dwHeight, DWORD wBpp, DWORD imagetype)
{
    Startup(imagetype);
    Create(dwWidth, dwHeight, wBpp, imagetype);
}

CxImage::CxImage(const CxImage& src, bool copypixels, bool copyselection, bool copyalpha)
{
    Startup(src.GetType());
    Copy(src, copypixels, copyselection, copyalpha);
}

CxImage::CxImage(BYTE* buffer, DWORD size, DWORD imagetype)
{
    Startup(imagetype);
    CxMemFile stream(buffer, size);
    Decode(&stream, imagetype);
}

CxImage::~CxImage()
{
    DestroyFrames();
    Destroy();
}

CxImage& CxImage::operator=(const CxImage& src)
{
    if (this != &src)
        Copy(src);
    return *this;
}

void CxImage::Startup(DWORD imagetype)
{
    pDib = nullptr;
    pSelection = nullptr;
    pAlpha = nullptr;
    ppLayers = nullptr;
    ppFrames = nullptr;
    std::memset(&head, 0, sizeof head);
    std::memset(&info, 0, sizeof info);
    info.dwType = imagetype;
    info.fQuality = 90.0f;
    info.nAlphaMax = 255;
    info.nBkgndIndex = -1;
    info.bEnabled = true;
    SetXDPI(96);
    SetYDPI(96);
    info.bLittleEndianHost = true;
}

bool CxImage::Destroy()
{
    if (info.pGhost)
        return false;
    if (ppLayers) {
        for (LONG n = 0; n < info.nNumLayers; n++)
            delete ppLayers[n];
        delete[] ppLayers;
        ppLayers = nullptr;
    }
    info.nNumLayers = 0;
    std::free(pSelection);
    pSelection = nullptr;
    std::free(pAlpha);
    pAlpha = nullptr;
    std::free(pDib);
    pDib = nullptr;
    return true;
}

bool CxImage::DestroyFrames()
{
    if (info.pGhost)
        return false;
    if (ppFrames) {
        for (LONG n = 0; n < info.nNumFrames; n++)
            delete ppFrames[n];
        delete[] ppFrames;
        ppFrames = nullptr;
    }
    info.nNumFrames = 0;
    return true;
}

void* CxImage::Create(DWORD dwWidth, DWORD dwHeight, DWORD wBpp, DWORD imagetype)
{
    if (!Destroy())
        return nullptr;
    if (dwWidth == 0 || dwHeight == 0) {
        SetLastError("CxImage::Create : width and height must be greater than zero");
        return nullptr;
    }
    if (wBpp <= 1)
        wBpp = 1;
    else if (wBpp <= 4)
        wBpp = 4;
    else if (wBpp <= 8)
        wBpp = 8;
    else
        wBpp = 24;

    // Sizes come from file headers: all arithmetic is 64-bit, so no product wraps.
    std::uint64_t pixels = std::uint64_t{dwWidth} * dwHeight;
    std::uint64_t stride = ((std::uint64_t{dwWidth} * wBpp + 31) / 32) * 4;
    if (dwWidth > INT32_MAX || dwHeight > INT32_MAX || pixels > kMaxPixelBits ||
        ((pixels * wBpp) & ~std::uint64_t{7}) > kMaxPixelBits || stride * dwHeight > kMaxPaddedBytes) {
        SetLastError("CXIMAGE_MAX_MEMORY exceeded");
        return nullptr;
    }

    switch (wBpp) {
    case 1: head.biClrUsed = 2; break;
    case 4: head.biClrUsed = 16; break;
    case 8: head.biClrUsed = 256; break;
    default: head.biClrUsed = 0;
    }
    info.dwEffWidth = static_cast<DWORD>(stride);
    head.biSize = sizeof(BITMAPINFOHEADER);
    head.biWidth = static_cast<LONG>(dwWidth);
    head.biHeight = static_cast<LONG>(dwHeight);
    head.biPlanes = 1;
    head.biBitCount = static_cast<WORD>(wBpp);
    head.biCompression = BI_RGB;
    head.biSizeImage = static_cast<DWORD>(stride * dwHeight);
    info.dwType = imagetype;

    pDib = std::malloc(GetSize());
    if (!pDib) {
        SetLastError("CxImage::Create can't allocate memory");
        return nullptr;
    }
    if (RGBQUAD* pal = GetPalette())
        std::memset(pal, 0, GetPaletteSize());
    SelectionDelete();
    AlphaDelete();
    std::memcpy(pDib, &head, sizeof head);
    info.pImage = GetBits();
    info.last_c_isvalid = false;
    return pDib;
}

void CxImage::Clear(BYTE bval)
{
    if (!pDib)
        return;
    if (GetBpp() == 1)
        bval = bval ? 255 : 0;
    else if (GetBpp() == 4)
        bval = static_cast<BYTE>(17 * (bval & 0x0F));
    std::memset(info.pImage, bval, head.biSizeImage);
}

void CxImage::Copy(const CxImage& src, bool copypixels, bool copyselection, bool copyalpha)
{
    if (src.info.pGhost) {
        Ghost(&src);
        return;
    }
    if (!Destroy())
        return;
    info = src.info;
    head = src.head;
    info.pImage = nullptr;
    info.nNumFrames = 0;
    info.nNumLayers = 0;
    if (!src.pDib) {
        std::memset(&head, 0, sizeof head);
        return;
    }
    if (!Create(src.GetWidth(), src.GetHeight(), src.GetBpp(), src.GetType()))
        return;
    if (copypixels && pDib && src.pDib) {
        std::memcpy(pDib, src.pDib, GetSize());
    } else if (GetPalette() && src.GetPalette()) {
        DWORD n = GetPaletteSize() < src.GetPaletteSize() ? GetPaletteSize() : src.GetPaletteSize();
        std::memcpy(GetPalette(), src.GetPalette(), n);
    }
    std::memcpy(&head, pDib, sizeof head);
    size_t plane = size_t{GetWidth()} * GetHeight();
    if (copyselection && src.pSelection) {
        pSelection = static_cast<BYTE*>(std::malloc(plane));
        if (pSelection)
            std::memcpy(pSelection, src.pSelection, plane);
    }
    if (copyalpha && src.pAlpha) {
        pAlpha = static_cast<BYTE*>(std::malloc(plane));
        if (pAlpha)
            std::memcpy(pAlpha, src.pAlpha, plane);
    }
}

bool CxImage::Transfer(CxImage& from, bool bTransferFrames)
{
    // A ghost owns nothing, so its pointers cannot change hands.
    if (&from == this || from.info.pGhost || !Destroy())
        return false;
    head = from.head;
    LONG numFrames = info.nNumFrames;
    info = from.info;
    pDib = from.pDib;
    pSelection = from.pSelection;
    pAlpha = from.pAlpha;
    ppLayers = from.ppLayers;
    info.nNumFrames = numFrames;  // this image's frames stay unless they are replaced below

    std::memset(&from.head, 0, sizeof from.head);
    LONG fromFrames = from.info.nNumFrames;
    std::memset(&from.info, 0, sizeof from.info);
    from.pDib = nullptr;
    from.pSelection = nullptr;
    from.pAlpha = nullptr;
    from.ppLayers = nullptr;
    from.info.nNumFrames = fromFrames;

    if (bTransferFrames) {
        DestroyFrames();
        ppFrames = from.ppFrames;
        info.nNumFrames = fromFrames;
        from.ppFrames = nullptr;
        from.info.nNumFrames = 0;
    }
    return true;
}

void CxImage::Ghost(const CxImage* from)
{
    if (!from || from == this)
        return;
    if (!info.pGhost) {
        DestroyFrames();
        Destroy();
    }
    head = from->head;
    info = from->info;
    pDib = from->pDib;
    pSelection = from->pSelection;
    pAlpha = from->pAlpha;
    ppLayers = from->ppLayers;
    ppFrames = from->ppFrames;
    info.pGhost = const_cast<CxImage*>(from);
}

void CxImage::CopyInfo(const CxImage& src)
{
    if (!pDib)
        info = src.info;
}

////////////////////////////////////////////////////////////////////////////////
// Attributes

bool CxImage::SetType(DWORD type)
{
    if (CxImageCodecOptionIndex(type) != 0) {
        info.dwType = type;
        return true;
    }
    info.dwType = 0;
    return false;
}

DWORD CxImage::GetSize() const
{
    return head.biSize + head.biSizeImage + GetPaletteSize();
}

BYTE* CxImage::GetBits(DWORD row)
{
    if (!pDib)
        return nullptr;
    if (row >= GetHeight())
        return nullptr;
    return static_cast<BYTE*>(pDib) + head.biSize + GetPaletteSize() + size_t{info.dwEffWidth} * row;
}

DWORD CxImage::GetCodecOption(DWORD imagetype) const
{
    DWORD index = CxImageCodecOptionIndex(imagetype);
    if (index == 0)
        index = CxImageCodecOptionIndex(GetType());
    return info.dwCodecOpt[index];
}

bool CxImage::SetCodecOption(DWORD opt, DWORD imagetype)
{
    DWORD index = CxImageCodecOptionIndex(imagetype);
    if (index == 0)
        index = CxImageCodecOptionIndex(GetType());
    info.dwCodecOpt[index] = opt;
    return true;
}

void CxImage::SetLastError(const char* text)
{
    std::snprintf(info.szLastError, sizeof info.szLastError, "%s", text);
}

void CxImage::CopyLastErrorFrom(const CxImage& other)
{
    if (&other != this)
        SetLastError(other.info.szLastError);
}

////////////////////////////////////////////////////////////////////////////////
// Decoding and encoding

bool CxImage::Decode(FILE* hFile, DWORD imagetype)
{
    CxIOFile file(hFile);
    return Decode(hFile ? &file : nullptr, imagetype);
}

bool CxImage::Decode(CxFile* hFile, DWORD imagetype)
{
    if (!hFile) {
        SetLastError("null file handler");
        return false;
    }
    if (imagetype == CXIMAGE_FORMAT_UNKNOWN) {
        int32_t start = hFile->Tell();
        for (DWORD type : imagecodecs::kDetectionOrder) {
            const CxImageCodec* codec = imagecodecs::Find(type);
            if (!codec)
                continue;
            std::unique_ptr<CxImage> attempt = codec->make();
            attempt->CopyInfo(*this);
            if (codec->decode(*attempt, hFile)) {
                Transfer(*attempt);
                return true;
            }
            hFile->Seek(start, SEEK_SET);
        }
        SetLastError("Decode: Unknown or wrong format");
        return false;
    }

    const CxImageCodec* codec = imagecodecs::Find(imagetype);
    if (!codec) {
        SetLastError("Decode: Unknown or wrong format");
        return false;
    }
    std::unique_ptr<CxImage> attempt = codec->make();
    attempt->CopyInfo(*this);
    if (codec->decode(*attempt, hFile)) {
        Transfer(*attempt);
        return true;
    }
    CopyLastErrorFrom(*attempt);
    if (imagetype == CXIMAGE_FORMAT_GIF)
        info.nNumFrames = attempt->info.nNumFrames;
    return false;
}

bool CxImage::EncodeSafeCheck(CxFile* hFile)
{
    if (!hFile) {
        SetLastError("null file handler");
        return false;
    }
    if (!pDib) {
        SetLastError("null image!!!");
        return false;
    }
    return true;
}

bool CxImage::Encode(FILE* hFile, DWORD imagetype)
{
    CxIOFile file(hFile);
    return Encode(hFile ? &file : nullptr, imagetype);
}

bool CxImage::Encode(CxFile* hFile, DWORD imagetype)
{
    const CxImageCodec* codec = imagecodecs::Find(imagetype);
    if (!codec) {
        SetLastError("Encode: Unknown format");
        return false;
    }
    std::unique_ptr<CxImage> ghost = codec->make();
    ghost->Ghost(this);
    if (codec->encode(*ghost, hFile))
        return true;
    CopyLastErrorFrom(*ghost);
    return false;
}

bool CxImage::EncodeToBuffer(BYTE*& buffer, LONG& size, DWORD imagetype)
{
    if (buffer) {
        SetLastError("the buffer must be empty");
        return false;
    }
    CxMemFile file;
    file.Open();
    if (!Encode(&file, imagetype))
        return false;
    buffer = file.GetBuffer(true);
    size = file.Size();
    return true;
}

void CxImage::FreeMemory(void* memblock)
{
    if (memblock)
        std::free(memblock);
}

bool CxImage::Load(const char* filename, DWORD imagetype)
{
    bool ok = false;
    if (CxImageCodecOptionIndex(imagetype) != 0) {
        CxIOFile file;
        if (!file.Open(filename, "rb"))
            return false;
        ok = Decode(&file, imagetype);
        if (ok)
            return true;
    }
    char savedError[256];
    std::memcpy(savedError, info.szLastError, sizeof savedError);
    CxIOFile file;
    if (!file.Open(filename, "rb"))
        return false;
    ok = Decode(&file, CXIMAGE_FORMAT_UNKNOWN);
    if (!ok && imagetype > 0)
        std::memcpy(info.szLastError, savedError, sizeof savedError);
    return ok;
}

// The picture is encoded in memory first and then written to a temporary file that
// replaces the target, so a failed save never leaves a truncated file behind.
bool CxImage::Save(const char* filename, DWORD imagetype)
{
    if (!filename)
        return false;
    CxMemFile file;
    file.Open();
    if (!Encode(&file, imagetype))
        return false;
    std::string_view bytes(reinterpret_cast<const char*>(file.GetBuffer(false)), static_cast<size_t>(file.Size()));
    return files::WriteAtomically(files::NativePath(filename), bytes);
}
