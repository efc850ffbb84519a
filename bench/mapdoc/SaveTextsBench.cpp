// The texts a map's save takes, on the map user_wait_bench saves (500,000 nodes by default,
// "--nodes=N"), after a commit: the whole take (full XML, plain text and search rows), each part
// of it alone (the full XML both printed in one block, as every other writer of it prints it, and
// in pieces shared with the newest undo step, as the save prints it), and the texts laid out for
// the map's row, from their pieces, over what the row held after one node was inserted mid-map.
// Each is given as wall and CPU time (median of "--runs=N", 5 by default) and the growth of the
// process's resident set while it ran (its peak, read from the kernel's high-water mark reset
// before each run, and what was left after it).
#include "bench/mapview/BenchMap.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapPlainText.h"
#include "store/GappedText.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// The process's resident set now and its peak since the last reset, in MB.
double StatusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::string_view(field).size()) / 1024.0;
    return 0;
}

void ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct Figures {
    std::vector<double> wall, cpu, peak, kept;
};

void Time(const char* what, int runs, const std::function<void()>& setUp, const std::function<void()>& run)
{
    Figures f;
    for (int i = 0; i < runs; ++i) {
        setUp();
        const double before = StatusMb("VmRSS:");
        ResetPeak();
        const auto begin = Clock::now();
        const double cpu = ProcessCpuMs();
        run();
        f.cpu.push_back(ProcessCpuMs() - cpu);
        f.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        f.peak.push_back(StatusMb("VmHWM:") - before);
        f.kept.push_back(StatusMb("VmRSS:") - before);
    }
    std::printf("  %-48s wall %7.1f ms  cpu %7.1f ms  peak +%6.0f MB  after +%6.0f MB\n", what,
                Summarise(f.wall).median, Summarise(f.cpu).median, Summarise(f.peak).median,
                Summarise(f.kept).median);
}

// The pieces of a text, where they lie.
std::vector<std::string_view> Views(const ChunkedText& text)
{
    std::vector<std::string_view> views;
    for (const ChunkedText::Piece& piece : text.Pieces()) views.push_back(piece.view());
    return views;
}

} // namespace

int main(int argc, char** argv)
{
    int nodes = 500000;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--nodes=")) nodes = std::max(300, std::atoi(argv[i] + 8));
        if (argument.starts_with("--runs=")) runs = std::max(1, std::atoi(argv[i] + 7));
    }
    CMapDocument doc;
    doc.NewMap();
    const std::vector<CTreeNode*> made = BuildBenchMap(doc, std::max(1, (nodes - 222) / 200));
    doc.CommitChange(1);
    std::printf("save texts of a map of %zu nodes (median of %d runs):\n", doc.NodeCount(), runs);
    MapSaveTexts texts;
    Time("TakeSaveTexts (XML, plain text, rows)", runs, [&] { texts = {}; }, [&] { texts = doc.TakeSaveTexts(); });
    std::printf("  (XML %zu bytes in %zu pieces, plain text %d bytes, %zu rows)\n", texts.FullXml.size(),
                texts.FullXml.Pieces().size(),
                texts.PlainText.GetLength(), texts.Rows.size());
    CString xml;
    Time("full XML in one block", runs, [&] { xml = CString(); }, [&] { xml = doc.ExportMapXml(); });
    ChunkedText pieces;
    Time("full XML in pieces shared with the undo step", runs, [&] { pieces = ChunkedText(); },
         [&] { pieces = doc.ExportMapXmlPieces(doc.UndoList.front()); });
    xml = CString();
    pieces = ChunkedText();
    CString plain;
    Time("plain text", runs, [&] { plain = CString(); }, [&] { plain = MapPlainText(doc).GetMapPlainText(); });

    Time("search rows", runs, [&] { std::vector<NodeIndexRow>().swap(doc.NodeRowList); }, [&] { doc.BuildNodeIndexRows(); });

    // The row as the last save laid it out, then one node inserted mid-map.
    std::string laid;
    GappedText::Lay(laid, Views(texts.FullXml));
    std::string laidTag;
    GappedText::Lay(laidTag, texts.PlainText.view());
    doc.InsertSiblingAfter(made[made.size() / 2], CString("inserted"), 0, true, false);
    doc.CommitChange(0);
    MapSaveTexts after = doc.TakeSaveTexts();
    std::string stored;
    std::string storedTag;
    Time("XML laid over the row (one node inserted)", runs, [&] { stored = laid; },
         [&] { GappedText::Lay(stored, Views(after.FullXml)); });
    Time("plain text laid over the row", runs, [&] { storedTag = laidTag; },
         [&] { GappedText::Lay(storedTag, after.PlainText.view()); });
    return 0;
}
