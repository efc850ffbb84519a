#pragma once
// Printing on the desktop: the print dialog is GTK's, and each finished document becomes a
// print job for the chosen printer whose pages are the recorded pages (drawing kept as drawing)
// painted over the printable area ("print to file" writes a PDF or PostScript). The pages the
// dialog asked for go out, as many copies as asked, collated or not, in reverse order when
// asked, at the scale asked, unless the printer does that itself. The dialog's choices are kept
// beside the profile for the next start. Tests and unattended runs can skip the dialog and write
// a PDF straight away (SetPdfOutput, or BRELLIX_PRINT_TO_PDF=<file> in the environment).
#include "platform/shell/Printing.h"

#include <functional>
#include <string>

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkPrintSettings GtkPrintSettings;
typedef struct _GtkPageSetup GtkPageSetup;
typedef struct _GtkPrinter GtkPrinter;

namespace gtkbackend {

class GtkPrinterHost : public shell::PrinterHost {
public:
    using WindowFinder = std::function<GtkWindow*(HWND)>;
    explicit GtkPrinterHost(WindowFinder finder);
    ~GtkPrinterHost() override;
    GtkPrinterHost(const GtkPrinterHost&) = delete;
    GtkPrinterHost& operator=(const GtkPrinterHost&) = delete;

    shell::PrintDialogAnswer Ask(const PRINTDLG& request) override;
    void Print(const shell::PrintJob& job) override;

    // A UTF-8 file path: from now on the dialog is skipped (the answer is OK with an A4
    // page at 300 dpi and no margins) and documents are written there as PDF. Empty: the
    // dialog and the chosen printer again.
    void SetPdfOutput(const std::string& path);
    // False when the last document could not be printed (GTK's message in LastError).
    bool LastPrintSucceeded() const { return m_lastError.empty(); }
    const std::string& LastError() const { return m_lastError; }

private:
    shell::PrinterCaps CapsOf(GtkPageSetup* setup) const;
    void Remember(::GtkPrinter* printer, GtkPrintSettings* settings, GtkPageSetup* setup);
    void KeepSettings() const;
    void ExportPdf(const shell::PrintJob& job);
    void SendToPrinter(const shell::PrintJob& job);

    WindowFinder m_finder;
    ::GtkPrinter* m_printer = nullptr;       // the printer the last dialog chose
    GtkPrintSettings* m_settings = nullptr;  // the last dialog's choice (printer, copies, ...)
    GtkPageSetup* m_pageSetup = nullptr;
    std::string m_pdfPath;
    std::string m_lastError;
};

} // namespace gtkbackend
