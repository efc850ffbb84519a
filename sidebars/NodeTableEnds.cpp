/*
 * Answers a row plan's questions from three rowids cached by Read: the ends always succeed, and
 * anything asked past them fails.
 */
#include "sidebars/NodeTableEnds.h"

bool NodeTableEnds::Read(NodeRowPlan::Rows& table)
{
    // Stops at the first question the table fails, so the later fields stay unread.
    return table.FirstRow(m_first) && table.LastRow(m_last) && table.RowAfter(0, m_firstAboveZero);
}

bool NodeTableEnds::FirstRow(std::optional<std::int64_t>& first)
{
    first = m_first;
    return true;
}

bool NodeTableEnds::LastRow(std::optional<std::int64_t>& last)
{
    last = m_last;
    return true;
}

bool NodeTableEnds::RowAfter(std::int64_t rowid, std::optional<std::int64_t>& after)
{
    // No row lies between 0 and the first one above it.
    if (rowid < 0 || (m_firstAboveZero && rowid >= *m_firstAboveZero)) return false;
    // With a first rowid above 0 of 7, rowids 0 to 6 get 7 and rowid 7 fails.
    after = m_firstAboveZero;
    return true;
}

bool NodeTableEnds::RowBefore(std::int64_t, std::optional<std::int64_t>&) { return false; }

bool NodeTableEnds::OthersBetween(std::int64_t, std::int64_t, std::vector<std::int64_t>&) { return false; }
