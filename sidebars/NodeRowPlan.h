#pragma once
// Where a map's node-search rows go when a save writes them: the new rows are lined up with the
// rows the store holds (by the digests of their values), rows that stay keep their rowids, and
// the rows that changed are written between the rowids of the rows around them. A map's rows are
// read back in rowid order, so their rowids only need to rise through the map; rows written
// afresh leave room (kRowidStride) between their rowids for the rows a later save adds there.
// Where no room is left between two kept rows, the kept rows after them are rewritten too until
// there is room; where that would take too many (rowids made dense, by a VACUUM say) or reaches
// the map's end, the rows from there on are written afresh after the table's rows, spread out
// again. Where no rowid is left above the map's rows and the table's (a row holds the largest),
// all the map's rows are written afresh below the table's first row, or failing that wherever
// the other rows leave rowids free.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class NodeRowPlan {
public:
    // The rowids a run of fresh rows is spread by where nothing limits them.
    static constexpr std::int64_t kRowidStride = 1024;
    // The most kept rows written again to make room for a gap's new rows (more where it adds
    // more); past it, the map's rows from the gap on are written afresh, spread out.
    static constexpr std::size_t kMostRewritten = 256;

    // What the plan asks of the store about rows that are not the map's (rows of other maps, or
    // rows no save of the map would write, such as another sid's). False when the store could not
    // be read.
    class Rows {
    public:
        virtual ~Rows() = default;
        // The rowids of the rows in (low, high) that are not the map's, rising.
        virtual bool OthersBetween(std::int64_t low, std::int64_t high, std::vector<std::int64_t>& rowids) = 0;
        // The first rowid above `rowid` of any row; nothing when there is none.
        virtual bool RowAfter(std::int64_t rowid, std::optional<std::int64_t>& after) = 0;
        // The last rowid below `rowid` of any row; nothing when there is none.
        virtual bool RowBefore(std::int64_t rowid, std::optional<std::int64_t>& before) = 0;
        // The lowest rowid of the table; nothing when it is empty.
        virtual bool FirstRow(std::optional<std::int64_t>& first) = 0;
        // The highest rowid of the table; nothing when it is empty.
        virtual bool LastRow(std::optional<std::int64_t>& last) = 0;
    };

    // Plans the writes that turn the stored rows (their rowids rising, with their digests) into
    // the new rows (their digests, in map order). False when `rows` could not be read or the
    // table's other rows leave fewer rowids free than the map has rows.
    bool Make(const std::vector<std::int64_t>& storedRowids, const std::vector<std::uint64_t>& storedDigests,
              const std::vector<std::uint64_t>& newDigests, Rows& rows);

    // Stored rows to delete, rising.
    const std::vector<std::int64_t>& Deletes() const { return m_deletes; }
    // New rows (indices into them, rising) written over the stored row at their rowid.
    const std::vector<std::size_t>& Updates() const { return m_updates; }
    // New rows (indices, rising) inserted at their rowid.
    const std::vector<std::size_t>& Inserts() const { return m_inserts; }
    // Every new row's rowid once written, in map order (rising).
    const std::vector<std::int64_t>& Rowids() const { return m_rowids; }
    // The same, handed over: the plan keeps none after.
    std::vector<std::int64_t> TakeRowids() { return std::move(m_rowids); }

private:
    struct Gap {
        std::size_t storedBegin, storedEnd;  // stored rows between the kept ones
        std::size_t newBegin, newEnd;        // new rows that go there
        std::optional<std::int64_t> left;    // the kept row before, if any
        std::optional<std::int64_t> right;   // the kept row after, if any
    };
    // The rows that stay as they are, as pairs (stored index, new index), both rising: the first
    // `head` and the last `tail` rows of both lists, and the pairs `between` them (kept apart
    // so that a large map's alike rows take no memory).
    struct Kept {
        std::size_t head = 0;
        std::size_t tail = 0;
        std::size_t storedCount = 0;
        std::size_t newCount = 0;
        std::vector<std::pair<std::size_t, std::size_t>> between;
        std::size_t size() const { return head + between.size() + tail; }
        std::pair<std::size_t, std::size_t> operator[](std::size_t at) const;
    };
    static Kept LineUp(const std::vector<std::uint64_t>& stored, const std::vector<std::uint64_t>& now);
    // Rowids for the gap's new rows beyond the stored rows it reuses, rising; nothing (with `ok`
    // true) when the gap has no room for them.
    std::optional<std::vector<std::int64_t>> FreshRowids(const Gap& gap, std::size_t count, Rows& rows, bool& ok);
    void Fill(const Gap& gap, const std::vector<std::int64_t>& fresh, bool reuse);
    // Plans every stored row deleted and every new row inserted afresh, below the table's first
    // row where there is room, else spread over the rowids the table's other rows leave free.
    bool Afresh(Rows& rows);

    const std::vector<std::int64_t>* m_storedRowids = nullptr;
    const std::vector<std::uint64_t>* m_storedDigests = nullptr;
    const std::vector<std::uint64_t>* m_newDigests = nullptr;
    std::vector<std::int64_t> m_deletes;
    std::vector<std::size_t> m_updates;
    std::vector<std::size_t> m_inserts;
    std::vector<std::int64_t> m_rowids;
};
