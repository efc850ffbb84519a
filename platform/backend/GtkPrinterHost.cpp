#include "platform/backend/GtkPrinterHost.h"
#include "platform/backend/DesktopTheme.h"

#include "platform/backend/GtkModalLoop.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/Surface.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

namespace gtkbackend {
namespace {

constexpr int kDefaultDpi = 300;

// A4 with no margins: the page of a PDF written without a dialog.
GtkPageSetup* PdfPageSetup()
{
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_paper_size_free(a4);
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_MM);
    return setup;
}

// Paints a recorded page image over a rectangle (the printable area of the page).
void PaintImage(cairo_t* cr, gdi::Surface* image, double x, double y, double width, double height)
{
    if (!image || image->Width() <= 0 || image->Height() <= 0)
        return;
    // BGRX rows top-down are cairo's RGB24 on a little-endian machine.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(image->Row(0)), CAIRO_FORMAT_RGB24, image->Width(), image->Height(),
        static_cast<int>(image->StrideBytes()));
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / image->Width(), height / image->Height());
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(source);
}

void DrawPage(GtkPrintOperation*, GtkPrintContext* context, gint pageNumber, gpointer data)
{
    const auto* job = static_cast<const shell::PrintJob*>(data);
    if (pageNumber < 0 || static_cast<std::size_t>(pageNumber) >= job->pages.size())
        return;
    PaintImage(gtk_print_context_get_cairo_context(context), job->pages[static_cast<std::size_t>(pageNumber)].image.get(),
               0, 0, gtk_print_context_get_width(context), gtk_print_context_get_height(context));
}

struct Sending {
    bool done = false;
    std::string error;
};

void OnJobSent(GtkPrintJob*, gpointer data, const GError* error)
{
    auto* sending = static_cast<Sending*>(data);
    if (error)
        sending->error = error->message;
    sending->done = true;
}

} // namespace

GtkPrinterHost::GtkPrinterHost(WindowFinder finder) : m_finder(std::move(finder))
{
    const char* pdf = std::getenv("BRELLIX_PRINT_TO_PDF");
    if (pdf && *pdf)
        m_pdfPath = pdf;
}

GtkPrinterHost::~GtkPrinterHost()
{
    Remember(nullptr, nullptr, nullptr);
}

void GtkPrinterHost::SetPdfOutput(const std::string& path) { m_pdfPath = path; }

void GtkPrinterHost::Remember(::GtkPrinter* printer, GtkPrintSettings* settings, GtkPageSetup* setup)
{
    if (m_printer)
        g_object_unref(m_printer);
    m_printer = printer;
    if (m_settings)
        g_object_unref(m_settings);
    if (m_pageSetup)
        g_object_unref(m_pageSetup);
    m_settings = settings;
    m_pageSetup = setup;
}

shell::PrinterCaps GtkPrinterHost::CapsOf(GtkPageSetup* setup) const
{
    shell::PrinterCaps caps;
    caps.dpi = m_settings && m_pdfPath.empty() ? gtk_print_settings_get_resolution(m_settings) : kDefaultDpi;
    if (caps.dpi <= 0)
        caps.dpi = kDefaultDpi;
    caps.pageWidth = static_cast<int>(std::lround(gtk_page_setup_get_page_width(setup, GTK_UNIT_INCH) * caps.dpi));
    caps.pageHeight = static_cast<int>(std::lround(gtk_page_setup_get_page_height(setup, GTK_UNIT_INCH) * caps.dpi));
    return caps;
}

shell::PrintDialogAnswer GtkPrinterHost::Ask(const PRINTDLG& request)
{
    shell::PrintDialogAnswer answer;
    if (!m_pdfPath.empty()) {
        GtkPageSetup* setup = PdfPageSetup();
        answer.caps = CapsOf(setup);
        answer.caps.name = "PDF";
        g_object_unref(setup);
        return answer;
    }
    if (request.Flags & PD_RETURNDEFAULT) {
        // The printer the last dialog chose (or the desktop's default), without asking.
        GtkPageSetup* setup = m_pageSetup ? GTK_PAGE_SETUP(g_object_ref(m_pageSetup)) : gtk_page_setup_new();
        answer.caps = CapsOf(setup);
        const char* name = m_settings ? gtk_print_settings_get_printer(m_settings) : nullptr;
        answer.caps.name = name ? name : "";
        g_object_unref(setup);
        return answer;
    }

    HWND owner = request.hwndOwner ? GetAncestor(request.hwndOwner, GA_ROOT) : GetActiveWindow();
    DesktopTheme::Apply();
    GtkWindow* parent = owner ? m_finder(owner) : nullptr;
    GtkWidget* dialog = gtk_print_unix_dialog_new("打印", parent);
    auto* printDialog = GTK_PRINT_UNIX_DIALOG(dialog);
    if (m_settings)
        gtk_print_unix_dialog_set_settings(printDialog, m_settings);
    if (m_pageSetup)
        gtk_print_unix_dialog_set_page_setup(printDialog, m_pageSetup);
    gtk_print_unix_dialog_set_embed_page_setup(printDialog, TRUE);
    // Pages are painted with cairo, so "print to file" can write PDF or PostScript.
    gtk_print_unix_dialog_set_manual_capabilities(
        printDialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS));
    const int response = RunModalDialog(GTK_DIALOG(dialog), parent, owner);
    ::GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(printDialog);
    if (response != GTK_RESPONSE_OK || !printer) {
        answer.ok = false;
        gtk_widget_destroy(dialog);
        return answer;
    }
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(printDialog);
    gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    GtkPageSetup* setup = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(printDialog)));
    Remember(GTK_PRINTER(g_object_ref(printer)), settings, setup);
    answer.caps = CapsOf(setup);
    answer.caps.name = gtk_printer_get_name(printer);
    answer.copies = static_cast<WORD>(std::max(1, gtk_print_settings_get_n_copies(settings)));
    gtk_widget_destroy(dialog);
    return answer;
}

void GtkPrinterHost::Print(const shell::PrintJob& job)
{
    m_lastError.clear();
    if (job.aborted || job.pages.empty())
        return;
    if (!m_pdfPath.empty())
        ExportPdf(job);
    else
        SendToPrinter(job);
}

void GtkPrinterHost::ExportPdf(const shell::PrintJob& job)
{
    GtkPrintOperation* operation = gtk_print_operation_new();
    const std::string name = job.documentName.empty() ? std::string("document") : codepage::GbkToUtf8(job.documentName);
    gtk_print_operation_set_job_name(operation, name.c_str());
    gtk_print_operation_set_n_pages(operation, static_cast<gint>(job.pages.size()));
    gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
    gtk_print_operation_set_use_full_page(operation, FALSE);
    GtkPageSetup* setup = PdfPageSetup();
    gtk_print_operation_set_default_page_setup(operation, setup);
    gtk_print_operation_set_export_filename(operation, m_pdfPath.c_str());
    g_signal_connect(operation, "draw-page", G_CALLBACK(DrawPage), const_cast<shell::PrintJob*>(&job));
    GError* error = nullptr;
    if (gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, &error) ==
        GTK_PRINT_OPERATION_RESULT_ERROR)
        m_lastError = error ? error->message : "the PDF could not be written";
    if (error)
        g_error_free(error);
    g_object_unref(setup);
    g_object_unref(operation);
}

// A job straight to the printer the dialog chose (a print operation would look the printer
// up again by name, and wait for every printer list of the desktop to arrive first).
void GtkPrinterHost::SendToPrinter(const shell::PrintJob& job)
{
    if (!m_printer || !m_settings || !m_pageSetup) {
        m_lastError = "no printer was chosen";
        return;
    }
    const std::string name = job.documentName.empty() ? std::string("document") : codepage::GbkToUtf8(job.documentName);
    GtkPrintJob* printJob = gtk_print_job_new(name.c_str(), m_printer, m_settings, m_pageSetup);
    GError* error = nullptr;
    cairo_surface_t* surface = gtk_print_job_get_surface(printJob, &error);
    if (!surface) {
        m_lastError = error ? error->message : "the printer gave no page to draw on";
        if (error)
            g_error_free(error);
        g_object_unref(printJob);
        return;
    }
    // A printer that cannot make copies itself gets every page that many times, collated.
    int copies = 1;
    if (!(gtk_printer_get_capabilities(m_printer) & GTK_PRINT_CAPABILITY_COPIES))
        copies = std::max(1, gtk_print_settings_get_n_copies(m_settings));
    else
        gtk_print_job_set_num_copies(printJob, std::max(1, gtk_print_settings_get_n_copies(m_settings)));
    const double left = gtk_page_setup_get_left_margin(m_pageSetup, GTK_UNIT_POINTS);
    const double top = gtk_page_setup_get_top_margin(m_pageSetup, GTK_UNIT_POINTS);
    const double width = gtk_page_setup_get_page_width(m_pageSetup, GTK_UNIT_POINTS);
    const double height = gtk_page_setup_get_page_height(m_pageSetup, GTK_UNIT_POINTS);
    cairo_t* cr = cairo_create(surface);
    for (int copy = 0; copy < copies; ++copy) {
        for (const shell::PrintedPage& page : job.pages) {
            PaintImage(cr, page.image.get(), left, top, width, height);
            cairo_show_page(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);

    Sending sending;
    gtk_print_job_send(printJob, OnJobSent, &sending, nullptr);
    while (!sending.done)
        g_main_context_iteration(nullptr, TRUE);
    m_lastError = sending.error;
    g_object_unref(printJob);
}

} // namespace gtkbackend
