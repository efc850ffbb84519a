// Timed driver of the store maintenance and the restart, on the headless back end in a scratch
// folder (not a Google Benchmark program; arguments are ignored):
//  - loading the samples of a 1,000-map sample store (20 node-search rows each) into a library,
//    median of 10;
//  - the restart round trip: from the running program's RestartApplication to the new
//    instance's main frame shown (the old one having exited first), median of 5.
// The program re-runs itself with "--Restart" for the last one.
#include "ShellBenchSupport.h"
#include "mapdoc/CMapDocument.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/shell/Processes.h"
#include "shell/CBRELLIXApp.h"
#include "shell/CMainFrame.h"
#include "shell/RestartHandshake.h"
#include "shell/StoreMaintenance.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StoreMessageBox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kMaps = 1000;
constexpr int kNodesPerMap = 20;
constexpr const char* kShownFile = "restart-shown";

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

long long WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

using shellbench::FirstButton;

class NoTree : public CTextDataBaseCore {
public:
    void InsertTreeItem(int, int, const CString&, int, int) override {}
};

// A map of kNodesPerMap topics as its stored XML text.
CString MapXml(int number)
{
    CMapDocument doc;
    doc.NewMap();
    CString title;
    title.Format("%s %d", Gbk("范例导图").GetString(), number);
    doc.LeftRoot->Title.Text = title;
    doc.RightRoot->Title.Text = title;
    for (int i = 2; i < kNodesPerMap; ++i) {
        CString text;
        text.Format("%s %d.%d", Gbk("思考点").GetString(), number, i);
        doc.AppendChild(i % 2 ? doc.LeftRoot : doc.RightRoot, text, 0, true, false);
    }
    return doc.ExportMapXml();
}

void MakeSampleStore(const std::string& path)
{
    std::filesystem::remove(path);
    Database db(path.c_str());
    Query q(db);
    q.execute("BEGIN TRANSACTION;");
    for (const char* sql : CTextDataBaseCore::TableStatements())
        q.execute(sql);
    for (int m = 0; m < kMaps; ++m) {
        const int sid = 9000001 + m;
        q.execute("insert into sinfo(sid, spid, sname, sxml, stree, slist, asample) values (?, 1, ?, ?, 9, 0, 1)",
                  {sid, Gbk("范例"), MapXml(m)});
        for (int n = 0; n < kNodesPerMap; ++n)
            q.execute("insert into snode values(?, 'f', 'm', ?, 1, 0, ?)", {sid, Gbk("思考点"), n});
    }
    q.execute("END TRANSACTION;");
}

double SampleLoad()
{
    MakeSampleStore("bench.qvs");
    const shell::StoreMaintenance maintenance;
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        const auto begin = Clock::now();
        int loaded = 0;
        if (maintenance.LoadSamples("bench.qvs", &loaded) != shell::SampleLoad::Loaded || loaded != kMaps) {
            std::fprintf(stderr, "maintenance_bench: the samples did not load\n");
            std::exit(1);
        }
        times.push_back(Ms(Clock::now() - begin));
    }
    const double median = Median(times);
    std::printf("sample load, %d maps with %d node-search rows each: median %.1f ms\n", kMaps, kNodesPerMap, median);
    return median;
}

// The new instance: waits for the old one, shows its main frame and notes the time.
int RunRestarted()
{
    headless::HeadlessBackend backend;
    FirstButton boxes;
    store::InstallMessageBox(&boxes);
    CBRELLIXApp app;
    if (!app.InitInstance())
        return 1;
    backend.RunUntilIdle();
    std::ofstream(kShownFile) << WallMs();
    app.m_pMainWnd->DestroyWindow();
    backend.RunUntilIdle();
    app.ExitInstance();
    store::InstallMessageBox(nullptr);
    return 0;
}

void RestartRoundTrip()
{
    std::vector<double> trips;
    std::vector<double> exits;
    for (int run = 0; run < 5; ++run) {
        std::filesystem::remove(kShownFile);
        headless::HeadlessBackend backend;
        CBRELLIXApp app;
        app.m_commandLine = "brellix";
        if (!app.InitInstance()) {
            std::fprintf(stderr, "maintenance_bench: start-up failed\n");
            std::exit(1);
        }
        backend.RunUntilIdle();
        const long long begin = WallMs();
        if (!shell::RestartApplication()) {
            std::fprintf(stderr, "maintenance_bench: the new instance did not start\n");
            std::exit(1);
        }
        app.m_pMainWnd->PostMessage(WM_CLOSE);
        backend.RunUntilIdle();
        app.ExitInstance();  // gives up the restart mutex: the new instance goes on
        const long long gone = WallMs();
        exits.push_back(static_cast<double>(gone - begin));
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(kShownFile) || std::filesystem::file_size(kShownFile) == 0) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "maintenance_bench: the new instance never showed its frame\n");
                std::exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        long long shown = 0;
        std::ifstream(kShownFile) >> shown;
        trips.push_back(static_cast<double>(shown - begin));
        // Let the new instance end before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    std::printf("restart round trip (old instance gone, new main frame shown): median %.1f ms "
                "(old instance gone after %.1f ms)\n",
                Median(trips), Median(exits));
}

} // namespace

int main()
{
    controls::RegisterClasses();
    if (shell::IsRestartRequested(::GetCommandLine()))
        return RunRestarted();
    shellbench::EnterScratchFolder("maintenance-bench");
    NoTree().OpenDatabase();
    const double load = SampleLoad();
    std::printf("sample load of a %d-map library: %.1f ms (goal <= 1000 ms)\n", kMaps, load);
    FirstButton boxes;
    store::InstallMessageBox(&boxes);
    RestartRoundTrip();
    store::InstallMessageBox(nullptr);
    return 0;
}
