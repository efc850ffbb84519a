#pragma once
// The node-search table as its ends show it: its first and last rowid and its first rowid above
// 0, read from the store beforehand. That is all a plan of the rows of a map with none stored
// asks about the table while room is left at its ends, so such a plan can be made from them on
// a thread that has no connection of its own. A question the ends do not answer (the table's
// rows leave no room at them) fails, and the plan is then made on the store.
#include "sidebars/NodeRowPlan.h"

#include <cstdint>
#include <optional>
#include <vector>

class NodeTableEnds : public NodeRowPlan::Rows {
public:
    // Reads the ends from `table`; false when it could not be read.
    bool Read(NodeRowPlan::Rows& table);

    bool FirstRow(std::optional<std::int64_t>& first) override;
    bool LastRow(std::optional<std::int64_t>& last) override;
    // Answered from 0 up to the first rowid above 0.
    bool RowAfter(std::int64_t rowid, std::optional<std::int64_t>& after) override;
    // Not answered: a map with no rows has no row to look before or to find others beside.
    bool RowBefore(std::int64_t rowid, std::optional<std::int64_t>& before) override;
    bool OthersBetween(std::int64_t low, std::int64_t high, std::vector<std::int64_t>& rowids) override;

private:
    std::optional<std::int64_t> m_first;
    std::optional<std::int64_t> m_last;
    std::optional<std::int64_t> m_firstAboveZero;
};
