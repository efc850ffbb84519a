// The picture page turning 200 stored pictures of 12 Mpx (4000 x 3000 JPEG) into strip
// thumbnails in the background: the total time until the last thumbnail is in the strip, and
// the longest time the window's thread spent on one message meanwhile (aim: at most 16 ms), as
// wall time and as the thread's own processor time (on a loaded machine the wall time also holds
// the time the thread waited for a processor), and how many messages took longer than 16 ms.
#include "imaging/CxImage.h"
#include "platform/backend/HeadlessBackend.h"
#include "platform/controls/Controls.h"
#include "sidebars/CImageView.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// The processor time this thread has used, in milliseconds.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// 200 unless BRELLIX_STRIP_PICTURES asks for fewer (for profiling).
int Pictures()
{
    const char* count = std::getenv("BRELLIX_STRIP_PICTURES");
    return count ? std::max(1, std::atoi(count)) : 200;
}

void MakePictures()
{
    static bool made = false;
    if (made) return;
    made = true;
    std::filesystem::create_directories("strip-bench");
    std::filesystem::current_path("strip-bench");
    std::filesystem::remove(store::kStoreFileName);
    CTextDataBase core;
    core.OpenDatabase();
    CxImage picture;
    picture.Create(4000, 3000, 24, CxImageFormat::Jpeg);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            picture.SetPixelColor(x, y, RGB((x / 16) % 256, (y / 12) % 256, ((x + y) / 32) % 256));
    BYTE* block = nullptr;
    LONG size = 0;
    picture.EncodeToBuffer(block, size, CxImageFormat::Jpeg);
    Database db(store::kStoreFileName);
    Query q(db);
    q.execute("begin");
    for (int i = 0; i < Pictures(); ++i)
        q.execute("insert into xfile(sid, nodeid, xid, xpage, xtype, xdes, xinfo) values (7, 12, ?, 3, 3, 'p', ?)",
                  {i + 1, SqlBlob{block, static_cast<int>(size)}});
    q.execute("commit");
    CxImage::FreeMemory(block);
}

void ThumbnailsOf200Pictures(benchmark::State& state)
{
    MakePictures();
    headless::HeadlessBackend backend;
    controls::RegisterClasses();
    CWnd host;
    host.CreateEx(0, AfxRegisterWndClass(0), "bar", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 400), nullptr, 0);
    double longestMs = 0;
    double longestCpuMs = 0;
    int over16Ms = 0;
    UINT longestMessage = 0;
    for (auto _ : state) {
        CImageView view;
        view.CreateView(&host, CRect(0, 0, 640, 400), 145);
        backend.RunUntilIdle();
        view.ShowNode(CString("7"), CString("N12"));
        // The window's loop: one message at a time, timed, until the loader is done and
        // everything it posted was handled.
        for (;;) {
            MSG next{};
            const UINT coming = PeekMessage(&next, nullptr, 0, 0, PM_NOREMOVE) ? next.message : 0;
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            const int handled = backend.RunUntilIdle(1);
            const double cpu = ThreadCpuMs() - cpuStart;
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
            if (handled > 0 && spent.count() > longestMs) {
                longestMs = spent.count();
                longestMessage = coming;
            }
            if (handled > 0) {
                longestCpuMs = std::max(longestCpuMs, cpu);
                over16Ms += spent.count() > 16.0 ? 1 : 0;
            }
            if (handled == 0) {
                if (!view.IsLoading() && backend.RunUntilIdle(1) == 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (view.Strip().GetItemCount() != Pictures()) state.SkipWithError("not every picture was listed");
        view.DestroyWindow();
    }
    state.counters["longest_ui_ms"] = longestMs;
    state.counters["longest_ui_cpu_ms"] = longestCpuMs;
    state.counters["messages_over_16ms"] = over16Ms;
    state.counters["longest_message"] = longestMessage;
    host.DestroyWindow();
}
BENCHMARK(ThumbnailsOf200Pictures)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
