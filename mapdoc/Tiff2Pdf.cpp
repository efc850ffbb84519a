// The PDF writer. The file layout (object numbering, the carriage returns between
// entries, the cross-reference table) is kept exactly, so that files stay comparable
// from one version of the program to the next.
#include "mapdoc/Tiff2Pdf.h"

#include "mapdoc/FileHandle.h"
#include "mapdoc/TiffLibrary.h"
#include "mapdoc/TiffStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both names fill the messages passed to TiffReportError.
constexpr const char* kModule = "tiff2pdf";
constexpr const char* kInputName = "TIFF IMAGE";
// Used for either axis whose resolution tag is missing or not positive.
constexpr float kDefaultResolution = 300.0f;
// No page's image data may need more than this: a 1 GB picture is far beyond any map,
// and a damaged or hostile TIFF must not make the writer allocate what its header claims.
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

enum class PageColour { Rgb, Gray };

// One TIFF page as the PDF needs it.
struct TiffPage {
    uint16_t Directory = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint16_t Bits = 8;        // bits per component written to the PDF
    uint16_t Orientation = 1;
    float XResolution = kDefaultResolution;
    float YResolution = kDefaultResolution;
    bool HasPageNumber = false;
    uint16_t PageNumber = 0;
    PageColour Colour = PageColour::Rgb;
    bool MinIsWhite = false;  // bilevel or gray with 0 as white
    bool Direct = false;      // the strips hold the PDF's samples as they are
    // Orientation asked of the RGBA decoder; ReadPage sets it equal to Orientation.
    uint16_t RgbaOrientation = ORIENTATION_TOPLEFT;

    // Rows are rounded up to whole bytes, then multiplied by the rows: a 10-pixel 1-bit gray row
    // takes (10 + 7) / 8 = 2 bytes, a 1001-pixel 8-bit RGB row takes 3003.
    uint64_t DataSize() const
    {
        const uint64_t components = Colour == PageColour::Rgb ? 3 : 1;
        return (uint64_t{Width} * components * Bits + 7) / 8 * Height;
    }
};

// The document's information entries (literal strings, unescaped).
struct PdfInfo {
    std::string Date;
    std::string Creator;
    std::string Author;
    std::string Title;
    std::string Subject;
};

// A PDF string literal: parentheses and backslashes escaped, bytes outside printable
// ASCII as octal escapes.
std::string PdfString(std::string_view text)
{
    std::string out = "(";
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 32 || c > 126) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += ch;
        }
    }
    out += ')';
    return out;
}

std::string CurrentDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[96];
    // Gives D: with a four-digit year and two digits each for month, day, hour, minute and second
    // in local time; the large buffer leaves room for any int the fields hold.
    std::snprintf(text, sizeof text, "D:%.4d%.2d%.2d%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The TIFF date "YYYY:MM:DD HH:MM:SS" as a PDF date; empty when it has another form.
std::string TiffDate(const char* value)
{
    // Nineteen characters are the fewest that hold every index read below.
    if (!value || std::strlen(value) < 19)
        return std::string();
    // Offsets of the fourteen digits; the separators at 4, 7, 10, 13 and 16 are skipped without
    // being checked.
    static const int digits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    std::string date = "D:";
    for (int i : digits) {
        if (value[i] < '0' || value[i] > '9')
            return std::string();
        date += value[i];
    }
    return date;
}

std::string Number(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Unsigned(unsigned long value) { return std::to_string(value); }

// The PDF file being written: a buffer in front of the temporary file, and the offset
// of everything written so far.
class PdfOutput {
public:
    bool Open(const CString& path) { return m_file.CreateReplacing(path.str()); }

    void Put(std::string_view text)
    {
        m_buffer += text;
        // The buffer goes to the file once it reaches 64 KiB.
        if (m_buffer.size() >= (1u << 16))
            Flush();
    }
    void PutLarge(const unsigned char* bytes, size_t size)
    {
        // The buffered text goes first so the bytes keep their order; the block itself is written
        // from the caller's memory, not appended to the buffer.
        Flush();
        if (m_ok && size && !m_file.Write(bytes, size))
            m_ok = false;
        // The offset advances even after a failed write, so object offsets stay consistent; m_ok
        // alone records the failure.
        m_written += size;
    }
    // Position in the file of the next byte Put, counting what is still buffered.
    uint64_t Offset() const { return m_written + m_buffer.size(); }
    bool Finish()
    {
        Flush();
        // Commit is attempted only when every write succeeded.
        return m_ok && m_file.Commit();
    }

private:
    void Flush()
    {
        if (m_ok && !m_buffer.empty() && !m_file.Write(m_buffer.data(), m_buffer.size()))
            m_ok = false;
        m_written += m_buffer.size();
        m_buffer.clear();
    }

    FileHandle m_file;  // thrown away unless Finish succeeds
    std::string m_buffer;
    uint64_t m_written = 0;
    bool m_ok = true;
};

// One page's samples, every byte written by the decoding (so the block is not cleared first).
struct ImageData {
    std::unique_ptr<unsigned char[]> Bytes;
    size_t Size = 0;
};

struct TiffCloser {
    // Lets unique_ptr close the handle through the dynamically loaded library.
    void operator()(TIFF* tif) const { TiffLibrary::Get().Close(tif); }
};

class PdfConverter {
public:
    PdfConverter(TIFF* input, PdfOutput& output) : m_tif(input), m_out(output) {}

    // False after an error has been reported.
    bool Convert();

private:
    bool ReadPages();
    bool ReadPage(uint16_t directory, TiffPage& page);
    bool ReadImageData(const TiffPage& page, ImageData& data);
    bool ReadStrips(const TiffPage& page, ImageData& data);
    bool ReadRgba(const TiffPage& page, ImageData& data);
    void ReadInfo();

    void BeginObject(unsigned long number);
    void WriteHeader();
    void WriteCatalog();
    void WriteInfo();
    void WritePageTree();
    bool WritePage(size_t index);
    void WriteTrailer();

    // Usable: a TIFF handle is only ever opened through it.
    const TiffLibrary& m_lib = TiffLibrary::Get();
    TIFF* m_tif;
    PdfOutput& m_out;
    std::vector<TiffPage> m_pages;
    PdfInfo m_info;
    std::vector<uint64_t> m_offsets;  // by object number - 1
    // Three fixed objects (catalog, info, page tree); Convert adds five per page.
    unsigned long m_objectCount = 3;
    // Written into the header as version 1.1.
    uint16_t m_minorVersion = 1;
};

bool PdfConverter::ReadPage(uint16_t directory, TiffPage& page)
{
    // Reads and checks one directory's tags into page; any unsupported form is reported and stops
    // the whole conversion.
    if (!m_lib.SetDirectory(m_tif, directory)) {
        TiffReportError(kModule, "Can't set directory %u of input file %s", directory, kInputName);
        return false;
    }
    page.Directory = directory;
    // Width and height have no default, so a missing tag leaves the zero checked below.
    m_lib.GetField(m_tif, TIFFTAG_IMAGEWIDTH, &page.Width);
    m_lib.GetField(m_tif, TIFFTAG_IMAGELENGTH, &page.Height);
    if (page.Width == 0) {
        TiffReportError(kModule, "No support for %s with zero width", kInputName);
        return false;
    }
    if (page.Height == 0) {
        TiffReportError(kModule, "No support for %s with zero length", kInputName);
        return false;
    }
    uint16_t compression = COMPRESSION_NONE;
    m_lib.GetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    if (!m_lib.IsCodecConfigured(compression)) {
        TiffReportError(kModule, "No support for %s with compression type %u:  not configured", kInputName,
                        compression);
        return false;
    }
    // Initial values, overwritten by the tag or libtiff's default through GetFieldDefaulted.
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    m_lib.GetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
    m_lib.GetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    m_lib.GetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
    if (bits == 0) {
        TiffReportError(kModule, "Image %s has 0 bits per sample, assuming 1", kInputName);
        bits = 1;
    }
    // Only these sample sizes pass; 16-bit and other sizes that are not copied directly go through
    // the RGBA path below.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) {
        TiffReportError(kModule, "No support for %s with %u bits per sample", kInputName, bits);
        return false;
    }
    if (!m_lib.GetField(m_tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
        TiffReportError(kModule, "No support for %s with photometric interpretation %u", kInputName, 0xFFFFu);
        return false;
    }
    if (photometric == PHOTOMETRIC_LOGL || photometric == PHOTOMETRIC_LOGLUV) {
        TiffReportError(kModule, "No support for %s with photometric interpretation LogL/LogLuv", kInputName);
        return false;
    }
    uint16_t orientation = ORIENTATION_TOPLEFT;
    // An orientation beyond LEFTBOT becomes 0, which the next line treats as top-left, like a
    // missing tag.
    if (m_lib.GetField(m_tif, TIFFTAG_ORIENTATION, &orientation) && orientation > ORIENTATION_LEFTBOT) {
        TiffReportError(kModule, "Image %s has orientation %u, assuming 0", kInputName, orientation);
        orientation = 0;
    }
    page.Orientation = orientation == 0 ? ORIENTATION_TOPLEFT : orientation;
    page.RgbaOrientation = page.Orientation;
    float resolution = 0;
    // Only a positive resolution is kept; zero or a missing tag leaves 300.
    if (m_lib.GetField(m_tif, TIFFTAG_XRESOLUTION, &resolution) && resolution > 0)
        page.XResolution = resolution;
    resolution = 0;
    if (m_lib.GetField(m_tif, TIFFTAG_YRESOLUTION, &resolution) && resolution > 0)
        page.YResolution = resolution;
    uint16_t pageNumber = 0;
    uint16_t pageCount = 0;
    // The page-number tag holds two values; GetField returns 1 when it was found.
    page.HasPageNumber = m_lib.GetField(m_tif, TIFFTAG_PAGENUMBER, &pageNumber, &pageCount) == 1;
    page.PageNumber = pageNumber;

    // Direct reading needs interleaved samples in strips; tiled or planar files take the RGBA
    // path.
    const bool contiguous = planar == PLANARCONFIG_CONTIG && !m_lib.IsTiled(m_tif);
    const bool gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    // Two layouts are copied strip by strip: 8-bit RGB, and 1- or 8-bit gray or bilevel. For RGB
    // the defaults Colour Rgb and Bits 8 already hold.
    if (contiguous && photometric == PHOTOMETRIC_RGB && samples == 3 && bits == 8) {
        page.Direct = true;
    } else if (contiguous && gray && samples == 1 && (bits == 1 || bits == 8)) {
        page.Direct = true;
        page.Colour = PageColour::Gray;
        page.Bits = bits;
        page.MinIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
    } else {
        // Everything else is decoded by libtiff into RGBA.
        char reason[1024] = {};
        // Pages decoded to RGBA keep Colour Rgb and Bits 8, matching the three bytes per pixel
        // ReadRgba writes.
        if (!m_lib.RgbaImageOk(m_tif, reason)) {
            TiffReportError(kModule, "No support for %s with photometric interpretation %u", kInputName, photometric);
            return false;
        }
    }
    // Checked after the layout is chosen, since colour and bits decide the size: a 20000 × 20000
    // RGB page needs 1.2 billion bytes and is refused.
    if (page.DataSize() > kMaxImageBytes) {
        TiffReportError(kModule, "Can't allocate %lu bytes of memory for t2p_read_tiff_init, %s",
                        static_cast<unsigned long>(page.DataSize()), kInputName);
        return false;
    }
    return true;
}

void PdfConverter::ReadInfo()
{
    // Reads the directory current when called, which ReadPages sets to the first PDF page. The
    // TIFF date is used only in its exact form; otherwise the time of conversion.
    const char* value = nullptr;
    if (m_lib.GetField(m_tif, TIFFTAG_DATETIME, &value))
        m_info.Date = TiffDate(value);
    if (m_info.Date.empty())
        m_info.Date = CurrentDate();
    if (m_lib.GetField(m_tif, TIFFTAG_SOFTWARE, &value) && value)
        m_info.Creator = value;
    if (m_lib.GetField(m_tif, TIFFTAG_ARTIST, &value) && value)
        m_info.Author = value;
    else if (m_lib.GetField(m_tif, TIFFTAG_COPYRIGHT, &value) && value)
        m_info.Author = value;
    if (m_lib.GetField(m_tif, TIFFTAG_DOCUMENTNAME, &value) && value)
        m_info.Title = value;
    if (m_lib.GetField(m_tif, TIFFTAG_IMAGEDESCRIPTION, &value) && value)
        m_info.Subject = value;
}

bool PdfConverter::ReadPages()
{
    const tdir_t count = m_lib.NumberOfDirectories(m_tif);
    // Every directory is checked before anything is written, so an unsupported page anywhere stops
    // the conversion with no output.
    for (tdir_t d = 0; d < count; ++d) {
        TiffPage page;
        if (!ReadPage(static_cast<uint16_t>(d), page))
            return false;
        m_pages.push_back(page);
    }
    // A file without directories is reported as a failure to set directory 0.
    if (m_pages.empty()) {
        TiffReportError(kModule, "Can't set directory %u of input file %s", 0u, kInputName);
        return false;
    }
    // Pages are reordered only when every one has a number; the stable sort keeps file order among
    // equal numbers. With numbers 2 and 1 on directories 0 and 1, directory 1 becomes the first
    // PDF page.
    const bool numbered = std::all_of(m_pages.begin(), m_pages.end(), [](const TiffPage& p) { return p.HasPageNumber; });
    if (numbered) {
        std::stable_sort(m_pages.begin(), m_pages.end(),
                         [](const TiffPage& a, const TiffPage& b) { return a.PageNumber < b.PageNumber; });
    }
    // The loop left the last directory current; the info entries must come from the first PDF
    // page.
    if (!m_lib.SetDirectory(m_tif, m_pages.front().Directory)) {
        TiffReportError(kModule, "Can't set directory %u of input file %s", m_pages.front().Directory, kInputName);
        return false;
    }
    ReadInfo();
    return true;
}

bool PdfConverter::ReadStrips(const TiffPage& page, ImageData& data)
{
    // Fills data from consecutive strips until its size is reached, ignoring strips beyond. A 100
    // × 50 8-bit gray page needs 5000 bytes; with 16-row strips of 1600 bytes the four strips are
    // asked for 1600, 1600, 1600 and 200.
    const uint32_t strips = m_lib.NumberOfStrips(m_tif);
    // Each strip is asked for no more than a strip holds: given the whole rest of the
    // buffer, the decoder would clear all of it for every strip.
    const size_t stripSize = static_cast<size_t>(std::max<tmsize_t>(m_lib.StripSize(m_tif), 1));
    size_t filled = 0;
    for (uint32_t s = 0; s < strips && filled < data.Size; ++s) {
        const size_t wanted = std::min(stripSize, data.Size - filled);
        const tmsize_t n = m_lib.ReadEncodedStrip(m_tif, s, data.Bytes.get() + filled, static_cast<tmsize_t>(wanted));
        if (n < 0) {
            TiffReportError(kModule, "Error on decoding strip %u of %s", s, kInputName);
            return false;
        }
        // A short strip leaves the next strip to continue where it stopped.
        filled += static_cast<size_t>(n);
    }
    // Running out of strips before the buffer is full is reported with the strip count.
    if (filled < data.Size) {
        TiffReportError(kModule, "Error on decoding strip %u of %s", strips, kInputName);
        return false;
    }
    return true;
}

bool PdfConverter::ReadRgba(const TiffPage& page, ImageData& data)
{
    // Decodes the whole page to packed 32-bit pixels, then keeps red, green and blue and drops
    // alpha: three bytes per pixel, what DataSize gives for an 8-bit RGB page.
    const size_t pixels = size_t{page.Width} * page.Height;
    std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[pixels]);
    if (!raster) {
        TiffReportError(kModule, "Can't allocate %lu bytes of memory for t2p_readwrite_pdf_image, %s",
                        static_cast<unsigned long>(pixels * 4), kInputName);
        return false;
    }
    // Asking for the page's own orientation keeps the rows as stored; the page's
    // placement matrix turns them.
    if (!m_lib.ReadRgbaImageOriented(m_tif, page.Width, page.Height, raster.get(), page.RgbaOrientation, 0)) {
        TiffReportError(kModule, "Can't use TIFFReadRGBAImageOriented to extract RGB image from %s", kInputName);
        return false;
    }
    unsigned char* out = data.Bytes.get();
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t p = raster[i];
        *out++ = static_cast<unsigned char>(TIFFGetR(p));
        *out++ = static_cast<unsigned char>(TIFFGetG(p));
        *out++ = static_cast<unsigned char>(TIFFGetB(p));
    }
    return true;
}

bool PdfConverter::ReadImageData(const TiffPage& page, ImageData& data)
{
    // Pages may have been reordered and another directory left current, so each page selects its
    // own before reading.
    if (!m_lib.SetDirectory(m_tif, page.Directory)) {
        TiffReportError(kModule, "Can't set directory %u of input file %s", page.Directory, kInputName);
        return false;
    }
    data.Size = static_cast<size_t>(page.DataSize());
    // The nothrow form gives null on failure so it can be reported; the bytes are not cleared
    // because the readers fill every one.
    data.Bytes.reset(new (std::nothrow) unsigned char[data.Size]);
    if (!data.Bytes) {
        TiffReportError(kModule, "Can't allocate %lu bytes of memory for t2p_readwrite_pdf_image, %s",
                        static_cast<unsigned long>(data.Size), kInputName);
        return false;
    }
    return page.Direct ? ReadStrips(page, data) : ReadRgba(page, data);
}

void PdfConverter::BeginObject(unsigned long number)
{
    // Offsets are stored by object number, growing the table as needed, and taken before the
    // object's first byte.
    if (m_offsets.size() < number)
        m_offsets.resize(number);
    m_offsets[number - 1] = m_out.Offset();
    m_out.Put(Unsigned(number) + " 0 obj\r");
}

void PdfConverter::WriteHeader()
{
    char header[32];
    // Gives %PDF-1.1 followed by a space.
    std::snprintf(header, sizeof header, "%%PDF-%u.%u ", 1u, static_cast<unsigned>(m_minorVersion));
    m_out.Put(header);
    // Eight bytes: CR, a comment of four bytes above 127, the usual sign to tools that the file
    // holds binary data, and CR LF.
    m_out.Put(std::string_view("\r%\xE2\xE3\xCF\xD3\r\n", 8));
}

void PdfConverter::WriteCatalog()
{
    BeginObject(1);
    // The catalog points to object 3, the page tree.
    m_out.Put("<< \r/Type /Catalog \r/Pages 3 0 R \r>>\r");
    m_out.Put("endobj\r");
}

void PdfConverter::WriteInfo()
{
    BeginObject(2);
    const std::string date = PdfString(m_info.Date);
    // The one date serves as both creation and modification date; empty entries are left out
    // below.
    m_out.Put("<< \r/CreationDate " + date + "\r/ModDate " + date);
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"/Creator ", &m_info.Creator},
                                     {"/Author ", &m_info.Author},
                                     {"/Title ", &m_info.Title},
                                     {"/Subject ", &m_info.Subject}}) {
        if (value->empty())
            continue;
        m_out.Put("\r");
        m_out.Put(key);
        m_out.Put(PdfString(*value));
    }
    m_out.Put("\r/Producer " + PdfString("libtiff / tiff2pdf - d") + "\r>> \r");
    m_out.Put("endobj\r");
}

void PdfConverter::WritePageTree()
{
    BeginObject(3);
    std::string kids = "<< \r/Type /Pages \r/Kids [ ";
    // Page i's page object is 4 + 5i: with two pages the kids are 4 0 R and 9 0 R.
    for (size_t i = 0; i < m_pages.size(); ++i)
        kids += Unsigned(4 + 5 * i) + " 0 R ";
    kids += "] \r/Count " + Unsigned(m_pages.size()) + " \r>> \r";
    m_out.Put(kids);
    m_out.Put("endobj\r");
}

bool PdfConverter::WritePage(size_t index)
{
    const TiffPage& page = m_pages[index];
    // Each page takes five objects from 4 + 5 × index: the page, its contents, the contents
    // length, the image and the image length. Index 1 uses objects 9 to 13.
    const unsigned long first = static_cast<unsigned long>(4 + 5 * index);
    const std::string imageName = "/Im" + Unsigned(index + 1);

    // Size in points at the page's resolution; orientations 5 to 8 stand the picture on its side.
    const double width = page.Width * 72.0 / page.XResolution;
    const double height = page.Height * 72.0 / page.YResolution;
    const bool turned = page.Orientation > ORIENTATION_BOTLEFT;
    const double pageWidth = turned ? height : width;
    const double pageHeight = turned ? width : height;
    // Where the image's unit square goes for each orientation (stored rows as given).
    double m[6] = {width, 0, 0, height, 0, 0};
    switch (page.Orientation) {
    case ORIENTATION_TOPRIGHT: m[0] = -width; m[4] = width; break;
    case ORIENTATION_BOTRIGHT: m[0] = -width; m[3] = -height; m[4] = width; m[5] = height; break;
    case ORIENTATION_BOTLEFT: m[3] = -height; m[5] = height; break;
    case ORIENTATION_LEFTTOP:
        m[0] = 0; m[1] = -pageHeight; m[2] = -pageWidth; m[3] = 0; m[4] = pageWidth; m[5] = pageHeight; break;
    case ORIENTATION_RIGHTTOP: m[0] = 0; m[1] = -pageHeight; m[2] = pageWidth; m[3] = 0; m[5] = pageHeight; break;
    case ORIENTATION_RIGHTBOT: m[0] = 0; m[1] = pageHeight; m[2] = pageWidth; m[3] = 0; break;
    case ORIENTATION_LEFTBOT: m[0] = 0; m[1] = pageHeight; m[2] = -pageWidth; m[3] = 0; m[4] = pageWidth; break;
    default: break;
    }

    BeginObject(first);
    m_out.Put("<<\r/Type /Page \r/Parent 3 0 R \r");
    m_out.Put("/MediaBox [" + Number("%.4f", 0) + " " + Number("%.4f", 0) + " " + Number("%.4f", pageWidth) + " " +
              Number("%.4f", pageHeight) + "] \r");
    m_out.Put("/Contents " + Unsigned(first + 1) + " 0 R \r");
    m_out.Put("/Resources << \r/XObject <<\r" + imageName + " " + Unsigned(first + 3) + " 0 R >>\r");
    m_out.Put(page.Colour == PageColour::Rgb ? "/ProcSet [ /ImageC ]\r>>\r>>\r" : "/ProcSet [ /ImageB ]\r>>\r>>\r");
    m_out.Put("endobj\r");

    std::string drawing = "q  ";
    for (int i = 0; i < 6; ++i)
        drawing += Number("%.4f", m[i] == 0 ? 0.0 : m[i]) + " ";
    drawing += "cm " + imageName + " Do Q\r";
    BeginObject(first + 1);
    // Length refers to object first + 2, written right after the stream and holding
    // drawing.size().
    m_out.Put("<< \r/Length " + Unsigned(first + 2) + " 0 R \r >>\rstream\r\n");
    m_out.Put(drawing);
    m_out.Put("\rendstream\rendobj\r");
    BeginObject(first + 2);
    m_out.Put(Unsigned(drawing.size()) + "\rendobj\r");

    ImageData data;
    // The image is read only after the page and contents objects are written; a read failure stops
    // the conversion before the trailer, and the file is never committed.
    if (!ReadImageData(page, data))
        return false;
    BeginObject(first + 3);
    std::string dictionary = "<< \r/Length " + Unsigned(first + 4) + " 0 R \r/Type /XObject \r/Subtype /Image \r";
    dictionary += "/Name " + imageName + "\r/Width " + Unsigned(page.Width) + "\r/Height " + Unsigned(page.Height);
    dictionary += "\r/BitsPerComponent " + Unsigned(page.Bits) + "\r/ColorSpace ";
    dictionary += page.Colour == PageColour::Rgb ? "/DeviceRGB \r" : "/DeviceGray \r";
    // For min-is-white samples Decode [ 1 0 ] turns sample 0 into white.
    if (page.MinIsWhite)
        dictionary += "/Decode [ 1 0 ] \r";
    dictionary += " >>\rstream\r\n";
    m_out.Put(dictionary);
    // The samples go out uncompressed, their length stored in object first + 4.
    m_out.PutLarge(data.Bytes.get(), data.Size);
    m_out.Put("\rendstream\rendobj\r");
    BeginObject(first + 4);
    m_out.Put(Unsigned(data.Size) + "\rendobj\r");
    return true;
}

void PdfConverter::WriteTrailer()
{
    // startxref must give the offset of the xref keyword, so it is taken before the table is
    // written.
    const uint64_t table = m_out.Offset();
    // Entry 0 is the free head; the others follow in object order, since m_offsets is indexed by
    // number minus one. Each is 20 bytes: ten-digit offset, space, generation, space, n and CR LF.
    std::string xref = "xref\r0 " + Unsigned(m_objectCount + 1) + " \r0000000000 65535 f\r\n";
    char entry[32];
    for (uint64_t offset : m_offsets) {
        std::snprintf(entry, sizeof entry, "%.10lu 00000 n\r\n", static_cast<unsigned long>(offset));
        xref += entry;
    }
    m_out.Put(xref);

    // The identifier: 16 bytes of the runtime's pseudo-random numbers, as hex.
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Each draw gives four bytes, lowest first; the same identifier fills both slots of /ID.
        const auto draw = static_cast<uint32_t>(std::rand());
        for (int b = 0; b < 4; ++b) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%.2X", static_cast<unsigned>((draw >> (8 * b)) & 0xFF));
            id += hex;
        }
    }
    m_out.Put("trailer\r<<\r/Size " + Unsigned(m_objectCount + 1) + "\r/Root 1 0 R \r/Info 2 0 R \r/ID[<" + id + "><" +
              id + ">]\r>>\rstartxref\r" + Unsigned(static_cast<unsigned long>(table)) + "\r%%EOF\r");
}

// All pages are read and checked before the first byte is written, and the object count is set
// before WriteTrailer uses it. A failed page returns false with no trailer written.
bool PdfConverter::Convert()
{
    if (!ReadPages())
        return false;
    m_objectCount = static_cast<unsigned long>(3 + 5 * m_pages.size());
    WriteHeader();
    WriteCatalog();
    WriteInfo();
    WritePageTree();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (!WritePage(i))
            return false;
    }
    WriteTrailer();
    return true;
}

} // namespace

// The output is opened first, and a failure there returns 1 with no message. A null stream or
// unopenable TIFF reports the general error. tif is declared after output, so the TIFF is closed
// before output keeps or discards its file.
int Tiff2Pdf(CxFile* input, const CString& outputPath)
{
    PdfOutput output;
    if (!output.Open(outputPath))
        return 1;
    std::unique_ptr<TIFF, TiffCloser> tif(input ? TIFFOpenCxFile(input, "r") : nullptr);
    bool converted = false;
    if (tif) {
        PdfConverter converter(tif.get(), output);
        converted = converter.Convert();
    }
    if (converted && output.Finish())
        return 0;
    TiffReportError(kModule, "An error occurred in converting TIFF %s to PDF %s", kInputName, outputPath.GetString());
    return 1;
}
