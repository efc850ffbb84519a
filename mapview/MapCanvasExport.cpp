// Pictures of the whole map: one rendering of every node at the current zoom, handed to the
// image library (BMP, PNG, GIF), to the JPEG writer, through an in-memory TIFF to the PDF
// writer, to the clipboard, or to the printer. Sizes are worked out in 64 bits and capped, so a
// map too large for memory is refused with a message instead of wrapping a size.
#include "mapview/MapCanvas.h"

#include "controls/XMessageBox.h"
#include "imaging/CxImage.h"
#include "imaging/CxMemFile.h"
#include "mapdoc/Tiff2Pdf.h"
#include "mapdoc/TiffStream.h"
#include "mapview/MapImageExport.h"
#include "mapview/PngRowWriter.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/base/DibTypes.h"
#include "platform/base/GlobalMemory.h"
#include "platform/gdi/CDC.h"
#include "platform/shell/FileDialogs.h"
#include "platform/gdi/VectorCanvas.h"
#include "platform/shell/Printing.h"
#include "store/StoreMessageBox.h"

#include <cstring>

namespace {

bool EndsWithNoCase(const CString& text, const char* tail)
{
    const int n = static_cast<int>(std::strlen(tail));
    return text.GetLength() >= n && text.Right(n).CompareNoCase(tail) == 0;
}

// Frees a packed block when it goes out of scope.
struct BlockGuard {
    HGLOBAL block = nullptr;
    ~BlockGuard()
    {
        if (block)
            GlobalFree(block);
    }
};

} // namespace

void MapCanvas::ShowBox(const CString& text, const CString& caption, UINT style)
{
    // The box the program has installed (the shell's, or a test's), else the program's own.
    if (store::MessageBoxHost* host = store::InstalledMessageBox()) {
        host->XMessageBox(m_hwnd, text, caption, style, store::MessageBoxParams{});
        return;
    }
    XMessageBox(m_hwnd, text, caption.IsEmpty() ? nullptr : caption.GetString(), style);
}

void MapCanvas::ShowError(const CString& text)
{
    ShowBox(text, Gbk("错误"), MB_OK | MB_ICONERROR);
}

bool MapCanvas::PlanWholeMap(WholeMapPlan& plan, CString* refused, bool asPicture)
{
    RECT area{0, 0, m_layout.Client.cx, m_layout.Client.cy};
    if (m_hwnd)
        GetClientRect(m_hwnd, &area);
    plan.Client = SIZE{std::max<LONG>(1, area.right - area.left), std::max<LONG>(1, area.bottom - area.top)};
    plan.Scroll = ScrollPosition();
    CanvasClock::LocalTime(plan.Now);
    plan.Ticks = GetTickCount64();
    // A paint as the window has it, for the extents of every node.
    {
        PaintBuffer measure(plan.Client.cx, plan.Client.cy);
        if (!measure.IsValid()) {
            if (refused)
                *refused = Gbk("内存不足,无法生成导图的图像!");
            return false;
        }
        m_painter.Paint(measure.Target(), plan.Scroll, RGB(255, 255, 255), plan.Ticks, plan.Now);
    }
    const CRect extent = m_layout.ScrollExtent;
    const std::int64_t w = static_cast<std::int64_t>(extent.right) - extent.left + 12;
    const std::int64_t h = static_cast<std::int64_t>(extent.bottom) - extent.top + 40;
    if (asPicture ? !ExportSizeAllowed(w, h) : (w > INT32_MAX || h > INT32_MAX)) {
        if (refused) {
            CString text;
            text.Format(Gbk("导图的图像太大(%lld x %lld 像素),无法生成!").GetString(), static_cast<long long>(w),
                        static_cast<long long>(h));
            *refused = text;
        }
        return false;
    }
    plan.Width = static_cast<int>(w);
    plan.Height = static_cast<int>(h);
    // The whole map from its top-left box: a map lying right of or below the window's origin is
    // drawn where it stands, whatever the view is scrolled to.
    plan.Origin = POINT{extent.left < 0 ? 12 - extent.left : 0, extent.top < 0 ? 12 - extent.top : 0};
    return true;
}

std::unique_ptr<PaintBuffer> MapCanvas::RenderWholeMap(CString* refused)
{
    WholeMapPlan plan;
    if (!PlanWholeMap(plan, refused))
        return nullptr;
    const int keptX = m_layout.ScrollOriginX, keptY = m_layout.ScrollOriginY;
    auto picture = std::make_unique<PaintBuffer>(plan.Width, plan.Height);
    if (!picture->IsValid()) {
        if (refused) {
            CString text;
            text.Format(Gbk("导图的图像太大(%d x %d 像素),无法生成!").GetString(), plan.Width, plan.Height);
            *refused = text;
        }
        return nullptr;
    }
    m_painter.PaintWholeMap(picture->Target(), plan.Client, plan.Scroll, plan.Origin, plan.Ticks, plan.Now);
    m_layout.ScrollOriginX = keptX;
    m_layout.ScrollOriginY = keptY;
    Invalidate();
    return picture;
}

bool MapCanvas::RenderWholeMapInBands(int bandRows, const std::function<bool(const PaintBuffer& band, int rows)>& deliver,
                                      SIZE* size, CString* refused)
{
    WholeMapPlan plan;
    if (!PlanWholeMap(plan, refused))
        return false;
    if (size)
        *size = SIZE{plan.Width, plan.Height};
    const int keptX = m_layout.ScrollOriginX, keptY = m_layout.ScrollOriginY;
    PaintBuffer band(plan.Width, std::max(1, std::min(bandRows, plan.Height)));
    if (!band.IsValid()) {
        if (refused)
            *refused = Gbk("内存不足,无法生成导图的图像!");
        return false;
    }
    const bool done = m_painter.PaintWholeMapInBands(band.Target(), plan.Client, plan.Scroll, plan.Origin, plan.Height,
                                                     plan.Ticks, plan.Now,
                                                     [&](int, int rows) { return deliver(band, rows); });
    m_layout.ScrollOriginX = keptX;
    m_layout.ScrollOriginY = keptY;
    Invalidate();
    return done;
}

bool MapCanvas::WriteWholeMapPng(const CString& path, CString& error)
{
    PngRowWriter writer;
    bool opened = false;
    SIZE size{0, 0};
    CString refused;
    const bool drawn = RenderWholeMapInBands(
        kExportBandRows,
        [&](const PaintBuffer& band, int rows) {
            if (!opened && !(opened = writer.Open(path, band.Width(), size.cy)))
                return false;
            return writer.Write(band.Pixels(), rows);
        },
        &size, &refused);
    if (!drawn && !refused.IsEmpty()) {
        error = refused;
        return false;
    }
    if (!drawn || !writer.Close()) {
        error = Gbk("无法保存文件!") + path;
        return false;
    }
    return true;
}

std::unique_ptr<PaintBuffer> MapCanvas::RenderWholeMapOrSay()
{
    CString refused;
    std::unique_ptr<PaintBuffer> picture = RenderWholeMap(&refused);
    if (!picture)
        ShowError(refused);
    return picture;
}

HGLOBAL MapCanvas::WholeMapDibOrSay(SIZE* size)
{
    std::unique_ptr<PaintBuffer> picture = RenderWholeMapOrSay();
    if (!picture)
        return nullptr;
    if (size)
        *size = SIZE{picture->Width(), picture->Height()};
    HGLOBAL dib = DibFromBitmap(picture->Bitmap(), BI_RGB, nullptr);
    picture.reset();
    if (!dib)
        ShowError(Gbk("内存不足,无法生成导图的图像!"));
    return dib;
}

bool MapCanvas::SaveMapImage(const CString& path, int type)
{
    if (path.IsEmpty())
        return false;
    if (type != 1 && type != 3 && type != 4)
        return true;
    if (type == 3) {
        // PNG band by band: the picture is never whole in memory, and it is compressed while drawn.
        CString error;
        if (!WriteWholeMapPng(path, error)) {
            ShowError(error);
            return false;
        }
        return true;
    }
    std::unique_ptr<PaintBuffer> picture = RenderWholeMapOrSay();
    if (!picture)
        return false;
    CxImage image;
    if (!image.CreateFromHBITMAP(picture->Bitmap())) {
        ShowError(Gbk("内存不足,无法生成导图的图像!"));
        return false;
    }
    picture.reset();
    CString target = path;
    DWORD format = CxImageFormat::Gif;
    if (type == 1) {
        format = CxImageFormat::Bmp;
        if (!EndsWithNoCase(target, ".bmp"))
            target += ".bmp";
    }
    if (!image.Save(target.GetString(), format)) {
        ShowError(Gbk("无法保存文件!") + target);
        return false;
    }
    return true;
}

bool MapCanvas::SaveMapJpeg(const CString& path)
{
    if (path.IsEmpty())
        return false;
    std::unique_ptr<PaintBuffer> picture = RenderWholeMapOrSay();
    if (!picture)
        return false;
    BlockGuard dib{DibFromBitmap(picture->Bitmap(), BI_RGB, nullptr)};
    picture.reset();
    CString error;
    if (!WriteJpegFile(dib.block, 100, path, &error)) {
        ShowBox(error, CString(), MB_OK);
        return false;
    }
    return true;
}

bool MapCanvas::SaveMapPdf(const CString& path)
{
    if (path.IsEmpty())
        return false;
    SIZE size{};
    BlockGuard dib{WholeMapDibOrSay(&size)};
    if (!dib.block)
        return false;
    const int w = size.cx, h = size.cy;
    CxMemFile stream;
    stream.Open();
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib.block));
    const auto* pixels = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
    const bool tiff = WriteDibToTiff(&stream, w, h, w, 32, 4, pixels);
    GlobalUnlock(dib.block);
    stream.Seek(0, SEEK_SET);
    if (!tiff || Tiff2Pdf(&stream, path) != 0) {
        ShowError(Gbk("无法保存文件!") + path);
        return false;
    }
    return true;
}

bool MapCanvas::CopyMapImage()
{
    // Every way this fails is said, as saving and printing say theirs.
    HGLOBAL dib = WholeMapDibOrSay(nullptr);
    if (!dib)
        return false;
    if (!OpenClipboard(m_hwnd)) {
        GlobalFree(dib);
        ShowError(Gbk("无法打开剪贴板!"));
        return false;
    }
    EmptyClipboard();
    const bool placed = SetClipboardData(CF_DIB, dib) != nullptr;
    if (!placed)
        GlobalFree(dib);
    CloseClipboard();
    if (!placed)
        ShowError(Gbk("无法打开剪贴板!"));
    return placed;
}

void MapCanvas::PrintMap()
{
    // The map is laid out before the dialog, as the window shows it now.
    WholeMapPlan plan;
    CString refused;
    if (!PlanWholeMap(plan, &refused, false)) {
        ShowError(refused);
        return;
    }
    PRINTDLG pd{};
    pd.hwndOwner = m_hwnd;
    pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
    pd.nCopies = 1;
    pd.nFromPage = pd.nToPage = pd.nMinPage = pd.nMaxPage = 1;
    if (!PrintDlg(&pd)) {
        if (CommDlgExtendedError() != 0)
            ShowBox(Gbk("错误"), CString(), MB_OK);
        return;
    }
    HDC printer = pd.hDC;
    if (!(GetDeviceCaps(printer, RASTERCAPS) & RC_STRETCHBLT)) {
        ShowBox(Gbk("错误"), CString(), MB_OK);
        DeleteDC(printer);
        return;
    }
    const int pw = GetDeviceCaps(printer, HORZRES), ph = GetDeviceCaps(printer, VERTRES);
    const SIZE fitted = FitPictureToPage(plan.Width, plan.Height, pw, ph);
    POINT size{fitted.cx, fitted.cy};
    LPtoDP(printer, &size, 1);
    if (gdi::DcHasVectorPages(printer))
        PrintMapDrawing(printer, plan, SIZE{size.x, size.y});
    else
        PrintMapPicture(printer, SIZE{size.x, size.y});
    DeleteDC(printer);
}

// A printer that keeps drawing as drawing gets the map painted on its page, scaled from the
// picture's pixels to the fitted size: texts stay texts and lines stay lines.
void MapCanvas::PrintMapDrawing(HDC printer, const WholeMapPlan& plan, SIZE size)
{
    DOCINFO doc{};
    doc.lpszDocName = "Quorvane.2";
    if (StartDoc(printer, &doc) <= 0)
        return;
    StartPage(printer);
    const int saved = SaveDC(printer);
    SetMapMode(printer, MM_ANISOTROPIC);
    SetWindowExtEx(printer, plan.Width, plan.Height, nullptr);
    SetViewportExtEx(printer, size.cx, size.cy, nullptr);
    IntersectClipRect(printer, 0, 0, plan.Width, plan.Height);
    CDC dc;
    dc.Attach(printer);
    const int keptX = m_layout.ScrollOriginX, keptY = m_layout.ScrollOriginY;
    m_painter.PaintWholeMap(PaintTarget{&dc, nullptr, plan.Width, plan.Height, true}, plan.Client, plan.Scroll,
                            plan.Origin, plan.Ticks, plan.Now);
    m_layout.ScrollOriginX = keptX;
    m_layout.ScrollOriginY = keptY;
    dc.Detach();
    RestoreDC(printer, saved);
    Invalidate();
    EndPage(printer);
    EndDoc(printer);
}

// A printer of pixels gets the map's picture stretched over the fitted size.
void MapCanvas::PrintMapPicture(HDC printer, SIZE size)
{
    std::unique_ptr<PaintBuffer> picture = RenderWholeMapOrSay();
    if (!picture)
        return;
    const int w = picture->Width(), h = picture->Height();
    BlockGuard dib{DibFromBitmap(picture->Bitmap(), BI_RGB, nullptr)};
    picture.reset();
    if (!dib.block) {
        // Nothing to print: no blank page goes out.
        ShowError(Gbk("内存不足,无法生成导图的图像!"));
        return;
    }
    DOCINFO doc{};
    doc.lpszDocName = "Quorvane.2";
    if (StartDoc(printer, &doc) <= 0)
        return;
    StartPage(printer);
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(dib.block));
    const auto* pixels = reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize;
    StretchDIBits(printer, 0, 0, size.cx, size.cy, 0, 0, w, h, pixels, info, DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(dib.block);
    EndPage(printer);
    EndDoc(printer);
}
