// The TIFF streams and writer, and the PDF writer, checked by reading back with libtiff
// and by outside tools (tiffinfo, qpdf, pdftoppm).
#include "InterchangeSupport.h"
#include "imaging/CxImage.h"
#include "imaging/CxMemFile.h"
#include "mapdoc/Tiff2Pdf.h"
#include "mapdoc/TiffStream.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <cstring>

namespace {

// A picture as the eye sees it: rows top first, R, G, B per pixel.
struct Picture {
    // Rgb holds Width * Height * 3 bytes, packed row after row with no padding. At expects x and y
    // to lie inside the picture.
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;

    const unsigned char* At(int x, int y) const { return &Rgb[(static_cast<size_t>(y) * Width + x) * 3]; }
};

// Distinct colours everywhere, and never a line feed byte (the layout test looks for them).
Picture Pattern(int width, int height)
{
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each channel is 20 plus a remainder of 230, so values run from 20 to 249 and never
            // hit 10. For example, pixel (1, 0) gives 57, 25, 37.
            p.Rgb.push_back(static_cast<unsigned char>(20 + (x * 37 + y * 11) % 230));
            p.Rgb.push_back(static_cast<unsigned char>(20 + (x * 5 + y * 53) % 230));
            p.Rgb.push_back(static_cast<unsigned char>(20 + (x * y * 3 + 17) % 230));
        }
    }
    return p;
}

// The picture as a bottom-up B, G, R(, X) array with `rowWidth` pixels per row.
std::vector<BYTE> ToDib(const Picture& p, int bytesPerPixel, int rowWidth)
{
    // Filled with 0xEE so that padding pixels, and the fourth byte of each pixel, hold a value
    // that must not show up in the result. Picture row y goes to stored row Height - 1 - y; with
    // Height 2, the top row is stored second.
    std::vector<BYTE> dib(static_cast<size_t>(rowWidth) * bytesPerPixel * p.Height, 0xEE);
    for (int y = 0; y < p.Height; ++y) {
        BYTE* row = &dib[static_cast<size_t>(p.Height - 1 - y) * rowWidth * bytesPerPixel];
        for (int x = 0; x < p.Width; ++x) {
            const unsigned char* rgb = p.At(x, y);
            row[x * bytesPerPixel + 0] = rgb[2];
            row[x * bytesPerPixel + 1] = rgb[1];
            row[x * bytesPerPixel + 2] = rgb[0];
        }
    }
    return dib;
}

std::string StreamBytes(CxMemFile& stream)
{
    // Size limits the copy to the bytes the stream holds.
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer(false)), static_cast<size_t>(stream.Size()));
}

// The pixels libtiff reads back from a stream, top row first, with the strip count.
Picture ReadTiff(CxMemFile& stream, uint32_t* strips = nullptr)
{
    // Rewinds so libtiff reads the header from offset 0, wherever the writer left the position.
    stream.Seek(0, SEEK_SET);
    Picture p;
    TIFF* tif = TIFFOpenCxFile(&stream, "r");
    if (!tif)
        return p;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    p.Width = static_cast<int>(w);
    p.Height = static_cast<int>(h);
    if (strips)
        *strips = TIFFNumberOfStrips(tif);
    // For the 8-bit RGB files written here, one scanline is Width * 3 bytes, so appending the rows
    // gives Picture's packed layout. A row that fails gives an empty picture, which the size
    // checks then reject.
    std::vector<unsigned char> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) != 1)
            return Picture{};
        p.Rgb.insert(p.Rgb.end(), row.begin(), row.end());
    }
    TIFFClose(tif);
    return p;
}

// The text between the first `open` and the `close` after it; empty when absent.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t start = text.find(open);
    if (start == std::string::npos)
        return std::string();
    // Looks for close only after open. For example, Between("a(b)c", "(", ")") gives "b".
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? std::string() : text.substr(start + open.size(), end - start - open.size());
}

bool AllOf(const std::string& text, const char* allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

// Messages sent to the TIFF message sink while an object lives.
struct CapturedMessages {
    std::vector<std::pair<std::string, std::string>> messages;
    CapturedMessages()
    {
        // The sink is a single global. The destructor clears it, so messages sent later do not
        // reach this object once it is gone.
        SetTiffMessageSink([this](const CString& title, const CString& text) { messages.emplace_back(title.str(), text.str()); });
    }
    ~CapturedMessages() { SetTiffMessageSink(nullptr); }
};

// Renders page `page` of a PDF at 1200 dots per inch and gives every `factor` x `factor`
// block as one pixel (none when a block holds more than one colour). The renderer
// interpolates pictures it enlarges less than four times, so the page is rendered four
// times larger than the pictures' 300 pixels per inch, where it copies pixels. On
// mirrored or turned pages it may shift the blocks by one pixel; `centres` then takes
// each block's middle pixel instead of requiring the whole block to agree.
Picture Render(const std::string& pdf, int page = 1, int factor = 4, bool centres = false)
{
    const std::string prefix = pdf + "-render";
    // -f and -l name the same page, and -singlefile makes the output exactly prefix.ppm, with no
    // page number in the name.
    const PeerResult run = RunPeer({"pdftoppm", "-r", "1200", "-f", std::to_string(page), "-l", std::to_string(page),
                                    "-singlefile", pdf, prefix});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string ppm = ReadBytes(prefix + ".ppm");
    char magic[3] = {};
    int width = 0, height = 0, maxValue = 0, consumed = 0;
    // Parses the PPM header: magic, width, height and maximum value. %n records where the header
    // ends, and the + 1 below skips the single whitespace byte after the maximum value.
    if (std::sscanf(ppm.c_str(), "%2s %d %d %d%n", magic, &width, &height, &maxValue, &consumed) != 4)
        return Picture{};
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(ppm.data()) + consumed + 1;
    // Integer division drops any partial block at the right or bottom edge. A 41 x 27 picture at
    // 300 per inch renders at 1200 as 164 x 108 pixels, which gives 41 x 27 again.
    Picture p{width / factor, height / factor, {}};
    for (int y = 0; y < p.Height; ++y) {
        for (int x = 0; x < p.Width; ++x) {
            const unsigned char* first = pixels + (static_cast<size_t>(y * factor) * width + x * factor) * 3;
            if (centres) {
                // Moves to pixel (factor / 2, factor / 2) of the block, which is (2, 2) for factor
                // 4.
                first += (static_cast<size_t>(factor / 2) * width + factor / 2) * 3;
                p.Rgb.insert(p.Rgb.end(), first, first + 3);
                continue;
            }
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const unsigned char* q = pixels + (static_cast<size_t>(y * factor + dy) * width + x * factor + dx) * 3;
                    // One differing pixel empties the whole result, so ExpectSamePixels then fails
                    // on the size, not on a colour.
                    if (std::memcmp(q, first, 3) != 0)
                        return Picture{};
                }
            }
            p.Rgb.insert(p.Rgb.end(), first, first + 3);
        }
    }
    return p;
}

void ExpectSamePixels(const Picture& actual, const Picture& expected, const std::string& what)
{
    ASSERT_EQ(actual.Width, expected.Width) << what;
    ASSERT_EQ(actual.Height, expected.Height) << what;
    ASSERT_EQ(actual.Rgb.size(), expected.Rgb.size()) << what;
    size_t different = 0;
    // Counts every differing byte, so the failure message shows how many differ, not only that
    // they do.
    for (size_t i = 0; i < actual.Rgb.size(); ++i)
        different += actual.Rgb[i] != expected.Rgb[i];
    EXPECT_EQ(different, 0u) << what;
}

// Writes the picture as the map's PDF export does: TIFF into memory, then PDF.
int ExportPdf(const Picture& p, const std::string& path)
{
    CxMemFile stream;
    stream.Open();
    // Four bytes per pixel, rows exactly Width pixels wide, 32 bits. The fourth byte keeps ToDib's
    // 0xEE.
    const std::vector<BYTE> dib = ToDib(p, 4, p.Width);
    EXPECT_TRUE(WriteDibToTiff(&stream, p.Width, p.Height, p.Width, 32, 4, dib.data()));
    stream.Seek(0, SEEK_SET);
    // Rewound so Tiff2Pdf reads from the start. It returns 0 on success; the failure tests below
    // expect 1.
    return Tiff2Pdf(&stream, path.c_str());
}

// ---- TIFF ------------------------------------------------------------------------------

TEST(TiffWriter, RowsAreWrittenTopFirstInRgbOrder)
{
    const Picture p = Pattern(3, 2);
    struct Case {
        int bytesPerPixel, rowWidth;
    } cases[] = {{3, 3}, {4, 3}, {3, 5}, {4, 4}};
    for (const Case& c : cases) {
        CxMemFile stream;
        stream.Open();
        const std::vector<BYTE> dib = ToDib(p, c.bytesPerPixel, c.rowWidth);
        ASSERT_TRUE(WriteDibToTiff(&stream, 3, 2, c.rowWidth, c.bytesPerPixel * 8, c.bytesPerPixel, dib.data()));
        uint32_t strips = 0;
        ExpectSamePixels(ReadTiff(stream, &strips), p, "bytes " + std::to_string(c.bytesPerPixel));
        // Two rows give two strips, one row per strip, which matches the "Rows/Strip: 1" that
        // tiffinfo shows below.
        EXPECT_EQ(strips, 2u);
    }
}

TEST(TiffWriter, ImagesOfTheImageLibraryAreWrittenTheSameWay)
{
    const Picture p = Pattern(5, 3);  // rows padded to 16 bytes in the image
    CxImage image;
    ASSERT_NE(image.Create(5, 3, 24), nullptr);
    for (int y = 0; y < 3; ++y) {
        // The row given to GetBits counts from the bottom, so picture row y is stored as row 2 -
        // y.
        BYTE* row = image.GetBits(static_cast<DWORD>(2 - y));
        for (int x = 0; x < 5; ++x) {
            row[x * 3] = p.At(x, y)[2];
            row[x * 3 + 1] = p.At(x, y)[1];
            row[x * 3 + 2] = p.At(x, y)[0];
        }
    }
    CxMemFile stream;
    stream.Open();
    ASSERT_TRUE(WriteDibToTiff(&stream, image));
    ExpectSamePixels(ReadTiff(stream), p, "image");
}

TEST(TiffWriter, OutsideReaderSeesThePackBitsRgbFields)
{
    const Picture p = Pattern(3, 2);
    CxMemFile stream;
    stream.Open();
    const std::vector<BYTE> dib = ToDib(p, 3, 3);
    ASSERT_TRUE(WriteDibToTiff(&stream, 3, 2, 3, 24, 3, dib.data()));
    const std::string path = FreshFolder("tiff-info") + "/picture.tif";
    WriteBytes(path, StreamBytes(stream));
    const PeerResult info = RunPeer({"tiffinfo", path});
    // tiffinfo runs on the bytes written to disk. Its error output must be empty, so any libtiff
    // warning counts as a failure.
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    EXPECT_EQ(info.errors, "");
    for (const char* field : {"Image Width: 3 Image Length: 2", "Bits/Sample: 8", "Compression Scheme: PackBits",
                              "Photometric Interpretation: RGB color", "Samples/Pixel: 3", "Rows/Strip: 1",
                              "Planar Configuration: single image plane", "Orientation: row 0 top, col 0 lhs"}) {
        EXPECT_NE(info.output.find(field), std::string::npos) << field << "\n" << info.output;
    }
    // The writer adds no resolution, date or software tags.
    for (const char* absent : {"Resolution", "DateTime", "Software"})
        EXPECT_EQ(info.output.find(absent), std::string::npos) << absent;
}

TEST(TiffWriter, EmptyPicturesAreRefusedWithoutTouchingTheStream)
{
    const BYTE pixel[4] = {};
    struct Case {
        int width, height, bytesPerPixel;
    } cases[] = {{0, 2, 3}, {3, 0, 3}, {3, 2, 2}};
    for (const Case& c : cases) {
        CxMemFile stream;
        stream.Open();
        EXPECT_FALSE(WriteDibToTiff(&stream, c.width, c.height, c.width, 24, c.bytesPerPixel, pixel));
        EXPECT_EQ(stream.Size(), 0);
    }
}

TEST(TiffStreams, SeekProcedure)
{
    CxMemFile stream;
    stream.Open();
    stream.Write("0123456789", 1, 10);
    stream.Seek(4, SEEK_SET);
    EXPECT_EQ(TiffCxSeekProc(&stream, static_cast<toff_t>(-1), SEEK_SET), static_cast<toff_t>(-1));
    EXPECT_EQ(stream.Tell(), 4);  // unchanged
    EXPECT_EQ(TiffCxSeekProc(&stream, 7, SEEK_SET), 7u);
    EXPECT_EQ(TiffCxSeekProc(&stream, 2, SEEK_CUR), 9u);
    // 3 back from the end of 10 bytes is 7.
    EXPECT_EQ(TiffCxSeekProc(&stream, static_cast<toff_t>(-3), SEEK_END), 7u);
    // An offset of 2^40 is refused with -1 as well, and the position stays at 7.
    EXPECT_EQ(TiffCxSeekProc(&stream, toff_t{1} << 40, SEEK_SET), static_cast<toff_t>(-1));
    EXPECT_EQ(TiffCxSizeProc(&stream), 10u);
    char buffer[4] = {};
    // Reading 4 bytes from position 7 of 10 gives the 3 that are left.
    EXPECT_EQ(TiffCxReadProc(&stream, buffer, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(ReturnZero(&stream), 0);
}

// ---- PDF --------------------------------------------------------------------------------

TEST(PdfWriter, PageIsThePictureAt300PixelsPerInch)
{
    const std::string path = FreshFolder("pdf-size") + "/map.pdf";
    // At 300 pixels per inch, 1250 / 300 * 72 gives 300 points of width and 1000 / 300 * 72 gives
    // 240 points of height.
    ASSERT_EQ(ExportPdf(Pattern(1250, 1000), path), 0);
    const std::string pdf = ReadBytes(path);
    EXPECT_NE(pdf.find("/MediaBox [0.0000 0.0000 300.0000 240.0000] \r"), std::string::npos);
    // The page content scales the image over the whole page with one cm matrix and draws it as
    // /Im1.
    EXPECT_NE(pdf.find("stream\r\nq  300.0000 0.0000 0.0000 240.0000 0.0000 0.0000 cm /Im1 Do Q\r\rendstream\r"),
              std::string::npos);
    EXPECT_NE(pdf.find("/Width 1250\r/Height 1000\r/BitsPerComponent 8\r/ColorSpace /DeviceRGB \r >>\rstream\r\n"),
              std::string::npos);
    const PeerResult info = RunPeer({"pdfinfo", path});
    EXPECT_NE(info.output.find(" 300 x 240 pts"), std::string::npos) << info.output;
}

TEST(PdfWriter, LayoutUsesCarriageReturnsAndPdfStrings)
{
    const std::string path = FreshFolder("pdf-layout") + "/map.pdf";
    ASSERT_EQ(ExportPdf(Pattern(40, 30), path), 0);
    const std::string pdf = ReadBytes(path);
    // The first 39 bytes are the version line, a second header line of non-ASCII bytes, and the
    // opening of the catalog object.
    EXPECT_EQ(pdf.substr(0, 39), std::string("%PDF-1.1 \r%\xE2\xE3\xCF\xD3\r\n1 0 obj\r<< \r/Type /Catalog \r", 39));

    // Line feeds only after "stream", in the header's second line and in the table.
    std::string rest = pdf;
    // Each allowed sequence is overwritten with dashes of the same length. Offsets stay where they
    // were, and only stray line feeds are left.
    for (const std::string& allowed : {std::string("stream\r\n"), std::string("\xE2\xE3\xCF\xD3\r\n", 6),
                                      std::string(" 00000 n\r\n"), std::string(" 65535 f\r\n")}) {
        for (size_t at = 0; (at = rest.find(allowed, at)) != std::string::npos;)
            rest.replace(at, allowed.size(), std::string(allowed.size(), '-'));
    }
    EXPECT_EQ(rest.find('\n'), std::string::npos);

    // The dates are one PDF string twice; the identifier's halves are equal.
    const std::string date = Between(pdf, "/CreationDate (", ")\r");
    // "D:" plus 14 digits makes 16 characters in all.
    EXPECT_TRUE(date.size() == 16 && date.rfind("D:", 0) == 0 && AllOf(date.substr(2), "0123456789")) << date;
    EXPECT_EQ(Between(pdf, "/ModDate (", ")\r"), date);
    EXPECT_NE(pdf.find("\r/Producer (libtiff / tiff2pdf - d)\r>> \rendobj\r"), std::string::npos);
    const std::string first = Between(pdf, "/ID[<", ">");
    // 32 upper-case hex digits.
    EXPECT_TRUE(first.size() == 32 && AllOf(first, "0123456789ABCDEF")) << first;
    EXPECT_NE(pdf.find("/ID[<" + first + "><" + first + ">]\r>>\rstartxref\r"), std::string::npos);
    // The cross-reference table lists 9 objects from object 0 on, starting with the free entry.
    EXPECT_NE(pdf.find("xref\r0 9 \r0000000000 65535 f\r\n"), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 7), "\r%%EOF\r");

    const PeerResult check = RunPeer({"qpdf", "--check", path});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
}

TEST(PdfWriter, RenderedPageHasTheSourcePixels)
{
    const std::string folder = FreshFolder("pdf-render");
    // 41 x 27 tries odd sizes; 300 x 200 tries a larger picture.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{41, 27}, {300, 200}}) {
        const Picture p = Pattern(w, h);
        const std::string path = folder + "/map" + std::to_string(w) + ".pdf";
        ASSERT_EQ(ExportPdf(p, path), 0);
        ExpectSamePixels(Render(path), p, path);
    }
}

// A 3 x 2 picture written by libtiff with the given orientation tag (and samples).
std::string TiffWithOrientation(const Picture& stored, uint16_t orientation)
{
    CxMemFile stream;
    stream.Open();
    // The rows go in unchanged, in stored order, four to a strip, so 20 rows make five strips.
    // Only the orientation tag tells a reader how to show them.
    TIFF* tif = TIFFOpenCxFile(&stream, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(stored.Width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(stored.Height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    for (int y = 0; y < stored.Height; ++y)
        TIFFWriteScanline(tif, const_cast<unsigned char*>(stored.At(0, y)), static_cast<uint32_t>(y), 0);
    TIFFClose(tif);
    return StreamBytes(stream);
}

TEST(PdfWriter, OrientationTagsTurnThePage)
{
    const Picture stored = Pattern(30, 20);
    const int w = stored.Width;
    const int h = stored.Height;
    const std::string folder = FreshFolder("pdf-orientation");
    for (uint16_t o = 1; o <= 8; ++o) {
        // What the tag says the picture looks like: where stored row r, column c is seen.
        const bool turned = o >= 5;
        Picture seen{turned ? h : w, turned ? w : h, std::vector<unsigned char>(stored.Rgb.size())};
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                int x = c, y = r;
                switch (o) {
                case 2: x = w - 1 - c; break;
                case 3: x = w - 1 - c; y = h - 1 - r; break;
                case 4: y = h - 1 - r; break;
                // Tag 5 is a transpose: stored row r becomes seen column r, and stored column c
                // becomes seen row c. Tags 6 to 8 add mirrors to this.
                case 5: x = r; y = c; break;
                case 6: x = h - 1 - r; y = c; break;
                case 7: x = h - 1 - r; y = w - 1 - c; break;
                case 8: x = r; y = w - 1 - c; break;
                default: break;
                }
                std::memcpy(&seen.Rgb[(static_cast<size_t>(y) * seen.Width + x) * 3], stored.At(c, r), 3);
            }
        }
        std::string tiff = TiffWithOrientation(stored, o);
        CxMemFile stream(reinterpret_cast<BYTE*>(tiff.data()), static_cast<DWORD>(tiff.size()));
        const std::string path = folder + "/o" + std::to_string(o) + ".pdf";
        ASSERT_EQ(Tiff2Pdf(&stream, path.c_str()), 0) << o;
        // Tag 1 needs no turning, so every block must agree. For the other tags, only the middle
        // pixel of each block is taken.
        ExpectSamePixels(Render(path, 1, 4, o != 1), seen, "orientation " + std::to_string(o));
    }
}

TEST(PdfWriter, GrayAndBilevelPagesInPageNumberOrder)
{
    CxMemFile stream;
    stream.Open();
    TIFF* tif = TIFFOpenCxFile(&stream, "w");
    // Page 2: 8-bit gray with a resolution of 150 per inch; page 1: bilevel, 0 is white.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 150.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 150.0f);
    // This first directory is marked page 1 of 2, so it comes out as the PDF's second page.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, 1, 2);
    unsigned char gray[16];
    for (uint32_t y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x)
            gray[x] = static_cast<unsigned char>(x * 16 + y);
        TIFFWriteScanline(tif, gray, y, 0);
    }
    TIFFWriteDirectory(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 10u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // This second directory is page 0, so the PDF lists it first even though it is stored second.
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, 0, 2);
    // The parentheses and backslash must be escaped in the PDF's /Creator string as \(, \) and \\.
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "maker (v1) \\ test");
    // Only the first 10 bits of each row count. Row 0, from 0xAA and 0xC0, is 1010101011; row 1,
    // from 0x0F and 0x00, is 0000111100.
    const unsigned char bits[2][2] = {{0xAA, 0xC0}, {0x0F, 0x00}};  // 1 = black
    TIFFWriteScanline(tif, const_cast<unsigned char*>(bits[0]), 0, 0);
    TIFFWriteScanline(tif, const_cast<unsigned char*>(bits[1]), 1, 0);
    TIFFClose(tif);
    stream.Seek(0, SEEK_SET);

    const std::string path = FreshFolder("pdf-pages") + "/pages.pdf";
    ASSERT_EQ(Tiff2Pdf(&stream, path.c_str()), 0);
    const std::string pdf = ReadBytes(path);
    // Two page objects, listed in page-number order.
    EXPECT_NE(pdf.find("/Kids [ 4 0 R 9 0 R ] \r/Count 2 \r"), std::string::npos);
    EXPECT_NE(pdf.find("/Creator (maker \\(v1\\) \\\\ test)"), std::string::npos);
    EXPECT_EQ(RunPeer({"qpdf", "--check", path}).exitCode, 0);

    Picture bilevel{10, 2, {}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Pixel x is bit 7 - x % 8 of byte x / 8, most significant bit first.
            const bool black = (bits[y][x / 8] >> (7 - x % 8)) & 1;
            bilevel.Rgb.insert(bilevel.Rgb.end(), 3, black ? 0 : 255);
        }
    }
    ExpectSamePixels(Render(path, 1), bilevel, "bilevel page");
    // The gray page has 150 pixels per inch: each of its pixels covers 8 x 8 at 1200.
    Picture grayPage{16, 4, {}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x)
            grayPage.Rgb.insert(grayPage.Rgb.end(), 3, static_cast<unsigned char>(x * 16 + y));
    }
    ExpectSamePixels(Render(path, 2, 8), grayPage, "gray page");
}

TEST(PdfWriter, FailuresWriteNothingAndKeepTheOldFile)
{
    CapturedMessages captured;
    const std::string folder = FreshFolder("pdf-fail");
    // A folder that does not exist gives 1, and that folder is not created.
    EXPECT_EQ(ExportPdf(Pattern(4, 4), folder + "/missing/map.pdf"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));

    WriteBytes(folder + "/old.pdf", "old");
    // Starts like a little-endian TIFF header but is not a TIFF.
    std::string junk = "II*\0 this is not a TIFF";
    CxMemFile stream(reinterpret_cast<BYTE*>(junk.data()), static_cast<DWORD>(junk.size()));
    EXPECT_EQ(Tiff2Pdf(&stream, (folder + "/old.pdf").c_str()), 1);
    EXPECT_EQ(ReadBytes(folder + "/old.pdf"), "old");
    ASSERT_FALSE(captured.messages.empty());
    EXPECT_EQ(captured.messages.back().first, "tiff2pdf Error");
    EXPECT_EQ(captured.messages.back().second,
              "An error occurred in converting TIFF TIFF IMAGE to PDF " + folder + "/old.pdf");
    // Only old.pdf is left in the folder: no temporary or partial file remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST(PdfWriter, PicturesClaimingHugeSizesAreRefusedBeforeAllocating)
{
    CxMemFile stream;
    stream.Open();
    TIFF* tif = TIFFOpenCxFile(&stream, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 20000u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 20000u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 20000u);
    // In PackBits, 0x81 as a signed count is -127, so the next byte is repeated 1 - (-127) = 128
    // times.
    unsigned char run[2] = {0x81, 0x00};  // a few zero bytes, far fewer than claimed
    TIFFWriteRawStrip(tif, 0, run, 2);
    TIFFClose(tif);
    stream.Seek(0, SEEK_SET);

    CapturedMessages captured;
    const std::string path = FreshFolder("pdf-huge") + "/huge.pdf";
    EXPECT_EQ(Tiff2Pdf(&stream, path.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_GE(captured.messages.size(), 2u);
    // 20000 * 20000 * 3 = 1200000000 bytes. The first message names this size when it is refused
    // before anything is allocated.
    EXPECT_EQ(captured.messages[0].second.rfind("Can't allocate 1200000000 bytes of memory for t2p_read_tiff_init", 0), 0u)
        << captured.messages[0].second;
}

} // namespace
