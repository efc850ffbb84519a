/*
 * Reads and writes JPEG through libjpeg. CxFileJpg lets libjpeg pull from and push to a CxFile
 * through a 4,096-byte buffer, and the error manager turns fatal libjpeg errors into a jump back
 * to the recovery point in Decode or Encode. Decode reads EXIF first, then the header, and applies
 * the codec options. It can stop after the dimensions, refuses headers whose size the data cannot
 * hold, and reads scanlines bottom-up into the picture, reducing four-component output to three
 * bytes. Encode writes rows bottom-up and, when the image came from a file with EXIF data, writes
 * that data back over the new stream.
 */
#include "imaging/CxImageJPG.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

// libjpeg reports errors through error_exit, which jumps back to the recovery point
// with the message in the image's error text. The functions holding a recovery point
// keep only plain values; the libjpeg objects are destroyed on every path.

namespace {

constexpr size_t kBufferSize = 4096;

// pub must stay the first member, because ErrorExit receives only cinfo->err and casts it back to
// the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf setjmp_buffer;
    char* text;
};

void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    // The message is copied into the image's error text, at most 255 characters plus terminator;
    // longjmp then resumes at the setjmp in Decode or Encode, which destroys the libjpeg object.
    std::snprintf(err->text, 256, "%s", message);
    longjmp(err->setjmp_buffer, 1);
}

// Warnings (a truncated file among them) are not printed.
void OutputMessage(j_common_ptr) {}

// Must run before jpeg_create_*. It starts from libjpeg's standard handler and replaces only
// fatal-error handling and message output.
void InstallErrorManager(j_common_ptr cinfo, JpegErrorManager& err, char* text)
{
    cinfo->err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = OutputMessage;
    err.text = text;
}

} // namespace

// Source and destination manager over a CxFile with a 4,096-byte buffer.
class CxFileJpg {
public:
    // Fills src and dst with this class's callbacks. libjpeg finds the object again through
    // client_data, which must point at it before any read or write.
    explicit CxFileJpg(CxFile* file) : m_file(file)
    {
        std::memset(&src, 0, sizeof src);
        std::memset(&dst, 0, sizeof dst);
        src.init_source = InitSource;
        src.fill_input_buffer = FillInputBuffer;
        src.skip_input_data = SkipInputData;
        src.resync_to_restart = jpeg_resync_to_restart;
        src.term_source = TermSource;
        dst.init_destination = InitDestination;
        dst.empty_output_buffer = EmptyOutputBuffer;
        dst.term_destination = TermDestination;
    }

    jpeg_source_mgr src;
    jpeg_destination_mgr dst;

    // True when the file ended before a single row of blocks was decoded.
    bool NoRowRead() const { return m_noRowRead; }

private:
    static CxFileJpg* Self(j_common_ptr cinfo) { return static_cast<CxFileJpg*>(cinfo->client_data); }

    static void InitSource(j_decompress_ptr cinfo) { Self(j_common_ptr(cinfo))->m_startOfFile = true; }

    // Refills the buffer from the file. An empty read on the very first fill is fatal. Later, an
    // empty read warns, records once where the data ran out and feeds a two-byte end-of-image
    // marker, so libjpeg always gets data and the call never fails.
    static boolean FillInputBuffer(j_decompress_ptr cinfo)
    {
        CxFileJpg* self = Self(j_common_ptr(cinfo));
        size_t n = self->m_file->Read(self->m_buffer, 1, kBufferSize);
        if (n == 0) {
            if (self->m_startOfFile)
                ERREXIT(cinfo, JERR_INPUT_EMPTY);
            if (!self->m_endReached) {
                // Where the data ran out: no row of blocks finished in the first scan
                // means the picture would be all filler.
                self->m_endReached = true;
                self->m_noRowRead = cinfo->input_scan_number <= 1 && cinfo->input_iMCU_row == 0;
            }
            WARNMS(cinfo, JWRN_JPEG_EOF);
            // a fake end-of-image marker: libjpeg finishes the picture with what it has
            self->m_buffer[0] = 0xFF;
            self->m_buffer[1] = JPEG_EOI;
            n = 2;
        }
        self->src.next_input_byte = self->m_buffer;
        self->src.bytes_in_buffer = n;
        self->m_startOfFile = false;
        return TRUE;
    }

    // Skips by refilling as often as needed. Example: skipping 10,000 bytes with 100 buffered
    // consumes the 100 and then two full buffers of 4,096, and skips the last 1,708 in the third
    // buffer. Past the end of file, each refill yields the two-byte marker.
    static void SkipInputData(j_decompress_ptr cinfo, long num_bytes)
    {
        CxFileJpg* self = Self(j_common_ptr(cinfo));
        if (num_bytes <= 0)
            return;
        while (num_bytes > long(self->src.bytes_in_buffer)) {
            num_bytes -= long(self->src.bytes_in_buffer);
            FillInputBuffer(cinfo);
        }
        self->src.next_input_byte += num_bytes;
        self->src.bytes_in_buffer -= size_t(num_bytes);
    }

    static void TermSource(j_decompress_ptr) {}

    // Output starts in the empty buffer. libjpeg calls EmptyOutputBuffer only when all 4,096 bytes
    // are full, so that callback writes the whole buffer.
    static void InitDestination(j_compress_ptr cinfo)
    {
        CxFileJpg* self = Self(j_common_ptr(cinfo));
        self->dst.next_output_byte = self->m_buffer;
        self->dst.free_in_buffer = kBufferSize;
    }

    static boolean EmptyOutputBuffer(j_compress_ptr cinfo)
    {
        CxFileJpg* self = Self(j_common_ptr(cinfo));
        if (self->m_file->Write(self->m_buffer, 1, kBufferSize) != kBufferSize)
            ERREXIT(cinfo, JERR_FILE_WRITE);
        self->dst.next_output_byte = self->m_buffer;
        self->dst.free_in_buffer = kBufferSize;
        return TRUE;
    }

    // Writes the partly filled tail and flushes; a short write or a file error becomes a libjpeg
    // error, which lands at Encode's recovery point.
    static void TermDestination(j_compress_ptr cinfo)
    {
        CxFileJpg* self = Self(j_common_ptr(cinfo));
        size_t count = kBufferSize - self->dst.free_in_buffer;
        if (count > 0 && self->m_file->Write(self->m_buffer, 1, count) != count)
            ERREXIT(cinfo, JERR_FILE_WRITE);
        self->m_file->Flush();
        if (self->m_file->Error() != 0)
            ERREXIT(cinfo, JERR_FILE_WRITE);
    }

    CxFile* m_file;
    JOCTET m_buffer[kBufferSize];
    // Stays true until the first successful fill; only an empty read while it is true is fatal.
    bool m_startOfFile = true;
    // Ensures the row position is recorded at the first end of data, not at later refills.
    bool m_endReached = false;
    bool m_noRowRead = false;
};

namespace {

// Whether `bytes` of Huffman-coded data can describe the declared picture. Every 8×8
// block of a first scan takes at least one bit, and no component is sampled at less than
// a sixteenth of the full size: a larger picture is a damaged or hostile header, refused
// before its pixels are allocated. (Arithmetic coding can spend less than a bit on a
// block, so it is left to the check on rows read.)
bool DataCanHoldPixels(const jpeg_decompress_struct& cinfo, int64_t bytes)
{
    // Arithmetic-coded data, or a size that could not be measured, is not judged here.
    if (cinfo.arith_code || bytes < 0)
        return true;
    const uint64_t pixels = uint64_t(cinfo.image_width) * cinfo.image_height;
    // Example: 1,000 bytes allow 1,000 × 8 × 64 × 16 = 8,192,000 pixels, about 2,860 × 2,860. Both
    // products are taken in 64 bits.
    return pixels <= uint64_t(bytes) * 8 * 64 * 16;
}

} // namespace

CxImageJPG::CxImageJPG() : CxImage(CxImageFormat::Jpeg)
{
    // Zeroed so that IsExif reads false until a decode finds EXIF data.
    std::memset(&m_exifinfo, 0, sizeof m_exifinfo);
}

CxImageJPG::~CxImageJPG() = default;

// A fresh EXIF reader is made for each decode, and the file position is restored so the JPEG
// decode starts where EXIF reading began.
bool CxImageJPG::DecodeExif(CxFile* hFile)
{
    m_exif = std::make_unique<CxExifInfo>(&m_exifinfo);
    int32_t pos = hFile->Tell();
    m_exif->DecodeExif(hFile, CxExifInfo::EXIF_READ_EXIF);
    hFile->Seek(pos, SEEK_SET);
    return m_exifinfo.IsExif;
}

bool CxImageJPG::Decode(CxFile* hFile)
{
    if (!hFile)
        return false;
    const int32_t begin = hFile->Tell();
    const int32_t size = hFile->Size();
    // Bytes from the start of the image to the end of the file, or -1 when either position is
    // unknown, which turns the size check off.
    const int64_t bytes = begin >= 0 && size >= 0 ? int64_t(size) - begin : -1;
    const bool isExif = DecodeExif(hFile);

    jpeg_decompress_struct cinfo;
    JpegErrorManager jerr;
    CxFileJpg source(hFile);
    // Allocated from libjpeg's image pool, so jpeg_destroy_decompress frees it on every path,
    // including the error jump.
    JSAMPARRAY cmykRow = nullptr;
    InstallErrorManager(j_common_ptr(&cinfo), jerr, m_info.lastError);
    // Every later libjpeg error, including one raised inside jpeg_read_header or
    // jpeg_read_scanlines, resumes here with setjmp returning 1.
    if (setjmp(jerr.setjmp_buffer)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.client_data = &source;
    cinfo.src = &source.src;
    jpeg_read_header(&cinfo, TRUE);

    const DWORD options = GetCodecOption(CxImageFormat::Jpeg);
    if (options & DECODE_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE;
    if (options & DECODE_QUANTIZE) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = int(GetJpegQuality());
    }
    if (options & DECODE_DITHER)
        cinfo.dither_mode = J_DITHER_MODE(m_nDither);
    if (options & DECODE_ONEPASS)
        cinfo.two_pass_quantize = FALSE;
    if (options & DECODE_NOSMOOTH)
        cinfo.do_fancy_upsampling = FALSE;
    // A positive jpegScale sets the denominator by which libjpeg scales its output.
    if (m_info.jpegScale > 0)
        cinfo.scale_denom = m_info.jpegScale;
    // three-component output comes in the image's blue, green, red order
    if (!cinfo.quantize_colors && cinfo.out_color_space == JCS_RGB)
        cinfo.out_color_space = JCS_EXT_BGR;

    // Header-only mode reports output dimensions with any scaling applied and reads no pixels.
    if (m_info.escape == -1) {
        jpeg_calc_output_dimensions(&cinfo);
        m_header.biWidth = LONG(cinfo.output_width);
        m_header.biHeight = LONG(cinfo.output_height);
        m_info.type = CxImageFormat::Jpeg;
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    // Checked after the header but before jpeg_start_decompress and Create, so a header that
    // claims a huge picture costs no allocation.
    if (!DataCanHoldPixels(cinfo, bytes)) {
        SetLastError("JPEG: the picture is larger than its data");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // rows are read straight into the picture, so they must fit its 24-bit rows
    if (cinfo.output_components < 1 || cinfo.output_components > 4) {
        SetLastError("unsupported number of colour components");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!Create(cinfo.output_width, cinfo.output_height, 8 * DWORD(cinfo.output_components), CxImageFormat::Jpeg)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }

    // When EXIF data was found, its resolutions take the place of the JFIF density.
    if (isExif) {
        if (m_exifinfo.Xresolution != 0 && m_exifinfo.ResolutionUnit != 0)
            SetXDPI(ClampToLong(m_exifinfo.Xresolution / m_exifinfo.ResolutionUnit));
        if (m_exifinfo.Yresolution != 0 && m_exifinfo.ResolutionUnit != 0)
            SetYDPI(ClampToLong(m_exifinfo.Yresolution / m_exifinfo.ResolutionUnit));
    } else {
        // JFIF unit 0 gives only an aspect ratio, applied to the current X DPI (1:2 at 96 gives
        // 192). Unit 2 is dots per centimetre, so 118 becomes 300. Any other unit is taken as it
        // is.
        switch (cinfo.density_unit) {
        case 0:
            if (cinfo.X_density > 0 && cinfo.Y_density > 0)
                SetYDPI(ClampToLong(GetXDPI() * (double(cinfo.Y_density) / cinfo.X_density)));
            break;
        case 2:
            SetXDPI(ClampToLong(std::floor(cinfo.X_density * 2.54 + 0.5)));
            SetYDPI(ClampToLong(std::floor(cinfo.Y_density * 2.54 + 0.5)));
            break;
        default:
            SetXDPI(cinfo.X_density);
            SetYDPI(cinfo.Y_density);
        }
    }

    if (cinfo.out_color_space == JCS_GRAYSCALE) {
        SetGrayPalette();
        m_header.biClrUsed = 256;
    } else if (cinfo.quantize_colors) {
        // At most 256 colormap entries are copied; with a one-component map, the one value is
        // repeated into all three channels.
        for (int i = 0; i < cinfo.actual_number_of_colors && i < 256; i++) {
            BYTE r = cinfo.colormap[0][i];
            BYTE g = cinfo.out_color_components > 1 ? cinfo.colormap[1][i] : r;
            BYTE b = cinfo.out_color_components > 2 ? cinfo.colormap[2][i] : r;
            SetPaletteColor(BYTE(i), r, g, b);
        }
    }

    // Four unquantised components are read into a separate libjpeg row and converted, because the
    // picture's rows take three bytes per pixel.
    const bool cmyk = cinfo.output_components == 4 && !cinfo.quantize_colors;
    const size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    if (cmyk)
        cmykRow = (*cinfo.mem->alloc_sarray)(j_common_ptr(&cinfo), JPOOL_IMAGE, JDIMENSION(rowBytes), 1);

    while (cinfo.output_scanline < cinfo.output_height) {
        // Any non-zero escape value here stops decoding with a cancel error.
        if (m_info.escape) {
            SetLastError("Cancelled");
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        // libjpeg delivers rows top-down while the picture stores them bottom-up: scanline 0 of a
        // 100-row image goes to row 99.
        BYTE* dst = GetBits(cinfo.output_height - 1 - cinfo.output_scanline);
        if (cmyk) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            const BYTE* src = cmykRow[0];
            for (JDIMENSION x = 0; x < cinfo.output_width; x++, src += 4, dst += 3) {
                // Each of the first three channels is multiplied by the fourth and divided by 255,
                // and they are written in reverse order. Example: 200, 100, 50 with 128 give 25,
                // 50, 100.
                unsigned k = src[3];
                dst[0] = BYTE(k * src[2] / 255);
                dst[1] = BYTE(k * src[1] / 255);
                dst[2] = BYTE(k * src[0] / 255);
            }
        } else {
            // the image row is at least as long as the decoded row
            JSAMPROW row = dst;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // Checked after libjpeg has finished: a file that ended before any block row was decoded is
    // reported as having no pixels, even though libjpeg built the filler picture.
    if (source.NoRowRead()) {
        SetLastError("JPEG: no pixel data");
        return false;
    }
    return true;
}

bool CxImageJPG::Encode(CxFile* hFile)
{
    if (!EncodeSafeCheck(hFile))
        return false;
    // Indexed images are accepted only when their palette is grey; they are then written as one
    // component.
    if (m_header.biClrUsed != 0 && !IsGrayScale()) {
        SetLastError("JPEG can save only RGB or GreyScale images");
        return false;
    }
    // The start position is kept so the EXIF data can be rewritten after the stream is written.
    const int32_t pos = hFile->Tell();
    const bool grey = m_header.biClrUsed != 0;

    jpeg_compress_struct cinfo;
    JpegErrorManager jerr;
    CxFileJpg destination(hFile);
    InstallErrorManager(j_common_ptr(&cinfo), jerr, m_info.lastError);
    if (setjmp(jerr.setjmp_buffer)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.client_data = &destination;
    cinfo.dest = &destination.dst;

    cinfo.image_width = JDIMENSION(m_header.biWidth);
    cinfo.image_height = JDIMENSION(m_header.biHeight);
    if (grey) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;  // the image's own byte order
    }
    // Defaults come first because jpeg_set_defaults overwrites the settings made below.
    jpeg_set_defaults(&cinfo);

    const DWORD options = GetCodecOption(CxImageFormat::Jpeg);
    if (options & ENCODE_ARITHMETIC)
        cinfo.arith_code = TRUE;
    if (options & ENCODE_OPTIMIZE)
        cinfo.optimize_coding = TRUE;
    if (options & ENCODE_GRAYSCALE)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    if (options & ENCODE_SMOOTHING)
        cinfo.smoothing_factor = m_nSmoothing;
    jpeg_set_quality(&cinfo, GetJpegQuality(), (options & ENCODE_BASELINE) ? TRUE : FALSE);
    if (options & ENCODE_PROGRESSIVE)
        jpeg_simple_progression(&cinfo);

    // Component 0 is sampled 2×2 and the others 1×1 unless an option says otherwise; if both 4:2:2
    // and 4:4:4 are set, 4:4:4 wins because it is applied last.
    if (cinfo.num_components >= 3) {
        cinfo.comp_info[0].h_samp_factor = 2;
        cinfo.comp_info[0].v_samp_factor = 2;
        cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
        cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
        if (options & ENCODE_SUBSAMPLE_422)
            cinfo.comp_info[0].v_samp_factor = 1;
        if (options & ENCODE_SUBSAMPLE_444)
            cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    }

    // Density is given in dots per inch, and the values are cast to 16 bits, so a DPI above 65,535
    // wraps.
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(GetXDPI());
    cinfo.Y_density = UINT16(GetYDPI());

    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The same bottom-up row order as in decoding: scanline 0 comes from the picture's last
        // row.
        JSAMPROW row = GetBits(cinfo.image_height - 1 - cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);

    // Runs only when a decode found EXIF data: everything but the EXIF section is discarded, the
    // new stream is read back from its start, and EncodeExif writes from that same position.
    if (m_exif && m_exifinfo.IsExif) {
        m_exif->DiscardAllButExif();
        hFile->Seek(pos, SEEK_SET);
        m_exif->DecodeExif(hFile, CxExifInfo::EXIF_READ_IMAGE);
        hFile->Seek(pos, SEEK_SET);
        m_exif->EncodeExif(hFile);
    }
    return true;
}
