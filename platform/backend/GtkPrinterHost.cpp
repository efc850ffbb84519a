#include "platform/backend/GtkPrinterHost.h"
#include "platform/backend/DesktopTheme.h"

#include "platform/backend/GtkModalLoop.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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

// Where the last dialog's choices are kept between starts: beside the profile.
std::string SettingsPath()
{
    const std::filesystem::path profile = files::NativePath(profile::AppProfilePath().GetString());
    return (profile.parent_path() / "print-settings.ini").string();
}

// Which pages the job asks the program itself to print, and how: what the printer does itself
// (copies on a printer that makes them, say) the job no longer asks for.
shell::PageChoice ChoiceOf(GtkPrintJob* job)
{
    shell::PageChoice choice;
    if (gtk_print_job_get_pages(job) == GTK_PRINT_PAGES_RANGES) {
        gint count = 0;
        const GtkPageRange* ranges = gtk_print_job_get_page_ranges(job, &count);
        for (gint i = 0; i < count; ++i)
            choice.ranges.emplace_back(ranges[i].start, ranges[i].end);
    }
    const GtkPageSet set = gtk_print_job_get_page_set(job);
    choice.set = set == GTK_PAGE_SET_EVEN  ? shell::PageChoice::Set::Even
                 : set == GTK_PAGE_SET_ODD ? shell::PageChoice::Set::Odd
                                           : shell::PageChoice::Set::All;
    choice.copies = std::max(1, gtk_print_job_get_num_copies(job));
    choice.collate = gtk_print_job_get_collate(job);
    choice.reverse = gtk_print_job_get_reverse(job);
    return choice;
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
    caps.vector = true;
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
    if (!m_settings) {
        // The choices of the last dialog of an earlier start, when there was one.
        GtkPrintSettings* kept = gtk_print_settings_new_from_file(SettingsPath().c_str(), nullptr);
        if (kept)
            Remember(nullptr, kept, m_pageSetup ? GTK_PAGE_SETUP(g_object_ref(m_pageSetup)) : nullptr);
    }
    if (m_settings)
        gtk_print_unix_dialog_set_settings(printDialog, m_settings);
    if (m_pageSetup)
        gtk_print_unix_dialog_set_page_setup(printDialog, m_pageSetup);
    gtk_print_unix_dialog_set_embed_page_setup(printDialog, TRUE);
    // Pages are painted with cairo, so "print to file" can write PDF or PostScript; which pages,
    // how many copies, collated or not, in which order and at what scale are worked out here
    // whenever the printer does not do it itself (Print below).
    gtk_print_unix_dialog_set_manual_capabilities(
        printDialog, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_GENERATE_PDF | GTK_PRINT_CAPABILITY_GENERATE_PS |
                                                       GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                                       GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                                       GTK_PRINT_CAPABILITY_SCALE));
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
    KeepSettings();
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
    if (!m_pdfPath.empty()) {
        ExportPdf(job);
        return;
    }
    SendToPrinter(job);
    // The pages chosen were this document's: the next dialog offers every page again.
    if (m_settings) {
        gtk_print_settings_set_print_pages(m_settings, GTK_PRINT_PAGES_ALL);
        gtk_print_settings_unset(m_settings, GTK_PRINT_SETTINGS_PAGE_RANGES);
    }
}

void GtkPrinterHost::ExportPdf(const shell::PrintJob& job)
{
    GtkPageSetup* setup = PdfPageSetup();
    shell::WritePdf(job, m_pdfPath, gtk_page_setup_get_paper_width(setup, GTK_UNIT_POINTS),
                    gtk_page_setup_get_paper_height(setup, GTK_UNIT_POINTS), m_lastError);
    g_object_unref(setup);
}

// The choices of the dialog, for the next start; which pages to print is asked afresh each time.
void GtkPrinterHost::KeepSettings() const
{
    if (!m_settings)
        return;
    GtkPrintSettings* kept = gtk_print_settings_copy(m_settings);
    gtk_print_settings_set_print_pages(kept, GTK_PRINT_PAGES_ALL);
    gtk_print_settings_unset(kept, GTK_PRINT_SETTINGS_PAGE_RANGES);
    const std::string path = SettingsPath();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    gtk_print_settings_to_file(kept, path.c_str(), nullptr);
    g_object_unref(kept);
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
    const double left = gtk_page_setup_get_left_margin(m_pageSetup, GTK_UNIT_POINTS);
    const double top = gtk_page_setup_get_top_margin(m_pageSetup, GTK_UNIT_POINTS);
    const double width = gtk_page_setup_get_page_width(m_pageSetup, GTK_UNIT_POINTS);
    const double height = gtk_page_setup_get_page_height(m_pageSetup, GTK_UNIT_POINTS);
    const double scale = gtk_print_job_get_scale(printJob) > 0 ? gtk_print_job_get_scale(printJob) : 1.0;
    cairo_t* cr = cairo_create(surface);
    for (int page : shell::PagesToPrint(static_cast<int>(job.pages.size()), ChoiceOf(printJob))) {
        shell::PaintPrintedPage(cr, job.pages[static_cast<std::size_t>(page)], left, top, width * scale,
                                height * scale);
        cairo_show_page(cr);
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
