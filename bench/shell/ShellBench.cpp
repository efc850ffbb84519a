// Timed driver of the application shell on the headless back end, in a scratch folder:
//  - start-up to the shown main frame, cold (no store: the schema is created), warm, and warm on a
//    store holding two large maps, median of 10 runs each, with the median of every start-up step;
//  - opening a stored map of 10,000 nodes (see --nodes below) into a tab (read, layout, first paint), median of 10;
//  - saving it as the program does (XML, plain text, node-search rows, the store write) with
//    the progress window's one-second wait set to zero, median of 10, unchanged, after one
//    node's text has changed (one character longer: the texts change length) and after one
//    node's colour has changed (the texts keep their length), each once the edit's autosave file
//    is on disk, and right after another such edit, while its autosave file is being written;
//    wall and CPU time of this process;
//  - beside it, in the same runs, the store write as the library did it before (a new
//    connection, two row updates, every node row deleted and inserted again, each statement
//    prepared anew), as the reference;
//  - the process's resident memory before the map was first opened and after it was last closed;
//  - the first save in a session (the program started afresh) of the stored map after one node's
//    text has changed, median of 10.
// --nodes=N sets the stored map's size (10,000 unless given); other arguments, meant for other
// benchmark programs, are ignored.
#include "ShellBenchSupport.h"
#include "tests/mapdoc/AutosaveWait.h"
#include "mapdoc/CMapDocument.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Controls.h"
#include "shell/CBRELLIXApp.h"
#include "shell/CMainFrame.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreMessageBox.h"

#include <algorithm>
#include <ctime>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/resource.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 10;
int g_nodes = 10000;
constexpr int kMapId = 500;
constexpr int kReferenceId = 501;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of this process (user and system), in ms.
double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The process's resident memory, in MB.
double ResidentMb()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Wall and CPU time of one call.
struct Timed {
    std::vector<double> wall;
    std::vector<double> cpu;
    template <class F>
    void Run(F&& call)
    {
        const double cpuBegin = CpuMs();
        const auto begin = Clock::now();
        call();
        wall.push_back(Ms(Clock::now() - begin));
        cpu.push_back(CpuMs() - cpuBegin);
    }
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Started {
    double total = 0;
    std::vector<std::pair<std::string, double>> steps;
};

Started StartOnce()
{
    headless::HeadlessBackend backend;
    CBRELLIXApp app;
    app.m_commandLine = "brellix";
    const auto begin = Clock::now();
    if (!app.InitInstance()) {
        std::fprintf(stderr, "shell_bench: start-up failed\n");
        std::exit(1);
    }
    backend.RunUntilIdle();
    Started started;
    started.total = Ms(Clock::now() - begin);
    for (const auto& [name, ms] : app.m_stepTimes)
        started.steps.emplace_back(name, ms);
    app.m_pMainWnd->DestroyWindow();
    backend.RunUntilIdle();
    app.ExitInstance();
    return started;
}

// `what` names the store the runs start on.
void Launch(bool cold, const char* what)
{
    std::vector<double> totals;
    std::map<std::string, std::vector<double>> steps;
    std::vector<std::string> order;
    for (int run = 0; run < kRuns; ++run) {
        if (cold)
            std::filesystem::remove(store::kStoreFileName);
        const Started started = StartOnce();
        totals.push_back(started.total);
        for (const auto& [name, ms] : started.steps) {
            if (!steps.count(name))
                order.push_back(name);
            steps[name].push_back(ms);
        }
    }
    std::printf("launch to the shown main frame, %s: median %.1f ms (goal %s)\n", what, Median(totals),
                cold ? "<= 300 ms" : "<= 150 ms");
    for (const std::string& name : order)
        std::printf("  %-22s %8.2f ms\n", name.c_str(), Median(steps[name]));
}

// The store write as the library did it before, kept here as the reference.
// The reference writes its own copy of the map's row (`id`), leaving the frame's row as the
// frame's saves left it, as it stands between two saves of a user's session.
bool LegacySave(const ItemSave& save, int id)
{
    Database db(store::kStoreFileName);
    Query q(db);
    if (!q.execute("BEGIN TRANSACTION;"))
        return false;
    const int now = static_cast<int>(std::time(nullptr));
    bool ok = q.execute("update sinfo set sname = ?, stag = ?, sxml = ?, sdate = ? where sid = ?",
                        {save.name, save.tag, save.xml.Joined(), now, id});
    const MapPropertiesRecord& p = *save.properties;
    ok = ok && q.execute("update sinfo set stxt = ?, scolor = ?, sstate = ?, spass = ?, sdate1 = ?, sdate2 = ?, "
                         "spercent = ?, sresource = ?, sshape = ? where sid = ?",
                         {p.stxt, p.scolor, p.sstate, p.spass, p.sdate1, p.sdate2, p.spercent, p.sresource, p.sshape,
                          id});
    ok = ok && q.execute("delete from snode where sid = ?", {id});
    const CString folder(q.get_text(
        "select distinct sname from sinfo where sid in ( select spid from sinfo where sid = ? )", {id}));
    for (const NodeIndexRow& row : *save.nodeRows) {
        if (!ok)
            break;
        ok = q.execute("insert into snode values(?, ?, ?, ?, ?, ?, ?)",
                       {id, folder, save.name, row.Title, row.FirstLevel, row.Icon, row.Code});
    }
    if (ok)
        return q.execute("END TRANSACTION;");
    q.execute("ROLLBACK;");
    return false;
}

void Report(const char* what, const Timed& timed, const char* goal)
{
    std::printf("  %-52s wall %7.2f ms  cpu %7.2f ms%s\n", what, Median(timed.wall), Median(timed.cpu), goal);
}

// Waits until the autosave file that the map's last commit handed to its writer thread is
// written and on the disk, as it is by the time a user presses save after an edit: that write
// is the edit's, not the save's.
void AutosaveOnDisk(CMapDocument& doc)
{
    WaitForAutosave(doc);
    const int fd = ::open(files::NativePath((doc.DataFolder + doc.AutosaveName).view()).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

// A stored map of g_nodes nodes: 20 branches on both sides, each with children and grandchildren.
void StoreBigMap()
{
    CMapDocument doc;
    doc.NewMap();
    int made = 2;
    for (int b = 0; made < g_nodes; ++b) {
        CString title;
        title.Format("%s %d", Gbk("分支").GetString(), b);
        CTreeNode* branch = doc.AppendChild(b % 2 ? doc.LeftRoot : doc.RightRoot, title, 0, true, false);
        ++made;
        for (int c = 0; c < 24 && made < g_nodes; ++c) {
            CString text;
            text.Format("node %d.%d %s", b, c, Gbk("思考点").GetString());
            CTreeNode* child = doc.AppendChild(branch, text, 0, true, false);
            ++made;
            for (int g = 0; g < 20 && made < g_nodes; ++g) {
                text.Format("leaf %d.%d.%d", b, c, g);
                doc.AppendChild(child, text, 0, true, false);
                ++made;
            }
        }
    }
    Database db(store::kStoreFileName);
    Query q(db);
    const CString xml = doc.ExportMapXml();
    for (const int id : {kMapId, kReferenceId}) {
        q.execute("delete from sinfo where sid = ?", {id});
        q.execute("insert into sinfo(sid, spid, sname, sxml, stree, slist) values (?, 1, ?, ?, 9, 0)",
                  {id, Gbk("大图"), xml});
    }
}

// The program started on the headless back end (whose clock passes the saves' wait at once),
// and ended as its window closes.
struct RunningProgram {
    headless::HeadlessBackend backend;
    CBRELLIXApp app;

    RunningProgram()
    {
        backend.SetScreen(SIZE{1280, 800}, RECT{0, 0, 1280, 800});
        app.m_commandLine = "brellix";
        if (!app.InitInstance())
            std::exit(1);
        backend.RunUntilIdle();
    }
    ~RunningProgram()
    {
        app.m_pMainWnd->DestroyWindow();
        backend.RunUntilIdle();
        app.ExitInstance();
    }
    CMainFrame& Frame() { return *app.MainFrame(); }
    // The stored map opened into its tab, drawn.
    MapChildFrame& OpenMap()
    {
        Frame().OpenOrActivateItem(kMapId);
        backend.RunUntilIdle();
        MapChildFrame* map = Frame().ActiveMapFrame();
        if (!map) {
            std::fprintf(stderr, "shell_bench: the map did not open\n");
            std::exit(1);
        }
        return *map;
    }
};

void OpenAndSave()
{
    StoreBigMap();
    RunningProgram program;
    headless::HeadlessBackend& backend = program.backend;
    CMainFrame& frame = program.Frame();
    const double memoryAtStart = ResidentMb();
    std::vector<double> opens;
    Timed saves, editedSaves, recolouredSaves, hastySaves, spreadSaves, texts, writes, legacyWrites, editedWrites,
        legacyEditedWrites;
    size_t xmlBytes = 0;
    size_t nodes = 0;
    for (int run = 0; run < kRuns; ++run) {
        const auto begin = Clock::now();
        MapChildFrame* map = &program.OpenMap();
        opens.push_back(Ms(Clock::now() - begin));
        CMapDocument& doc = map->Document();
        nodes = doc.NodeCount();
        saves.Run([&] { frame.SaveItemAs(0); });
        // The two halves of a save apart: taking the texts and rows, and the store write; the
        // write beside the reference, each on the store as the other left it.
        MapSaveTexts taken;
        texts.Run([&] { taken = doc.TakeSaveTexts(); });
        ItemSave save;
        save.id = kMapId;
        save.name = Gbk("大图");
        save.tag = taken.PlainText;
        save.xml = taken.FullXml;
        save.properties = &map->m_properties;
        save.nodeRows = &taken.Rows;
        xmlBytes = taken.FullXml.size();
        legacyWrites.Run([&] { LegacySave(save, kReferenceId); });
        // The store write as the frame's save makes it (the library pane, lent the frame's connection).
        auto write = [&] { frame.DockedBars()->Library()->SaveMap(save); };
        writes.Run(write);
        // One node's text a character longer: the texts change length and one node row changes.
        CTreeNode* node = doc.RightRoot->GetFirstChild()->GetFirstChild();
        for (int step = 0; step < run && node->GetNextSibling(); ++step)
            node = node->GetNextSibling();
        node->Title.Text += "+";
        doc.CommitChange(0);
        backend.RunUntilIdle();  // the edit's own repaint is not the save's
        AutosaveOnDisk(doc);     // nor its autosave file
        editedSaves.Run([&] { frame.SaveItemAs(0); });
        // Its colour changed right after: the texts keep their length.
        node->Color ^= 0x010101;
        doc.CommitChange(0);
        backend.RunUntilIdle();
        AutosaveOnDisk(doc);
        recolouredSaves.Run([&] { frame.SaveItemAs(0); });
        // One more character, saved at once: the edit's autosave file is still being written
        // and taken to the disk while the save writes and syncs the store.
        node->Title.Text += "+";
        doc.CommitChange(0);
        backend.RunUntilIdle();
        hastySaves.Run([&] { frame.SaveItemAs(0); });
        // Three nodes far apart, each a character longer: the first branch's, a middle one's and
        // the last one's.
        CTreeNode* last = doc.RightRoot->GetFirstChild();
        while (last->GetNextSibling()) last = last->GetNextSibling();
        CTreeNode* middle = doc.RightRoot->GetFirstChild();
        for (CTreeNode* runner = middle; runner && runner->GetNextSibling();
             runner = runner->GetNextSibling()->GetNextSibling())
            middle = middle->GetNextSibling();
        for (CTreeNode* far : {doc.RightRoot->GetFirstChild(), middle, last})
            far->Title.Text += "+";
        doc.CommitChange(0);
        backend.RunUntilIdle();
        AutosaveOnDisk(doc);
        spreadSaves.Run([&] { frame.SaveItemAs(0); });
        node->Title.Text += "+";
        doc.CommitChange(0);
        taken = doc.TakeSaveTexts();
        save.tag = taken.PlainText;
        save.xml = taken.FullXml;
        legacyEditedWrites.Run([&] { LegacySave(save, kReferenceId); });
        node->Title.Text += "+";
        doc.CommitChange(0);
        taken = doc.TakeSaveTexts();
        save.tag = taken.PlainText;
        save.xml = taken.FullXml;
        editedWrites.Run(write);
        map->DestroyWindow();
        backend.RunUntilIdle();
    }
    // The last map closed: what the heap kept for its blocks goes back once the frame hears of it.
    backend.RunUntilIdle();
    std::printf("memory of the process: %.0f MB before the map was first opened, %.0f MB after it was closed "
                "(goal: within 50 MB)\n",
                memoryAtStart, ResidentMb());
    std::printf("open a stored %zu-node map into a tab (read, layout, first paint): median %.1f ms (goal <= 150 ms)\n",
                nodes, Median(opens));
    std::printf("save it (XML, plain text, node-search rows, store write; progress wait 0 instead of 1000 ms): "
                "median %.1f ms (goal <= 50 ms)\n",
                Median(saves.wall));
    std::printf("medians of %d runs (%zu node rows, %zu bytes of XML):\n", kRuns, nodes, xmlBytes);
    Report("save, unchanged", saves, "  (goal <= 50 ms)");
    Report("save after one node's text changed", editedSaves, "");
    Report("save after one node's colour changed", recolouredSaves, "");
    Report("save right after one node's text changed", hastySaves, "  (its autosave file being written)");
    Report("save after three nodes' texts changed far apart", spreadSaves, "");
    Report("  texts and node rows", texts, "");
    // The reference writes a row of its own; each store write below follows its write.
    Report("  store write, unchanged", writes, "");
    Report("  store write as before (reference), unchanged", legacyWrites, "");
    Report("  store write, one node changed", editedWrites, "");
    Report("  store write as before (reference), one node changed", legacyEditedWrites, "");
    std::printf("  (the reference writes a copy of the row of its own; the frame's row stays as the frame's last save "
                "left it)\n");
    std::printf("  first save after a text change, of the row as an older version stored it (laid out afresh): "
                "wall %.2f ms\n",
                editedSaves.wall.empty() ? 0.0 : editedSaves.wall.front());
}

// The save a user makes most: a map stored in an earlier session is opened, one node's text
// is changed and the map is saved. Each run starts the program afresh, so nothing the library
// kept of an earlier save of the map is there; the store holds the map's row and its node rows
// as OpenAndSave's last save left them.
void FirstSavesInASession()
{
    Timed firstSaves, laterSaves;
    for (int run = 0; run < kRuns; ++run) {
        RunningProgram program;
        headless::HeadlessBackend& backend = program.backend;
        CMainFrame& frame = program.Frame();
        CMapDocument& doc = program.OpenMap().Document();
        CTreeNode* node = doc.RightRoot->GetFirstChild()->GetFirstChild();
        node->Title.Text += "+";
        doc.CommitChange(0);
        backend.RunUntilIdle();
        AutosaveOnDisk(doc);
        firstSaves.Run([&] { frame.SaveItemAs(0); });
        // Three more such saves in the same session, each after another node's text changed.
        for (int more = 0; more < 3; ++more) {
            node = node->GetNextSibling();
            node->Title.Text += "+";
            doc.CommitChange(0);
            backend.RunUntilIdle();
            AutosaveOnDisk(doc);
            laterSaves.Run([&] { frame.SaveItemAs(0); });
        }
    }
    Report("first save in a session, after one node's text changed", firstSaves, "  (goal <= 100 ms)");
    std::printf("    each run (ms):");
    for (const double wall : firstSaves.wall)
        std::printf(" %.1f", wall);
    std::printf("\n");
    Report("the three saves after it, each after one more change", laterSaves, "  (goal <= 100 ms)");
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--nodes=")) g_nodes = std::max(3, std::atoi(argv[i] + 8));
    }
    shellbench::EnterScratchFolder("shell-bench");
    controls::RegisterClasses();
    shellbench::FirstButton boxes;
    store::InstallMessageBox(&boxes);
    Launch(true, "cold");
    Launch(false, "warm");
    // Start-up reads every page of the store once (its check for damage): the same start on a
    // store that holds two large maps.
    StoreBigMap();
    const std::string large = "warm, the store holding two maps of " + std::to_string(g_nodes) + " nodes";
    Launch(false, large.c_str());
    OpenAndSave();
    FirstSavesInASession();
    store::InstallMessageBox(nullptr);
    return 0;
}
