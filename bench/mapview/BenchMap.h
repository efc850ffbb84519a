#pragma once
// What the map view's benchmarks share: the generated map they draw and edit, the median and
// 95th percentile of a run of timings, and this thread's CPU time (on a busy machine it shows
// the work apart from the waiting for a core).
#include "mapdoc/CMapDocument.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

struct Stats {
    double median = 0;
    double p95 = 0;
};

inline Stats Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return Stats{ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

inline double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The CPU time of every thread of the process (painting may share work out among threads).
inline double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Two sides of 10 branches with 10 children each and `leaves` leaves below every child, every
// twentieth node with a two-line memo. Returns the nodes made, in the order they were made
// (a branch, its first child, that child's leaves, its next child, ...).
inline std::vector<CTreeNode*> BuildBenchMap(CMapDocument& doc, int leaves)
{
    const CString words[] = {Gbk("计划"), "Plan", Gbk("思考点"), "review", Gbk("第二阶段 phase"), "notes and ideas",
                             Gbk("市场分析"), "budget 2027"};
    std::vector<CTreeNode*> all;
    int n = 0;
    auto title = [&]() {
        CString t = words[n % 8];
        t.AppendFormat(" %d", n);
        ++n;
        return t;
    };
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (int a = 0; a < 10; ++a) {
            CTreeNode* first = doc.AppendChild(root, title(), 0x800080, true, false);
            all.push_back(first);
            for (int b = 0; b < 10; ++b) {
                CTreeNode* second = doc.AppendChild(first, title(), 0x800080, true, false);
                all.push_back(second);
                for (int c = 0; c < leaves; ++c) {
                    CTreeNode* leaf = doc.AppendChild(second, title(), 0x800080, true, false);
                    if (n % 20 == 0)
                        leaf->Memo = std::make_unique<CMemoNode>(Gbk("备注 memo line\nsecond"));
                    all.push_back(leaf);
                }
            }
        }
    return all;
}
