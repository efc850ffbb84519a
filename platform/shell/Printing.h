#pragma once
// The print dialog and printer DCs. A printer DC draws on a page-sized raster at the
// printer's resolution, or (when the printer asks for vector pages) records each page as
// drawing: text as text, lines as lines, pictures as pictures. Each finished document goes to
// the printer host: the desktop's printer in the GTK back end, a recorder without one.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/Surface.h"
#include "platform/gdi/VectorCanvas.h"

#include <memory>
#include <string>
#include <vector>

constexpr DWORD PD_ALLPAGES = 0x0;
constexpr DWORD PD_SELECTION = 0x1;
constexpr DWORD PD_PAGENUMS = 0x2;
constexpr DWORD PD_NOSELECTION = 0x4;
constexpr DWORD PD_NOPAGENUMS = 0x8;
constexpr DWORD PD_COLLATE = 0x10;
constexpr DWORD PD_PRINTTOFILE = 0x20;
constexpr DWORD PD_RETURNDC = 0x100;
constexpr DWORD PD_RETURNDEFAULT = 0x400;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x40000;

constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr int SP_ERROR = -1;

struct PRINTDLG {
    DWORD lStructSize = sizeof(PRINTDLG);
    HWND hwndOwner = nullptr;
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    HDC hDC = nullptr;
    DWORD Flags = 0;
    WORD nFromPage = 1;
    WORD nToPage = 1;
    WORD nMinPage = 1;
    WORD nMaxPage = 1;
    WORD nCopies = 1;
    HINSTANCE hInstance = nullptr;
};
using LPPRINTDLG = PRINTDLG*;

struct DOCINFO {
    int cbSize = sizeof(DOCINFO);
    LPCSTR lpszDocName = nullptr;
    LPCSTR lpszOutput = nullptr;
    LPCSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};

// TRUE for OK; with PD_RETURNDC the printer DC is in hDC (release it with DeleteDC).
// FALSE for Cancel (CommDlgExtendedError 0) or when there is no printer (PDERR_NODEFAULTPRN).
BOOL PrintDlg(LPPRINTDLG pd);

// StartDoc returns a job id (> 0) or SP_ERROR; the others return > 0 on success.
int StartDoc(HDC hdc, const DOCINFO* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

namespace shell {

// What the printer offers: the page in device pixels and its resolution.
struct PrinterCaps {
    std::string name = "Headless";
    int pageWidth = 2480;   // A4 at 300 dpi
    int pageHeight = 3508;
    int dpi = 300;
    bool vector = false;  // pages recorded as drawing instead of pixels
};

// A finished page: its pixels, or (vector pages) its drawing.
struct PrintedPage {
    std::shared_ptr<gdi::Surface> image;
    std::shared_ptr<gdi::RecordedPage> drawing;
};

struct PrintJob {
    std::string documentName;  // code page 936
    std::vector<PrintedPage> pages;
    bool aborted = false;
};

struct PrintDialogAnswer {
    bool ok = true;
    bool printerPresent = true;
    WORD copies = 1;
    PrinterCaps caps;
};

// The back end's printer: answers the dialog and takes finished jobs.
class PrinterHost {
public:
    virtual ~PrinterHost() = default;
    virtual PrintDialogAnswer Ask(const PRINTDLG& request) = 0;
    virtual void Print(const PrintJob& job) = 0;
};

PrinterHost* SetPrinterHost(PrinterHost* host);  // null: the recorder; returns the previous

// The recorder: the answer the next dialogs give, and the jobs ended so far (aborted ones too).
void SetRecorderAnswer(const PrintDialogAnswer& answer);
const std::vector<PrintJob>& RecordedPrintJobs();
void ResetPrintRecorder();

// A printer DC with these caps, outside any dialog (the GTK back end's default printer).
HDC CreatePrinterDC(const PrinterCaps& caps);

// Which pages of a document go out, in what order, as a print dialog asked: page ranges
// (first and last page, counted from 0, both included; none for all pages), every page or only
// the even or the odd ones of those chosen, copies collated (the whole document again for each
// copy) or not (each page that many times), in reverse order or not.
struct PageChoice {
    enum class Set { All, Even, Odd };
    std::vector<std::pair<int, int>> ranges;
    Set set = Set::All;
    int copies = 1;
    bool collate = true;
    bool reverse = false;
};
// The pages (counted from 0) to print, in the order they go out, for a document of `count` pages.
std::vector<int> PagesToPrint(int count, const PageChoice& choice);

// Paints a finished page over a rectangle of a cairo context (the printable area of a sheet).
void PaintPrintedPage(cairo_t* cr, const PrintedPage& page, double x, double y, double width, double height);

// Writes the pages of a job as a PDF file of pages `width` x `height` points (through a
// temporary file beside it, so a failed write leaves what was there). False with the reason
// in `error` when it could not be written.
bool WritePdf(const PrintJob& job, const std::string& utf8Path, double width, double height, std::string& error);

} // namespace shell
