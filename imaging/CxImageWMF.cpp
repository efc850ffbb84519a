/*
 * Loads placeable WMF or EMF files by turning them into an enhanced-metafile handle, sizing the
 * picture from the file's bounds, and playing it into a memory bitmap whose bits become this
 * image. Decode tries the WMF route first and, if that fails, rewinds and tries EMF. Render then
 * draws at a size capped by ShrinkMetafile. RenderResources and MetafileHandle release the GDI
 * handles on every return, and saving is refused.
 */
#include "imaging/CxImageWMF.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;
constexpr int kMaxSide = 4000;

#pragma pack(push, 2)
struct METAHEADER {
    WORD mtType;
    WORD mtHeaderSize;
    WORD mtVersion;
    DWORD mtSize;  // in 16-bit words
    WORD mtNoObjects;
    DWORD mtMaxRecord;
    WORD mtNoParameters;
};
#pragma pack(pop)
static_assert(sizeof(METAHEADER) == 18);

// Releases what rendering holds on every path.
struct RenderResources {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HPALETTE palette = nullptr;
    HPALETTE oldPalette = nullptr;
    // The original palette and bitmap are put back into the DC before anything is deleted, because
    // a GDI object still selected into a DC should not be deleted; the DC itself goes last.
    ~RenderResources()
    {
        if (dc && oldPalette)
            SelectPalette(dc, oldPalette, FALSE);
        if (dc && oldBitmap)
            SelectObject(dc, oldBitmap);
        if (palette)
            DeleteObject(palette);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
};

struct MetafileDeleter {
    void operator()(HENHMETAFILE h) const { DeleteEnhMetaFile(h); }
};
using MetafileHandle = std::unique_ptr<HENHMETAFILE__, MetafileDeleter>;

} // namespace

bool CxImageWMF::CheckMetafileHeader(const METAFILEHEADER* metafileheader)
{
    const auto* words = reinterpret_cast<const BYTE*>(metafileheader);
    WORD sum = 0;
    // The checksum is the XOR of the header's first ten 16-bit little-endian words, and inch must
    // lie in 1..2540.
    for (int i = 0; i < 10; i++)
        sum ^= WORD(words[2 * i] | (words[2 * i + 1] << 8));
    return metafileheader->key == kPlaceableKey && sum == metafileheader->checksum && metafileheader->inch > 0 &&
           metafileheader->inch < 2541;
}

HENHMETAFILE CxImageWMF::ConvertWmfFiletoEmf(CxFile* fp, METAFILEHEADER* metafileheader)
{
    if (fp->Read(metafileheader, sizeof(METAFILEHEADER), 1) != 1 || !CheckMetafileHeader(metafileheader))
        return nullptr;
    METAHEADER mfHeader;
    if (fp->Read(&mfHeader, sizeof mfHeader, 1) != 1)
        return nullptr;
    if (mfHeader.mtType != 1 && mfHeader.mtType != 2)
        return nullptr;
    // mtSize counts 16-bit words, so it is doubled. The result must cover at least the 18-byte
    // header and fit within the stream.
    uint64_t bytes = uint64_t(mfHeader.mtSize) * 2;
    int32_t streamSize = fp->Size();
    if (bytes < sizeof(METAHEADER) || streamSize < 0 || bytes > uint64_t(streamSize))
        return nullptr;
    std::vector<BYTE> data(static_cast<size_t>(bytes));
    // Reading restarts at the standard header, so the bits passed to SetWinMetaFileBits include
    // it.
    fp->Seek(int32_t(sizeof(METAFILEHEADER)), SEEK_SET);
    if (fp->Read(data.data(), 1, data.size()) != data.size())
        return nullptr;
    METAFILEPICT pict{MM_ANISOTROPIC, 10000, 10000, nullptr};
    // Conversion is first tried with an anisotropic mapping and a 10000 by 10000 extent, then once
    // more with the other mapping mode.
    HENHMETAFILE result = SetWinMetaFileBits(UINT(data.size()), data.data(), nullptr, &pict);
    if (!result) {
        pict.mm = MM_TEXT_PICT;
        result = SetWinMetaFileBits(UINT(data.size()), data.data(), nullptr, &pict);
    }
    return result;
}

HENHMETAFILE CxImageWMF::ConvertEmfFiletoEmf(CxFile* fp, ENHMETAHEADER* pemfh)
{
    // The EMF runs from the current position to the end of the stream. Its header is read again
    // from the created handle, so pemfh reflects what GDI loaded.
    int32_t start = fp->Tell();
    if (fp->Read(pemfh, sizeof(ENHMETAHEADER), 1) != 1)
        return nullptr;
    if (pemfh->iType != EMR_HEADER || pemfh->dSignature != ENHMETA_SIGNATURE)
        return nullptr;
    int32_t size = fp->Size();
    if (size <= start)
        return nullptr;
    std::vector<BYTE> data(size_t(size - start));
    fp->Seek(start, SEEK_SET);
    if (fp->Read(data.data(), 1, data.size()) != data.size())
        return nullptr;
    HENHMETAFILE result = SetEnhMetaFileBits(UINT(data.size()), data.data());
    if (!result)
        return nullptr;
    if (GetEnhMetaFileHeader(result, sizeof(ENHMETAHEADER), pemfh) == 0) {
        DeleteEnhMetaFile(result);
        return nullptr;
    }
    return result;
}

void CxImageWMF::ShrinkMetafile(int& width, int& height)
{
    // Caps each side at kMaxSide while keeping the aspect ratio; 8000x9000 becomes 4000x4500 and
    // then 3555x4000.
    if (width > kMaxSide) {
        height = int(int64_t(height) * kMaxSide / width);
        width = kMaxSide;
    }
    if (height > kMaxSide) {
        width = int(int64_t(width) * kMaxSide / height);
        height = kMaxSide;
    }
}

bool CxImageWMF::Decode(CxFile* hFile, LONG nForceWidth, LONG nForceHeight)
{
    if (!hFile)
        return false;
    const int32_t start = hFile->Tell();
    int64_t cx = 0, cy = 0;

    METAFILEHEADER mfh;
    MetafileHandle meta(ConvertWmfFiletoEmf(hFile, &mfh));
    if (meta) {
        int dpiX = GetDeviceCaps(nullptr, LOGPIXELSX);
        int dpiY = GetDeviceCaps(nullptr, LOGPIXELSY);
        // Placeable bounds are in units of 1/inch of an inch and are converted to screen pixels
        // with rounding: a width of 1440 with inch 1440 at 96 dpi gives 96. EMF bounds below are
        // used as pixels directly.
        cx = ((int64_t(mfh.bbox_right) - mfh.bbox_left) * dpiX + mfh.inch / 2) / mfh.inch;
        cy = ((int64_t(mfh.bbox_bottom) - mfh.bbox_top) * dpiY + mfh.inch / 2) / mfh.inch;
    } else {
        hFile->Seek(start, SEEK_SET);
        ENHMETAHEADER emh;
        meta.reset(ConvertEmfFiletoEmf(hFile, &emh));
        if (!meta) {
            SetLastError("corrupted WMF");
            return false;
        }
        cx = int64_t(emh.rclBounds.right) - emh.rclBounds.left;
        cy = int64_t(emh.rclBounds.bottom) - emh.rclBounds.top;
    }

    // An escape of -1 asks for the dimensions only, so nothing is rendered.
    if (m_info.escape == -1) {
        m_header.biWidth = LONG(cx);
        m_header.biHeight = LONG(cy);
        m_info.type = CxImageFormat::Wmf;
        SetLastError("output dimensions returned");
        return true;
    }
    if (cx <= 0 || cy <= 0 || cx > INT32_MAX || cy > INT32_MAX) {
        SetLastError("empty WMF");
        return false;
    }
    // Forced sizes replace the computed ones but are still capped by ShrinkMetafile.
    if (nForceWidth)
        cx = nForceWidth;
    if (nForceHeight)
        cy = nForceHeight;
    int width = int(cx), height = int(cy);
    ShrinkMetafile(width, height);
    if (width <= 0 || height <= 0) {
        SetLastError("empty WMF");
        return false;
    }

    if (const char* error = Render(meta.get(), width, height)) {
        SetLastError(error);
        return false;
    }
    return true;
}

const char* CxImageWMF::Render(HENHMETAFILE hMeta, LONG cx, LONG cy)
{
    RenderResources res;
    res.dc = CreateCompatibleDC(nullptr);
    res.bitmap = CreateCompatibleBitmap(nullptr, int(cx), int(cy));
    if (!res.dc || !res.bitmap)
        return "Cancelled";
    res.oldBitmap = SelectObject(res.dc, res.bitmap);
    const int depth = GetDeviceCaps(res.dc, BITSPIXEL);

    RECT rc{0, 0, cx, cy};
    // The bitmap is first painted with the window background colour.
    SetBkColor(res.dc, GetSysColor(COLOR_WINDOW));
    ExtTextOut(res.dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);

    // When the metafile carries a palette, that palette is selected and realized into the DC
    // before playback.
    UINT entries = GetEnhMetaFilePaletteEntries(hMeta, 0, nullptr);
    if (entries > 0) {
        std::vector<BYTE> block(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
        auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
        log->palVersion = 0x300;
        log->palNumEntries = WORD(entries);
        GetEnhMetaFilePaletteEntries(hMeta, entries, log->palPalEntry);
        res.palette = CreatePalette(log);
        if (!res.palette)
            return "Cancelled";
        res.oldPalette = SelectPalette(res.dc, res.palette, FALSE);
        RealizePalette(res.dc);
    }

    PlayEnhMetaFile(res.dc, hMeta, &rc);
    if (m_info.escape)
        return "Cancelled";

    // The image is created at the DC's bit depth, so it matches the bitmap.
    if (!Create(DWORD(cx), DWORD(cy), DWORD(depth), CxImageFormat::Wmf))
        return "";
    // The bitmap is deselected before GetDIBits, which requires that it not be selected into a DC.
    // Clearing oldBitmap stops the destructor from selecting it again.
    if (res.oldBitmap) {
        SelectObject(res.dc, res.oldBitmap);
        res.oldBitmap = nullptr;
    }
    int rows = GetDIBits(res.dc, res.bitmap, 0, UINT(cy), GetBits(), reinterpret_cast<BITMAPINFO*>(m_dib),
                         DIB_RGB_COLORS);
    if (rows <= 0)
        return "GetDIBits failed";
    // GetDIBits can update the header in m_dib, so m_header is refreshed from it.
    std::memcpy(&m_header, m_dib, sizeof m_header);
    return nullptr;
}

bool CxImageWMF::Encode(CxFile* hFile)
{
    if (!hFile)
        return false;
    SetLastError("Save WMF not supported");
    return false;
}
