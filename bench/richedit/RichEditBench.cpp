// The rich edit's speed: a 1 MB RTF document streamed in and laid out, streamed out, the office
// suite converting the same file (the reference), and typing at the end of a 100-page document.
#include "bench/QuietRun.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/controls/RichEdit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Returns one headless backend, made on the first call and shared by every benchmark in this
// program.
headless::HeadlessBackend& Backend()
{
    static headless::HeadlessBackend backend;
    return backend;
}

// About 1 MB of RTF: Chinese and Latin text in paragraphs with bold, italic, colour and size
// changes and a bullet list now and then, as a word processor writes it.
const std::string& MegabyteRtf()
{
    static const std::string rtf = [] {
        std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
                          "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\uc1 ";
        // The text is converted by Gbk to the ANSI code page declared in the header, and each of
        // its bytes becomes an RTF hex escape; a byte 0xC4, for example, becomes \'c4.
        const std::string chinese = std::string(Gbk("脑图笔记的一段文字，说明这个节点的内容和它的来历。"));
        std::string escaped;
        for (unsigned char c : chinese) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            escaped += hex;
        }
        // Paragraphs are added until the text reaches 1,048,576 bytes, so the result is at most
        // one paragraph plus the closing brace over that size.
        for (int p = 0; out.size() < 1024 * 1024; ++p) {
            // Paragraphs 5, 15, 25 and so on (p % 10 == 5) are bullet-list items; the rest are
            // plain paragraphs.
            out += (p % 10 == 5) ? "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li360 " : "\\pard ";
            out += "\\f0\\fs20 " + escaped + " {\\b bold words} and {\\i italic ones}, \\cf1 red\\cf0  "
                   "{\\f1\\fs24 Latin text in another face} " + escaped + "\\par\r\n";
        }
        out += "}";
        return out;
    }();
    return rtf;
}

struct Source {
    const std::string* data;
    size_t at = 0;
};

DWORD In(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    auto* s = reinterpret_cast<Source*>(cookie);
    // Hands out at most `size` bytes from the current position; if 4096 are asked with 1000 left,
    // 1000 are copied. Once the end is reached it reports 0 bytes, which ends EM_STREAMIN.
    const size_t n = std::min(static_cast<size_t>(size), s->data->size() - s->at);
    std::memcpy(buffer, s->data->data() + s->at, n);
    s->at += n;
    *done = static_cast<LONG>(n);
    // Zero tells the control that the callback met no error.
    return 0;
}

DWORD Out(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    // Each chunk the control writes is appended whole and reported as fully taken, so `out` grows
    // to the complete RTF.
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *done = size;
    return 0;
}

// The parent is returned through `parent` so the caller can destroy it, taking the edit with it.
// Backend() runs first so the headless backend exists before classes are registered and windows
// are made.
HWND MakeEdit(HWND& parent)
{
    Backend();
    controls::RegisterClasses();
    parent = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    return CreateWindowEx(0, RICHEDIT_CLASS, "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, 0, 0, 800, 600,
                          parent, nullptr, nullptr, nullptr);
}

void StreamIn(HWND edit, const std::string& rtf)
{
    // A fresh Source starts at offset 0, so each call streams the whole document from its start.
    Source source{&rtf};
    EDITSTREAM stream;
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &In;
    SendMessage(edit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
}

void BM_RtfMegabyteInAndLaidOut(benchmark::State& state)
{
    HWND parent = nullptr;
    HWND edit = MakeEdit(parent);
    const std::string& rtf = MegabyteRtf();
    for (auto _ : state) {
        StreamIn(edit, rtf);
        benchmark::DoNotOptimize(SendMessage(edit, EM_GETLINECOUNT, 0, 0));  // every paragraph laid out
    }
    // The reported bytes are the iterations times the RTF size, so throughput is per megabyte
    // streamed in.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rtf.size()));
    DestroyWindow(parent);
}
BENCHMARK(BM_RtfMegabyteInAndLaidOut)->Unit(benchmark::kMillisecond);

void BM_RtfMegabyteOut(benchmark::State& state)
{
    HWND parent = nullptr;
    HWND edit = MakeEdit(parent);
    // The document is loaded once, outside the loop, so only EM_STREAMOUT is timed.
    StreamIn(edit, MegabyteRtf());
    for (auto _ : state) {
        std::string out;
        EDITSTREAM stream;
        stream.dwCookie = reinterpret_cast<DWORD_PTR>(&out);
        stream.pfnCallback = &Out;
        SendMessage(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&stream));
        // Overwritten on every iteration; it ends as the size of the last stream-out.
        state.counters["bytes"] = static_cast<double>(out.size());
    }
    DestroyWindow(parent);
}
BENCHMARK(BM_RtfMegabyteOut)->Unit(benchmark::kMillisecond);

// The reference: the office suite converting the same file to its own format, headless.
void BM_ReferenceOfficeConvertsTheMegabyte(benchmark::State& state)
{
    namespace fs = std::filesystem;
    // The process id keeps folders of runs started at the same time apart.
    const fs::path folder = fs::temp_directory_path() / ("richedit-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path input = folder / "doc.rtf";
    if (FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(MegabyteRtf().data(), 1, MegabyteRtf().size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        std::vector<std::string> args = {"soffice", "--headless", "--norestore",
                                         "-env:UserInstallation=file://" + (folder / "profile").string(),
                                         "--convert-to", "odt", "--outdir", folder.string(), input.string()};
        RunQuietly(std::move(args));
    }
    fs::remove_all(folder);
}
// Fixed at two iterations, because each one starts a separate process.
BENCHMARK(BM_ReferenceOfficeConvertsTheMegabyte)->Unit(benchmark::kMillisecond)->Iterations(2);

// A character typed at the end of a 100-page document (about 4,500 lines), painted.
void BM_TypeAtTheEndOfAHundredPages(benchmark::State& state)
{
    HWND parent = nullptr;
    HWND edit = MakeEdit(parent);
    std::string text;
    const std::string line = std::string(Gbk("这是一行中文文字，用来填满一百页的文档。")) + " Some Latin words to wrap the line.\r\n";
    for (int i = 0; i < 4500; ++i)
        text += line;
    // The text limit is raised before WM_SETTEXT so the whole 4,500-line text fits.
    SendMessage(edit, EM_EXLIMITTEXT, 0, 16 * 1024 * 1024);
    SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    // Selecting from 0 to -1 selects everything, so the cpMax read next is the text's length.
    SendMessage(edit, EM_SETSEL, 0, -1);
    CHARRANGE end;
    SendMessage(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&end));
    // Collapses the selection to a caret at the end of the text. Each typed character then lands
    // there.
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(end.cpMax), end.cpMax);
    UpdateWindow(edit);
    for (auto _ : state) {
        // Types one 'x' with a repeat count of 1. UpdateWindow then makes the repaint part of the
        // timed work.
        SendMessage(edit, WM_CHAR, 'x', 1);
        UpdateWindow(edit);
    }
    CHARRANGE after;
    SendMessage(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
    // The characters added since the caret was placed at the end, which should match the
    // iterations run.
    state.counters["typed"] = static_cast<double>(after.cpMax - end.cpMax);
    state.counters["lines"] = static_cast<double>(SendMessage(edit, EM_GETLINECOUNT, 0, 0));
    DestroyWindow(parent);
}
BENCHMARK(BM_TypeAtTheEndOfAHundredPages)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
