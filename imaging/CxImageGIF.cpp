// GIF pictures: reading one frame (or all) of a file, and writing one or several frames with
// LZW, plain or run-length codes.
//
// Index of this file:
// - Helpers ........ ZeroRowPadding, BitsForColours, SamePalette (file-local).
// - Decoding ....... SetComment, DecodeExtension (graphic control, comment, loop count);
//                    init_exp, get_byte, GiveBackReadAhead, get_next_code, out_line, decoder: the
//                    LZW decoder and the rows it fills (interlaced or not); seek_next_image,
//                    ScanBlock, NextImage, IsFrame, ReadImageDescriptor, get_num_frames:
//                    walking the blocks;
//                    KeepInfo, GifMix: a frame drawn over the screen picture; Decode and its
//                    steps: AllocateDecoder, ReadScreen, LargerThanData, PrepareBack, CreateFrame,
//                    DecodeFrameData, ComposeFrame, KeepFrame, DecodeFrame, FinishDecode.
// - Encoding ....... Putword, EncodeHeader, EncodeExtension, EncodeLoopExtension, EncodeComment,
//                    EncodeBody, GifNextPixel, Encode (one frame, several frames), EncodeRGB.
// - LZW and plain .. WriteFailed, cl_hash, char_out, flush_char, output, StartCodeStream,
//                    compressLZW, compressNONE.
// - Run-length ..... rle_output ... rle_compute_triangle_count, rl_flush_fromclear,
//                    rl_flush_clearorrep, rl_flush_withtable, rl_flush, compressRLE.
#include "imaging/CxImageGIF.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBadCodeSize = -20;
constexpr int kOutOfMemory = -10;

constexpr unsigned int kCodeMask[13] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F,
                                        0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x0FFF};

// Sets the bits of every row past the picture's width back to zero after a fill, so a
// composite has the same row padding as a frame decoded straight into a new picture.
void ZeroRowPadding(CxImage& image)
{
    const std::size_t usedBits = std::size_t(image.GetWidth()) * image.GetBpp();
    const std::size_t whole = usedBits / 8;
    const unsigned partBits = unsigned(usedBits % 8);
    const std::size_t used = whole + (partBits ? 1 : 0);
    const std::size_t stride = image.GetEffWidth();
    for (DWORD y = 0; y < image.GetHeight() && used <= stride; y++) {
        BYTE* row = image.GetBits(y);
        if (partBits)
            row[whole] &= BYTE(0xFF << (8 - partBits));
        std::memset(row + used, 0, stride - used);
    }
}

int BitsForColours(int count)
{
    if (count <= 2)
        return 1;
    if (count <= 16)
        return 4;
    return 8;
}

// True when two frames have the same colour table (then a frame can use the global one).
bool SamePalette(const CxImage& a, const CxImage& b)
{
    if (a.GetNumColors() != b.GetNumColors())
        return false;
    const RGBQUAD* pa = a.GetPalette();
    const RGBQUAD* pb = b.GetPalette();
    if (!pa || !pb)
        return pa == pb;
    for (DWORD i = 0; i < a.GetNumColors(); i++) {
        if (pa[i].rgbRed != pb[i].rgbRed || pa[i].rgbGreen != pb[i].rgbGreen || pa[i].rgbBlue != pb[i].rgbBlue)
            return false;
    }
    return true;
}

} // namespace

CxImageGIF::CxImageGIF() : CxImage(CxImageFormat::Gif)
{
    m_info.disposalMethod = 0;
}

void CxImageGIF::SetComment(const char* sz_comment_in)
{
    std::snprintf(m_comment, sizeof m_comment, "%s", sz_comment_in ? sz_comment_in : "");
}

////////////////////////////////////////////////////////////////////////////////
// Decoding

bool CxImageGIF::DecodeExtension(CxFile* fp)
{
    int label = fp->GetC();
    if (label < 0)
        return false;
    BYTE block[256];
    // An empty first sub-block is the extension's terminator: nothing follows it.
    switch (label) {
    case 0xF9: {
        int size = fp->GetC();
        if (size < 0 || fp->Read(block, 1, size_t(size)) != size_t(size))
            return false;
        if (size == 0)
            return true;
        if (size == 4) {
            gifgce.flags = block[0];
            gifgce.delaytime = ntohs(WORD(block[1] | (block[2] << 8)));
            gifgce.transpcolindex = block[3];
            m_info.transIndex = (gifgce.flags & 1) ? gifgce.transpcolindex : -1;
            m_info.frameDelay = gifgce.delaytime;
            m_info.disposalMethod = BYTE((gifgce.flags >> 2) & 7);
        }
        break;
    }
    case 0xFE: {
        int size = fp->GetC();
        if (size < 0 || fp->Read(m_comment, 1, size_t(size)) != size_t(size))
            return false;
        m_comment[size] = 0;
        if (size == 0)
            return true;
        break;
    }
    case 0xFF: {
        int size = fp->GetC();
        if (size == 0)
            return true;
        if (size < 0 || fp->Read(block, 1, size_t(size)) != size_t(size))
            return false;
        if (size != 11)
            break;  // an application block of another shape: its data sub-blocks are skipped
        size = fp->GetC();
        if (size < 0 || fp->Read(block, 1, size_t(size)) != size_t(size))
            return false;
        if (size == 0)
            return true;
        if (size > 2)
            m_loops = block[1] + 256 * block[2];
        break;
    }
    default:
        break;
    }
    // skip the remaining sub-blocks (for other labels: all of them)
    for (;;) {
        int size = fp->GetC();
        if (size < 0)
            return false;
        if (size == 0)
            return true;
        if (!fp->Seek(size, SEEK_CUR))
            return false;
    }
}

void CxImageGIF::init_exp(int size)
{
    curr_size = size + 1;
    top_slot = 1 << curr_size;
    clear = 1 << size;
    ending = clear + 1;
    slot = newcodes = ending + 1;
    navail_bytes = nbits_left = 0;
    accum = 0;
    pbytes = 0;
    endOfData = false;
    std::memset(stack.get(), 0, kMaxCodes + 2);
    std::memset(suffix.get(), 0, kMaxCodes);
    std::memset(prefix.get(), 0, kMaxCodes * sizeof(unsigned short));
}

int CxImageGIF::get_byte(CxFile* file)
{
    if (ibf >= ibfmax) {
        ibfmax = int(file->Read(buf.get(), 1, kInputBufferSize));
        ibf = 0;
        if (ibfmax <= 0) {
            ibfmax = 0;
            return -1;
        }
    }
    return buf[size_t(ibf++)];
}

// Puts back the bytes that the input buffer read beyond the data used.
void CxImageGIF::GiveBackReadAhead(CxFile* fp)
{
    int unread = ibfmax - ibf;
    if (unread > 0)
        fp->Seek(-unread, SEEK_CUR);
    ibf = ibfmax = 0;
}

// Codes are read least significant bit first from the data sub-blocks; the end of
// the sub-blocks reads as the end code.
int CxImageGIF::get_next_code(CxFile* file)
{
    while (nbits_left < curr_size) {
        if (navail_bytes == 0) {
            if (endOfData)
                return ending;
            int size = get_byte(file);
            if (size < 0)
                return size;
            if (size == 0) {
                endOfData = true;
                return ending;
            }
            for (int i = 0; i < size; i++) {
                int b = get_byte(file);
                if (b < 0)
                    return b;
                byte_buff[i] = BYTE(b);
            }
            navail_bytes = size;
            pbytes = 0;
        }
        accum |= unsigned(byte_buff[pbytes++]) << nbits_left;
        navail_bytes--;
        nbits_left += 8;
    }
    int code = int(accum & kCodeMask[curr_size]);
    accum >>= curr_size;
    nbits_left -= curr_size;
    return code;
}

int CxImageGIF::out_line(CImageIterator* iter, BYTE* pixels, int linelen)
{
    if (!iter)
        return 0;
    const WORD bpp = m_header.biBitCount;
    if (bpp == 4) {
        for (int x = 0, n = 0; x < linelen; x += 2, n++) {
            BYTE high = BYTE((pixels[x] & 0x0F) << 4);
            BYTE low = x + 1 < linelen ? BYTE(pixels[x + 1] & 0x0F) : 0;
            pixels[n] = high | low;
        }
    } else if (bpp == 1) {
        for (int x = 0, n = 0; x < linelen; x += 8, n++) {
            BYTE packed = 0;
            for (int k = 0; k < 8 && x + k < linelen; k++)
                packed |= BYTE((pixels[x + k] & 1) << (7 - k));
            pixels[n] = packed;
        }
    }
    LONG bytes = LONG((size_t(linelen) * bpp + 7) / 8);

    LONG pictureRow;
    if (!interlaced) {
        pictureRow = rowsWritten++;
    } else {
        if (ipass > 3)
            return 0;  // rows past the last pass are dropped
        pictureRow = iypos;
        iypos += istep;
        while (iypos >= iheight && ipass <= 3) {
            ipass++;
            if (ipass > 1)
                istep /= 2;
            iypos = istep / 2;
            if (ipass > 3)
                break;
        }
    }
    if (pictureRow < 0 || pictureRow >= m_header.biHeight)
        return 0;
    iter->SetY(m_header.biHeight - 1 - pictureRow);
    iter->SetRow(pixels, bytes);
    return 0;
}

int CxImageGIF::decoder(CxFile* file, CImageIterator* iter, int linewidth, int& bad_code_count)
{
    int size = get_byte(file);
    if (size < 0)
        return size;
    lzwCodeSize = size;
    // Codes are at most 12 bits, so the minimum size may be 11 at most (the clear code
    // takes 12 bits then); writers that use up to 11 exist.
    if (size < 2 || size > kLargestCodeSize)
        return kBadCodeSize;
    init_exp(size);

    std::vector<BYTE> line;
    try {
        line.resize(size_t(linewidth) + 1);
    } catch (...) {
        return kOutOfMemory;
    }
    BYTE* bufptr = line.data();
    int bufcnt = linewidth;
    BYTE* const stackBase = stack.get();
    BYTE* sp = stackBase;
    int oc = 0, fc = 0;

    auto emit = [&](BYTE value) -> int {
        ++pixelsDecoded;
        *bufptr++ = value;
        if (--bufcnt == 0) {
            int ret = out_line(iter, line.data(), linewidth);
            bufptr = line.data();
            bufcnt = linewidth;
            return ret;
        }
        return 0;
    };

    int c;
    while ((c = get_next_code(file)) != ending) {
        if (c < 0)
            return c;
        if (c == clear) {
            curr_size = size + 1;
            slot = newcodes;
            top_slot = 1 << curr_size;
            while ((c = get_next_code(file)) == clear) {
            }
            if (c == ending)
                break;
            if (c < 0)
                return c;
            if (c >= slot)
                c = 0;
            oc = fc = c;
            if (int ret = emit(BYTE(c)))
                return ret;
            continue;
        }
        int code = c;
        if (code >= slot && sp < stackBase + kMaxCodes) {
            if (code > slot)
                ++bad_code_count;
            code = oc;
            *sp++ = BYTE(fc);
        }
        while (code >= newcodes && sp < stackBase + kMaxCodes) {
            *sp++ = suffix[size_t(code)];
            code = prefix[size_t(code)];
        }
        *sp++ = BYTE(code);
        if (slot < top_slot) {
            fc = code;
            suffix[size_t(slot)] = BYTE(fc);
            prefix[size_t(slot++)] = static_cast<unsigned short>(oc);
            oc = c;
        }
        if (slot >= top_slot && curr_size < 12) {
            top_slot <<= 1;
            ++curr_size;
        }
        while (sp > stackBase) {
            if (int ret = emit(*--sp))
                return ret;
        }
    }
    if (bufcnt != linewidth)
        return out_line(iter, line.data(), linewidth - bufcnt);
    return 0;
}

void CxImageGIF::RefuseFrame(int status)
{
    char reason[96];
    if (status == kBadCodeSize)
        std::snprintf(reason, sizeof reason, "GIF: LZW minimum code size %d is outside 2 to %d", lzwCodeSize,
                      kLargestCodeSize);
    else if (status == kOutOfMemory)
        std::snprintf(reason, sizeof reason, "GIF: out of memory for a row of the picture");
    else if (status < 0)
        std::snprintf(reason, sizeof reason, "GIF: the file ends before the image data");
    else
        std::snprintf(reason, sizeof reason, "GIF: no image data");
    SetLastError(reason);
}

int32_t CxImageGIF::seek_next_image(CxFile* fp, int32_t position)
{
    fp->Seek(position, SEEK_SET);
    int previous = 0;
    bool first = true;
    for (;;) {
        int ch = fp->GetC();
        if (ch < 0)
            return -1;
        if (ch == ',' && (first || previous == 0)) {
            fp->Seek(-1, SEEK_CUR);
            return fp->Tell();
        }
        previous = ch;
        first = false;
    }
}

// One byte of the stream between frames: an extension is decoded, the trailer or a
// failed extension ends the scan, an image separator starts a frame. Separators and
// introducers count only at the start or after an empty sub-block.
CxImageGIF::BlockStep CxImageGIF::ScanBlock(CxFile* fp, int ch, bool& prevZero)
{
    if (!(prevZero || ch == 0)) {
        prevZero = false;
        return BlockStep::Skip;
    }
    if (ch == '!')
        return DecodeExtension(fp) ? BlockStep::Skip : BlockStep::End;
    if (ch == ';')
        return BlockStep::End;
    if (ch != ',') {
        prevZero = ch == 0;
        return BlockStep::Skip;
    }
    return BlockStep::Image;
}

// Reads the stream up to the next image descriptor, decoding the extensions on the way: Image
// with `image` read; End at the trailer, the end of the data or an extension that fails;
// Escaped when `watchEscape` and the reading was called off.
CxImageGIF::ImageStep CxImageGIF::NextImage(CxFile* fp, bool& prevZero, GifImageDescriptor& image, bool watchEscape)
{
    for (;;) {
        const int ch = fp->GetC();
        if (ch < 0)
            return ImageStep::End;
        if (watchEscape && m_info.escape > 0)
            return ImageStep::Escaped;
        const BlockStep step = ScanBlock(fp, ch, prevZero);
        if (step == BlockStep::End)
            return ImageStep::End;
        if (step == BlockStep::Image)
            return ReadImageDescriptor(fp, image) ? ImageStep::Image : ImageStep::End;
    }
}

// A frame with pixels whose far edges stay within 16-bit sides; any other descriptor is passed
// over. Where a frame lies on the screen does not matter: it is clipped to it.
bool CxImageGIF::IsFrame(const GifImageDescriptor& image)
{
    return image.w > 0 && image.h > 0 && image.l + image.w <= 65535 && image.t + image.h <= 65535;
}

// Reads an image descriptor and turns its little-endian fields into host order.
bool CxImageGIF::ReadImageDescriptor(CxFile* fp, GifImageDescriptor& image) const
{
    if (fp->Read(&image, sizeof image, 1) != 1)
        return false;
    image.l = ntohs(image.l);
    image.t = ntohs(image.t);
    image.w = ntohs(image.w);
    image.h = ntohs(image.h);
    return true;
}

int CxImageGIF::get_num_frames(CxFile* fp, GifHeader& dscgif)
{
    int32_t pos = fp->Tell();
    int nframes = 0;
    bool prevZero = true;
    GifGraphicControl savedGce = gifgce;
    LONG savedTrans = m_info.transIndex;
    DWORD savedDelay = m_info.frameDelay;
    BYTE savedDisposal = m_info.disposalMethod;

    GifImageDescriptor image;
    while (NextImage(fp, prevZero, image, false) == ImageStep::Image) {
        if (!IsFrame(image))
            continue;
        // A first frame reaching past the logical screen (or a screen of 0 x 0) widens the
        // screen to hold it, as viewers show such files; later frames are drawn on the
        // screen so made, clipped to it.
        if (nframes == 0) {
            dscgif.scrwidth = WORD(std::max<int>(dscgif.scrwidth, image.l + image.w));
            dscgif.scrheight = WORD(std::max<int>(dscgif.scrheight, image.t + image.h));
        }
        nframes++;
        if (image.pf & 0x80)
            fp->Seek(3 * (1 << ((image.pf & 7) + 1)), SEEK_CUR);
        // the frame's data ends at its empty sub-block; the blocks are skipped by their
        // sizes rather than decoded
        if (fp->GetC() < 0)
            break;
        bool ended = false;
        for (;;) {
            int size = fp->GetC();
            if (size <= 0) {
                ended = size == 0;
                break;
            }
            if (!fp->Seek(size, SEEK_CUR))
                break;
        }
        if (!ended)
            break;
    }

    fp->Seek(pos, SEEK_SET);
    gifgce = savedGce;
    m_info.transIndex = savedTrans;
    m_info.frameDelay = savedDelay;
    m_info.disposalMethod = savedDisposal;
    return nframes;
}

// After a Transfer of a composite: the pixel layout is the new picture's, every
// other setting the decoder's own.
void CxImageGIF::KeepInfo(const ImageInfo& keep)
{
    DWORD effWidth = m_info.rowStride;
    BYTE* image = m_info.firstRow;
    m_info = keep;
    m_info.rowStride = effWidth;
    m_info.firstRow = image;
    m_info.nearestCacheValid = false;
}

void CxImageGIF::GifMix(CxImage& imgsrc2, const GifImageDescriptor& imgdesc)
{
    const LONG backHeight = LONG(imgsrc2.GetHeight());
    const LONG trans = m_info.transIndex;
    if (trans < 0 && m_header.biBitCount == 8 && imgsrc2.GetBpp() == 8 && imgdesc.l + m_header.biWidth <= LONG(imgsrc2.GetWidth()) &&
        imgdesc.t + m_header.biHeight <= backHeight) {
        // whole rows of an opaque 8-bit frame are copied as they are
        for (LONG y = 0; y < m_header.biHeight; y++)
            std::memcpy(imgsrc2.GetBits(DWORD(backHeight - 1 - (imgdesc.t + y))) + imgdesc.l,
                        GetBits(DWORD(m_header.biHeight - 1 - y)), size_t(m_header.biWidth));
        return;
    }
    for (LONG y = 0; y < m_header.biHeight; y++) {
        LONG backRow = backHeight - 1 - (imgdesc.t + y);
        LONG frameRow = m_header.biHeight - 1 - y;
        for (LONG x = 0; x < m_header.biWidth; x++) {
            BYTE index = BlindGetPixelIndex(x, frameRow);
            if (trans >= 0 && index == BYTE(trans))
                continue;
            if (imgsrc2.IsInside(imgdesc.l + x, backRow))
                imgsrc2.BlindSetPixelIndex(imgdesc.l + x, backRow, index);
        }
    }
}

// What Decode carries from one frame of the file to the next.
struct CxImageGIF::DecodeState {
    GifHeader screen{};
    Rgb globalTable[256] = {};
    Rgb localTable[256] = {};
    int globalCount = 0;
    bool hasGlobal = false;
    // Frames smaller than the screen in a file without a global table are tiles of one
    // true-colour picture: from 2 on they are gathered into `imaRGB`.
    int trueColour = 0;
    int numFrames = 0;
    CxImage back;      // the screen the frame is drawn over
    CxImage previous;  // the screen to go back to (disposal 3)
    std::unique_ptr<CxImage> imaRGB;
    LONG firstTransIndex = -1;
    int prevDispose = 0;
    int iImage = 0;
    bool prevZero = true;
    bool decodedAny = false;
};

bool CxImageGIF::AllocateDecoder()
{
    buf.reset(new (std::nothrow) BYTE[kInputBufferSize + 1]);
    stack.reset(new (std::nothrow) BYTE[kMaxCodes + 2]);
    suffix.reset(new (std::nothrow) BYTE[kMaxCodes]);
    prefix.reset(new (std::nothrow) unsigned short[kMaxCodes]);
    if (!buf || !stack || !suffix || !prefix) {
        SetLastError("can't allocate memory");
        return false;
    }
    ibf = ibfmax = 0;
    return true;
}

// The screen's colour table and frames: false (with the reason) when the file cannot give the
// frame asked for.
bool CxImageGIF::ReadScreen(CxFile* fp, DecodeState& s)
{
    s.globalCount = 1 << ((s.screen.pflds & 7) + 1);
    s.hasGlobal = (s.screen.pflds & 0x80) != 0;
    if (s.hasGlobal && fp->Read(s.globalTable, 3, size_t(s.globalCount)) != size_t(s.globalCount)) {
        SetLastError("GIF: the global colour table is cut short");
        return false;
    }
    s.trueColour = s.hasGlobal ? 0 : 1;

    s.numFrames = get_num_frames(fp, s.screen);
    m_info.frameCount = s.numFrames;
    if (m_info.frame < 0 || m_info.frame >= s.numFrames) {
        SetLastError(s.numFrames == 0 ? "GIF: no image data" : "GIF: no such frame");
        return false;
    }
    if (LargerThanData(fp, s.screen.scrwidth, s.screen.scrheight))
        return false;
    if (s.numFrames == 1)
        s.trueColour = 0;
    return true;
}

// Every code of the compressed data takes at least 3 bits and gives at most 4,096 pixels: a
// screen or a frame larger than the whole file could fill is a damaged header. True (with the
// reason) for one.
bool CxImageGIF::LargerThanData(CxFile* fp, std::uint64_t width, std::uint64_t height)
{
    const int32_t fileSize = fp->Size();
    if (fileSize < 0 || width * height <= std::uint64_t(fileSize) * 8 / 3 * 4096 + 65536)
        return false;
    SetLastError("GIF: the picture is larger than its data");
    return true;
}

// Makes `s.back` the screen this frame is drawn over: a new one for the first frame or after
// disposal 2 (background), the one before the last frame after disposal 3, else the last
// composite.
bool CxImageGIF::PrepareBack(DecodeState& s, int bpp)
{
    if (s.iImage == 0) {
        if (!s.back.Create(s.screen.scrwidth, s.screen.scrheight, DWORD(bpp), CxImageFormat::Gif)) {
            CopyLastErrorFrom(s.back);
            return false;
        }
        s.back.Clear(gifgce.transpcolindex);
        ZeroRowPadding(s.back);
        if (m_info.frame > 0)
            s.previous.Copy(s.back);
    } else if (s.prevDispose == 2) {
        DWORD depth = s.back.IsValid() ? s.back.GetBpp() : GetBpp();
        if (!s.back.Create(s.screen.scrwidth, s.screen.scrheight, depth, CxImageFormat::Gif)) {
            CopyLastErrorFrom(s.back);
            return false;
        }
        s.back.Clear(BYTE(s.firstTransIndex < 0 ? 0 : s.firstTransIndex));
        ZeroRowPadding(s.back);
    } else if (s.prevDispose == 3) {
        s.back.Copy(s.previous);
    } else {
        s.back.Copy(*this);
    }
    if (s.back.GetBpp() < bpp)
        s.back.IncreaseBpp(DWORD(bpp));
    return true;
}

// This picture made the frame's size, with the frame's colour table as its palette (filled
// up with white to 256 entries when a colour is transparent).
bool CxImageGIF::CreateFrame(const GifImageDescriptor& image, int bpp, const Rgb* table, int count)
{
    if (!Create(image.w, image.h, DWORD(bpp), CxImageFormat::Gif))
        return false;
    if (!table)
        return true;
    RGBQUAD pal[256] = {};
    for (int i = 0; i < count && i < 256; i++)
        pal[i] = RGBQUAD{table[i].b, table[i].g, table[i].r, 0};
    DWORD entries = DWORD(count);
    if (m_info.transIndex >= 0) {
        for (int i = count; i < 256; i++)
            pal[i] = RGBQUAD{255, 255, 255, 0};
        entries = 256;
    }
    SetPalette(pal, entries);
    return true;
}

// Runs the LZW decoder over the frame's data into this picture; the decoder's result.
int CxImageGIF::DecodeFrameData(CxFile* fp, const GifImageDescriptor& image, int& badcode)
{
    interlaced = (image.pf & 0x40) != 0;
    iheight = image.h;
    istep = 8;
    iypos = 0;
    ipass = 0;
    rowsWritten = 0;
    ibf = ibfmax = 0;
    CImageIterator iter(this);
    badcode = 0;
    pixelsDecoded = 0;
    return decoder(fp, &iter, image.w, badcode);
}

// Puts the decoded frame where it belongs: drawn over the screen (which then takes this
// picture's place), or copied into the true-colour picture of tiles.
bool CxImageGIF::ComposeFrame(DecodeState& s, const GifImageDescriptor& image, bool wholeScreenFirst)
{
    if (wholeScreenFirst) {
        m_info.transIndex = s.firstTransIndex;
        return true;
    }
    if (s.trueColour < 2) {
        GifMix(s.back, image);
        s.back.SetTransIndex(s.firstTransIndex);
        if (GetPalette() && s.back.GetPalette())
            s.back.SetPalette(GetPalette(), std::min(GetNumColors(), s.back.GetNumColors()));
        // the composite takes this object's place; the decoder's settings stay
        ImageInfo keep = m_info;
        Transfer(s.back, false);
        KeepInfo(keep);
        m_info.transIndex = s.firstTransIndex;
        return true;
    }
    m_info.frame = s.numFrames - 1;
    if (!s.imaRGB) {
        s.imaRGB = std::make_unique<CxImage>(s.screen.scrwidth, s.screen.scrheight, 24, CxImageFormat::Gif);
        if (!s.imaRGB->IsValid()) {
            CopyLastErrorFrom(*s.imaRGB);
            return false;
        }
        s.imaRGB->Clear(0);
    }
    // The part of the tile inside the screen.
    const LONG screenH = s.screen.scrheight;
    const LONG rows = std::min<LONG>(image.h, std::max<LONG>(0, screenH - image.t));
    const LONG columns = std::min<LONG>(image.w, std::max<LONG>(0, LONG(s.screen.scrwidth) - image.l));
    for (LONG y = 0; y < rows; y++) {
        for (LONG x = 0; x < columns; x++) {
            RGBQUAD c = BlindGetPixelColor(x, image.h - 1 - y, false);
            s.imaRGB->BlindSetPixelColor(image.l + x, screenH - 1 - (image.t + y), c);
        }
    }
    return true;
}

// Where every frame is kept: a copy of this picture as the frame's entry of the list.
void CxImageGIF::KeepFrame(const DecodeState& s)
{
    if (s.iImage == 0) {
        DestroyFrames();
        m_frames = new CxImage*[size_t(s.numFrames)]();
        m_info.frameCount = s.numFrames;
    }
    if (s.iImage < s.numFrames && m_frames) {
        auto* copy = new CxImage(*this);
        copy->SetRetreiveAllFrames(false);
        delete m_frames[s.iImage];
        m_frames[s.iImage] = copy;
    }
}

// One frame of the file, from its local colour table to its place in the picture.
bool CxImageGIF::DecodeFrame(CxFile* fp, DecodeState& s, const GifImageDescriptor& image)
{
    if (s.iImage == 0 && image.w != s.screen.scrwidth && image.h != s.screen.scrheight)
        s.trueColour++;

    if (LargerThanData(fp, image.w, image.h))
        return false;
    const bool hasLocal = (image.pf & 0x80) != 0;
    const int localCount = 1 << ((image.pf & 7) + 1);
    if (hasLocal && fp->Read(s.localTable, 3, size_t(localCount)) != size_t(localCount)) {
        SetLastError("GIF: a local colour table is cut short");
        return false;
    }
    const int count = hasLocal ? localCount : s.globalCount;
    const Rgb* table = hasLocal ? s.localTable : (s.hasGlobal ? s.globalTable : nullptr);
    const int bpp = BitsForColours(count);

    // A first frame that covers the whole screen and is the frame asked for is the
    // composite itself: it is decoded straight into this picture, with no screen picture
    // to draw it over and copy back (half the memory and one pass fewer). Its header
    // starts as a new picture's, as the screen picture's would.
    const bool wholeScreenFirst = s.trueColour < 2 && s.iImage == 0 && m_info.frame == 0 && image.l == 0 &&
                                  image.t == 0 && image.w == s.screen.scrwidth && image.h == s.screen.scrheight;
    if (wholeScreenFirst)
        m_header = CxImage().GetHeader();
    if (s.trueColour < 2 && s.iImage == 0)
        s.firstTransIndex = m_info.transIndex;
    if (s.trueColour < 2 && !wholeScreenFirst && !PrepareBack(s, bpp))
        return false;
    if (!CreateFrame(image, bpp, table, count))
        return false;

    const int32_t dataStart = fp->Tell();
    int badcode = 0;
    const int status = DecodeFrameData(fp, image, badcode);
    // A frame without a single pixel decoded is no picture: the refusal says why.
    if (pixelsDecoded == 0 && s.iImage == m_info.frame) {
        RefuseFrame(status);
        return false;
    }
    s.decodedAny = true;
    if (m_info.escape)
        return false;
    if (!ComposeFrame(s, image, wholeScreenFirst))
        return false;

    s.prevDispose = (gifgce.flags >> 2) & 7;
    if (badcode)
        seek_next_image(fp, dataStart);
    else
        GiveBackReadAhead(fp);
    if (m_info.retrieveAllFrames && !s.imaRGB)
        KeepFrame(s);
    return true;
}

// The picture of tiles takes this picture's place; false when no frame gave a picture.
bool CxImageGIF::FinishDecode(DecodeState& s)
{
    if (s.imaRGB) {
        if (gifgce.flags & 1) {
            RGBQUAD c = GetPalette() ? GetPaletteColor(gifgce.transpcolindex) : RGBQUAD{0, 0, 0, 0};
            s.imaRGB->SetTransColor(c);
            s.imaRGB->SetTransIndex(0);
        }
        ImageInfo keep = m_info;
        Transfer(*s.imaRGB, false);
        LONG trans = m_info.transIndex;
        RGBQUAD transColour = m_info.transColour;
        KeepInfo(keep);
        m_info.transIndex = trans;
        m_info.transColour = transColour;
    }
    if (!s.decodedAny || !IsValid()) {
        SetLastError("GIF: no image data");
        return false;
    }
    return true;
}

bool CxImageGIF::Decode(CxFile* fp)
{
    if (!fp || !AllocateDecoder())
        return false;
    DecodeState s;
    GifHeader& screen = s.screen;
    if (fp->Read(&screen, sizeof screen, 1) != 1 || std::strncmp(screen.header, "GIF8", 4) != 0)
        return false;
    screen.scrwidth = ntohs(screen.scrwidth);
    screen.scrheight = ntohs(screen.scrheight);
    if (m_info.escape == -1) {
        m_header.biWidth = screen.scrwidth;
        m_header.biHeight = screen.scrheight;
        m_info.type = CxImageFormat::Gif;
        return true;
    }
    if (!ReadScreen(fp, s))
        return false;

    for (;;) {
        GifImageDescriptor image;
        const ImageStep next = NextImage(fp, s.prevZero, image, true);
        if (next == ImageStep::Escaped)
            return false;
        if (next == ImageStep::End)
            break;
        if (!IsFrame(image))
            continue;
        if (!DecodeFrame(fp, s, image))
            return false;
        if (s.iImage == m_info.frame)
            break;
        if (s.prevDispose == 0 || s.prevDispose == 1)
            s.previous.Copy(*this);
        s.iImage++;
    }
    return FinishDecode(s);
}

////////////////////////////////////////////////////////////////////////////////
// Encoding: headers and blocks

void CxImageGIF::Putword(int w, CxFile* fp)
{
    fp->PutC(BYTE(w & 0xFF));
    fp->PutC(BYTE((w >> 8) & 0xFF));
}

void CxImageGIF::EncodeHeader(CxFile* fp)
{
    fp->Write("GIF89a", 1, 6);
    Putword(int(m_header.biWidth), fp);
    Putword(int(m_header.biHeight), fp);
    BYTE flags;
    if (GetPalette()) {
        int bits = m_header.biBitCount - 1;
        flags = BYTE(0x80 | (bits << 4) | bits);
    } else {
        flags = 0x11;
    }
    fp->PutC(flags);
    fp->PutC(0);
    fp->PutC(0);
    if (RGBQUAD* pal = GetPalette()) {
        for (DWORD i = 0; i < m_header.biClrUsed; i++) {
            BYTE rgb[3] = {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
            fp->Write(rgb, 1, 3);
        }
    }
}

void CxImageGIF::EncodeExtension(CxFile* fp)
{
    fp->PutC('!');
    fp->PutC(0xF9);
    fp->PutC(4);
    BYTE flags = BYTE((m_info.transIndex >= 0 ? 1 : 0) | ((m_info.disposalMethod & 7) << 2));
    fp->PutC(flags);
    Putword(int(m_info.frameDelay), fp);
    fp->PutC(BYTE(m_info.transIndex));
    fp->PutC(0);
}

void CxImageGIF::EncodeLoopExtension(CxFile* fp)
{
    fp->PutC('!');
    fp->PutC(0xFF);
    fp->PutC(11);
    fp->Write("NETSCAPE2.0", 11, 1);
    fp->PutC(3);
    fp->PutC(1);
    Putword(std::max(m_loops - 1, 0), fp);
    fp->PutC(0);
}

void CxImageGIF::EncodeComment(CxFile* fp)
{
    size_t n = std::strlen(m_comment);
    if (n == 0)
        return;
    if (n > 255)
        n = 255;
    fp->PutC('!');
    fp->PutC(0xFE);
    fp->PutC(BYTE(n));
    fp->Write(m_comment, n, 1);
    fp->PutC(0);
}

void CxImageGIF::EncodeBody(CxFile* fp, bool bLocalColorMap)
{
    curx = 0;
    cury = m_header.biHeight - 1;
    CountDown = long(m_header.biWidth) * long(m_header.biHeight);

    fp->PutC(',');
    Putword(int(m_info.xOffset), fp);
    Putword(int(m_info.yOffset), fp);
    Putword(int(m_header.biWidth), fp);
    Putword(int(m_header.biHeight), fp);

    int bpp = m_header.biBitCount > 8 ? 8 : m_header.biBitCount;
    BYTE flags = bLocalColorMap ? BYTE((bpp - 1) | 0x80) : BYTE(0);
    fp->PutC(flags);
    if (bLocalColorMap) {
        if (RGBQUAD* pal = GetPalette()) {
            for (DWORD i = 0; i < m_header.biClrUsed; i++) {
                BYTE rgb[3] = {pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue};
                fp->Write(rgb, 1, 3);
            }
        }
    }

    int initCodeSize = std::max(bpp, 2);
    fp->PutC(BYTE(initCodeSize));
    switch (GetCodecOption(CxImageFormat::Gif)) {
    case 1: compressNONE(initCodeSize + 1, fp); break;
    case 2: compressRLE(initCodeSize + 1, fp); break;
    default: compressLZW(initCodeSize + 1, fp);
    }
    fp->PutC(0);
}

int CxImageGIF::GifNextPixel()
{
    if (CountDown <= 0)
        return -1;
    --CountDown;
    // 8-bit pixels, the common case, are read here rather than through the pixel reader,
    // so the coders' inner loops make no call per pixel
    const int index = m_header.biBitCount == 8
                          ? m_info.firstRow[size_t(cury) * m_info.rowStride + size_t(curx)]
                          : BlindGetPixelIndex(curx, cury);
    if (++curx == m_header.biWidth) {
        curx = 0;
        cury--;
    }
    return index;
}

bool CxImageGIF::Encode(CxFile* fp)
{
    if (!EncodeSafeCheck(fp) || !EncodeSizeCheck(65535, 65535))
        return false;
    writeFailed = false;
    if (m_header.biBitCount > 8)
        return EncodeRGB(fp);
    if (m_info.frameCount > 1 && m_frames)
        return Encode(fp, m_frames, m_info.frameCount, true);

    EncodeHeader(fp);
    EncodeExtension(fp);
    EncodeComment(fp);
    EncodeBody(fp, false);
    fp->PutC(';');
    return !writeFailed;
}

bool CxImageGIF::Encode(CxFile* fp, CxImage** pImages, int pagecount, bool bLocalColorMap, bool bLocalDispMeth)
{
    if (!fp) {
        SetLastError("invalid file pointer");
        return false;
    }
    if (!pImages || pagecount < 1 || !pImages[0]) {
        SetLastError("multipage GIF, no images!");
        return false;
    }
    for (int i = 0; i < pagecount; i++) {
        if (!pImages[i]) {
            SetLastError("Bad image pointer");
            return false;
        }
        if (!pImages[i]->IsValid()) {
            SetLastError("Empty image");
            return false;
        }
        const CxImage& page = *pImages[i];
        if (page.GetWidth() + DWORD(std::max<LONG>(page.GetXOffset(), 0)) > 65535 ||
            page.GetHeight() + DWORD(std::max<LONG>(page.GetYOffset(), 0)) > 65535) {
            SetLastError("the picture is too large for this format");
            return false;
        }
        if (pImages[i]->GetNumColors() == 0) {
            SetLastError(
                "CxImageGIF::Encode cannot create animated GIFs with a true color frame. Use DecreaseBpp before");
            return false;
        }
    }
    writeFailed = false;

    CxImageGIF ghost;
    ghost.Ghost(pImages[0]);
    ghost.EncodeHeader(fp);
    if (m_loops != 1) {
        ghost.SetLoops(m_loops);
        ghost.EncodeLoopExtension(fp);
    }
    for (int i = 0; i < pagecount; i++) {
        ghost.Ghost(pImages[i]);
        if (!bLocalDispMeth)
            ghost.SetDisposalMethod(GetDisposalMethod());
        ghost.EncodeExtension(fp);
        if (i == 0) {
            ghost.SetComment(m_comment);
            ghost.EncodeComment(fp);
            ghost.EncodeBody(fp, false);
        } else {
            // A frame whose colours differ from the first frame's brings its own table.
            ghost.EncodeBody(fp, bLocalColorMap || !SamePalette(*pImages[0], *pImages[i]));
        }
        if (ghost.writeFailed) {
            writeFailed = true;
            CopyLastErrorFrom(ghost);
        }
    }
    fp->PutC(';');
    return !writeFailed;
}

bool CxImageGIF::EncodeRGB(CxFile* fp)
{
    EncodeHeader(fp);
    EncodeComment(fp);

    CxImageGIF tile;
    tile.SetCodecOption(GetCodecOption(CxImageFormat::Gif), CxImageFormat::Gif);
    const LONG width = m_header.biWidth, height = m_header.biHeight;
    const bool transparent = m_info.transIndex >= 0;
    for (LONG y = 0; y < height; y += 15) {
        for (LONG x = 0; x < width; x += 17) {
            LONG w = std::min<LONG>(17, width - x);
            LONG h = std::min<LONG>(15, height - y);
            if (!tile.IsValid() || LONG(tile.GetWidth()) != w || LONG(tile.GetHeight()) != h) {
                if (!tile.Create(DWORD(w), DWORD(h), 8, CxImageFormat::Gif)) {
                    CopyLastErrorFrom(tile);
                    return false;
                }
            }
            if (transparent) {
                tile.SetTransIndex(0);
                tile.SetPaletteColor(0, GetTransColor());
            }
            const LONG sourceBottom = height - y - h;  // stored row of the tile's bottom row
            for (LONG j = 0; j < h; j++) {
                for (LONG i = 0; i < w; i++) {
                    RGBQUAD c = BlindGetPixelColor(x + i, sourceBottom + j, false);
                    BYTE k = BYTE((17 * j + i + 1) % 256);
                    tile.SetPaletteColor(k, c);
                    tile.BlindSetPixelIndex(i, j, tile.GetNearestIndex(tile.GetPaletteColor(k)));
                }
            }
            tile.SetOffset(x, y);
            tile.EncodeExtension(fp);
            tile.EncodeBody(fp, true);
            if (tile.writeFailed) {
                CopyLastErrorFrom(tile);
                return false;
            }
        }
    }
    fp->PutC(';');
    return true;
}

////////////////////////////////////////////////////////////////////////////////
// LZW and plain-code encoders

void CxImageGIF::WriteFailed()
{
    writeFailed = true;
    SetLastError("Write Error in GIF file");
}

void CxImageGIF::cl_hash(long hsize)
{
    std::fill(htab.get(), htab.get() + hsize, -1L);
}

void CxImageGIF::char_out(int c)
{
    accum_packet[a_count++] = BYTE(c);
    if (a_count >= packetMax)
        flush_char();
}

void CxImageGIF::flush_char()
{
    if (a_count > 0) {
        g_outfile->PutC(BYTE(a_count));
        if (g_outfile->Write(accum_packet, 1, size_t(a_count)) != size_t(a_count))
            WriteFailed();
        a_count = 0;
    }
}

void CxImageGIF::output(int code)
{
    cur_accum &= (1ul << cur_bits) - 1;
    cur_accum |= static_cast<unsigned long>(code) << cur_bits;
    cur_bits += n_bits;
    while (cur_bits >= 8) {
        char_out(int(cur_accum & 0xFF));
        cur_accum >>= 8;
        cur_bits -= 8;
    }

    if (free_ent > maxcode || clear_flg) {
        if (clear_flg) {
            n_bits = g_init_bits;
            maxcode = (1 << n_bits) - 1;
            clear_flg = false;
        } else {
            ++n_bits;
            maxcode = n_bits == 12 ? kMaxCodes : (1 << n_bits) - 1;
        }
    }

    if (code == EOFCode) {
        while (cur_bits > 0) {
            char_out(int(cur_accum & 0xFF));
            cur_accum >>= 8;
            cur_bits -= 8;
        }
        flush_char();
        g_outfile->Flush();
        if (g_outfile->Error() != 0)
            WriteFailed();
    }
}

// Resets the code writer for a new image: codes start at `init_bits` bits, the
// dictionary is empty and nothing is buffered.
void CxImageGIF::StartCodeStream(int init_bits, CxFile* outfile)
{
    g_outfile = outfile;
    g_init_bits = init_bits;
    n_bits = init_bits;
    maxcode = (1 << n_bits) - 1;
    ClearCode = 1 << (init_bits - 1);
    EOFCode = ClearCode + 1;
    free_ent = ClearCode + 2;
    clear_flg = false;
    cur_accum = 0;
    cur_bits = 0;
    a_count = 0;
    packetMax = 254;
}

void CxImageGIF::compressLZW(int init_bits, CxFile* outfile)
{
    htab.reset(new long[HSIZE]);
    codetab.reset(new unsigned short[HSIZE]());
    StartCodeStream(init_bits, outfile);

    int hshift = 0;
    for (long fcode = HSIZE; fcode < 65536L; fcode *= 2)
        ++hshift;
    hshift = 8 - hshift;

    int ent = GifNextPixel();
    cl_hash(HSIZE);
    output(ClearCode);
    if (ent < 0) {
        output(EOFCode);
        return;
    }

    int c;
    while ((c = GifNextPixel()) >= 0) {
        long fcode = (long(c) << 12) + ent;
        long i = (long(c) << hshift) ^ ent;
        if (htab[size_t(i)] == fcode) {
            ent = codetab[size_t(i)];
            continue;
        }
        if (htab[size_t(i)] >= 0) {
            long disp = HSIZE - i;
            if (i == 0)
                disp = 1;
            bool found = false;
            do {
                if ((i -= disp) < 0)
                    i += HSIZE;
                if (htab[size_t(i)] == fcode) {
                    ent = codetab[size_t(i)];
                    found = true;
                    break;
                }
            } while (htab[size_t(i)] > 0);
            if (found)
                continue;
        }
        output(ent);
        ent = c;
        if (free_ent < kMaxCodes) {
            codetab[size_t(i)] = static_cast<unsigned short>(free_ent++);
            htab[size_t(i)] = fcode;
        } else {
            cl_hash(HSIZE);
            free_ent = ClearCode + 2;
            clear_flg = true;
            output(ClearCode);
        }
    }
    output(ent);
    output(EOFCode);
}

void CxImageGIF::compressNONE(int init_bits, CxFile* outfile)
{
    StartCodeStream(init_bits, outfile);

    int ent = GifNextPixel();
    output(ClearCode);
    if (ent < 0) {
        output(EOFCode);
        return;
    }
    int c;
    while ((c = GifNextPixel()) >= 0) {
        output(ent);
        ent = c;
        if (free_ent < kMaxCodes) {
            free_ent++;
        } else {
            free_ent = ClearCode + 2;
            clear_flg = true;
            output(ClearCode);
        }
    }
    output(ent);
    output(EOFCode);
}

////////////////////////////////////////////////////////////////////////////////
// Run-length encoder: codes that any LZW decoder reads back, chosen so that the
// strings they stand for are runs of one pixel already in the decoder's table.

void CxImageGIF::rle_output(int val)
{
    obuf |= unsigned(val) << obits;
    obits += out_bits;
    while (obits >= 8) {
        char_out(int(obuf & 0xFF));
        obuf >>= 8;
        obits -= 8;
    }
}

void CxImageGIF::rle_flush_bits()
{
    if (obits > 0)
        char_out(int(obuf & 0xFF));
    obuf = 0;
    obits = 0;
    flush_char();
}

void CxImageGIF::rle_did_clear()
{
    out_bits = out_bits_init;
    out_bump = out_bump_init;
    out_clear = out_clear_init;
    out_count = 0;
    rl_table_max = 0;
    just_cleared = true;
}

void CxImageGIF::rle_output_plain(int c)
{
    just_cleared = false;
    rle_output(c);
    out_count++;
    if (out_count >= out_bump) {
        out_bits++;
        out_bump += 1 << (out_bits - 1);
    }
    if (out_count >= out_clear) {
        rle_output(code_clear);
        rle_did_clear();
    }
}

void CxImageGIF::rle_max_out_clear()
{
    out_clear = max_ocodes;
}

void CxImageGIF::rle_reset_out_clear()
{
    out_clear = out_clear_init;
    if (out_count >= out_clear) {
        rle_output(code_clear);
        rle_did_clear();
    }
}

unsigned int CxImageGIF::rle_isqrt(unsigned int x)
{
    if (x < 2)
        return x;
    unsigned int r = 1;
    for (unsigned int v = x; v; v >>= 2)
        r <<= 1;
    for (;;) {
        unsigned int v = ((x / r) + r) / 2;
        if (v == r || v == r + 1)
            return r;
        r = v;
    }
}

unsigned int CxImageGIF::rle_compute_triangle_count(unsigned int count, unsigned int nrepcodes)
{
    unsigned int cost = 0;
    unsigned int perrep = (nrepcodes * (nrepcodes + 1)) / 2;
    while (count >= perrep) {
        cost += nrepcodes;
        count -= perrep;
    }
    if (count > 0) {
        unsigned int n = rle_isqrt(count);
        while (n * (n + 1) >= 2 * count)
            n--;
        while (n * (n + 1) < 2 * count)
            n++;
        cost += n;
    }
    return cost;
}

void CxImageGIF::rl_flush_fromclear(int count)
{
    rle_max_out_clear();
    rl_table_pixel = rl_pixel;
    int n = 1;
    while (count > 0) {
        if (n == 1) {
            rl_table_max = 1;
            rle_output_plain(rl_pixel);
            count--;
        } else if (count >= n) {
            rl_table_max = n;
            rle_output_plain(rl_basecode + n - 2);
            count -= n;
        } else if (count == 1) {
            rl_table_max++;
            rle_output_plain(rl_pixel);
            count = 0;
        } else {
            rl_table_max++;
            rle_output_plain(rl_basecode + count - 2);
            count = 0;
        }
        n = out_count == 0 ? 1 : n + 1;
    }
    rle_reset_out_clear();
}

void CxImageGIF::rl_flush_clearorrep(int count)
{
    int withclr = 1 + int(rle_compute_triangle_count(unsigned(count), unsigned(max_ocodes)));
    if (withclr < count) {
        rle_output(code_clear);
        rle_did_clear();
        rl_flush_fromclear(count);
    } else {
        for (; count > 0; count--)
            rle_output_plain(rl_pixel);
    }
}

void CxImageGIF::rl_flush_withtable(int count)
{
    int repmax = count / rl_table_max;
    int leftover = count % rl_table_max;
    int repleft = leftover ? 1 : 0;
    if (out_count + repmax + repleft > max_ocodes) {
        repmax = max_ocodes - out_count;
        leftover = count - repmax * rl_table_max;
        repleft = 1 + int(rle_compute_triangle_count(unsigned(leftover), unsigned(max_ocodes)));
    }
    if (1 + int(rle_compute_triangle_count(unsigned(count), unsigned(max_ocodes))) < repmax + repleft) {
        rle_output(code_clear);
        rle_did_clear();
        rl_flush_fromclear(count);
        return;
    }
    rle_max_out_clear();
    for (; repmax > 0; repmax--)
        rle_output_plain(rl_basecode + rl_table_max - 2);
    if (leftover) {
        if (just_cleared)
            rl_flush_fromclear(leftover);
        else if (leftover == 1)
            rle_output_plain(rl_pixel);
        else
            rle_output_plain(rl_basecode + leftover - 2);
    }
    rle_reset_out_clear();
}

void CxImageGIF::rl_flush()
{
    if (rl_count == 1) {
        rle_output_plain(rl_pixel);
        rl_count = 0;
        return;
    }
    if (just_cleared)
        rl_flush_fromclear(rl_count);
    else if (rl_table_max < 2 || rl_table_pixel != rl_pixel)
        rl_flush_clearorrep(rl_count);
    else
        rl_flush_withtable(rl_count);
    rl_count = 0;
}

void CxImageGIF::compressRLE(int init_bits, CxFile* outfile)
{
    g_outfile = outfile;
    a_count = 0;
    packetMax = 255;
    obuf = 0;
    obits = 0;
    code_clear = 1 << (init_bits - 1);
    code_eof = code_clear + 1;
    rl_basecode = code_eof + 1;
    out_bump_init = (1 << (init_bits - 1)) - 1;
    out_clear_init = init_bits <= 3 ? 9 : out_bump_init - 1;
    out_bits_init = init_bits;
    max_ocodes = (1 << 12) - ((1 << (out_bits_init - 1)) + 3);
    rle_did_clear();
    rle_output(code_clear);
    rl_count = 0;
    rl_pixel = -1;

    for (;;) {
        int c = GifNextPixel();
        if (rl_count > 0 && c != rl_pixel)
            rl_flush();
        if (c < 0)
            break;
        if (rl_pixel == c) {
            rl_count++;
        } else {
            rl_pixel = c;
            rl_count = 1;
        }
    }
    rle_output(code_eof);
    rle_flush_bits();
    g_outfile->Flush();
}
