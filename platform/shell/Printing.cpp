#include "platform/shell/Printing.h"

#include "platform/gdi/Gdi.h"
#include "platform/shell/FileDialogs.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace shell {
namespace {

class Recorder : public PrinterHost {
public:
    PrintDialogAnswer Ask(const PRINTDLG&) override { return answer; }
    void Print(const PrintJob& job) override { jobs.push_back(job); }
    PrintDialogAnswer answer;
    std::vector<PrintJob> jobs;
};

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
    for (auto it = g_printers.begin(); it != g_printers.end();) {
        if (gdi::SurfaceOf(it->first) != it->second.surface.get())
            it = g_printers.erase(it);
        else
            ++it;
    }
}

PrinterState* Find(HDC hdc)
{
    auto it = g_printers.find(hdc);
    if (it == g_printers.end() || gdi::SurfaceOf(hdc) != it->second.surface.get())
        return nullptr;
    return &it->second;
}

std::shared_ptr<gdi::Surface> Copy(const gdi::Surface& source)
{
    auto copy = std::make_shared<gdi::Surface>(source.Width(), source.Height());
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(copy->Row(y), source.Row(y), sizeof(uint32_t) * static_cast<std::size_t>(source.Width()));
    return copy;
}

// Ends the document and hands it over. The host runs outside the lock: a desktop printer
// may turn the event loop while it works.
PrintJob Finish(PrinterState& state, bool aborted)
{
    state.job.aborted = aborted;
    PrintJob job = std::move(state.job);
    state.job = {};
    state.inDocument = false;
    state.inPage = false;
    return job;
}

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
    if (caps.pageWidth <= 0 || caps.pageHeight <= 0 || caps.dpi <= 0)
        return nullptr;
    std::lock_guard lock(g_printMutex);
    PurgeDeleted();
    auto surface = std::make_unique<gdi::Surface>(caps.pageWidth, caps.pageHeight);
    surface->Fill(0xFFFFFFFFu);
    HDC hdc = gdi::CreateSurfaceDC(*surface, POINT{0, 0}, RECT{0, 0, caps.pageWidth, caps.pageHeight});
    if (!hdc)
        return nullptr;
    SetDcPrinting(hdc, true);
    SetDcResolution(hdc, caps.dpi);
    PrinterState& state = g_printers[hdc];
    state = PrinterState{};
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

} // namespace shell

BOOL PrintDlg(LPPRINTDLG pd)
{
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
    if (!answer.ok && !(pd->Flags & PD_RETURNDEFAULT))
        return FALSE;
    pd->nCopies = std::max<WORD>(answer.copies, 1);
    if (pd->Flags & PD_RETURNDC) {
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
    state->jobId = shell::g_nextJob++;
    return state->jobId;
}

int StartPage(HDC hdc)
{
    std::lock_guard lock(shell::g_printMutex);
    shell::PrinterState* state = shell::Find(hdc);
    if (!state || !state->inDocument || state->inPage)
        return SP_ERROR;
    state->surface->Fill(0xFFFFFFFFu);
    state->inPage = true;
    return 1;
}

int EndPage(HDC hdc)
{
    std::lock_guard lock(shell::g_printMutex);
    shell::PrinterState* state = shell::Find(hdc);
    if (!state || !state->inPage)
        return SP_ERROR;
    state->job.pages.push_back({shell::Copy(*state->surface)});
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
        state->job.pages.push_back({shell::Copy(*state->surface)});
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
    shell::Deliver(lock, shell::Finish(*state, true));
    return 1;
}
