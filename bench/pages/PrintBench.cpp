// A document of about 180 A4 pages printed from its window and written as PDF, the way the
// desktop's print-to-file printer writes it: once with pages kept as drawing (text as text),
// once with each page as one 300-dpi picture (how printing worked before), in the same run.
// Time covers the print command and the PDF; the counters give the pages and the PDF's size.
#include "tests/pages/PagesTestSupport.h"

#include "pages/CChildFrame6.h"
#include "pages/CChildView6.h"
#include "pages/PageIds.h"
#include "platform/shell/Printing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A document window in a stand-in main frame, as the page tests make it.
class Harness : public pagestest::PagesTest {
public:
    Harness()
    {
        SetUp();
        frame = Open<CChildFrame6>(RUNTIME_CLASS(CChildFrame6));
    }
    ~Harness() override { TearDown(); }
    void TestBody() override {}
    void Print() { Command(frame, pages::ID_DOC_PRINT); }

    CChildFrame6* frame = nullptr;
};

// About 180 pages of 14-point text: lines of Chinese and Latin words.
std::string LongText()
{
    std::string text;
    for (int line = 1; line <= 180 * 54; ++line)
        text += "第" + std::to_string(line) + "行 项目进度与季度计划 progress of the quarterly plan, line " +
                std::to_string(line) + "\r\n";
    return codepage::Utf8ToGbk(text);
}

void PrintDocument(benchmark::State& state, bool vector)
{
    Harness harness;
    if (!harness.frame) {
        state.SkipWithError("no document window");
        return;
    }
    harness.frame->DocumentView().Edit().SetText(LongText());
    const std::string pdf = (std::filesystem::temp_directory_path() / "printed.pdf").string();
    shell::PrintDialogAnswer answer;  // A4 at 300 dpi
    answer.caps.vector = vector;
    std::size_t pages = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        shell::ResetPrintRecorder();
        shell::SetRecorderAnswer(answer);
        harness.Print();
        const shell::PrintJob& job = shell::RecordedPrintJobs().at(0);
        std::string error;
        if (!shell::WritePdf(job, pdf, 595.276, 841.89, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        pages = job.pages.size();
        shell::ResetPrintRecorder();
        bytes = std::filesystem::file_size(pdf);
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pdf_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    std::filesystem::remove(pdf);
}

void BM_PrintDocumentAsDrawing(benchmark::State& state) { PrintDocument(state, true); }
void BM_PrintDocumentAsPictures(benchmark::State& state) { PrintDocument(state, false); }

BENCHMARK(BM_PrintDocumentAsDrawing)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PrintDocumentAsPictures)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
