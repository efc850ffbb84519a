#include "sidebars/NodeRowPlan.h"

#include <algorithm>
#include <limits>

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
using Digested = std::vector<std::pair<std::uint64_t, std::size_t>>;  // (digest, row index)

// The rows of digests[begin, end) whose digest no other row of that range has, by digest.
Digested UniqueRows(const std::vector<std::uint64_t>& digests, std::size_t begin, std::size_t end)
{
    Digested rows;
    rows.reserve(end - begin);
    for (std::size_t at = begin; at < end; ++at) rows.emplace_back(digests[at], at);
    std::sort(rows.begin(), rows.end());
    Digested unique;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const bool sameAsBefore = at > 0 && rows[at - 1].first == rows[at].first;
        const bool sameAsAfter = at + 1 < rows.size() && rows[at + 1].first == rows[at].first;
        if (!sameAsBefore && !sameAsAfter) unique.push_back(rows[at]);
    }
    return unique;
}

// Of pairs rising in their first index, the most whose second indices rise too (in order).
Pairs LongestRising(const Pairs& pairs)
{
    std::vector<std::size_t> tails;  // per length, the pair ending the best run of that length
    std::vector<std::size_t> before(pairs.size(), pairs.size());
    for (std::size_t at = 0; at < pairs.size(); ++at) {
        const auto place = std::lower_bound(tails.begin(), tails.end(), pairs[at].second,
                                            [&](std::size_t tail, std::size_t value) { return pairs[tail].second < value; });
        if (place != tails.begin()) before[at] = *(place - 1);
        if (place == tails.end())
            tails.push_back(at);
        else
            *place = at;
    }
    Pairs run;
    for (std::size_t at = tails.empty() ? pairs.size() : tails.back(); at < pairs.size(); at = before[at])
        run.push_back(pairs[at]);
    std::reverse(run.begin(), run.end());
    return run;
}

// The whole numbers strictly between `low` and `high`, as many as an int64 holds.
std::int64_t Between(std::int64_t low, std::int64_t high)
{
    std::int64_t span = 0;
    if (high <= low) return 0;
    if (__builtin_sub_overflow(high, low, &span)) return std::numeric_limits<std::int64_t>::max();
    return span - 1;
}

// (free + 1) / (wanted + 1) without overflow: the step by which `wanted` numbers spread evenly
// over `free` ones, at least 1 where free >= wanted.
std::int64_t Spread(std::int64_t free, std::int64_t wanted)
{
    return free / (wanted + 1) + (free % (wanted + 1) + 1) / (wanted + 1);
}

// `wanted` of the numbers in (low, high) that `taken` (rising, all inside) leaves free, spread
// evenly, rising; nothing when fewer are free.
std::optional<std::vector<std::int64_t>> SpreadAmong(std::int64_t low, std::int64_t high,
                                                     const std::vector<std::int64_t>& taken, std::int64_t wanted)
{
    const std::int64_t free = Between(low, high) - static_cast<std::int64_t>(taken.size());
    if (free < wanted) return std::nullopt;
    // The k-th number takes the free number of rank k * step.
    const std::int64_t step = Spread(free, wanted);
    std::vector<std::int64_t> fresh;
    fresh.reserve(static_cast<std::size_t>(wanted));
    std::size_t passed = 0;  // taken numbers below the candidate
    for (std::int64_t k = 1; k <= wanted; ++k) {
        const std::int64_t rank = step * k;
        std::int64_t at = low + rank + static_cast<std::int64_t>(passed);
        while (passed < taken.size() && taken[passed] <= at) at = low + rank + static_cast<std::int64_t>(++passed);
        fresh.push_back(at);
    }
    return fresh;
}

} // namespace

// The rows the old and new lists begin and end with alike stay; between them, rows whose digest
// is found once in each list are matched, and of those the most that keep their order stay, with
// the alike rows right before or after each of them. A row added, removed or replaced, or a run
// of rows moved, leaves every other row where it is (or, for a move, the longer of the two runs
// that changed places).
std::pair<std::size_t, std::size_t> NodeRowPlan::Kept::operator[](std::size_t at) const
{
    if (at < head) return {at, at};
    at -= head;
    if (at < between.size()) return between[at];
    at -= between.size();
    return {storedCount - tail + at, newCount - tail + at};
}

NodeRowPlan::Kept NodeRowPlan::LineUp(const std::vector<std::uint64_t>& stored, const std::vector<std::uint64_t>& now)
{
    const std::size_t oldCount = stored.size();
    const std::size_t newCount = now.size();
    std::size_t head = 0;
    while (head < oldCount && head < newCount && stored[head] == now[head]) ++head;
    std::size_t tail = 0;
    while (tail < oldCount - head && tail < newCount - head && stored[oldCount - 1 - tail] == now[newCount - 1 - tail])
        ++tail;
    Kept kept;
    kept.head = head;
    kept.tail = tail;
    kept.storedCount = oldCount;
    kept.newCount = newCount;

    // Rows only added or only removed between them have nothing to match.
    const bool both = head + tail < oldCount && head + tail < newCount;
    const Digested oldUnique = both ? UniqueRows(stored, head, oldCount - tail) : Digested{};
    const Digested newUnique = both ? UniqueRows(now, head, newCount - tail) : Digested{};
    Pairs matched;
    for (std::size_t o = 0, n = 0; o < oldUnique.size() && n < newUnique.size();) {
        if (oldUnique[o].first < newUnique[n].first)
            ++o;
        else if (newUnique[n].first < oldUnique[o].first)
            ++n;
        else
            matched.emplace_back(oldUnique[o++].second, newUnique[n++].second);
    }
    std::sort(matched.begin(), matched.end());

    std::size_t o = head;
    std::size_t n = head;
    // The alike rows after the last kept one and before the next, up to it.
    auto upTo = [&](std::size_t nextOld, std::size_t nextNew) {
        while (o < nextOld && n < nextNew && stored[o] == now[n]) kept.between.emplace_back(o++, n++);
        std::size_t backOld = nextOld;
        std::size_t backNew = nextNew;
        while (backOld > o && backNew > n && stored[backOld - 1] == now[backNew - 1]) {
            --backOld;
            --backNew;
        }
        for (; backOld < nextOld; ++backOld, ++backNew) kept.between.emplace_back(backOld, backNew);
    };
    for (const auto& [nextOld, nextNew] : LongestRising(matched)) {
        upTo(nextOld, nextNew);
        kept.between.emplace_back(nextOld, nextNew);
        o = nextOld + 1;
        n = nextNew + 1;
    }
    upTo(oldCount - tail, newCount - tail);
    return kept;
}

bool NodeRowPlan::Make(const std::vector<std::int64_t>& storedRowids, const std::vector<std::uint64_t>& storedDigests,
                       const std::vector<std::uint64_t>& newDigests, Rows& rows)
{
    m_storedRowids = &storedRowids;
    m_storedDigests = &storedDigests;
    m_newDigests = &newDigests;
    m_deletes.clear();
    m_updates.clear();
    m_inserts.clear();
    m_rowids.assign(newDigests.size(), 0);
    const Kept kept = LineUp(storedDigests, newDigests);
    std::size_t storedBegin = 0;
    std::size_t newBegin = 0;
    std::optional<std::int64_t> left;
    for (std::size_t next = 0;;) {
        // The gap up to the next kept row; where it has no room, the kept rows after it are
        // written with it, twice as many each time, and where that would write more of them than
        // it adds and kMostRewritten, all of them: the rows there are too close to leave room.
        std::size_t taken = 0;
        std::size_t right = next;
        for (;;) {
            right = taken > kept.size() - next ? kept.size() : next + taken;
            const bool atEnd = right >= kept.size();
            const Gap gap{storedBegin,
                          atEnd ? storedRowids.size() : kept[right].first,
                          newBegin,
                          atEnd ? newDigests.size() : kept[right].second,
                          left,
                          atEnd ? std::nullopt : std::optional<std::int64_t>(storedRowids[kept[right].first])};
            const std::size_t reused = gap.storedEnd - gap.storedBegin;
            const std::size_t wanted = gap.newEnd - gap.newBegin;
            // Rows too close to give room (a store whose rowids were made dense) up to the map's
            // end: its rows from the gap on are written afresh after the table's rows, spread
            // out again, so that the next save finds room.
            const bool respread = atEnd && right > next && wanted > 0;
            if (wanted <= reused && !respread) {
                Fill(gap, {}, true);
                break;
            }
            bool ok = true;
            const auto fresh = FreshRowids(gap, respread ? wanted : wanted - reused, rows, ok);
            if (!ok) return false;
            if (fresh) {
                Fill(gap, *fresh, !respread);
                break;
            }
            if (atEnd) return Afresh(rows);  // no rowid left above the map's rows
            taken = taken == 0 ? 1 : 2 * taken;
            if (taken > std::max(kMostRewritten, wanted)) taken = kept.size();
        }
        if (right >= kept.size()) return true;
        const auto [storedAt, newAt] = kept[right];
        m_rowids[newAt] = storedRowids[storedAt];
        left = storedRowids[storedAt];
        storedBegin = storedAt + 1;
        newBegin = newAt + 1;
        next = right + 1;
    }
}

std::optional<std::vector<std::int64_t>> NodeRowPlan::FreshRowids(const Gap& gap, std::size_t count, Rows& rows,
                                                                  bool& ok)
{
    const std::vector<std::int64_t>& stored = *m_storedRowids;
    const auto reusedBegin = stored.begin() + static_cast<std::ptrdiff_t>(gap.storedBegin);
    const auto reusedEnd = stored.begin() + static_cast<std::ptrdiff_t>(gap.storedEnd);
    const auto wanted = static_cast<std::int64_t>(count);
    if (!gap.right) {
        std::vector<std::int64_t> fresh;
        fresh.reserve(count);
        // At the map's end: after its last row, spread below the next row of the table where
        // there is room, else after the table's last row.
        std::int64_t from = std::max(gap.left.value_or(0), reusedBegin == reusedEnd ? 0 : *(reusedEnd - 1));
        std::int64_t step = kRowidStride;
        std::optional<std::int64_t> after;
        if (!rows.RowAfter(from, after)) return ok = false, std::nullopt;
        if (after && Between(from, *after) >= wanted) {
            step = std::min(step, Spread(Between(from, *after), wanted));
        } else if (after) {
            std::optional<std::int64_t> last;
            if (!rows.LastRow(last)) return ok = false, std::nullopt;
            from = std::max(from, last.value_or(from));
        }
        // The rowids above `from` (rows at negative rowids have more of them than an int64 holds).
        const std::int64_t most = std::numeric_limits<std::int64_t>::max();
        const std::int64_t above = from < 0 ? most : most - from;
        if (above / wanted < step) step = above / wanted;
        if (step < 1) return std::nullopt;  // no rowid left above the table's rows
        for (std::int64_t k = 1; k <= wanted; ++k) fresh.push_back(from + step * k);
        return fresh;
    }
    // Between the kept rows around the gap (or, before the map's first kept row, the row of the
    // table before the map's first row), leaving out other rows there and the gap's stored rows,
    // which are reused.
    std::int64_t low = 0;
    if (gap.left) {
        low = *gap.left;
    } else {
        std::optional<std::int64_t> before;
        if (!rows.RowBefore(stored.front(), before)) return ok = false, std::nullopt;
        low = before.value_or(0);
    }
    const std::int64_t high = *gap.right;
    const auto reused = static_cast<std::int64_t>(gap.storedEnd - gap.storedBegin);
    if (Between(low, high) - reused < wanted) return std::nullopt;
    std::vector<std::int64_t> others;
    if (!rows.OthersBetween(low, high, others)) return ok = false, std::nullopt;
    std::vector<std::int64_t> taken;
    taken.reserve(others.size() + static_cast<std::size_t>(reused));
    std::merge(reusedBegin, reusedEnd, others.begin(), others.end(), std::back_inserter(taken));
    return SpreadAmong(low, high, taken, wanted);
}

bool NodeRowPlan::Afresh(Rows& rows)
{
    m_deletes = *m_storedRowids;
    m_updates.clear();
    m_inserts.clear();
    const std::size_t count = m_newDigests->size();
    if (count == 0) return true;
    const auto wanted = static_cast<std::int64_t>(count);
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    // Below the table's first row, spread as rows added at a map's end are, where there is room:
    // the map's rows stay together.
    std::optional<std::int64_t> first;
    if (!rows.FirstRow(first)) return false;
    const std::int64_t top = first ? *first : 1;
    const std::int64_t below = Between(kLeast, top);
    std::vector<std::int64_t> fresh;
    if (below >= wanted) {
        // The lowest is top - step * wanted, above kLeast as step * wanted <= below.
        const std::int64_t step = std::min(kRowidStride, below / wanted);
        fresh.reserve(count);
        for (std::int64_t k = wanted; k >= 1; --k) fresh.push_back(top - step * k);
    } else {
        // Else wherever the table's other rows leave rowids free (the map's own rows go).
        std::vector<std::int64_t> others;
        if (!rows.OthersBetween(kLeast, kMost, others)) return false;
        auto among = SpreadAmong(kLeast, kMost, others, wanted);
        if (!among) return false;  // the other rows leave fewer rowids than the map has rows
        fresh = std::move(*among);
    }
    for (std::size_t at = 0; at < count; ++at) {
        m_rowids[at] = fresh[at];
        m_inserts.push_back(at);
    }
    return true;
}

// The gap's new rows take its stored rows' rowids first (written over where their values differ)
// and the fresh ones after, all in rising order; stored rows left over are deleted. Without
// `reuse` every stored row of the gap is deleted and the new rows all take fresh rowids.
void NodeRowPlan::Fill(const Gap& gap, const std::vector<std::int64_t>& fresh, bool reuse)
{
    const std::vector<std::int64_t>& stored = *m_storedRowids;
    const std::size_t reused = reuse ? gap.storedEnd - gap.storedBegin : 0;
    const std::size_t wanted = gap.newEnd - gap.newBegin;
    if (!reuse) m_deletes.insert(m_deletes.end(), stored.begin() + static_cast<std::ptrdiff_t>(gap.storedBegin),
                                 stored.begin() + static_cast<std::ptrdiff_t>(gap.storedEnd));
    auto place = [&](std::size_t storedAt, std::size_t newAt) {
        m_rowids[newAt] = stored[storedAt];
        if ((*m_storedDigests)[storedAt] != (*m_newDigests)[newAt]) m_updates.push_back(newAt);
    };
    if (wanted <= reused) {
        // Spread over the stored rows, so that the room they leave is spread too.
        std::size_t next = 0;
        for (std::size_t at = 0; at < reused; ++at) {
            if (next < wanted && at == next * reused / wanted) {
                place(gap.storedBegin + at, gap.newBegin + next++);
                continue;
            }
            m_deletes.push_back(stored[gap.storedBegin + at]);
        }
        return;
    }
    m_inserts.reserve(m_inserts.size() + fresh.size());
    std::size_t storedAt = gap.storedBegin;
    std::size_t freshAt = 0;
    for (std::size_t newAt = gap.newBegin; newAt < gap.newEnd; ++newAt) {
        if (storedAt < gap.storedBegin + reused && (freshAt >= fresh.size() || stored[storedAt] < fresh[freshAt])) {
            place(storedAt++, newAt);
            continue;
        }
        m_rowids[newAt] = fresh[freshAt++];
        m_inserts.push_back(newAt);
    }
}
