#pragma once
// CxImage: one raster picture held as a device-independent bitmap in a single block
// (40-byte header, palette, rows bottom first), with optional alpha and selection
// planes and arrays of frames and layers. Operations never throw; they return false
// (or null, 0) and leave the reason in GetLastError(). Results of decoding, scaling and
// mirroring are built in a temporary image and moved in with Transfer().
//
// Sources: CxImage.cpp (lifetime, copies, decode/encode dispatch, load and save),
// CxImagePixels.cpp (pixels, palette, planes), CxImageTransform.cpp (flip, mirror,
// negative, expand, resample, thumbnail, bit depths), CxImageInterpolate.cpp
// (interpolation, overflow modes, kernels), CxImageDib.cpp (packed DIB blocks),
// CxImageDraw.cpp (the pixel side of drawing), CxImageWindows.cpp (device contexts,
// global memory handles and GDI bitmaps).
#include "imaging/CxFile.h"
#include "imaging/CxImageFormat.h"
#include "platform/base/DibTypes.h"
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <cstdio>
#include <vector>

class CxImage {
public:
    // Interpolation methods of GetPixelColorInterpolated.
    enum InterpolationMethod {
        InterpolateNearest = 1,
        InterpolateBilinear = 2,
        InterpolateBSpline = 3,
        InterpolateBicubic = 4,
        InterpolateBicubic2 = 5,
        InterpolateLanczos = 6,
        InterpolateBox = 7,
        InterpolateHermite = 8,
        InterpolateHamming = 9,
        InterpolateSinc = 10,
        InterpolateBlackman = 11,
        InterpolateBessel = 12,
        InterpolateGaussian = 13,
        InterpolateQuadratic = 14,
        InterpolateMitchell = 15,
        InterpolateCatmullRom = 16,
        InterpolateHanning = 17,
        InterpolatePower = 18,
    };
    // What a coordinate outside the image reads as.
    enum OverflowMethod {
        OverflowColour = 1,
        OverflowBackground = 2,
        OverflowTransparent = 3,
        OverflowWrap = 4,
        OverflowRepeat = 5,
        OverflowMirror = 6,
    };

    struct SelectionBox {
        LONG left;
        LONG top;
        LONG right;
        LONG bottom;
    };

    // Everything besides the pixels that CopyInfo, Transfer and Ghost carry over whole.
    struct ImageInfo {
        DWORD rowStride;
        BYTE* firstRow;
        CxImage* ghostSource;
        CxImage* parent;
        DWORD type;
        char lastError[256];
        LONG progress;
        LONG escape;
        LONG transIndex;
        RGBQUAD transColour;
        float jpegQuality;
        BYTE jpegScale;
        LONG frame;
        LONG frameCount;
        DWORD frameDelay;
        LONG xDpi;
        LONG yDpi;
        SelectionBox selectionBox;
        BYTE alphaMax;
        bool paletteAlphaEnabled;
        bool enabled;
        LONG xOffset;
        LONG yOffset;
        DWORD codecOptions[kCodecOptionCount];
        RGBQUAD nearestCacheColour;
        BYTE nearestCacheIndex;
        bool nearestCacheValid;
        LONG layerCount;
        DWORD flags;
        BYTE disposalMethod;
        bool retrieveAllFrames;
        bool littleEndianHost;
    };

    // Construction and lifetime.
    explicit CxImage(DWORD imagetype = 0);
    CxImage(DWORD dwWidth, DWORD dwHeight, DWORD wBpp, DWORD imagetype = 0);
    CxImage(const CxImage& src, bool copypixels = true, bool copyselection = true, bool copyalpha = true);
    CxImage(BYTE* buffer, DWORD size, DWORD imagetype);
    virtual ~CxImage();
    CxImage& operator=(const CxImage& src);

    void* Create(DWORD dwWidth, DWORD dwHeight, DWORD wBpp, DWORD imagetype = 0);
    bool Destroy();
    bool DestroyFrames();
    void Clear(BYTE bval = 0);
    void Copy(const CxImage& src, bool copypixels = true, bool copyselection = true, bool copyalpha = true);
    bool Transfer(CxImage& from, bool bTransferFrames = true);
    void Ghost(const CxImage* from);
    void CopyInfo(const CxImage& src);

    // Attributes.
    bool IsValid() const { return m_dib != nullptr; }
    bool IsGhost() const { return m_info.ghostSource != nullptr; }
    bool IsEnabled() const { return m_info.enabled; }
    void Enable(bool enable = true) { m_info.enabled = enable; }
    void* GetDIB() const { return m_dib; }
    DWORD GetHeight() const { return static_cast<DWORD>(m_header.biHeight); }
    DWORD GetWidth() const { return static_cast<DWORD>(m_header.biWidth); }
    DWORD GetEffWidth() const { return m_info.rowStride; }
    DWORD GetNumColors() const { return m_header.biClrUsed; }
    WORD GetBpp() const { return m_header.biBitCount; }
    DWORD GetType() const { return m_info.type; }
    bool SetType(DWORD type);
    const char* GetLastError() const { return m_info.lastError; }
    DWORD GetSize() const;
    BYTE* GetBits(DWORD row = 0);
    const BITMAPINFOHEADER& GetHeader() const { return m_header; }
    LONG GetNumFrames() const { return m_info.frameCount; }
    LONG GetFrame() const { return m_info.frame; }
    // One picture of the frame list that a decode with all frames retrieved fills (null
    // outside the list).
    CxImage* GetFrame(LONG frame) const
    {
        return (m_frames && frame >= 0 && frame < m_info.frameCount) ? m_frames[frame] : nullptr;
    }
    void SetFrame(LONG frame) { m_info.frame = frame; }
    DWORD GetFrameDelay() const { return m_info.frameDelay; }
    void SetFrameDelay(DWORD d) { m_info.frameDelay = d; }
    LONG GetProgress() const { return m_info.progress; }
    LONG GetEscape() const { return m_info.escape; }
    void SetProgress(LONG progress) { m_info.progress = progress; }
    void SetEscape(LONG escape) { m_info.escape = escape; }
    LONG GetXOffset() const { return m_info.xOffset; }
    LONG GetYOffset() const { return m_info.yOffset; }
    void SetOffset(LONG x, LONG y)
    {
        m_info.xOffset = x;
        m_info.yOffset = y;
    }
    BYTE GetJpegQuality() const { return static_cast<BYTE>(m_info.jpegQuality + 0.5f); }
    void SetJpegQuality(BYTE q) { m_info.jpegQuality = q; }
    BYTE GetJpegScale() const { return m_info.jpegScale; }
    void SetJpegScale(BYTE q) { m_info.jpegScale = q; }
    BYTE GetDisposalMethod() const { return m_info.disposalMethod; }
    void SetDisposalMethod(BYTE dm) { m_info.disposalMethod = dm; }
    bool GetRetreiveAllFrames() const { return m_info.retrieveAllFrames; }
    void SetRetreiveAllFrames(bool flag) { m_info.retrieveAllFrames = flag; }
    DWORD GetCodecOption(DWORD imagetype = 0) const;
    bool SetCodecOption(DWORD opt, DWORD imagetype = 0);
    DWORD GetFlags() const { return m_info.flags; }
    const ImageInfo& GetInfo() const { return m_info; }

    // Decoding and encoding.
    bool Decode(CxFile* hFile, DWORD imagetype);
    bool Decode(FILE* hFile, DWORD imagetype);
    bool Encode(CxFile* hFile, DWORD imagetype);
    bool Encode(FILE* hFile, DWORD imagetype);
    // buffer must come in null; on success it holds a malloc block the caller frees
    // with FreeMemory.
    bool EncodeToBuffer(BYTE*& buffer, LONG& size, DWORD imagetype);
    static void FreeMemory(void* memblock);
    // path is a code page 936 path.
    bool Load(const char* filename, DWORD imagetype = 0);
    bool Save(const char* filename, DWORD imagetype);

    // Packed DIB blocks (header, palette, rows) as the clipboard and printing use them;
    // the handle-based calls of the platform wrap these.
    std::vector<BYTE> CopyToMemory() const;
    bool CreateFromDibMemory(const BYTE* data, size_t size);

    // The pixel work of drawing: renders this image, placed at (x, y) with size
    // cx x cy in device coordinates (y downwards; negative sizes mean the image's
    // own), into a 24-bit bottom-up buffer that holds the paint box (left, top,
    // width, height). Opaque images overwrite the buffer; images with a transparent
    // index, an alpha plane or palette alpha are blended over what it holds. The
    // device-context side of Draw (clipping, the DIB section, putting the result on
    // the device) belongs to the platform layer and wraps this.
    struct DrawTarget {
        BYTE* bits;
        LONG stride;
        LONG left;
        LONG top;
        LONG width;
        LONG height;
    };
    bool DrawToBuffer(const DrawTarget& target, LONG x, LONG y, LONG cx = -1, LONG cy = -1, bool smooth = false);

    // Drawing on a device context: at (x, y) with size cx x cy (negative sizes mean the
    // image's own), optionally limited to clipRect. Returns 1 when drawn, 0 otherwise.
    LONG Draw(HDC hdc, LONG x = 0, LONG y = 0, LONG cx = -1, LONG cy = -1, RECT* clipRect = nullptr,
              bool smooth = false);
    LONG DrawRect(HDC hdc, const RECT& rect, RECT* clipRect = nullptr, bool smooth = false);
    // Scales the image onto the DC by the device; a transparent index is honoured by a mask.
    LONG Stretch(HDC hdc, LONG x, LONG y, LONG cx, LONG cy);
    // The packed DIB in a movable global block (null without an image or memory).
    HGLOBAL CopyToHandle() const;
    bool CreateFromHANDLE(HGLOBAL hMem);
    bool CreateFromHBITMAP(HBITMAP hbitmap, HPALETTE hpal = nullptr);

    // Pixels (x from the left, y from the bottom row).
    bool IsInside(LONG x, LONG y) const;
    BYTE GetPixelIndex(LONG x, LONG y);
    BYTE BlindGetPixelIndex(LONG x, LONG y);
    void SetPixelIndex(LONG x, LONG y, BYTE i);
    void BlindSetPixelIndex(LONG x, LONG y, BYTE i);
    RGBQUAD GetPixelColor(LONG x, LONG y, bool bGetAlpha = true);
    RGBQUAD BlindGetPixelColor(LONG x, LONG y, bool bGetAlpha = true);
    void SetPixelColor(LONG x, LONG y, RGBQUAD c, bool bSetAlpha = false);
    void SetPixelColor(LONG x, LONG y, COLORREF cr);
    void BlindSetPixelColor(LONG x, LONG y, RGBQUAD c, bool bSetAlpha = false);
    BYTE* BlindGetPixelPointer(LONG x, LONG y);
    RGBQUAD GetTransColor();
    LONG GetTransIndex() const { return m_info.transIndex; }
    void SetTransIndex(LONG idx) { m_info.transIndex = idx; }
    void SetTransColor(RGBQUAD rgb)
    {
        rgb.rgbReserved = 0;
        m_info.transColour = rgb;
    }
    bool IsTransparent() const;
    bool IsIndexed() const { return m_header.biClrUsed != 0; }
    LONG GetXDPI() const { return m_info.xDpi; }
    LONG GetYDPI() const { return m_info.yDpi; }
    void SetXDPI(LONG dpi);
    void SetYDPI(LONG dpi);

    // Palette.
    RGBQUAD* GetPalette() const;
    DWORD GetPaletteSize() const { return m_header.biClrUsed * sizeof(RGBQUAD); }
    RGBQUAD GetPaletteColor(BYTE idx);
    bool GetPaletteColor(BYTE i, BYTE* r, BYTE* g, BYTE* b);
    BYTE GetNearestIndex(RGBQUAD c);
    void SetPaletteColor(BYTE idx, BYTE r, BYTE g, BYTE b, BYTE alpha = 0);
    void SetPaletteColor(BYTE idx, RGBQUAD c);
    void SetPalette(const RGBQUAD* pPal, DWORD nColors = 256);
    void SetPalette(const RGBTRIPLE* rgb, DWORD nColors = 256);
    void SetPalette(DWORD n, const BYTE* r, const BYTE* g = nullptr, const BYTE* b = nullptr);
    void SetGrayPalette();
    bool IsGrayScale();
    void SetClrImportant(DWORD ncolors = 0);
    DWORD GetClrImportant() const { return m_header.biClrImportant; }
    void SwapIndex(BYTE idx1, BYTE idx2);
    void RGBtoBGR(BYTE* buffer, int length);
    static RGBQUAD RGBtoRGBQUAD(COLORREF cr);
    static COLORREF RGBQUADtoRGB(RGBQUAD c);
    static int CompareColors(const void* elem1, const void* elem2);

    // Byte order helpers for the codecs; no-ops on a little-endian host.
    WORD ntohs(WORD word) const;
    DWORD ntohl(DWORD dword) const;
    void bihtoh(BITMAPINFOHEADER* bih) const;

    // Alpha plane.
    bool AlphaCreate();
    void AlphaDelete();
    bool AlphaIsValid() const { return m_alpha != nullptr; }
    void AlphaInvert();
    void AlphaSet(BYTE level);
    void AlphaSet(LONG x, LONG y, BYTE level);
    bool AlphaSet(CxImage& from);
    BYTE AlphaGet(LONG x, LONG y) const;
    BYTE BlindAlphaGet(LONG x, LONG y) const;
    BYTE* AlphaGetPointer(LONG x = 0, LONG y = 0) const;
    bool AlphaPaletteIsValid();
    bool IsPaletteAlphaEnabled() const { return m_info.paletteAlphaEnabled; }
    void EnablePaletteAlpha(bool enable = true) { m_info.paletteAlphaEnabled = enable; }
    BYTE GetAlphaMax() const { return m_info.alphaMax; }
    void SetAlphaMax(BYTE alphaMax) { m_info.alphaMax = alphaMax; }
    bool AlphaFlip();
    bool AlphaMirror();

    // Selection plane.
    bool SelectionCreate();
    bool SelectionDelete();
    bool SelectionIsValid() const { return m_selection != nullptr; }
    bool SelectionIsInside(LONG x, LONG y) const;
    BYTE* SelectionGetPointer(LONG x = 0, LONG y = 0) const;
    bool SelectionFlip();
    bool SelectionMirror();
    SelectionBox GetSelectionBox() const { return m_info.selectionBox; }

    // Conversions and geometry.
    void Bitfield2RGB(const BYTE* src, DWORD redmask, DWORD greenmask, DWORD bluemask, BYTE bpp);
    // The field of `pixel` under `mask` (any run of bits) as an 8-bit value: the top 8 bits
    // of a wider field, a narrower one scaled to the range 0..255.
    static BYTE MaskedChannel(DWORD pixel, DWORD mask);
    // A number from a file as a 32-bit integer: cut toward zero and held to the range of a
    // LONG; NaN gives 0. (A plain conversion of a value outside the range is undefined.)
    static LONG ClampToLong(double value);
    bool Flip(bool bFlipSelection = false, bool bFlipAlpha = true);
    bool Mirror(bool bMirrorSelection = false, bool bMirrorAlpha = true);
    bool Negative();
    bool Expand(LONG left, LONG top, LONG right, LONG bottom, RGBQUAD canvascolor, CxImage* iDst = nullptr);
    bool Expand(LONG newx, LONG newy, RGBQUAD canvascolor, CxImage* iDst = nullptr);
    bool Thumbnail(LONG newx, LONG newy, RGBQUAD canvascolor, CxImage* iDst = nullptr);
    bool Resample(LONG newx, LONG newy, int mode = 0, CxImage* iDst = nullptr);
    bool GrayScale();
    bool IncreaseBpp(DWORD nbit);
    bool DecreaseBpp(DWORD nbit, const RGBQUAD* ppal = nullptr, DWORD clrimportant = 0);

    // Interpolation.
    RGBQUAD GetPixelColorWithOverflow(LONG x, LONG y, OverflowMethod overflow = OverflowBackground,
                                      const RGBQUAD* replacement = nullptr);
    RGBQUAD GetPixelColorInterpolated(float x, float y, InterpolationMethod interpolation = InterpolateBilinear,
                                      OverflowMethod overflow = OverflowBackground, const RGBQUAD* replacement = nullptr);
    RGBQUAD GetAreaColorInterpolated(float const xc, float const yc, float const w, float const h,
                                     InterpolationMethod const interpolation, OverflowMethod const overflow = OverflowBackground,
                                     const RGBQUAD* const replacement = nullptr);
    void ApplyOverflow(LONG& x, LONG& y, OverflowMethod const overflow);
    void ApplyOverflow(float& x, float& y, OverflowMethod const overflow);

    static float KernelBSpline(const float x);
    static float KernelCubic(const float t);
    static float KernelGeneralizedCubic(const float t, const float a = -1);
    static float KernelLanczosSinc(const float t, const float r = 3);
    static float KernelBox(const float x);
    static float KernelHermite(const float x);
    static float KernelHamming(const float x);
    static float KernelSinc(const float x);
    static float KernelBlackman(const float x);
    static float KernelBessel(const float x);
    static float KernelGaussian(const float x);
    static float KernelQuadratic(const float x);
    static float KernelMitchell(const float x);
    static float KernelCatrom(const float x);
    static float KernelHanning(const float x);
    static float KernelPower(const float x, const float a = 2);

protected:
    void Startup(DWORD imagetype);
    bool EncodeSafeCheck(CxFile* hFile);
    // For formats that store the width and height in 16 bits: false (with the error text set)
    // when the picture is larger than `maxWidth` x `maxHeight`.
    bool EncodeSizeCheck(LONG maxWidth, LONG maxHeight);
    void SetLastError(const char* text);
    void CopyLastErrorFrom(const CxImage& other);

    void* m_dib;
    BITMAPINFOHEADER m_header;
    ImageInfo m_info;
    BYTE* m_selection;
    BYTE* m_alpha;
    CxImage** m_layers;
    CxImage** m_frames;

private:
    // The size a drawing call draws at, for its cx and cy: a negative one becomes the image's own.
    // False when there is nothing to draw (no image, drawing disabled, a zero width or height).
    bool DrawnSize(LONG& cx, LONG& cy) const;
    bool ResampleAreaAverage(CxImage& newImage, LONG newx, LONG newy, float xScale, float yScale);
    bool CreateFromDibMemoryChecked(const BYTE* data, size_t size);
};
