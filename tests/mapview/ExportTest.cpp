// Pictures of the whole map: BMP, PNG, GIF, JPEG and PDF files judged by outside tools
// (identify, pngcheck, djpeg, qpdf, pdftoppm), the placement of the picture, scrolled views,
// the size cap, unwritable targets, the clipboard block and printing through the recorder.
#include "ViewFixture.h"

#include "controls/XMessageBox.h"
#include "imaging/CxImage.h"
#include "mapview/MapImageExport.h"
#include "platform/base/DibTypes.h"
#include "platform/base/FileSystem.h"
#include "platform/gdi/Surface.h"
#include "platform/shell/Printing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct ToolResult {
    int status = -1;
    std::string out;
};

// Runs the command through the shell and appends " 2>&1", so the tool's error text lands in `out`
// together with its normal output; the failure message then shows why a check failed.
ToolResult RunTool(const std::string& command)
{
    // If the pipe can't be opened, status stays -1 and out stays empty, so any check against
    // status 0 fails.
    ToolResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    char buffer[4096];
    size_t n = 0;
    // Reads in 4096-byte chunks until fread returns 0 at end of stream; each chunk is appended
    // with its exact byte count, so output with NUL bytes or no final newline is kept whole.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        r.out.append(buffer, n);
    // pclose gives the shell's wait status, which is 0 only when the command exited with 0; the
    // tests compare it with 0 and nothing else.
    r.status = pclose(pipe);
    return r;
}

std::string Folder(const std::string& name)
{
    // Any output left by an earlier run is removed first, so the tests that count the files in the
    // folder see only what this run wrote.
    const fs::path p = fs::path(TestOut("export-" + name));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

std::string Slurp(const std::string& path)
{
    // Binary mode keeps the bytes as written; a missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

SIZE ClientOf(HWND hwnd)
{
    RECT r{};
    // A client rectangle's left and top are 0, so right and bottom are the width and height.
    GetClientRect(hwnd, &r);
    return SIZE{r.right, r.bottom};
}

std::string Dimensions(const std::string& path)
{
    // The format has no newline, so the output is exactly "W H" and compares directly with Dim.
    const ToolResult r = RunTool("identify -format '%w %h' '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

std::string Dim(LONG w, LONG h) { return std::to_string(w) + " " + std::to_string(h); }

TEST(MapExport, ImageFilesOfAMapThatFitsTheWindow)
{
    ViewFixture f;
    xmsgbox::Script script;
    const SIZE c = ClientOf(f.hwnd);
    const std::string dir = Folder("fits");
    // The exported picture is expected to be the client area plus 12 pixels across and 40 down; a
    // client of 800 by 600 gives "812 640".
    const std::string expect = Dim(c.cx + 12, c.cy + 40);

    // Type 3 writes a PNG; pngcheck then checks its chunks and checksums.
    ASSERT_TRUE(f.canvas->SaveMapImage(CString((dir + "/map.png").c_str()), 3));
    EXPECT_EQ(Dimensions(dir + "/map.png"), expect);
    const ToolResult png = RunTool("pngcheck '" + dir + "/map.png'");
    EXPECT_EQ(png.status, 0) << png.out;

    // BMP: ".bmp" is added to a path without it and kept on one that ends in it in capitals.
    ASSERT_TRUE(f.canvas->SaveMapImage(CString((dir + "/map.png").c_str()), 1));
    // The path ends in ".png", not ".bmp", so type 1 appends ".bmp" and the file lands at
    // map.png.bmp.
    EXPECT_EQ(Dimensions(dir + "/map.png.bmp"), expect);
    ASSERT_TRUE(f.canvas->SaveMapImage(CString((dir + "/UPPER.BMP").c_str()), 1));
    EXPECT_TRUE(fs::exists(dir + "/UPPER.BMP"));
    EXPECT_FALSE(fs::exists(dir + "/UPPER.BMP.bmp"));

    // GIF keeps every colour: the picture is written as blocks of one logical screen.
    ASSERT_TRUE(f.canvas->SaveMapImage(CString((dir + "/map.gif").c_str()), 4));
    // %W %H is the logical screen size, printed once per frame with a newline; only the first line
    // is compared.
    const ToolResult gif = RunTool("identify -format '%W %H\\n' '" + dir + "/map.gif'");
    EXPECT_EQ(gif.status, 0) << gif.out;
    EXPECT_EQ(gif.out.substr(0, gif.out.find('\n')), expect);

    // Type 2 (JPEG) writes nothing through this path; an empty path is refused.
    EXPECT_TRUE(f.canvas->SaveMapImage(CString((dir + "/none.jpg").c_str()), 2));
    EXPECT_FALSE(fs::exists(dir + "/none.jpg"));
    EXPECT_FALSE(f.canvas->SaveMapImage(CString(), 3));

    // JPEG goes through its own call; djpeg decodes it into a PPM through a shell redirect, and
    // identify then reads that PPM's size.
    ASSERT_TRUE(f.canvas->SaveMapJpeg(CString((dir + "/map.jpg").c_str())));
    const ToolResult jpeg = RunTool("djpeg -pnm '" + dir + "/map.jpg' > '" + dir + "/map.ppm'");
    EXPECT_EQ(jpeg.status, 0) << jpeg.out;
    EXPECT_EQ(Dimensions(dir + "/map.ppm"), expect);
    // None of these saves showed a message box.
    EXPECT_TRUE(script.Log().empty());

    // The picture: white where nothing is drawn (its bottom-left corner), the map where it stands.
    CxImage image;
    ASSERT_TRUE(image.Load((dir + "/map.png").c_str(), CxImageFormat::Png));
    const RGBQUAD corner = image.GetPixelColor(0, 0, false);  // bottom-up rows: (0, 0) is bottom-left
    // The three channels add up to 765 only for pure white.
    EXPECT_EQ((int)corner.rgbRed + corner.rgbGreen + corner.rgbBlue, 3 * 255);
    // A point inside the central topic's box, 8 pixels left of its middle, in picture coordinates
    // counted from the top.
    const int cx = f.canvas->Layout().CentreX + f.canvas->Layout().GetCentreWidth() / 2 - 8;
    const int cy = f.canvas->Layout().CentreY + f.canvas->Layout().GetCentreHeight() / 2;
    // The row is flipped because the image library counts rows from the bottom.
    const RGBQUAD topic = image.GetPixelColor(cx, static_cast<long>(image.GetHeight()) - 1 - cy, false);
    EXPECT_NE((int)topic.rgbRed + topic.rgbGreen + topic.rgbBlue, 3 * 255);
}

TEST(MapExport, PdfPageIsThePictureAt300PixelsPerInch)
{
    ViewFixture f;
    xmsgbox::Script script;
    const SIZE c = ClientOf(f.hwnd);
    const std::string dir = Folder("pdf");
    const std::string pdf = dir + "/map.pdf";
    ASSERT_TRUE(f.canvas->SaveMapPdf(CString(pdf.c_str())));
    const ToolResult check = RunTool("qpdf --check '" + pdf + "'");
    EXPECT_EQ(check.status, 0) << check.out;
    const ToolResult info = RunTool("pdfinfo '" + pdf + "'");
    // The page size in points is the pixel size times 72/300; 1212 pixels gives 290.88 pt.
    const double w = (c.cx + 12) * 72.0 / 300, h = (c.cy + 40) * 72.0 / 300;
    char size[64];
    std::snprintf(size, sizeof size, "%.2f x %.2f pts", w, h);
    // pdfinfo pads its labels with spaces, so the spacing in this string must match its output
    // exactly.
    EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(size), std::string::npos) << info.out << " wanted " << size;
    // Rendering the page back at 300 pixels per inch must give the exported pixel size again.
    const ToolResult render = RunTool("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + dir + "/page'");
    EXPECT_EQ(render.status, 0) << render.out;
    EXPECT_EQ(Dimensions(dir + "/page.png"), Dim(c.cx + 12, c.cy + 40));
}

TEST(MapExport, ScrolledViewStillExportsTheWholeMap)
{
    ViewFixture f;
    // A branch far to the right: the window scrolls sideways while nothing lies left of it.
    CTreeNode* b = FindTitle(f.Doc(), "b");
    // A 150-letter title under branch "b" stretches the map to the right of the window.
    f.Doc().AppendChild(b, CString(std::string(150, 'w').c_str()), 0, true, false);
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    // Preconditions: nothing lies left of x = 0, and the map is wider than the client, so a
    // sideways scroll is possible.
    ASSERT_GE(f.canvas->Layout().ScrollExtent.left, 0);
    ASSERT_GT(f.canvas->Layout().ScrollExtent.right, ClientOf(f.hwnd).cx);
    std::unique_ptr<PaintBuffer> unscrolled = f.canvas->RenderWholeMap();
    ASSERT_TRUE(unscrolled);
    SendMessage(f.hwnd, WM_HSCROLL, SB_PAGEDOWN, 0);
    SendMessage(f.hwnd, WM_HSCROLL, SB_PAGEDOWN, 0);
    f.backend.RunUntilIdle();
    ASSERT_GT(f.canvas->ScrollPosition().x, 0);
    std::unique_ptr<PaintBuffer> scrolled = f.canvas->RenderWholeMap();
    ASSERT_TRUE(scrolled);
    // Same size and every pixel equal: the picture doesn't depend on the scroll position.
    ASSERT_EQ(scrolled->Width(), unscrolled->Width());
    ASSERT_EQ(scrolled->Height(), unscrolled->Height());
    int differing = 0;
    for (int y = 0; y < scrolled->Height(); ++y)
        for (int x = 0; x < scrolled->Width(); ++x)
            differing += scrolled->Pixel(x, y) != unscrolled->Pixel(x, y);
    EXPECT_EQ(differing, 0);
    // The long title reaches the picture's right part.
    int inked = 0;
    for (int y = 0; y < scrolled->Height(); ++y)
        for (int x = scrolled->Width() - 300; x < scrolled->Width() - 12; ++x)
            inked += scrolled->Pixel(x, y) != 0xFFFFFF;
    EXPECT_GT(inked, 0);
}

// A PNG is drawn in bands and compressed in pieces while drawn: the file of a map many bands and
// pieces tall decodes to the picture made in one piece.
TEST(MapExport, TallPngIsThePictureInOnePiece)
{
    ViewFixture f;
    CTreeNode* b = FindTitle(f.Doc(), "b");
    // 120 nodes, alternating between "b" and "c"; at i = 0, 3, 6, … the title mixes GBK text with
    // Latin letters, and i = 0, 7, 14, … also get a memo.
    for (int i = 0; i < 120; ++i) {
        CString title;
        title.Format("%s %d", i % 3 ? "leaf" : Gbk("叶子 leaf").GetString(), i);
        CTreeNode* n = f.Doc().AppendChild(i % 2 ? b : FindTitle(f.Doc(), "c"), title, 0x800080, true, false);
        if (i % 7 == 0)
            n->Memo = std::make_unique<CMemoNode>(Gbk("备注 memo"));
    }
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    std::unique_ptr<PaintBuffer> whole = f.canvas->RenderWholeMap();
    ASSERT_TRUE(whole);
    // More than four bands tall, so the PNG crosses several band boundaries.
    ASSERT_GT(whole->Height(), 4 * MapCanvas::kExportBandRows);

    const std::string dir = Folder("tall");
    xmsgbox::Script script;
    ASSERT_TRUE(f.canvas->SaveMapImage(CString((dir + "/tall.png").c_str()), 3));
    const ToolResult check = RunTool("pngcheck '" + dir + "/tall.png'");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(Dimensions(dir + "/tall.png"), Dim(whole->Width(), whole->Height()));
    CxImage read;
    ASSERT_TRUE(read.Load((dir + "/tall.png").c_str(), CxImageFormat::Png));
    ASSERT_EQ(static_cast<int>(read.GetWidth()), whole->Width());
    ASSERT_EQ(static_cast<int>(read.GetHeight()), whole->Height());
    int differing = 0;
    for (int y = 0; y < whole->Height(); ++y)
        for (int x = 0; x < whole->Width(); ++x) {
            // The image library counts rows from the bottom.
            const RGBQUAD q = read.GetPixelColor(x, whole->Height() - 1 - y, false);
            // The channels are packed as 0xRRGGBB, the same layout Pixel returns.
            const uint32_t got = (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
            const uint32_t want = whole->Pixel(x, y);
            // Anti-aliased edges cut at a band's edge may round a level or two apart.
            for (int shift : {0, 8, 16})
                if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2) {
                    ++differing;
                    break;
                }
        }
    EXPECT_EQ(differing, 0);
    // Nothing is left beside the file.
    int files = 0;
    // Only tall.png may remain: no temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(dir))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(MapExport, BoxLeftOfTheOriginIsDrawnTwelvePixelsIn)
{
    ViewFixture f;
    // A free box placed at the origin with no border, so the ink at its left comes from the title
    // alone.
    CFloatNode* free = f.Doc().AddFloatNode(0, 0, Gbk("最左"), 0);
    free->BorderType = 0;
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    free->XRef = -30 - f.canvas->Layout().CentreX;
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    ASSERT_EQ(f.canvas->Layout().ScrollExtent.left, -30);
    std::unique_ptr<PaintBuffer> picture = f.canvas->RenderWholeMap();
    ASSERT_TRUE(picture);
    // The width is right + 30, which shifts -30 to 0, plus the 12-pixel margin.
    EXPECT_EQ(picture->Width(), f.canvas->Layout().ScrollExtent.right + 30 + 12);
    // The title starts 10 pixels into the box: ink from x = 22 on, none left of the box.
    int firstInk = picture->Width();
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < 40; ++x)
            if (picture->Pixel(x, y) != 0xFFFFFF)
                firstInk = std::min(firstInk, x);
    // The 12-pixel margin plus the 10-pixel inset of the title gives x = 22 as the leftmost
    // allowed ink.
    EXPECT_GE(firstInk, 12 + 10);
    EXPECT_LT(firstInk, 40);
}

TEST(MapExport, PictureBeyondTheCapIsRefusedAndTheOldFileKept)
{
    ViewFixture f;
    const std::string dir = Folder("cap");
    const std::string target = dir + "/map.png";
    { std::ofstream(target) << "old"; }
    // A free box 300000 pixels out makes the whole picture larger than the cap.
    f.Doc().AddFloatNode(300000, 300000, Gbk("远处"), 0);
    InvalidateRect(f.hwnd, nullptr, TRUE);
    f.backend.RunUntilIdle();
    xmsgbox::Script script;
    // One OK answer is queued for each of the four message boxes expected.
    for (int i = 0; i < 4; ++i)
        script.Answer(IDOK);
    EXPECT_FALSE(f.canvas->SaveMapImage(CString(target.c_str()), 3));
    EXPECT_FALSE(f.canvas->SaveMapJpeg(CString(target.c_str())));
    EXPECT_FALSE(f.canvas->SaveMapPdf(CString(target.c_str())));
    EXPECT_FALSE(f.canvas->CopyMapImage());
    // Each of the four says why, copying to the clipboard as well.
    ASSERT_EQ(script.Log().size(), 4u);
    for (const auto& shown : script.Log()) {
        EXPECT_NE(codepage::GbkToUtf8(shown.text).find("太大"), std::string::npos) << shown.text;
        EXPECT_EQ(codepage::GbkToUtf8(shown.caption), "错误");
    }
    EXPECT_EQ(Slurp(target), "old");
    // The folder still holds only the old file: no partial output.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(MapExport, UnwritableTargetsAreReportedAndLeaveNothingBehind)
{
    ViewFixture f;
    const std::string dir = Folder("unwritable");
    { std::ofstream(dir + "/file") << "not a folder"; }
    const std::string bad = dir + "/file/map";
    xmsgbox::Script script;
    // Four answers are queued, but only three calls are made, and exactly three messages are
    // expected.
    for (int i = 0; i < 4; ++i)
        script.Answer(IDOK);
    EXPECT_FALSE(f.canvas->SaveMapJpeg(CString((bad + ".jpg").c_str())));
    EXPECT_FALSE(f.canvas->SaveMapImage(CString((bad + ".png").c_str()), 3));
    EXPECT_FALSE(f.canvas->SaveMapPdf(CString((bad + ".pdf").c_str())));
    ASSERT_EQ(script.Log().size(), 3u);
    // The first message is a fixed prefix followed directly by the full path.
    EXPECT_EQ(codepage::GbkToUtf8(script.Log()[0].text), "无法打开!" + bad + ".jpg");
    for (const auto& shown : script.Log())
        EXPECT_NE(shown.text.find(bad), std::string::npos) << shown.text;
    // Only "file" remains in the folder, and its contents are unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(Slurp(dir + "/file"), "not a folder");
}

TEST(MapExport, ClipboardGetsAPackedBitmapWithoutColourTable)
{
    ViewFixture f;
    const SIZE c = ClientOf(f.hwnd);
    ASSERT_TRUE(f.canvas->CopyMapImage());
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
    ASSERT_NE(data, nullptr);
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(data));
    // 40 is the size of a BITMAPINFOHEADER.
    EXPECT_EQ(info->bmiHeader.biSize, 40u);
    EXPECT_EQ(info->bmiHeader.biWidth, c.cx + 12);
    EXPECT_EQ(info->bmiHeader.biHeight, c.cy + 40);  // positive: rows bottom-up
    EXPECT_EQ(info->bmiHeader.biBitCount, 32);
    // The block's size is exactly the header plus w × h × 4 bytes, so neither a colour table nor
    // bit masks follow the header.
    EXPECT_EQ(GlobalSize(data), 40u + static_cast<size_t>(c.cx + 12) * (c.cy + 40) * 4);
    // The first row stored is the picture's bottom row: white.
    const auto* pixels = reinterpret_cast<const uint32_t*>(reinterpret_cast<const BYTE*>(info) + 40);
    // The high byte is masked off, so only the colour is checked.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFFFFFFu);
    GlobalUnlock(data);
    CloseClipboard();

    // A clipboard that can't be opened is said, not passed over.
    xmsgbox::Script script;
    script.Answer(IDOK);
    f.backend.FailClipboardOpen(true);
    EXPECT_FALSE(f.canvas->CopyMapImage());
    f.backend.FailClipboardOpen(false);
    ASSERT_EQ(script.Log().size(), 1u);
    EXPECT_NE(codepage::GbkToUtf8(script.Log()[0].text).find("剪贴板"), std::string::npos) << script.Log()[0].text;
}

TEST(MapExport, DibToRgbReadsEveryDepth)
{
    // One row of two pixels per depth: red then blue, bottom-up block with its colour table.
    for (int bits : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        // Depths up to 8 bits use a palette of 2^bits entries: 2, 16 and 256.
        const int table = bits <= 8 ? (1 << bits) : 0;
        // Rows are padded to 32 bits: at 24 bits, 48 bits round up to 64, which is 8 bytes.
        const size_t stride = ((2 * bits + 31) & ~31) / 8;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + table * 4 + stride);
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        std::memset(bytes, 0, 40 + table * 4 + stride);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
        h->biSize = 40, h->biWidth = 2, h->biHeight = 1, h->biPlanes = 1, h->biBitCount = static_cast<WORD>(bits);
        BYTE* row = bytes + 40 + table * 4;
        if (table) {
            auto* q = reinterpret_cast<RGBQUAD*>(bytes + 40);
            // RGBQUAD's byte order is blue, green, red, reserved, so {0, 0, 255} is red.
            q[1] = RGBQUAD{0, 0, 255, 0};  // red
            q[0] = RGBQUAD{255, 0, 0, 0};  // blue
            if (bits == 1)
                row[0] = 0x80;  // pixel 0 index 1, pixel 1 index 0
            else if (bits == 4)
                row[0] = 0x10;
            else
                row[0] = 1, row[1] = 0;
        } else if (bits == 16) {
            // 5-5-5 words stored little-endian: 0x7C00 is full red, 0x001F is full blue.
            row[0] = 0x00, row[1] = 0x7C;  // 0x7C00 red
            row[2] = 0x1F, row[3] = 0x00;  // blue
        } else {
            // n is bytes per pixel, so pixel 1 starts at byte n, and its first byte is blue.
            const int n = bits / 8;
            row[2] = 255;      // pixel 0: B G R -> red
            row[n] = 255;      // pixel 1: blue
        }
        GlobalUnlock(block);
        uint8_t out[6] = {};
        // One output row of six bytes, which is two RGB pixels.
        uint8_t* rows[1] = {out};
        CString error;
        ASSERT_TRUE(DibToRgb(block, 6, nullptr, rows, error));
        // Pixel 0 must come out as 255, 0, 0 and pixel 1 must end in blue 255.
        EXPECT_EQ(out[0], 255);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 0);
        EXPECT_EQ(out[3], 0);
        EXPECT_EQ(out[5], 255);
        GlobalFree(block);
    }
    CString error;
    uint8_t out[6];
    uint8_t* rows[1] = {out};
    // A null block is refused and the reason is put into `error`.
    EXPECT_FALSE(DibToRgb(nullptr, 6, nullptr, rows, error));
    EXPECT_EQ(codepage::GbkToUtf8(error.view()), "数据错误!");
    // A null picture is refused too; with a null error pointer the call fails without writing a
    // message.
    EXPECT_FALSE(WriteJpegFile(nullptr, 100, CString("x.jpg"), &error));
    EXPECT_EQ(codepage::GbkToUtf8(error.view()), "数据错误!");
    EXPECT_FALSE(WriteJpegFile(nullptr, 101, CString("x.jpg"), nullptr));
}

TEST(MapExport, PrintedSizeFitsThePageWithItsAspect)
{
    struct {
        int w, h, pw, ph, ew, eh;
    } rows[] = {{2000, 500, 4800, 6600, 4800, 1200}, {500, 2000, 4800, 6600, 1650, 6600}, {100, 100, 300, 200, 200, 200}};
    for (const auto& r : rows) {
        const SIZE s = FitPictureToPage(r.w, r.h, r.pw, r.ph);
        EXPECT_EQ(s.cx, r.ew);
        EXPECT_EQ(s.cy, r.eh);
    }
}

TEST(MapExport, PrintingThroughTheRecordingPrinter)
{
    ViewFixture f;
    shell::ResetPrintRecorder();
    shell::PrintDialogAnswer answer;
    // The recording printer reports a page of 480 by 660.
    answer.caps = {"Recorder", 480, 660, 60};
    shell::SetRecorderAnswer(answer);
    f.canvas->PrintMap();
    const auto& jobs = shell::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].documentName, "Quorvane.2");
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    const gdi::Surface& page = *jobs[0].pages[0].image;
    const SIZE c = ClientOf(f.hwnd);
    // The ink must stay inside the picture's fitted size, measured from the page's top-left
    // corner.
    const SIZE fitted = FitPictureToPage(c.cx + 12, c.cy + 40, 480, 660);
    int inked = 0, outside = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if ((page.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                ++inked;
                outside += x >= fitted.cx || y >= fitted.cy;
            }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(gdi::SaveSurfacePng(page, TestOut("mapview-printed-page.png")));

    // Cancel prints nothing and says nothing.
    shell::ResetPrintRecorder();
    // ok = false answers the print dialog with cancel.
    answer.ok = false;
    shell::SetRecorderAnswer(answer);
    xmsgbox::Script script;
    f.canvas->PrintMap();
    EXPECT_TRUE(shell::RecordedPrintJobs().empty());
    EXPECT_TRUE(script.Log().empty());
    shell::ResetPrintRecorder();
}

// A printer that keeps drawing as drawing gets the map as drawing: its titles as text in embedded
// fonts, its connectors and frames as filled outlines, fitted into the page as the picture is,
// and no page-sized picture (the PDF of the page is small).
TEST(MapExport, PrintingOnVectorPagesKeepsTheTitlesAsText)
{
    ViewFixture f;
    CTreeNode* named = FindTitle(f.Doc(), "a1");
    ASSERT_TRUE(named);
    // Titles are stored as GBK bytes.
    named->Title.Text = codepage::Utf8ToGbk("季度计划");
    f.canvas->Document().CommitChange(1);
    shell::ResetPrintRecorder();
    shell::PrintDialogAnswer answer;
    answer.caps = {"Vector", 2480, 3508, 300, true};
    shell::SetRecorderAnswer(answer);
    f.canvas->PrintMap();
    const auto& jobs = shell::RecordedPrintJobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    ASSERT_TRUE(jobs[0].pages[0].drawing);
    EXPECT_FALSE(jobs[0].pages[0].image);
    const std::string dir = Folder("vector-print");
    const std::string pdf = dir + "/map.pdf";
    std::string error;
    // 595.276 by 841.89 points is an A4 page.
    ASSERT_TRUE(shell::WritePdf(jobs[0], pdf, 595.276, 841.89, error)) << error;
    shell::ResetPrintRecorder();
    EXPECT_LT(fs::file_size(pdf), 150u * 1024);
    const ToolResult fonts = RunTool("pdffonts '" + pdf + "'");
    // pdffonts shows the emb, sub and uni columns as "yes yes yes" for a font that is embedded,
    // subset and mapped to Unicode.
    EXPECT_NE(fonts.out.find("yes yes yes"), std::string::npos) << fonts.out;
    const ToolResult text = RunTool("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.out.find("季度计划"), std::string::npos) << text.out;
    for (const char* title : {"a2", "c1"})
        EXPECT_NE(text.out.find(title), std::string::npos) << title << " in " << text.out;
    const ToolResult images = RunTool("pdfimages -list '" + pdf + "'");
    // pdfimages -list prints an " image " row for each picture; none may appear.
    EXPECT_EQ(images.out.find(" image "), std::string::npos) << images.out;
    // Drawn where the picture would be: inside the fitted size at the page's top-left corner.
    ASSERT_EQ(RunTool("pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + dir + "/page'").status, 0);
    const SIZE c = ClientOf(f.hwnd);
    const SIZE fitted = FitPictureToPage(c.cx + 12, c.cy + 40, 2480, 3508);
    // Trimming with 10% fuzz leaves the box around the ink; the output is its offset followed by
    // its size.
    const ToolResult inked = RunTool("convert '" + dir + "/page.png' -fuzz 10% -trim -format '%X %Y %w %h' info:");
    int x = -1, y = -1, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(inked.out.c_str(), "+%d +%d %d %d", &x, &y, &w, &h), 4) << inked.out;
    // The fitted size is in 300-pixel-per-inch page units, so it is scaled by 50/300 to match the
    // render, with 2 pixels of slack; 2480 becomes 413.
    EXPECT_LE(x + w, fitted.cx * 50 / 300 + 2);
    EXPECT_LE(y + h, fitted.cy * 50 / 300 + 2);
    // More than a third of the fitted width, so the drawing isn't shrunk into a corner.
    EXPECT_GT(w, fitted.cx * 50 / 300 / 3);
}

} // namespace
