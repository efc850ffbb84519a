// Sharing a large batch of shapes out among painters: the jobs never share a pixel, every shape
// is painted in every row it reaches exactly once and in drawing order, and the work is spread.
#include "mapview/BatchPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Piece = BatchPlan::Piece;

// A fan: `count` shapes from `first` on, each `rows` tall from `top`, in the columns [left, right].
std::vector<Piece> Fan(size_t first, int count, int left, int right, int top, int rows)
{
    std::vector<Piece> pieces;
    for (int i = 0; i < count; ++i)
        pieces.push_back({first + static_cast<size_t>(i), left + i % 3, right - i % 2, top, top + rows});
    return pieces;
}

std::vector<Piece> Join(std::vector<std::vector<Piece>> parts)
{
    std::vector<Piece> all;
    for (auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Placed {
    const BatchPlan::Job* job;
};

// Checks what makes the shared painting equal to painting the shapes one by one.
void ExpectSound(const BatchPlan& plan, const std::vector<Piece>& pieces, const std::string& what)
{
    std::map<size_t, Piece> byShape;
    for (const Piece& p : pieces)
        byShape[p.shape] = p;
    std::map<size_t, std::vector<Placed>> jobsOf;
    for (const BatchPlan::Job& job : plan.Jobs()) {
        EXPECT_TRUE(std::is_sorted(job.shapes.begin(), job.shapes.end())) << what;
        for (size_t shape : job.shapes)
            jobsOf[shape].push_back({&job});
    }
    for (const Piece& p : pieces) {
        // The rows of the jobs painting a shape cover its rows once.
        std::vector<int> painted(static_cast<size_t>(p.bottom - p.top), 0);
        for (const Placed& placed : jobsOf[p.shape])
            for (int y = std::max(p.top, placed.job->top); y < std::min(p.bottom, placed.job->bottom); ++y)
                ++painted[static_cast<size_t>(y - p.top)];
        EXPECT_TRUE(std::all_of(painted.begin(), painted.end(), [](int n) { return n == 1; }))
            << what << ": shape " << p.shape;
    }
    // Two shapes in different jobs whose rows meet there never share a column.
    for (const auto& [a, placesA] : jobsOf)
        for (const auto& [b, placesB] : jobsOf) {
            if (a >= b)
                continue;
            const Piece& pa = byShape[a];
            const Piece& pb = byShape[b];
            if (pa.lastColumn < pb.firstColumn || pb.lastColumn < pa.firstColumn)
                continue;
            for (const Placed& x : placesA)
                for (const Placed& y : placesB) {
                    if (x.job == y.job)
                        continue;
                    const int top = std::max({x.job->top, y.job->top, pa.top, pb.top});
                    const int bottom = std::min({x.job->bottom, y.job->bottom, pa.bottom, pb.bottom});
                    EXPECT_GE(top, bottom) << what << ": shapes " << a << " and " << b << " meet in two jobs";
                }
        }
}

TEST(BatchPlan, JobsNeverShareAPixelAndPaintEveryShapeOnce)
{
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        int painters;
    };
    const std::vector<Case> cases = {
        {"two fans apart", Join({Fan(0, 200, 260, 275, 0, 800), Fan(200, 200, 1058, 1075, 0, 800)}), 2},
        {"two fans and the centre", Join({Fan(0, 150, 260, 275, 0, 800), Fan(150, 20, 628, 633, 0, 800),
                                          Fan(170, 150, 1058, 1075, 0, 800)}), 3},
        {"one fan", Fan(0, 250, 260, 275, 0, 800), 2},
        {"one fan, six painters", Fan(0, 250, 260, 275, 0, 800), 6},
        {"fans drawn in turns", [] {
             std::vector<Piece> pieces;
             for (size_t i = 0; i < 300; ++i)
                 pieces.push_back(i % 2 ? Piece{i, 100, 110, 0, 600} : Piece{i, 500, 510, 50, 400});
             return pieces;
         }(), 2},
        {"columns that touch", Join({Fan(0, 100, 100, 120, 0, 800), Fan(100, 100, 121, 140, 0, 800)}), 2},
        {"a long line across both", Join({Fan(0, 100, 100, 120, 0, 800), {{100, 0, 1279, 400, 402}},
                                          Fan(101, 100, 900, 920, 0, 800)}), 2},
        {"short shapes at the cuts", [] {
             std::vector<Piece> pieces = Fan(0, 120, 300, 320, 0, 800);
             for (size_t i = 0; i < 40; ++i)
                 pieces.push_back({120 + i, 290, 330, static_cast<int>(i * 20), static_cast<int>(i * 20 + 3)});
             return pieces;
         }(), 4},
        {"nothing in view", {{0, 5, 9, 800, 800}, {1, 5, 9, 0, 0}}, 2},
    };
    for (const Case& c : cases) {
        BatchPlan plan;
        plan.Make(c.pieces, c.painters, 800, 64);
        ExpectSound(plan, c.pieces, c.what);
    }
}

TEST(BatchPlan, FansApartArePaintedWholeAndALoneFanIsCutIntoBands)
{
    BatchPlan plan;
    plan.Make(Join({Fan(0, 200, 260, 275, 0, 800), Fan(200, 200, 1058, 1075, 0, 800)}), 2, 800, 64);
    ASSERT_EQ(plan.Jobs().size(), 2u);
    for (const BatchPlan::Job& job : plan.Jobs()) {
        EXPECT_EQ(job.shapes.size(), 200u);
        EXPECT_EQ(job.top, 0);
        EXPECT_EQ(job.bottom, 800);
    }

    // A fan alone in the view is cut where half its work lies above: here its shapes reach the
    // lower rows only, so the cut is in the middle of those.
    plan.Make(Fan(0, 250, 260, 275, 400, 400), 2, 800, 64);
    ASSERT_EQ(plan.Jobs().size(), 2u);
    const int cut = std::max(plan.Jobs()[0].top, plan.Jobs()[1].top);
    EXPECT_EQ(std::min(plan.Jobs()[0].top, plan.Jobs()[1].top), 0);
    EXPECT_NEAR(cut, 600, 10);

    // Two fans and a few connectors between them on two painters: the few are cut in two bands
    // (one for each painter once the fans are taken) rather than all going with one fan.
    plan.Make(Join({Fan(0, 200, 260, 275, 0, 800), Fan(200, 60, 628, 633, 0, 800), Fan(260, 200, 1058, 1075, 0, 800)}),
              2, 800, 64);
    ASSERT_EQ(plan.Jobs().size(), 4u);
    EXPECT_EQ(plan.Jobs()[0].shapes.size(), 200u);
    EXPECT_EQ(plan.Jobs()[1].shapes.size(), 200u);
    for (size_t i : {2u, 3u})
        for (size_t shape : plan.Jobs()[i].shapes)
            EXPECT_TRUE(shape >= 200 && shape < 260) << shape;

    // A little work stays in one job.
    plan.Make(Fan(0, 3, 260, 275, 0, 20), 4, 800, 64);
    EXPECT_EQ(plan.Jobs().size(), 1u);
}

} // namespace
