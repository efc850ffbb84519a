#pragma once
// The print dialog and printer DCs. A printer DC draws on a page-sized raster at the
// printer's resolution; each finished page goes to the printer host: the desktop's print
// operation in the GTK back end, a recorder (pages kept as images) without one.
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/Surface.h"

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
};

struct PrintedPage {
    std::shared_ptr<gdi::Surface> image;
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

} // namespace shell
