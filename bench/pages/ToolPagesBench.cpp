// The tool pages over a library of 1,000 maps of 100 nodes each: a locate search (aim: at most
// 200 ms) and each page opened and filled from the store, painted once (aim: at most 100 ms),
// with the refills a user starts on an open page (the summary's filter, the recent list of
// 100 items, the calendar's reload).
#include "bench/BenchLabel.h"
#include "pages/CChildView2.h"
#include "pages/CChildView3.h"
#include "pages/CChildView4.h"
#include "pages/CChildView5.h"
#include "pages/CChildView8.h"
#include "pages/CChildView9.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Controls.h"
#include "platform/mfc/CWinApp.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kFolders = 20;
constexpr int kMaps = 1000;
constexpr int kNodes = 100;
constexpr int kFirstFolder = 100;
constexpr int kFirstMap = 1000;

class StoreMaker : public CTextDataBaseCore {
public:
    void InsertTreeItem(int, int, const CString&, int, int) override {}
};

// A fresh store in its own folder: 1,000 maps in 20 folders dated over the two months around
// today, a third of them marked for attention with every priority and state, and 100 index
// rows per map (the nodes a map save writes).
void MakeLibrary()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    std::filesystem::create_directories("pages-bench");
    std::filesystem::current_path("pages-bench");
    std::filesystem::remove(store::kStoreFileName);
    StoreMaker maker;
    maker.OpenDatabase();
    Database db(store::kStoreFileName);
    Query q(db);
    q.execute("begin");
    for (int f = 0; f < kFolders; ++f)
        q.execute("insert into sinfo(sid, spid, sname, stree, slist) values (?, 1, ?, 0, 0)",
                  {kFirstFolder + f, Gbk("文件夹 ") + CString(std::to_string(f).c_str())});
    const long long now = static_cast<long long>(std::time(nullptr));
    for (int m = 0; m < kMaps; ++m) {
        const int folder = kFirstFolder + m % kFolders;
        const CString name = Gbk("导图 ") + CString(std::to_string(m).c_str());
        q.execute("insert into sinfo(sid, spid, sdate, sname, stag, stxt, sxml, stree, slist, sconcern, scolor, "
                  "sstate, spercent, sresource, spass) values (?, ?, ?, ?, ?, ?, '<map/>', 9, 0, ?, ?, ?, ?, ?, '')",
                  {kFirstMap + m, folder, now + (m % 60 - 30) * 86400LL + m, name,
                   Gbk("周报 项目 ") + CString(std::to_string(m).c_str()), Gbk("描述"), m % 3 == 0 ? 1 : 0, m % 4,
                   m % 7, m % 101, Gbk("小王")});
        for (int n = 0; n < kNodes; ++n)
            q.execute("insert into snode values (?, ?, ?, ?, ?, ?, ?)",
                      {kFirstMap + m, Gbk("文件夹 ") + CString(std::to_string(m % kFolders).c_str()), name,
                       Gbk("节点 ") + CString((std::to_string(m) + "-" + std::to_string(n)).c_str()), n % 4, n % 12,
                       CString(Label('N', n).c_str())});
    }
    q.execute("commit");
}

// A window to hold one page view at the size of a maximised tab.
struct Host {
    headless::HeadlessBackend backend;
    CWinApp app;
    CWnd parent;

    Host()
    {
        MakeLibrary();
        controls::RegisterClasses();
        parent.Attach(CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 700, nullptr, nullptr,
                                     nullptr, nullptr));
    }
    ~Host() { DestroyWindow(parent.Detach()); }

    template <class View>
    std::unique_ptr<View> Open()
    {
        auto view = std::make_unique<View>();
        view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 1024, 700), &parent, 0xE900);
        UpdateWindow(parent.GetSafeHwnd());
        return view;
    }
};

template <class View>
void OpenPage(benchmark::State& state)
{
    Host host;
    for (auto _ : state) {
        auto view = host.Open<View>();
        benchmark::DoNotOptimize(view->GetSafeHwnd());
        view->DestroyWindow();
    }
}
BENCHMARK_TEMPLATE(OpenPage, CChildView2)->Name("OpenShortcutPage")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(OpenPage, CChildView3)->Name("OpenCalendarPage")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(OpenPage, CChildView4)->Name("OpenSummaryPage")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(OpenPage, CChildView5)->Name("OpenLocatePage")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(OpenPage, CChildView8)->Name("OpenOptionsPage")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(OpenPage, CChildView9)->Name("OpenRecentPage")->Unit(benchmark::kMillisecond);

// The conditions of the locate form: symbol, node name, category, map text, from, to.
void Locate(benchmark::State& state, const char* symbol, const char* node, const char* category, const char* text,
            const char* from)
{
    Host host;
    auto view = host.Open<CChildView5>();
    CCellTypeDemoGrid& grid = view->m_grid;
    grid.QuickSetText(1, 3, Gbk(symbol));
    grid.QuickSetText(3, 3, Gbk(node));
    grid.QuickSetText(5, 3, Gbk(category));
    grid.QuickSetText(7, 3, Gbk(text));
    grid.QuickSetText(9, 3, from);
    grid.QuickSetText(11, 3, "");
    int found = 0;
    for (auto _ : state) {
        found = grid.RunSearch();
        UpdateWindow(host.parent.GetSafeHwnd());
    }
    state.counters["rows"] = found;
}

// Every node is looked at and none matches: the whole index is read.
void LocateNothingFound(benchmark::State& state) { Locate(state, "请选择", "没有这个", "", "", ""); }
BENCHMARK(LocateNothingFound)->Unit(benchmark::kMillisecond);

// Every filter at once, as a user narrows a search.
void LocateAllFilters(benchmark::State& state) { Locate(state, "旗子", "节点 9", "文件夹 1", "周报", "19700102"); }
BENCHMARK(LocateAllFilters)->Unit(benchmark::kMillisecond);

// The empty form: the first 100 nodes.
void LocateEmptyForm(benchmark::State& state) { Locate(state, "请选择", "请输入", "请输入", "请输入", "请输入"); }
BENCHMARK(LocateEmptyForm)->Unit(benchmark::kMillisecond);

// A click on the 高 bar: the marked maps of that priority listed (83 of them).
void SummaryFilter(benchmark::State& state)
{
    Host host;
    auto view = host.Open<CChildView4>();
    for (auto _ : state) {
        view->OnChartClick(CChildView4::kPriorityChartId, 3, Gbk("高"));
        UpdateWindow(host.parent.GetSafeHwnd());
    }
    state.counters["entries"] = view->Grid().Entries();
}
BENCHMARK(SummaryFilter)->Unit(benchmark::kMillisecond);

// The recent list at its longest (100 items).
void RecentHundred(benchmark::State& state)
{
    Host host;
    auto view = host.Open<CChildView9>();
    view->ChooseLimit(CChildView9::ID_RECENT_FIRST + 4);
    for (auto _ : state) {
        view->FillTaskList();
        UpdateWindow(host.parent.GetSafeHwnd());
    }
    state.counters["entries"] = view->Grid().Entries();
}
BENCHMARK(RecentHundred)->Unit(benchmark::kMillisecond);

// The calendar's day lists read again (after a map was removed in the tree).
void CalendarReload(benchmark::State& state)
{
    Host host;
    auto view = host.Open<CChildView3>();
    for (auto _ : state) {
        view->LoadDatedItems();
        UpdateWindow(host.parent.GetSafeHwnd());
    }
}
BENCHMARK(CalendarReload)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
