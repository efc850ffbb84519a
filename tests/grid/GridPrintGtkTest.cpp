// A grid printed through the desktop's print path to a PDF file on a virtual display (this
// test runs under xvfb-run): six A4 pages, 3 across and 2 down, each repeating the column and
// the row heading. pdfinfo counts the pages and pdftoppm renders them as PNG under
// test-out/grid, where the heading colour is looked for at the top and left of every page.
// The table grid prints the same way with its page texts: the table's title and "页眉" over
// every page, the page number and "页脚" under it.
#include "../platform/RunTool.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGPrinter.h"
#include "grid/MyCug.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/mfc/CWinApp.h"
#include "platform/backend/GtkBackend.h"
#include "platform/backend/GtkPrinterHost.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Printing.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using platformtest::RunTool;

namespace {

// A page rendered by pdftoppm as PPM, read back.
struct PageImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    explicit PageImage(const std::string& ppm)
    {
        std::ifstream in(ppm, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> width >> height >> maxValue;
        in.get();
        if (magic != "P6" || width <= 0 || height <= 0) {
            width = height = 0;
            return;
        }
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
    // Whether anything darker than light grey lies in the part of the page given as fractions.
    bool InkIn(double left, double top, double right, double bottom) const
    {
        for (int y = static_cast<int>(top * height); y < static_cast<int>(bottom * height); ++y)
            for (int x = static_cast<int>(left * width); x < static_cast<int>(right * width); ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
                if (rgb[i] < 160 && rgb[i + 1] < 160 && rgb[i + 2] < 160)
                    return true;
            }
        return false;
    }
};

TEST(GridPrintGtk, ATablesPagesCarryTheTitleHeaderFooterAndPageNumbers)
{
    std::string error;
    auto backend = gtkbackend::GtkBackend::Start(error);
    ASSERT_TRUE(backend) << error << " (this test needs a display: it runs under xvfb-run)";
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    const std::filesystem::path dir = std::filesystem::path(out ? out : "test-out") / "grid" / "printed-table";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string pdf = (dir / "table.pdf").string();
    backend->Printer().SetPdfOutput(pdf);

    CWinApp app("tableprint");
    controls::RegisterClasses();
    HWND top = CreateWindowEx(0, "STATIC", Gbk("季度表").GetString(), WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(top);
    {
        // Made as the table document makes its grid: the columns after the set-up, so that
        // they take the worksheet's cell look.
        MyCug table;
        ASSERT_TRUE(table.CreateGrid(WS_VISIBLE, RECT{0, 0, 640, 480}, CWnd::FromHandle(top), 2343));
        table.SetNumberCols(20);
        table.SetNumberRows(60);
        for (int c = 0; c < 20; ++c)
            for (long r = 0; r < 60; ++r)
                table.QuickSetText(c, r, (std::to_string(c) + ":" + std::to_string(r)).c_str());
        // Three pages across and two down, each with the letters over it and the numbers beside it.
        table.PrintSetOption(UG_PRINT_TOPHEADING, 1);
        table.PrintSetOption(UG_PRINT_SIDEHEADING, 1);
        ASSERT_EQ(table.PrintRange(0, 0, 19, 59), UG_PRINTRANGE_DONE);
        EXPECT_EQ(table.GetPrinter()->GetColPages(), 3);
        EXPECT_EQ(table.GetPrinter()->GetRowPages(), 2);
    }
    DestroyWindow(top);
    ASSERT_TRUE(backend->Printer().LastPrintSucceeded()) << backend->Printer().LastError();

    const std::string infoText = RunTool("pdfinfo '" + pdf + "'");
    EXPECT_NE(infoText.find("Pages:           6"), std::string::npos) << infoText;
    RunTool("pdftoppm -r 60 -png '" + pdf + "' '" + (dir / "page").string() + "'");
    RunTool("pdftoppm -r 60 '" + pdf + "' '" + (dir / "page").string() + "'");
    for (int page = 1; page <= 6; ++page) {
        const PageImage image((dir / ("page-" + std::to_string(page) + ".ppm")).string());
        ASSERT_GT(image.width, 100) << page;
        // 25 mm margins: the texts sit halfway into them, about 4% from the top and the bottom.
        EXPECT_TRUE(image.InkIn(0.0, 0.03, 0.15, 0.06)) << "title, header left, page " << page;
        EXPECT_TRUE(image.InkIn(0.45, 0.03, 0.55, 0.06)) << "页眉, page " << page;
        EXPECT_TRUE(image.InkIn(0.85, 0.03, 1.0, 0.06)) << "title, header right, page " << page;
        EXPECT_TRUE(image.InkIn(0.0, 0.94, 0.15, 0.97)) << "page number, footer left, page " << page;
        EXPECT_TRUE(image.InkIn(0.45, 0.94, 0.55, 0.97)) << "页脚, page " << page;
        EXPECT_TRUE(image.InkIn(0.85, 0.94, 1.0, 0.97)) << "page number, footer right, page " << page;
        EXPECT_FALSE(image.InkIn(0.3, 0.0, 0.4, 0.025)) << "the paper's edge, page " << page;
    }
}

TEST(GridPrintGtk, SixPagesWithRepeatedHeadingsReachThePdf)
{
    std::string error;
    auto backend = gtkbackend::GtkBackend::Start(error);
    ASSERT_TRUE(backend) << error << " (this test needs a display: it runs under xvfb-run)";
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    const std::filesystem::path dir = std::filesystem::path(out ? out : "test-out") / "grid" / "printed-pdf";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string pdf = (dir / "grid.pdf").string();
    backend->Printer().SetPdfOutput(pdf);

    const COLORREF headingBack = RGB(0x40, 0x80, 0xC0);
    CUGCtrl grid;
    grid.SetNumberCols(20);
    grid.SetNumberRows(60);
    for (int c = 0; c < 20; ++c)
        grid.SetColWidth(c, 75);
    grid.SetDefRowHeight(20);
    CUGCell heading;
    grid.GetHeadingDefault(&heading);
    heading.SetBackColor(headingBack);
    grid.SetHeadingDefault(&heading);
    for (int c = 0; c < 20; ++c) {
        grid.QuickSetText(c, -1, std::string(1, static_cast<char>('A' + c)).c_str());
        for (long r = 0; r < 60; ++r)
            grid.QuickSetText(c, r, (std::to_string(c) + ":" + std::to_string(r)).c_str());
    }
    for (long r = 0; r < 60; ++r)
        grid.QuickSetText(-1, r, std::to_string(r + 1).c_str());
    grid.PrintSetOption(UG_PRINT_TOPHEADING, 1);
    grid.PrintSetOption(UG_PRINT_SIDEHEADING, 1);

    PRINTDLG pd;
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_ALLPAGES | PD_NOPAGENUMS;
    ASSERT_TRUE(PrintDlg(&pd));
    ASSERT_NE(pd.hDC, nullptr);
    CDC dc;
    dc.Attach(pd.hDC);
    DOCINFO info;
    info.lpszDocName = "Quorvane";
    ASSERT_GT(StartDoc(pd.hDC, &info), 0);
    const int pages = grid.PrintInit(&dc, 0, 0, 0, 19, 59);
    ASSERT_EQ(pages, 6);
    const CUGPrinter& printer = *grid.GetPrinter();
    ASSERT_EQ(printer.GetColPages(), 3);
    ASSERT_EQ(printer.GetRowPages(), 2);
    // Where the headings fall, as fractions of the page.
    const double pageWidth = dc.GetDeviceCaps(HORZRES), pageHeight = dc.GetDeviceCaps(VERTRES);
    const int d = printer.GetDivisor();
    const RECT m = printer.GetMargins();
    const double topHeadingX = (m.left + static_cast<int>(25 * printer.GetHScale()) + 10) * d / pageWidth;
    const double topHeadingY = (m.top + 4) * d / pageHeight;
    // The row heading is sampled left of its number, halfway down the first row.
    const int rowHeight = static_cast<int>(20 * printer.GetVScale());
    const double sideHeadingX = (m.left + 2) * d / pageWidth;
    const double sideHeadingY = (m.top + rowHeight + rowHeight / 2) * d / pageHeight;
    for (int page = 1; page <= pages; ++page) {
        ASSERT_GT(StartPage(pd.hDC), 0);
        ASSERT_EQ(grid.PrintPage(&dc, page), 0);
        ASSERT_GT(EndPage(pd.hDC), 0);
    }
    ASSERT_GT(EndDoc(pd.hDC), 0);
    dc.Detach();
    DeleteDC(pd.hDC);
    ASSERT_TRUE(backend->Printer().LastPrintSucceeded()) << backend->Printer().LastError();

    const std::string infoText = RunTool("pdfinfo '" + pdf + "'");
    EXPECT_NE(infoText.find("Pages:           6"), std::string::npos) << infoText;
    // PNG pages to look at, and the same pages as PPM to read back here.
    RunTool("pdftoppm -r 100 -png '" + pdf + "' '" + (dir / "page").string() + "'");
    RunTool("pdftoppm -r 100 '" + pdf + "' '" + (dir / "page").string() + "'");
    for (int page = 1; page <= pages; ++page) {
        const std::string ppm = (dir / ("page-" + std::to_string(page) + ".ppm")).string();
        std::ifstream in(ppm, std::ios::binary);
        std::string magic;
        int width = 0, height = 0, maxValue = 0;
        in >> magic >> width >> height >> maxValue;
        in.get();
        std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
        in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        ASSERT_EQ(magic, "P6") << ppm;
        ASSERT_GT(width, 100);
        auto at = [&](double fx, double fy) {
            const std::size_t i =
                (static_cast<std::size_t>(fy * height) * width + static_cast<std::size_t>(fx * width)) * 3;
            // Each channel to a multiple of 16: the PDF's colour conversion may move it a step.
            auto level = [](unsigned char c) { return static_cast<BYTE>(std::min(255, (c + 8) / 16 * 16)); };
            return RGB(level(rgb[i]), level(rgb[i + 1]), level(rgb[i + 2]));
        };
        EXPECT_EQ(at(topHeadingX, topHeadingY), headingBack) << "column heading, page " << page;
        EXPECT_EQ(at(sideHeadingX, sideHeadingY), headingBack) << "row heading, page " << page;
        EXPECT_EQ(at(0.02, 0.02), RGB(255, 255, 255)) << "margin, page " << page;
    }
}

} // namespace
