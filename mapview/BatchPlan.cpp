#include "mapview/BatchPlan.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// What painting a shape costs beyond its rows (building its outline, setting up the rasteriser),
// in rows.
constexpr long long kShapeCost = 16;

long long WorkOf(const BatchPlan::Piece& piece)
{
    return piece.bottom - piece.top + kShapeCost;
}

// A shape cut into bands costs each band the rows it reaches there, and also a part of its rows
// elsewhere: the rasteriser follows each edge crossing the band whole.
constexpr double kEdgeShare = 0.4;

long long BandWork(const BatchPlan::Piece& piece, int top, int bottom)
{
    const int inside = std::min(piece.bottom, bottom) - std::max(piece.top, top);
    const int outside = piece.bottom - piece.top - inside;
    return inside + std::llround(outside * kEdgeShare) + kShapeCost;
}

// A group whose work passes a painter's share by this much is cut into bands.
constexpr double kCutAbove = 1.25;
// Painters are taken to be balanced when the busiest has no more than this times its share; up
// to this many more cuts are tried to get there.
constexpr double kBalanced = 1.1;
constexpr int kMostTries = 4;

} // namespace

std::vector<BatchPlan::Group> BatchPlan::GroupByColumns(std::vector<Piece> pieces)
{
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.firstColumn < b.firstColumn; });
    std::vector<Group> groups;
    int lastColumn = 0;
    for (const Piece& piece : pieces) {
        // A shape that shares a column with the group (or touches its edge) joins it.
        if (groups.empty() || piece.firstColumn > lastColumn + 1) {
            groups.emplace_back();
            lastColumn = piece.lastColumn;
        }
        lastColumn = std::max(lastColumn, piece.lastColumn);
        groups.back().pieces.push_back(piece);
        groups.back().work += WorkOf(piece);
    }
    for (Group& group : groups)
        std::sort(group.pieces.begin(), group.pieces.end(),
                  [](const Piece& a, const Piece& b) { return a.shape < b.shape; });
    return groups;
}

// The rows are cut where the work of the rows above reaches each band's share; a shape counts in
// every band it reaches.
void BatchPlan::CutIntoBands(const Group& group, int bands, int height, std::vector<Planned>& into)
{
    // The work of the rows above each row's end: a row costs one for each shape reaching it, and a
    // shape's own cost counts at its first row.
    const size_t rows = static_cast<size_t>(height);
    std::vector<long long> change(rows + 1, 0), rowWork(rows, 0);
    for (const Piece& piece : group.pieces) {
        if (piece.top >= piece.bottom)
            continue;
        change[static_cast<size_t>(piece.top)] += 1;
        change[static_cast<size_t>(piece.bottom)] -= 1;
        rowWork[static_cast<size_t>(piece.top)] += kShapeCost;
    }
    long long reaching = 0, total = 0;
    for (size_t y = 0; y < rows; ++y) {
        reaching += change[y];
        total += reaching + rowWork[y];
        rowWork[y] = total;
    }
    int top = 0;
    for (int band = 1; band <= bands && top < height; ++band) {
        int bottom = height;
        if (band < bands) {
            const long long share = total * band / bands;
            bottom = static_cast<int>(std::lower_bound(rowWork.begin(), rowWork.end(), share) - rowWork.begin()) + 1;
            bottom = std::clamp(bottom, top + 1, height);
        }
        Planned planned;
        planned.job.top = top;
        planned.job.bottom = bottom;
        for (const Piece& piece : group.pieces)
            if (piece.top < bottom && piece.bottom > top) {
                planned.job.shapes.push_back(piece.shape);
                planned.work += BandWork(piece, top, bottom);
            }
        into.push_back(std::move(planned));
        top = bottom;
    }
}

void BatchPlan::Make(std::vector<Piece> pieces, int painters, int height, int leastBandRows)
{
    m_jobs.clear();
    painters = std::max(painters, 1);
    height = std::max(height, 0);
    for (Piece& piece : pieces) {
        piece.top = std::clamp(piece.top, 0, height);
        piece.bottom = std::clamp(piece.bottom, piece.top, height);
    }
    const std::vector<Group> groups = GroupByColumns(std::move(pieces));
    const long long total =
        std::accumulate(groups.begin(), groups.end(), 0LL, [](long long sum, const Group& g) { return sum + g.work; });
    const double share = static_cast<double>(total) / painters;
    // How many bands each group is cut into: a group of more than a painter's share into as many
    // shares as it holds, each no thinner than the least over the rows the group reaches.
    std::vector<int> bands(groups.size(), 1), most(groups.size(), 1);
    for (size_t g = 0; g < groups.size(); ++g) {
        int top = height, bottom = 0;
        for (const Piece& piece : groups[g].pieces)
            top = std::min(top, piece.top), bottom = std::max(bottom, piece.bottom);
        most[g] = std::max(1, std::min(painters, std::max(bottom - top, 0) / std::max(leastBandRows, 1)));
        if (groups[g].work > share * kCutAbove)
            bands[g] = std::clamp(static_cast<int>(std::lround(groups[g].work / share)), 1, most[g]);
    }
    // While the busiest painter has well over its share, the least group it paints that can be
    // cut further is cut into one band more, as long as that leaves the busiest painter less work
    // (two fans and a few long connectors between them on two painters: the few are cut in two,
    // one half to each).
    auto deal = [&](std::vector<long long>& load, std::vector<std::vector<size_t>>& groupsOf) {
        std::vector<Planned> planned;
        for (size_t g = 0; g < groups.size(); ++g)
            Cut(groups[g], g, bands[g], height, planned);
        Deal(planned, painters, load, groupsOf);
        return planned;
    };
    std::vector<long long> load;
    std::vector<std::vector<size_t>> groupsOf;
    std::vector<Planned> planned = deal(load, groupsOf);
    for (int tries = 0; tries < kMostTries; ++tries) {
        const size_t busiest = static_cast<size_t>(std::max_element(load.begin(), load.end()) - load.begin());
        if (static_cast<double>(load[busiest]) <= share * kBalanced)
            break;
        size_t cut = groups.size();
        for (size_t g : groupsOf[busiest])
            if (bands[g] < most[g] && (cut == groups.size() || groups[g].work < groups[cut].work))
                cut = g;
        if (cut == groups.size())
            break;
        ++bands[cut];
        std::vector<long long> cutLoad;
        std::vector<std::vector<size_t>> cutGroupsOf;
        std::vector<Planned> cutPlanned = deal(cutLoad, cutGroupsOf);
        if (*std::max_element(cutLoad.begin(), cutLoad.end()) >= load[busiest])
            break;
        planned = std::move(cutPlanned), load = std::move(cutLoad), groupsOf = std::move(cutGroupsOf);
    }
    for (Planned& p : planned)
        if (!p.job.shapes.empty())
            m_jobs.push_back(std::move(p.job));
}

void BatchPlan::Cut(const Group& group, size_t index, int bands, int height, std::vector<Planned>& into)
{
    const size_t first = into.size();
    if (bands > 1) {
        CutIntoBands(group, bands, height, into);
    } else {
        Planned whole;
        whole.job.top = 0;
        whole.job.bottom = height;
        for (const Piece& piece : group.pieces)
            whole.job.shapes.push_back(piece.shape);
        whole.work = group.work;
        into.push_back(std::move(whole));
    }
    for (size_t i = first; i < into.size(); ++i)
        into[i].group = index;
}

// Sorts the jobs largest first and deals them so, each to the painter with the least work so far:
// the work each painter gets and the groups of its jobs.
void BatchPlan::Deal(std::vector<Planned>& planned, int painters, std::vector<long long>& load,
                     std::vector<std::vector<size_t>>& groupsOf)
{
    std::stable_sort(planned.begin(), planned.end(),
                     [](const Planned& a, const Planned& b) { return a.work > b.work; });
    load.assign(static_cast<size_t>(painters), 0);
    groupsOf.assign(static_cast<size_t>(painters), {});
    for (const Planned& p : planned) {
        if (p.job.shapes.empty())
            continue;
        const size_t least = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        load[least] += p.work;
        groupsOf[least].push_back(p.group);
    }
}
