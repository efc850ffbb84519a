// The library tree pane over a library of 10,000 maps in 500 folders: loading the tree and
// showing the pane (aim: at most 200 ms), a tag search (aim: at most 100 ms) and moving a
// folder of 1,000 maps by a drop (aim: at most 100 ms).
#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kFolders = 500;
constexpr int kMaps = 10000;
constexpr int kBigFolderMaps = 1000;
constexpr int kFirstFolder = 100;
constexpr int kFirstMap = 1000;

CTextDataBase* g_pane = nullptr;

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TREE_ITEM_MOVED && g_pane)
        return g_pane->MoveItemRow(reinterpret_cast<HTREEITEM>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A fresh store in its own folder: folder 100 holds 1,000 maps, the other 499 folders share
// the remaining 9,000; every map carries one of 50 tags.
void MakeLibrary()
{
    static bool made = false;
    if (made) return;
    made = true;
    std::filesystem::create_directories("sidebars-bench");
    std::filesystem::current_path("sidebars-bench");
    std::filesystem::remove(store::kStoreFileName);
    CTextDataBase pane;
    pane.OpenDatabase();
    Database db(store::kStoreFileName);
    Query q(db);
    q.execute("begin");
    for (int f = 0; f < kFolders; ++f)
        q.execute("insert into sinfo(sid, spid, sname, stree, slist) values (?, 0, ?, 0, 0)",
                  {kFirstFolder + f, "folder " + std::to_string(f)});
    for (int m = 0; m < kMaps; ++m) {
        const int folder = m < kBigFolderMaps ? kFirstFolder : kFirstFolder + 1 + m % (kFolders - 1);
        q.execute("insert into sinfo(sid, spid, sname, stag, sxml, sdate, scolor, stree, slist) "
                  "values (?, ?, ?, ?, '<map/>', ?, 2, 9, 0)",
                  {kFirstMap + m, folder, "map " + std::to_string(m), "tag" + std::to_string(m % 50) + " work",
                   1295078700 + m * 60});
    }
    q.execute("commit");
}

struct Shown {
    headless::HeadlessBackend backend;
    CWnd parent;
    CTextDataBase pane;
    HWND frame = nullptr;

    Shown()
    {
        controls::RegisterClasses();
        parent.Attach(CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 260, 600, nullptr, nullptr,
                                     nullptr, nullptr));
        pane.CreatePane(&parent, CRect(0, 0, 260, 600), 100);
    }
    ~Shown()
    {
        g_pane = nullptr;
        if (frame) DestroyWindow(frame);
        pane.DestroyWindow();
        DestroyWindow(parent.Detach());
    }
};

void LoadAndShowTree(benchmark::State& state)
{
    MakeLibrary();
    for (auto _ : state) {
        Shown shown;
        shown.pane.OpenDatabase();
        shown.backend.RunUntilIdle();
        UpdateWindow(shown.parent.GetSafeHwnd());
        benchmark::DoNotOptimize(shown.pane.Tree().GetCount());
    }
}
BENCHMARK(LoadAndShowTree)->Unit(benchmark::kMillisecond);

void TagSearch(benchmark::State& state)
{
    MakeLibrary();
    Shown shown;
    shown.pane.OpenDatabase();
    for (auto _ : state) {
        shown.pane.SearchByTag(CString("tag7 "));
        benchmark::DoNotOptimize(shown.pane.ResultLines().size());
    }
    state.counters["lines"] = static_cast<double>(shown.pane.ResultLines().size());
}
BENCHMARK(TagSearch)->Unit(benchmark::kMillisecond);

void MoveFolderOf1000Maps(benchmark::State& state)
{
    MakeLibrary();
    Shown shown;
    shown.pane.MoveMap(kFirstFolder, 0);  // where an earlier run of this benchmark found it
    shown.pane.OpenDatabase();
    shown.frame = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtr(shown.frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc));
    shown.pane.SetFrameWindow(shown.frame);
    g_pane = &shown.pane;
    CTreeCtrlDrag& tree = shown.pane.Tree();
    bool intoOther = true;
    for (auto _ : state) {
        // Back and forth: into the empty default folder, then back before the next folder.
        HTREEITEM folder = tree.FindItemByData(tree.GetRootItem(), kFirstFolder);
        const CTreeCtrlDrag::DropTarget target =
            intoOther ? CTreeCtrlDrag::DropTarget{tree.FindItemByData(tree.GetRootItem(), 1), false}
                      : CTreeCtrlDrag::DropTarget{tree.FindItemByData(tree.GetRootItem(), kFirstFolder + 1), true};
        if (!tree.Drop(folder, target)) state.SkipWithError("the move was refused");
        intoOther = !intoOther;
    }
}
BENCHMARK(MoveFolderOf1000Maps)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
