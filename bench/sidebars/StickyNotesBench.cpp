// The sticky-notes window over a store of 1,000 notes of three lines each: listing them from
// the store, laying them out and painting the window (aim: at most 100 ms), and one scroll
// step with its repaint (aim: at most 8 ms).
#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/CThinkingList.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kNotes = 1000;

// Overrides InsertTreeItem with an empty body, so opening the store through this class puts
// nothing into any tree.
class StoreOnly : public CTextDataBaseCore {
public:
    void InsertTreeItem(int, int, const CString&, int, int) override {}
};

// Runs its body once per process, as the static flag makes later calls return at once. It writes
// 1,000 notes with ids 100 to 1,099, each with three lines whose ids are 10000 + 3n + l (note 5
// gets 10015 to 10017). Colours cycle through n % 4 and percentages through n % 101.
void MakeNotes()
{
    static bool made = false;
    if (made) return;
    made = true;
    std::filesystem::create_directories("stickynotes-bench");
    std::filesystem::current_path("stickynotes-bench");
    std::filesystem::remove(store::kStoreFileName);
    StoreOnly().OpenDatabase();
    Database db(store::kStoreFileName);
    Query q(db);
    // One transaction around all 4,000 inserts, so they are committed together.
    q.execute("begin");
    for (int n = 0; n < kNotes; ++n) {
        q.execute("insert into snote(sid, sname, scolor, spercent, stype) values (?, ?, ?, ?, 0)",
                  {100 + n, "note " + std::to_string(n), n % 4, n % 101});
        for (int l = 0; l < 3; ++l)
            q.execute("insert into sitem(sid, scid, stext, stype) values (?, ?, ?, 0)",
                      {100 + n, 10000 + n * 3 + l, "line " + std::to_string(l) + " of note " + std::to_string(n)});
    }
    // 20000 is above every id written here; the highest is 10000 + 999 × 3 + 2 = 12999.
    q.execute("update qsid set qid = 20000");
    q.execute("commit");
}

// The backend and the app are declared before the window, so they are built first and destroyed
// last. The constructor runs pending messages so that timing starts from a settled window.
struct Shown {
    headless::HeadlessBackend backend;
    CWinApp app{"bench"};
    std::unique_ptr<CThinkingList> window = std::make_unique<CThinkingList>();

    Shown()
    {
        controls::RegisterClasses();
        window->Create(CThinkingList::IDD, nullptr);
        window->ShowWindow(SW_SHOW);
        window->SetWidthColumns(3);
        backend.RunUntilIdle();
    }
    // Running the backend after DestroyWindow handles what the teardown posted while the backend
    // still exists.
    ~Shown()
    {
        window->DestroyWindow();
        backend.RunUntilIdle();
    }
};

void ListLayOutAndPaint1000Notes(benchmark::State& state)
{
    MakeNotes();
    Shown shown;
    for (auto _ : state) {
        shown.window->ListNotes();
        shown.window->Cards().UpdateWindow();
        benchmark::DoNotOptimize(shown.window->Cards().ContentHeight());
    }
    state.counters["notes"] = static_cast<double>(shown.window->Cards().Groups().size());
}
BENCHMARK(ListLayOutAndPaint1000Notes)->Unit(benchmark::kMillisecond);

void ScrollStep(benchmark::State& state)
{
    MakeNotes();
    Shown shown;
    CWndDirectUI& cards = shown.window->Cards();
    // Every note open, so each step paints full cards.
    for (auto& g : cards.Groups())
        g->m_collapsed = 0;
    cards.Invalidate(FALSE);
    cards.UpdateWindow();
    bool down = true;
    for (auto _ : state) {
        // Alternating page down and page up, starting from the top, makes every step move a full
        // page instead of stalling at an end.
        cards.SendMessage(WM_VSCROLL, down ? SB_PAGEDOWN : SB_PAGEUP);
        cards.UpdateWindow();
        down = !down;
    }
    state.counters["content_px"] = cards.ContentHeight();
}
BENCHMARK(ScrollStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
