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
// (interpolation, overflow modes, kernels), CxImageDib.cpp (packed DIB blocks).
#include "imaging/CxFile.h"
#include "imaging/CxImageFormat.h"
#include "platform/base/DibTypes.h"

#include <cstdio>
#include <vector>

class CxImage {
public:
    // Interpolation methods of GetPixelColorInterpolated.
    enum InterpolationMethod {
        IM_NEAREST_NEIGHBOUR = 1,
        IM_BILINEAR = 2,
        IM_BSPLINE = 3,
        IM_BICUBIC = 4,
        IM_BICUBIC2 = 5,
        IM_LANCZOS = 6,
        IM_BOX = 7,
        IM_HERMITE = 8,
        IM_HAMMING = 9,
        IM_SINC = 10,
        IM_BLACKMAN = 11,
        IM_BESSEL = 12,
        IM_GAUSSIAN = 13,
        IM_QUADRATIC = 14,
        IM_MITCHELL = 15,
        IM_CATROM = 16,
        IM_HANNING = 17,
        IM_POWER = 18,
    };
    // What a coordinate outside the image reads as.
    enum OverflowMethod {
        OM_COLOR = 1,
        OM_BACKGROUND = 2,
        OM_TRANSPARENT = 3,
        OM_WRAP = 4,
        OM_REPEAT = 5,
        OM_MIRROR = 6,
    };

    struct SelectionBox {
        LONG left;
        LONG top;
        LONG right;
        LONG bottom;
    };

    // Everything besides the pixels that CopyInfo, Transfer and Ghost carry over whole.
    struct CXIMAGEINFO {
        DWORD dwEffWidth;
        BYTE* pImage;
        CxImage* pGhost;
        CxImage* pParent;
        DWORD dwType;
        char szLastError[256];
        LONG nProgress;
        LONG nEscape;
        LONG nBkgndIndex;
        RGBQUAD nBkgndColor;
        float fQuality;
        BYTE nJpegScale;
        LONG nFrame;
        LONG nNumFrames;
        DWORD dwFrameDelay;
        LONG xDPI;
        LONG yDPI;
        SelectionBox rSelectionBox;
        BYTE nAlphaMax;
        bool bAlphaPaletteEnabled;
        bool bEnabled;
        LONG xOffset;
        LONG yOffset;
        DWORD dwCodecOpt[CMAX_IMAGE_FORMATS];
        RGBQUAD last_c;
        BYTE last_c_index;
        bool last_c_isvalid;
        LONG nNumLayers;
        DWORD dwFlags;
        BYTE dispmeth;
        bool bGetAllFrames;
        bool bLittleEndianHost;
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
    bool IsValid() const { return pDib != nullptr; }
    bool IsGhost() const { return info.pGhost != nullptr; }
    bool IsEnabled() const { return info.bEnabled; }
    void Enable(bool enable = true) { info.bEnabled = enable; }
    void* GetDIB() const { return pDib; }
    DWORD GetHeight() const { return static_cast<DWORD>(head.biHeight); }
    DWORD GetWidth() const { return static_cast<DWORD>(head.biWidth); }
    DWORD GetEffWidth() const { return info.dwEffWidth; }
    DWORD GetNumColors() const { return head.biClrUsed; }
    WORD GetBpp() const { return head.biBitCount; }
    DWORD GetType() const { return info.dwType; }
    bool SetType(DWORD type);
    const char* GetLastError() const { return info.szLastError; }
    DWORD GetSize() const;
    BYTE* GetBits(DWORD row = 0);
    const BITMAPINFOHEADER& GetHeader() const { return head; }
    LONG GetNumFrames() const { return info.nNumFrames; }
    LONG GetFrame() const { return info.nFrame; }
    // One picture of the frame list that a decode with all frames retrieved fills (null
    // outside the list).
    CxImage* GetFrame(LONG nFrame) const
    {
        return (ppFrames && nFrame >= 0 && nFrame < info.nNumFrames) ? ppFrames[nFrame] : nullptr;
    }
    void SetFrame(LONG nFrame) { info.nFrame = nFrame; }
    DWORD GetFrameDelay() const { return info.dwFrameDelay; }
    void SetFrameDelay(DWORD d) { info.dwFrameDelay = d; }
    LONG GetProgress() const { return info.nProgress; }
    LONG GetEscape() const { return info.nEscape; }
    void SetProgress(LONG nProgress) { info.nProgress = nProgress; }
    void SetEscape(LONG nEscape) { info.nEscape = nEscape; }
    LONG GetXOffset() const { return info.xOffset; }
    LONG GetYOffset() const { return info.yOffset; }
    void SetOffset(LONG x, LONG y)
    {
        info.xOffset = x;
        info.yOffset = y;
    }
    BYTE GetJpegQuality() const { return static_cast<BYTE>(info.fQuality + 0.5f); }
    void SetJpegQuality(BYTE q) { info.fQuality = q; }
    BYTE GetJpegScale() const { return info.nJpegScale; }
    void SetJpegScale(BYTE q) { info.nJpegScale = q; }
    BYTE GetDisposalMethod() const { return info.dispmeth; }
    void SetDisposalMethod(BYTE dm) { info.dispmeth = dm; }
    bool GetRetreiveAllFrames() const { return info.bGetAllFrames; }
    void SetRetreiveAllFrames(bool flag) { info.bGetAllFrames = flag; }
    DWORD GetCodecOption(DWORD imagetype = 0) const;
    bool SetCodecOption(DWORD opt, DWORD imagetype = 0);
    DWORD GetFlags() const { return info.dwFlags; }
    const CXIMAGEINFO& GetInfo() const { return info; }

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
    LONG GetTransIndex() const { return info.nBkgndIndex; }
    void SetTransIndex(LONG idx) { info.nBkgndIndex = idx; }
    void SetTransColor(RGBQUAD rgb)
    {
        rgb.rgbReserved = 0;
        info.nBkgndColor = rgb;
    }
    bool IsTransparent() const;
    bool IsIndexed() const { return head.biClrUsed != 0; }
    LONG GetXDPI() const { return info.xDPI; }
    LONG GetYDPI() const { return info.yDPI; }
    void SetXDPI(LONG dpi);
    void SetYDPI(LONG dpi);

    // Palette.
    RGBQUAD* GetPalette() const;
    DWORD GetPaletteSize() const { return head.biClrUsed * sizeof(RGBQUAD); }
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
    DWORD GetClrImportant() const { return head.biClrImportant; }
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
    bool AlphaIsValid() const { return pAlpha != nullptr; }
    void AlphaInvert();
    void AlphaSet(BYTE level);
    void AlphaSet(LONG x, LONG y, BYTE level);
    bool AlphaSet(CxImage& from);
    BYTE AlphaGet(LONG x, LONG y) const;
    BYTE BlindAlphaGet(LONG x, LONG y) const;
    BYTE* AlphaGetPointer(LONG x = 0, LONG y = 0) const;
    bool AlphaPaletteIsValid();
    bool AlphaPaletteIsEnabled() const { return info.bAlphaPaletteEnabled; }
    void AlphaPaletteEnable(bool enable = true) { info.bAlphaPaletteEnabled = enable; }
    BYTE AlphaGetMax() const { return info.nAlphaMax; }
    void AlphaSetMax(BYTE nAlphaMax) { info.nAlphaMax = nAlphaMax; }
    bool AlphaFlip();
    bool AlphaMirror();

    // Selection plane.
    bool SelectionCreate();
    bool SelectionDelete();
    bool SelectionIsValid() const { return pSelection != nullptr; }
    bool SelectionIsInside(LONG x, LONG y) const;
    BYTE* SelectionGetPointer(LONG x = 0, LONG y = 0) const;
    bool SelectionFlip();
    bool SelectionMirror();
    SelectionBox GetSelectionBox() const { return info.rSelectionBox; }

    // Conversions and geometry.
    void Bitfield2RGB(const BYTE* src, DWORD redmask, DWORD greenmask, DWORD bluemask, BYTE bpp);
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
    RGBQUAD GetPixelColorWithOverflow(LONG x, LONG y, OverflowMethod ofMethod = OM_BACKGROUND,
                                      const RGBQUAD* rplColor = nullptr);
    RGBQUAD GetPixelColorInterpolated(float x, float y, InterpolationMethod inMethod = IM_BILINEAR,
                                      OverflowMethod ofMethod = OM_BACKGROUND, const RGBQUAD* rplColor = nullptr);
    RGBQUAD GetAreaColorInterpolated(float const xc, float const yc, float const w, float const h,
                                     InterpolationMethod const inMethod, OverflowMethod const ofMethod = OM_BACKGROUND,
                                     const RGBQUAD* const rplColor = nullptr);
    void OverflowCoordinates(LONG& x, LONG& y, OverflowMethod const ofMethod);
    void OverflowCoordinates(float& x, float& y, OverflowMethod const ofMethod);

    static float KernelBSpline(const float x);
    static float KernelLinear(const float t);
    static float KernelCubic(const float t);
    static float KernelGeneralizedCubic(const float t, const float a = -1);
    static float KernelLanczosSinc(const float t, const float r = 3);
    static float KernelBox(const float x);
    static float KernelHermite(const float x);
    static float KernelHamming(const float x);
    static float KernelSinc(const float x);
    static float KernelBlackman(const float x);
    static float KernelBessel_Order1(float x);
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
    void SetLastError(const char* text);
    void CopyLastErrorFrom(const CxImage& other);

    void* pDib;
    BITMAPINFOHEADER head;
    CXIMAGEINFO info;
    BYTE* pSelection;
    BYTE* pAlpha;
    CxImage** ppLayers;
    CxImage** ppFrames;

private:
    bool ResampleAreaAverage(CxImage& newImage, LONG newx, LONG newy, float xScale, float yScale);
    bool CreateFromDibMemoryChecked(const BYTE* data, size_t size);
};
