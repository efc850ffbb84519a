// Timing of the interchange formats on a generated map of 10,000 nodes with Chinese
// titles: FreeMind import (reading the file included) and MindManager export (deflate
// and the archive file included), goal 200 ms each; and the PDF export of a
// 4000 x 3000 picture (TIFF in memory, then the PDF file), goal 1 s. The FreeMind import
// is timed at 100,000 nodes too, beside the same file read through the XML library alone
// (the reader of files the import's scanner leaves to it).
#include "imaging/CxMemFile.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/FreeMindFormat.h"
#include "mapdoc/MindManagerFormat.h"
#include "mapdoc/MpxFormat.h"
#include "mapdoc/Tiff2Pdf.h"
#include "mapdoc/TiffStream.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

constexpr int kNodes = 10000;

// `nodes` tree nodes (10,000 by default) over three levels below the centre (20 x 20 x 24 for
// 10,000, both sides) with titles of 2 to 6 two-character words.
void BuildLargeMap(CMapDocument& doc, int nodes = kNodes)
{
    const int third = std::max(1, nodes / 400 - 1);
    static const char* const words[] = {"思考", "计划", "项目", "会议", "目标", "问题", "方案", "总结",
                                        "学习", "工作", "时间", "资源", "风险", "进度", "客户", "需求"};
    std::mt19937 rng(11);
    auto title = [&] {
        std::string t;
        const int n = 2 + static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i)
            t += words[rng() % 16];
        return Gbk(t);
    };
    int made = 0;
    for (int first = 0; first < 20 && made < nodes; ++first) {
        CTreeNode* a = doc.AppendChild(first % 2 ? doc.LeftRoot : doc.RightRoot, title(), 0, true, false);
        ++made;
        for (int second = 0; second < 20 && made < nodes; ++second) {
            CTreeNode* b = doc.AppendChild(a, title(), 0, true, false);
            ++made;
            for (int leaf = 0; leaf < third && made < nodes; ++leaf, ++made)
                doc.AppendChild(b, title(), 0, true, false);
        }
    }
}

std::string ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "mapdoc-interchange-bench";
    std::filesystem::create_directories(folder);
    return folder.string();
}

// The map's FreeMind file with 200 arrow links added, as a file of another program would have.
std::string FreeMindFile(int nodes)
{
    CMapDocument source;
    BuildLargeMap(source, nodes);
    std::string text = FreeMindFormat(source).FreeMindText();
    std::string links;
    for (int i = 0; i < 200; ++i)
        links += "<arrowlink DESTINATION=\"" + std::to_string(2 + (i * 47) % nodes) + "\" STARTINCLINATION=\"40;10;\"/>";
    text.insert(text.find('>', text.find("<node ID=\"2\"")) + 1, links);
    const std::string path = ScratchFolder() + "/large-" + std::to_string(nodes) + ".mm";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Argument: the nodes of the map. The second benchmark reads the same file through the XML
// library's document tree.
void FreeMindImport(benchmark::State& state)
{
    const std::string path = FreeMindFile(static_cast<int>(state.range(0)));
    CMapDocument doc;
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.NewMap();
        state.ResumeTiming();
        benchmark::DoNotOptimize(FreeMindFormat(doc).LoadFreeMindFile(path.c_str()));
        nodes = doc.LeftNodes.size() + doc.RightNodes.size() - 2;
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void FreeMindImportThroughTheXmlLibrary(benchmark::State& state)
{
    const std::string path = FreeMindFile(static_cast<int>(state.range(0)));
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CMapDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.NewMap();
        state.ResumeTiming();
        benchmark::DoNotOptimize(FreeMindFormat(doc).ReadWithXmlLibrary(text));
    }
}

void MindManagerExport(benchmark::State& state)
{
    CMapDocument doc;
    BuildLargeMap(doc);
    const std::string path = ScratchFolder() + "/large.mmap";
    for (auto _ : state)
        benchmark::DoNotOptimize(MindManagerFormat(doc).ExportMindManager(path.c_str()));
    state.counters["nodes"] = static_cast<double>(doc.LeftNodes.size() + doc.RightNodes.size() - 2);
    state.counters["archive_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// A map-like picture: white, with coloured boxes and lines of dark "text" pixels.
std::vector<BYTE> MapPicture(int width, int height)
{
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4, 0xFF);
    std::mt19937 rng(5);
    for (int box = 0; box < 400; ++box) {
        const int x0 = static_cast<int>(rng() % (width - 200)), y0 = static_cast<int>(rng() % (height - 60));
        const BYTE b = static_cast<BYTE>(rng()), g = static_cast<BYTE>(rng()), r = static_cast<BYTE>(rng());
        for (int y = y0; y < y0 + 60; ++y) {
            for (int x = x0; x < x0 + 200; ++x) {
                BYTE* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                const bool ink = (y - y0) % 20 > 6 && (y - y0) % 20 < 16 && rng() % 3 == 0;
                p[0] = ink ? 0 : b;
                p[1] = ink ? 0 : g;
                p[2] = ink ? 0 : r;
            }
        }
    }
    return pixels;
}

void PdfExport(benchmark::State& state)
{
    const int width = 4000, height = 3000;
    const std::vector<BYTE> pixels = MapPicture(width, height);
    const std::string path = ScratchFolder() + "/large.pdf";
    for (auto _ : state) {
        CxMemFile stream;
        stream.Open();
        WriteDibToTiff(&stream, width, height, width, 32, 4, pixels.data());
        stream.Seek(0, SEEK_SET);
        benchmark::DoNotOptimize(Tiff2Pdf(&stream, path.c_str()));
    }
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// An MPX file of about 800 KB (the tasks of the large map, some names holding a quote
// that opens no field): goal 100 ms.
void MpxImport(benchmark::State& state)
{
    CMapDocument source;
    BuildLargeMap(source);
    int n = 0;
    for (CTreeNode* root : {source.RightRoot, source.LeftRoot}) {
        for (CTreeNode* node = root->FirstChild; node; node = CTreeNode::GetNextInSubtree(node, root)) {
            node->Title.Text = node->Title.Text + node->Title.Text + node->Title.Text + node->Title.Text;
            if (++n % 50 == 0)
                node->Title.Text += "3.5\" disk";
        }
    }
    const std::string path = ScratchFolder() + "/large.mpx";
    MpxFormat(source).ExportMpx(path.c_str());
    CMapDocument doc;
    size_t nodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.NewMap();
        doc.SelectedNode = doc.RightRoot;
        state.ResumeTiming();
        benchmark::DoNotOptimize(MpxFormat(doc).ImportMpx(path.c_str()));
        nodes = doc.LeftNodes.size() + doc.RightNodes.size() - 2;
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e3;
}

} // namespace

BENCHMARK(MpxImport)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeMindImport)->Arg(kNodes)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeMindImportThroughTheXmlLibrary)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(MindManagerExport)->Unit(benchmark::kMillisecond);
BENCHMARK(PdfExport)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
