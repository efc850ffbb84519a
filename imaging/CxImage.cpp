/*
 * Builds, copies and disposes of CxImage storage and routes decoding and encoding through the
 * codec table. Create allocates the single zeroed block of header, palette and padded rows; Copy
 * duplicates it, Transfer moves the pointers over from another image, and Ghost aliases them, with
 * ghostSource marking the alias so it frees nothing. Each decode runs into a fresh image made by
 * the codec and seeded with this image's settings, and a successful one is moved in with Transfer.
 * Encoding hands the codec a ghost of this image.
 */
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
    // Startup nulls every pointer first, because Create begins with Destroy, which frees
    // m_selection, m_alpha and m_dib.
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
    // A ghost frees nothing here, since both calls return false for one.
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
    m_dib = nullptr;
    m_selection = nullptr;
    m_alpha = nullptr;
    m_layers = nullptr;
    m_frames = nullptr;
    std::memset(&m_header, 0, sizeof m_header);
    std::memset(&m_info, 0, sizeof m_info);
    m_info.type = imagetype;
    m_info.jpegQuality = 90.0f;
    m_info.alphaMax = 255;
    m_info.transIndex = -1;
    m_info.enabled = true;
    SetXDPI(96);
    SetYDPI(96);
    m_info.littleEndianHost = true;
}

bool CxImage::Destroy()
{
    // A ghost only aliases another image's buffers, so it refuses; Create and Copy stop when this
    // returns false.
    if (m_info.ghostSource)
        return false;
    if (m_layers) {
        for (LONG n = 0; n < m_info.layerCount; n++)
            delete m_layers[n];
        delete[] m_layers;
        m_layers = nullptr;
    }
    m_info.layerCount = 0;
    std::free(m_selection);
    m_selection = nullptr;
    std::free(m_alpha);
    m_alpha = nullptr;
    std::free(m_dib);
    m_dib = nullptr;
    return true;
}

bool CxImage::DestroyFrames()
{
    if (m_info.ghostSource)
        return false;
    if (m_frames) {
        for (LONG n = 0; n < m_info.frameCount; n++)
            delete m_frames[n];
        delete[] m_frames;
        m_frames = nullptr;
    }
    m_info.frameCount = 0;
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
    // Depths round up to 1, 4 or 8; anything above 8, such as 16 or 32, becomes 24.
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
    // Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, (240 + 31) / 32 = 8
    // words, so 32 bytes with 2 of padding.
    std::uint64_t stride = ((std::uint64_t{dwWidth} * wBpp + 31) / 32) * 4;
    // The limits are 2^31 pixels, 2^31 pixel bits (rounded down to whole bytes) and 512 MiB of
    // padded rows; the last catches narrow images, where a 1-pixel-wide 1-bit row still takes 4
    // bytes, 32 times its bits.
    if (dwWidth > INT32_MAX || dwHeight > INT32_MAX || pixels > kMaxPixelBits ||
        ((pixels * wBpp) & ~std::uint64_t{7}) > kMaxPixelBits || stride * dwHeight > kMaxPaddedBytes) {
        SetLastError("CXIMAGE_MAX_MEMORY exceeded");
        return nullptr;
    }

    switch (wBpp) {
    // biClrUsed must be set before GetSize, whose palette size it gives: 2, 16 or 256 entries,
    // none at 24 bits.
    case 1: m_header.biClrUsed = 2; break;
    case 4: m_header.biClrUsed = 16; break;
    case 8: m_header.biClrUsed = 256; break;
    default: m_header.biClrUsed = 0;
    }
    m_info.rowStride = static_cast<DWORD>(stride);
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = static_cast<LONG>(dwWidth);
    m_header.biHeight = static_cast<LONG>(dwHeight);
    m_header.biPlanes = 1;
    m_header.biBitCount = static_cast<WORD>(wBpp);
    m_header.biCompression = BI_RGB;
    m_header.biSizeImage = static_cast<DWORD>(stride * dwHeight);
    m_info.type = imagetype;

    // Zeroed: a decoder that fills fewer pixels than the picture has (a file cut short) and
    // the padding at the end of each row then hold zeros, never leftovers of the heap.
    m_dib = std::calloc(1, GetSize());
    if (!m_dib) {
        SetLastError("CxImage::Create can't allocate memory");
        return nullptr;
    }
    SelectionDelete();
    AlphaDelete();
    // The header is copied into the block's start so m_dib is a packed DIB; firstRow is taken
    // after this, as GetBits needs m_dib and the palette size.
    std::memcpy(m_dib, &m_header, sizeof m_header);
    m_info.firstRow = GetBits();
    m_info.nearestCacheValid = false;
    return m_dib;
}

void CxImage::Clear(BYTE bval)
{
    if (!m_dib)
        return;
    // The fill byte must repeat one index across the packed pixels: at 1 bit any nonzero value
    // sets every pixel to 1, and at 4 bits the low nibble fills both halves, so 0x23 gives 17 * 3
    // = 0x33.
    if (GetBpp() == 1)
        bval = bval ? 255 : 0;
    else if (GetBpp() == 4)
        bval = static_cast<BYTE>(17 * (bval & 0x0F));
    std::memset(m_info.firstRow, bval, m_header.biSizeImage);
}

void CxImage::Copy(const CxImage& src, bool copypixels, bool copyselection, bool copyalpha)
{
    // Copying a ghost yields another alias of the same buffers, not a deep copy.
    if (src.m_info.ghostSource) {
        Ghost(&src);
        return;
    }
    if (!Destroy())
        return;
    m_info = src.m_info;
    m_header = src.m_header;
    m_info.firstRow = nullptr;
    // Frames and layers are not copied, so their counts start at zero.
    m_info.frameCount = 0;
    m_info.layerCount = 0;
    // A source without pixels passes on only its m_info; the header is cleared.
    if (!src.m_dib) {
        std::memset(&m_header, 0, sizeof m_header);
        return;
    }
    if (!Create(src.GetWidth(), src.GetHeight(), src.GetBpp(), src.GetType()))
        return;
    // Either the whole block (header, palette, pixels) is copied, or only the palette, the smaller
    // of the two sizes, leaving the pixels at the zeros from Create.
    if (copypixels && m_dib && src.m_dib) {
        std::memcpy(m_dib, src.m_dib, GetSize());
    } else if (GetPalette() && src.GetPalette()) {
        DWORD n = GetPaletteSize() < src.GetPaletteSize() ? GetPaletteSize() : src.GetPaletteSize();
        std::memcpy(GetPalette(), src.GetPalette(), n);
    }
    // The header is reread from the block so m_header holds what the memcpy brought over, not only
    // Create's fields.
    std::memcpy(&m_header, m_dib, sizeof m_header);
    size_t plane = size_t{GetWidth()} * GetHeight();
    if (copyselection && src.m_selection) {
        m_selection = static_cast<BYTE*>(std::malloc(plane));
        if (m_selection)
            std::memcpy(m_selection, src.m_selection, plane);
    }
    if (copyalpha && src.m_alpha) {
        m_alpha = static_cast<BYTE*>(std::malloc(plane));
        if (m_alpha)
            std::memcpy(m_alpha, src.m_alpha, plane);
    }
}

bool CxImage::Transfer(CxImage& from, bool bTransferFrames)
{
    // A ghost owns nothing, so its pointers cannot change hands.
    if (&from == this || from.m_info.ghostSource || !Destroy())
        return false;
    m_header = from.m_header;
    // m_info is about to be overwritten, so this image's frame count is saved and put back; its
    // m_frames array stays with it and the count must still match.
    LONG numFrames = m_info.frameCount;
    m_info = from.m_info;
    m_dib = from.m_dib;
    m_selection = from.m_selection;
    m_alpha = from.m_alpha;
    m_layers = from.m_layers;
    m_info.frameCount = numFrames;  // this image's frames stay unless they are replaced below

    std::memset(&from.m_header, 0, sizeof from.m_header);
    // from likewise keeps its frame count, since its m_frames is not cleared here; everything else
    // of from is zeroed and it owns no pixels.
    LONG fromFrames = from.m_info.frameCount;
    std::memset(&from.m_info, 0, sizeof from.m_info);
    from.m_dib = nullptr;
    from.m_selection = nullptr;
    from.m_alpha = nullptr;
    from.m_layers = nullptr;
    from.m_info.frameCount = fromFrames;

    // With frames moved, this image's own frames are freed first, and from is left with no frame
    // array and a count of zero.
    if (bTransferFrames) {
        DestroyFrames();
        m_frames = from.m_frames;
        m_info.frameCount = fromFrames;
        from.m_frames = nullptr;
        from.m_info.frameCount = 0;
    }
    return true;
}

void CxImage::Ghost(const CxImage* from)
{
    if (!from || from == this)
        return;
    // An image that is already a ghost owns nothing and frees nothing; otherwise its storage goes
    // first. Every pointer then aliases from, which must outlive this ghost, and ghostSource makes
    // Destroy and DestroyFrames refuse.
    if (!m_info.ghostSource) {
        DestroyFrames();
        Destroy();
    }
    m_header = from->m_header;
    m_info = from->m_info;
    m_dib = from->m_dib;
    m_selection = from->m_selection;
    m_alpha = from->m_alpha;
    m_layers = from->m_layers;
    m_frames = from->m_frames;
    m_info.ghostSource = const_cast<CxImage*>(from);
}

void CxImage::CopyInfo(const CxImage& src)
{
    // Only an image without pixels takes the record, as decode attempts do to inherit this image's
    // settings, such as codec options, before their codec runs.
    if (!m_dib)
        m_info = src.m_info;
}

////////////////////////////////////////////////////////////////////////////////
// Attributes

bool CxImage::SetType(DWORD type)
{
    if (CxImageCodecOptionIndex(type) != 0) {
        m_info.type = type;
        return true;
    }
    m_info.type = 0;
    return false;
}

DWORD CxImage::GetSize() const
{
    // For 10 x 5 pixels at 8 bits: 40 header bytes + 256 * 4 palette bytes + 12 * 5 row bytes =
    // 1124.
    return m_header.biSize + m_header.biSizeImage + GetPaletteSize();
}

BYTE* CxImage::GetBits(DWORD row)
{
    if (!m_dib)
        return nullptr;
    if (row >= GetHeight())
        return nullptr;
    return static_cast<BYTE*>(m_dib) + m_header.biSize + GetPaletteSize() + size_t{m_info.rowStride} * row;
}

DWORD CxImage::GetCodecOption(DWORD imagetype) const
{
    DWORD index = CxImageCodecOptionIndex(imagetype);
    // An unknown type falls back to the image's own type, and to slot 0 if that is unknown too.
    if (index == 0)
        index = CxImageCodecOptionIndex(GetType());
    return m_info.codecOptions[index];
}

bool CxImage::SetCodecOption(DWORD opt, DWORD imagetype)
{
    DWORD index = CxImageCodecOptionIndex(imagetype);
    if (index == 0)
        index = CxImageCodecOptionIndex(GetType());
    m_info.codecOptions[index] = opt;
    return true;
}

void CxImage::SetLastError(const char* text)
{
    std::snprintf(m_info.lastError, sizeof m_info.lastError, "%s", text);
}

void CxImage::CopyLastErrorFrom(const CxImage& other)
{
    if (&other != this)
        SetLastError(other.m_info.lastError);
}

////////////////////////////////////////////////////////////////////////////////
// Decoding and encoding

bool CxImage::Decode(FILE* hFile, DWORD imagetype)
{
    // The wrapper borrows hFile, so the caller's stream stays open.
    CxIOFile file(hFile);
    return Decode(hFile ? &file : nullptr, imagetype);
}

bool CxImage::Decode(CxFile* hFile, DWORD imagetype)
{
    if (!hFile) {
        SetLastError("null file handler");
        return false;
    }
    if (imagetype == CxImageFormat::Unknown) {
        // Detection rewinds to the start offset after reading up to 8 signature bytes, and again
        // before each further codec, so every reader sees the stream from the same place; the
        // first reader that succeeds wins.
        int32_t start = hFile->Tell();
        BYTE head[8] = {};
        const size_t headSize = hFile->Read(head, 1, sizeof head);
        hFile->Seek(start, SEEK_SET);
        bool recognised = false;
        for (DWORD type : imagecodecs::kDetectionOrder) {
            const CxImageCodec* codec = imagecodecs::Find(type);
            if (!codec)
                continue;
            std::unique_ptr<CxImage> attempt = codec->make();
            // attempt is a fresh image without pixels, so CopyInfo passes it this image's
            // settings.
            attempt->CopyInfo(*this);
            if (codec->decode(*attempt, hFile)) {
                Transfer(*attempt);
                return true;
            }
            hFile->Seek(start, SEEK_SET);
            // The reader whose signature the file carries says why it is refused.
            if (!recognised && *attempt->GetLastError() && imagecodecs::Recognises(type, head, headSize)) {
                CopyLastErrorFrom(*attempt);
                recognised = true;
            }
        }
        if (!recognised)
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
    // A failed GIF decode still passes on the frame count its reader set.
    if (imagetype == CxImageFormat::Gif)
        m_info.frameCount = attempt->m_info.frameCount;
    return false;
}

bool CxImage::EncodeSafeCheck(CxFile* hFile)
{
    if (!hFile) {
        SetLastError("null file handler");
        return false;
    }
    if (!m_dib) {
        SetLastError("null image!!!");
        return false;
    }
    return true;
}

bool CxImage::EncodeSizeCheck(LONG maxWidth, LONG maxHeight)
{
    if (m_header.biWidth <= maxWidth && m_header.biHeight <= maxHeight)
        return true;
    SetLastError("the picture is too large for this format");
    return false;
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
    // The codec's own image type aliases this image's data; when ghost is destroyed its destructor
    // frees nothing, as Destroy refuses for a ghost.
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
    // The encoded block passes to the caller, who frees it with FreeMemory.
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
    // Load first tries the requested type when it has an option index, then reopens the file and
    // detects the format. If detection also fails for a nonzero type, the first error is restored,
    // so the message reports on the format asked for.
    if (CxImageCodecOptionIndex(imagetype) != 0) {
        CxIOFile file;
        if (!file.Open(filename, "rb"))
            return false;
        ok = Decode(&file, imagetype);
        if (ok)
            return true;
    }
    char savedError[256];
    std::memcpy(savedError, m_info.lastError, sizeof savedError);
    CxIOFile file;
    if (!file.Open(filename, "rb"))
        return false;
    ok = Decode(&file, CxImageFormat::Unknown);
    if (!ok && imagetype > 0)
        std::memcpy(m_info.lastError, savedError, sizeof savedError);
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
    // bytes views the memory file's own buffer, so file must stay alive until WriteAtomically
    // returns.
    std::string_view bytes(reinterpret_cast<const char*>(file.GetBuffer(false)), static_cast<size_t>(file.Size()));
    return files::WriteAtomically(files::NativePath(filename), bytes);
}
