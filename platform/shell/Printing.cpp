/*
 * Keeps one PrinterState per printer DC in a map guarded by one mutex: the page-sized surface the
 * DC draws on, the job being built, and whether a document and a page are open. StartDoc,
 * StartPage, EndPage and EndDoc must come in that order. Each ended page is stored either as
 * recorded vector drawing or as a copy of its pixels. EndDoc or AbortDoc then hands the job to the
 * printer host or, when there is none, to the recorder. PrintDlg asks the same host and can make a
 * DC through CreatePrinterDC. PagesToPrint, PaintPrintedPage and WritePdf turn finished jobs into
 * output order, cairo drawing and PDF files.
 */
#include "platform/shell/Printing.h"

#include "platform/gdi/Gdi.h"
#include "platform/shell/FileDialogs.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>

namespace shell {
namespace {

// Gives every dialog the same stored answer and keeps each delivered job; its callers hold the
// print mutex.
class Recorder : public PrinterHost {
public:
    PrintDialogAnswer Ask(const PRINTDLG&) override { return answer; }
    void Print(const PrintJob& job) override { jobs.push_back(job); }
    PrintDialogAnswer answer;
    std::vector<PrintJob> jobs;
};

// Owns the surface the DC draws on. inPage implies inDocument, because StartPage needs an open
// document and Finish clears both flags.
struct PrinterState {
    std::unique_ptr<gdi::Surface> surface;
    PrintJob job;
    int jobId = 0;
    bool inDocument = false;
    bool inPage = false;
};

std::mutex g_printMutex;
Recorder g_recorder;
PrinterHost* g_host = nullptr;
std::map<HDC, PrinterState> g_printers;
int g_nextJob = 1;

// Forgets printer DCs that were deleted (their handle no longer draws on our surface).
void PurgeDeleted()
{
    // A DC whose handle now resolves to another surface, or to none, has been deleted and its
    // handle may have been reused, so its entry and surface are dropped.
    for (auto it = g_printers.begin(); it != g_printers.end();) {
        if (gdi::SurfaceOf(it->first) != it->second.surface.get())
            it = g_printers.erase(it);
        else
            ++it;
    }
}

// Uses the same check as PurgeDeleted, so a stale entry for a reused handle is never returned.
PrinterState* Find(HDC hdc)
{
    auto it = g_printers.find(hdc);
    if (it == g_printers.end() || gdi::SurfaceOf(hdc) != it->second.surface.get())
        return nullptr;
    return &it->second;
}

std::shared_ptr<gdi::Surface> Copy(const gdi::Surface& source)
{
    // Copied row by row, Width() pixels of 4 bytes each, so the copy does not depend on the
    // source's row stride.
    auto copy = std::make_shared<gdi::Surface>(source.Width(), source.Height());
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(copy->Row(y), source.Row(y), sizeof(uint32_t) * static_cast<std::size_t>(source.Width()));
    return copy;
}

// The page just drawn: its recorded drawing, or a copy of its pixels.
PrintedPage Finished(HDC hdc, PrinterState& state)
{
    PrintedPage page;
    if (gdi::DcHasVectorPages(hdc))
        page.drawing = gdi::EndDcVectorPage(hdc);
    else
        page.image = Copy(*state.surface);
    return page;
}

// Ends the document and hands it over. The host runs outside the lock: a desktop printer
// may turn the event loop while it works.
PrintJob Finish(PrinterState& state, bool aborted)
{
    // The job is moved out and the state reset, so the same DC can start another document.
    state.job.aborted = aborted;
    PrintJob job = std::move(state.job);
    state.job = {};
    state.inDocument = false;
    state.inPage = false;
    return job;
}

// May release the caller's lock, so after it returns the caller must not use the state pointer it
// found. With no host, the job is appended to the recorder's list while the lock is still held.
void Deliver(std::unique_lock<std::mutex>& lock, const PrintJob& job)
{
    if (!g_host) {
        g_recorder.Print(job);  // the recorder's list stays under the lock
        return;
    }
    PrinterHost* host = g_host;
    lock.unlock();
    host->Print(job);
}

} // namespace

HDC CreatePrinterDC(const PrinterCaps& caps)
{
    // A zero or negative size or resolution gives no DC.
    if (caps.pageWidth <= 0 || caps.pageHeight <= 0 || caps.dpi <= 0)
        return nullptr;
    std::lock_guard lock(g_printMutex);
    // Purged before inserting, so an entry left by a deleted DC whose handle comes back is not
    // mistaken for this one.
    PurgeDeleted();
    auto surface = std::make_unique<gdi::Surface>(caps.pageWidth, caps.pageHeight);
    // The page starts white, as StartPage also does for each raster page.
    surface->Fill(0xFFFFFFFFu);
    HDC hdc = gdi::CreateSurfaceDC(*surface, POINT{0, 0}, RECT{0, 0, caps.pageWidth, caps.pageHeight});
    if (!hdc)
        return nullptr;
    SetDcPrinting(hdc, true);
    SetDcResolution(hdc, caps.dpi);
    if (caps.vector)
        gdi::SetDcVectorPages(hdc, caps.pageWidth, caps.pageHeight);
    PrinterState& state = g_printers[hdc];
    // Resets any entry already stored under this handle.
    state = PrinterState{};
    // Moving the unique_ptr keeps the Surface at the address the DC was created on, so Find's
    // SurfaceOf comparison still matches.
    state.surface = std::move(surface);
    return hdc;
}

PrinterHost* SetPrinterHost(PrinterHost* host)
{
    std::lock_guard lock(g_printMutex);
    PrinterHost* previous = g_host;
    g_host = host;
    return previous;
}

void SetRecorderAnswer(const PrintDialogAnswer& answer)
{
    std::lock_guard lock(g_printMutex);
    g_recorder.answer = answer;
}

const std::vector<PrintJob>& RecordedPrintJobs() { return g_recorder.jobs; }

void ResetPrintRecorder()
{
    std::lock_guard lock(g_printMutex);
    g_recorder.answer = PrintDialogAnswer{};
    g_recorder.jobs.clear();
}

// Example with count 5, ranges {(3,1)}, Odd and copies 2: the range gives 1, 2, 3; Odd keeps
// positions 0 and 2, which are pages 1 and 3. Collated output is 1, 3, 1, 3; uncollated is 1, 1,
// 3, 3. A negative range start is clamped to 0.
std::vector<int> PagesToPrint(int count, const PageChoice& choice)
{
    std::vector<int> chosen;
    if (choice.ranges.empty()) {
        for (int page = 0; page < count; ++page)
            chosen.push_back(page);
    } else {
        // Ranges as given (a page named twice prints twice), cut to the pages there are.
        for (auto [first, last] : choice.ranges)
            for (int page = std::max(0, std::min(first, last)); page <= std::max(first, last) && page < count; ++page)
                chosen.push_back(page);
    }
    // Even and odd count the sheets that go out (the second, fourth, ... of those chosen), so
    // that printing the odd ones, turning the stack over and printing the even ones gives both
    // sides of every sheet.
    if (choice.set != PageChoice::Set::All) {
        std::vector<int> kept;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            if ((i % 2 == 1) == (choice.set == PageChoice::Set::Even))
                kept.push_back(chosen[i]);
        chosen = std::move(kept);
    }
    if (choice.reverse)
        std::reverse(chosen.begin(), chosen.end());
    // Copies of 0 or less print once.
    const int copies = std::max(1, choice.copies);
    std::vector<int> order;
    order.reserve(chosen.size() * static_cast<std::size_t>(copies));
    if (choice.collate) {
        for (int copy = 0; copy < copies; ++copy)
            order.insert(order.end(), chosen.begin(), chosen.end());
    } else {
        for (int page : chosen)
            order.insert(order.end(), static_cast<std::size_t>(copies), page);
    }
    return order;
}

void PaintPrintedPage(cairo_t* cr, const PrintedPage& page, double x, double y, double width, double height)
{
    if (page.drawing) {
        const gdi::RecordedPage& drawing = *page.drawing;
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // Maps the recorded page's full size onto the target rectangle, stretching it when the
        // aspect ratios differ.
        cairo_scale(cr, width / drawing.Width(), height / drawing.Height());
        drawing.PlayOn(cr);
        cairo_restore(cr);
        return;
    }
    gdi::Surface* image = page.image.get();
    // Empty images are skipped, which also keeps the scale below from dividing by zero.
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
    // GOOD filtering smooths the pixels when the page is scaled to the sheet.
    cairo_paint(cr);
    cairo_restore(cr);
    // The cairo surface only wrapped the image's memory; the pixels stay owned by the PrintedPage.
    cairo_surface_destroy(source);
}

bool WritePdf(const PrintJob& job, const std::string& utf8Path, double width, double height, std::string& error)
{
    error.clear();
    const std::string temporary = utf8Path + ".part";
    cairo_surface_t* pdf = cairo_pdf_surface_create(temporary.c_str(), width, height);
    cairo_t* cr = cairo_create(pdf);
    for (const PrintedPage& page : job.pages) {
        PaintPrintedPage(cr, page, 0, 0, width, height);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing flushes the PDF to the temporary file, so write errors appear in the status read
    // next.
    cairo_surface_finish(pdf);
    const cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        ::unlink(temporary.c_str());
        return false;
    }
    // rename replaces any existing file at utf8Path in one step. If it fails, the temporary file
    // is removed and the old file is left in place.
    if (std::rename(temporary.c_str(), utf8Path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace shell

BOOL PrintDlg(LPPRINTDLG pd)
{
    // The thread's common-dialog error is cleared first, so Cancel leaves it at 0.
    shell::SetCommDlgError(0);
    if (!pd)
        return FALSE;
    shell::PrintDialogAnswer answer;
    {
        std::unique_lock lock(shell::g_printMutex);
        if (!shell::g_host) {
            answer = shell::g_recorder.Ask(*pd);
        } else {
            // A desktop dialog runs outside the lock: its modal loop dispatches the program's
            // messages, which may print.
            shell::PrinterHost* host = shell::g_host;
            lock.unlock();
            answer = host->Ask(*pd);
        }
    }
    if (!answer.printerPresent) {
        shell::SetCommDlgError(PDERR_NODEFAULTPRN);
        return FALSE;
    }
    // With PD_RETURNDEFAULT, a Cancel answer still goes on to fill in the copies and the DC.
    if (!answer.ok && !(pd->Flags & PD_RETURNDEFAULT))
        return FALSE;
    pd->nCopies = std::max<WORD>(answer.copies, 1);
    if (pd->Flags & PD_RETURNDC) {
        // A failed DC returns FALSE with the error still at 0.
        pd->hDC = shell::CreatePrinterDC(answer.caps);
        if (!pd->hDC)
            return FALSE;
    }
    return TRUE;
}

int StartDoc(HDC hdc, const DOCINFO* info)
{
    std::lock_guard lock(shell::g_printMutex);
    shell::PrinterState* state = shell::Find(hdc);
    if (!state || state->inDocument)
        return SP_ERROR;
    state->inDocument = true;
    state->job = {};
    state->job.documentName = info && info->lpszDocName ? info->lpszDocName : "";
    // Job ids come from one counter shared by all printer DCs, starting at 1.
    state->jobId = shell::g_nextJob++;
    return state->jobId;
}

int StartPage(HDC hdc)
{
    std::lock_guard lock(shell::g_printMutex);
    shell::PrinterState* state = shell::Find(hdc);
    if (!state || !state->inDocument || state->inPage)
        return SP_ERROR;
    // Each page starts empty: either a new vector recording or the raster filled white again.
    if (gdi::DcHasVectorPages(hdc))
        gdi::BeginDcVectorPage(hdc);
    else
        state->surface->Fill(0xFFFFFFFFu);
    state->inPage = true;
    return 1;
}

int EndPage(HDC hdc)
{
    std::lock_guard lock(shell::g_printMutex);
    shell::PrinterState* state = shell::Find(hdc);
    // Fails outside a page, including on a second EndPage.
    if (!state || !state->inPage)
        return SP_ERROR;
    state->job.pages.push_back(shell::Finished(hdc, *state));
    state->inPage = false;
    return 1;
}

int EndDoc(HDC hdc)
{
    std::unique_lock lock(shell::g_printMutex);
    shell::PrinterState* state = shell::Find(hdc);
    if (!state || !state->inDocument)
        return SP_ERROR;
    if (state->inPage) {  // a page left open still belongs to the document
        state->job.pages.push_back(shell::Finished(hdc, *state));
        state->inPage = false;
    }
    shell::Deliver(lock, shell::Finish(*state, false));
    return 1;
}

int AbortDoc(HDC hdc)
{
    std::unique_lock lock(shell::g_printMutex);
    shell::PrinterState* state = shell::Find(hdc);
    if (!state || !state->inDocument)
        return SP_ERROR;
    // The pages ended so far go out with aborted set; an open page is not added.
    shell::Deliver(lock, shell::Finish(*state, true));
    return 1;
}
