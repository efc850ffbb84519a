// Timing of the map model on a generated map of 10,000 nodes with Chinese titles:
// writing the full text, reading it back into a map, the commit step after an edit
// (light text plus autosave file, which its own thread writes), and undo. Goals: 50 ms,
// 100 ms, 50 ms, and 11 snapshots within 60 MB; undo 50 ms. Also a commit with a 5 MB
// attachment (50 ms), a load of 100,000 relation lines (1 s) and a crafted map of lying
// attachments refused (50 ms).
#include "bench/mapview/BenchMap.h"
#include "mapdoc/AttachmentPacking.h"
#include "tests/mapdoc/AutosaveWait.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

namespace {

constexpr int kNodes = 10000;

// 10,000 tree nodes over three levels below the centre (20 x 20 x 24, both sides),
// titles of 4 to 12 Chinese characters, 50 relation lines and 20 free nodes.
void BuildLargeMap(CMapDocument& doc)
{
    static const char* const words[] = {"思考", "计划", "项目", "会议", "目标", "问题", "方案", "总结", "学习", "工作",
                                        "时间", "资源", "风险", "进度", "客户", "需求"};
    std::mt19937 rng(7);
    auto title = [&] {
        std::string t;
        int n = 2 + static_cast<int>(rng() % 5);
        for (int i = 0; i < n; ++i)
            t += words[rng() % 16];
        return Gbk(t);
    };
    std::vector<CTreeNode*> nodes;
    int made = 0;
    for (int first = 0; first < 20 && made < kNodes; ++first) {
        CTreeNode* a = doc.AppendChild(first % 2 ? doc.LeftRoot : doc.RightRoot, title(), 0, true, false);
        nodes.push_back(a);
        ++made;
        for (int second = 0; second < 20 && made < kNodes; ++second) {
            CTreeNode* b = doc.AppendChild(a, title(), 0, true, false);
            nodes.push_back(b);
            ++made;
            for (int third = 0; third < 24 && made < kNodes; ++third) {
                CTreeNode* c = doc.AppendChild(b, title(), 0, true, false);
                if (third % 7 == 0)
                    c->Memo = std::make_unique<CMemoNode>(title());
                nodes.push_back(c);
                ++made;
            }
        }
    }
    for (int i = 0; i < 20; ++i)
        doc.AddFloatNode(i * 40, i * 30, title(), 0);
    for (int i = 0; i < 50; ++i) {
        CLinkLine& line = doc.RelationLines[static_cast<size_t>(doc.TakeLineSlot())];
        line.Start = nodes[rng() % nodes.size()];
        line.End = nodes[rng() % nodes.size()];
    }
}

// The bytes the undo and redo steps hold, each piece counted once however many steps share it.
size_t HistoryBytes(const CMapDocument& doc)
{
    std::set<const char*> counted;
    size_t bytes = 0;
    for (const auto* list : {&doc.UndoList, &doc.RedoList})
        for (const ChunkedText& step : *list)
            for (const ChunkedText::Piece& piece : step.Pieces())
                if (counted.insert(piece.data()).second)
                    bytes += piece.size();
    return bytes;
}

std::string ScratchFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "mapdoc-bench";
    std::filesystem::remove_all(folder);
    return folder.string();
}

void FullSerialise(benchmark::State& state)
{
    CMapDocument doc;
    BuildLargeMap(doc);
    size_t bytes = 0;
    for (auto _ : state) {
        CString text = doc.ExportMapXml();
        bytes = static_cast<size_t>(text.GetLength());
        benchmark::DoNotOptimize(text);
    }
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["nodes"] = static_cast<double>(doc.NodeCount());
}

void ParseAndRebuild(benchmark::State& state)
{
    CMapDocument source;
    BuildLargeMap(source);
    const CString text = source.ExportMapXml();
    CMapDocument doc;
    for (auto _ : state) {
        doc.NewMap();
        benchmark::DoNotOptimize(doc.LoadMapXmlText(text));
    }
    state.counters["nodes"] = static_cast<double>(doc.NodeCount());
}

void Commit(benchmark::State& state)
{
    CMapDocument doc;
    doc.SetDataFolder(CString(ScratchFolder()));
    BuildLargeMap(doc);
    doc.CommitChange(1);
    for (auto _ : state) {
        doc.RightRoot->FirstChild->Hgap ^= 1;
        doc.CommitChange(0);
    }
    state.counters["snapshots"] = static_cast<double>(doc.UndoList.size());
    state.counters["undo_list_MB"] = static_cast<double>(HistoryBytes(doc)) / 1e6;
    doc.OnNcDestroy();
}

void Undo(benchmark::State& state)
{
    CMapDocument doc;
    doc.SetDataFolder(CString(ScratchFolder()));
    BuildLargeMap(doc);
    doc.CommitChange(1);
    doc.RightRoot->FirstChild->Hgap = 5;
    doc.CommitChange(0);
    for (auto _ : state) {
        doc.OnUndo();
        state.PauseTiming();
        doc.OnRedo();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(doc.NodeCount());
    doc.OnNcDestroy();
}

// The commit of a map whose one node carries a packed 5 MB attachment: the archive is
// made once and reused while the text stays the same. Timed once the history is full
// (eleven snapshots, as after the first edits of a session); the first ten commits,
// which each take fresh memory for a new snapshot, are reported as first_commits_ms.
void CommitWithLargeAttachment(benchmark::State& state)
{
    CMapDocument doc;
    doc.SetDataFolder(CString(ScratchFolder()));
    BuildLargeMap(doc);
    CTreeNode* node = doc.RightRoot->FirstChild;
    node->Attachment.Shown = 1;
    node->Attachment.Id = 16;
    std::mt19937 rng(3);
    std::string text(5 << 20, '\0');
    for (char& c : text)
        c = static_cast<char>('a' + rng() % 26);
    node->Attachment.Text = CString(std::move(text));
    doc.CommitChange(1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        node->Hgap ^= 1;
        doc.CommitChange(0);
    }
    const std::chrono::duration<double, std::milli> filling = std::chrono::steady_clock::now() - start;
    for (auto _ : state) {
        node->Hgap ^= 1;
        doc.CommitChange(0);
    }
    state.counters["first_commits_ms"] = filling.count() / 10;
    state.counters["text_MB"] = static_cast<double>(doc.UndoList.front().size()) / 1e6;
    doc.OnNcDestroy();
}

// The commit of the same map with a 5 MB picture on it, once the history is full: the
// autosave file holds the picture's bytes, printed once and written again as they are while the
// picture stays the same. Compare with Commit.
void CommitWithLargePicture(benchmark::State& state)
{
    CMapDocument doc;
    doc.SetDataFolder(CString(ScratchFolder()));
    BuildLargeMap(doc);
    std::mt19937 rng(5);
    std::string picture(5 << 20, '\0');
    for (char& c : picture)
        c = static_cast<char>(rng());
    doc.AddImageNodeFromData(10, 10, picture, "PNG");
    doc.CommitChange(1);
    for (int i = 0; i < 10; ++i) {
        doc.RightRoot->FirstChild->Hgap ^= 1;
        doc.CommitChange(0);
    }
    for (auto _ : state) {
        doc.RightRoot->FirstChild->Hgap ^= 1;
        doc.CommitChange(0);
    }
    WaitForAutosave(doc);
    state.counters["snapshot_MB"] = static_cast<double>(doc.UndoList.front().size()) / 1e6;
    doc.OnNcDestroy();
}

// The commit of a map of about 500,000 nodes after a title edit, printed apart as the program
// prints it, until the step is kept and the autosave file written: wall time, and the CPU time of
// all the process's threads per commit (what the program goes on using after an edit is drawn;
// this thread's own reading of the file it waits for left out), once the history is full. Also
// the memory the history holds, each piece its steps share counted once, and the time of an undo.
void CommitHugeMap(benchmark::State& state)
{
    CMapDocument doc;
    doc.SetDataFolder(CString(ScratchFolder()));
    const std::vector<CTreeNode*> nodes = BuildBenchMap(doc, 2498);
    CTreeNode* edited = nodes[nodes.size() / 3];
    const CString title = edited->Title.Text;
    // Opened as from the library: the autosave file holds the stored text and the first step is
    // printed apart, from the map; the first edit's step shares its pieces.
    const CString stored = doc.ExportMapXml();
    doc.CommitOpened(stored);
    WaitForAutosave(doc, stored.view());
    doc.SettleCommit();
    int i = 0;
    double cpu = 0;
    const auto edit = [&] {
        const double start = ProcessCpuMs();
        edited->Title.Text = ++i % 2 ? title + "a" : title;
        doc.CommitChangeApart(0);
        const double waitStart = ThreadCpuMs();
        WaitForAutosave(doc);
        cpu += ProcessCpuMs() - start - (ThreadCpuMs() - waitStart);
    };
    edit();
    state.counters["first_cpu_ms"] = cpu;
    for (int first = 0; first < 10; ++first)
        edit();
    cpu = 0;
    for (auto _ : state)
        edit();
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.counters["history_MB"] = static_cast<double>(HistoryBytes(doc)) / 1e6;
    state.counters["text_MB"] = static_cast<double>(doc.UndoList.front().size()) / 1e6;
    // An undo then reads the step before back into the map.
    const auto undoStart = std::chrono::steady_clock::now();
    doc.OnUndo();
    state.counters["undo_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - undoStart).count();
    doc.OnNcDestroy();
}

// A map of 1,000 nodes with 100,000 relation lines between them: goal 1 s to load.
void LoadManyRelationLines(benchmark::State& state)
{
    CMapDocument source;
    std::vector<CTreeNode*> nodes;
    for (int i = 0; i < 1000; ++i)
        nodes.push_back(source.AppendChild(i % 2 ? source.LeftRoot : source.RightRoot, "n", 0, true, false));
    for (int i = 0; i < 100000; ++i) {
        CLinkLine& line = source.RelationLines[static_cast<size_t>(source.TakeLineSlot())];
        line.Start = nodes[static_cast<size_t>(i) % nodes.size()];
        line.End = nodes[static_cast<size_t>(i * 7 + 3) % nodes.size()];
    }
    const CString text = source.ExportMapXml();
    CMapDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.NewMap();
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc.LoadMapXmlText(text));
    }
    state.counters["text_MB"] = static_cast<double>(text.GetLength()) / 1e6;
}

// A crafted map of about 57 KB whose packed attachments all claim 250 MB: goal 50 ms
// to read (and drop them).
void RefuseLyingAttachments(benchmark::State& state)
{
    std::string archive = *PackAttachment("hello hello hello");
    auto put32 = [&archive](size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            archive[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put32(22, 250u << 20);
    put32(archive.find("PK\x01\x02") + 24, 250u << 20);
    const std::string hex = BytesToHexText(archive);
    std::string nodes;
    int count = 0;
    while (nodes.size() < 57000) {
        nodes += "<Node Name=\"a\" Unit=\"16\" Tach=\"" + hex + "\" />";
        ++count;
    }
    const CString text("<?xml version=\"1.0\" encoding=\"GBK\" ?><Map><NodeSet><Node Name=\"c\" Direct=\"1\">" + nodes +
                       "</Node></NodeSet></Map>");
    CMapDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.NewMap();
        state.ResumeTiming();
        benchmark::DoNotOptimize(doc.LoadMapXmlText(text));
    }
    state.counters["text_KB"] = static_cast<double>(text.GetLength()) / 1e3;
    state.counters["attachments"] = count;
}

} // namespace

BENCHMARK(LoadManyRelationLines)->Unit(benchmark::kMillisecond);
BENCHMARK(RefuseLyingAttachments)->Unit(benchmark::kMillisecond);
BENCHMARK(FullSerialise)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseAndRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(Commit)->Unit(benchmark::kMillisecond);
BENCHMARK(Undo)->Unit(benchmark::kMillisecond);
BENCHMARK(CommitWithLargeAttachment)->Unit(benchmark::kMillisecond);
BENCHMARK(CommitWithLargePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(CommitHugeMap)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_MAIN();
