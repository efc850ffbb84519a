// Page writes joined into runs: pages that follow one another with the same tag, up or down the
// file, go out in one write, in the file's order and byte for byte; a page elsewhere, one that
// turns the run's way, one with another tag, a full run and a flush each end the run; a failed
// write is reported to the call that made it and drops the run.
#include "store/PageWriteRun.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kRunPageSize = 16;
constexpr int kRunMostPages = 4;

// One write the run made: where, how many pages, with which tag, and the first byte of each page.
struct Write {
    std::int64_t offset;
    int pages;
    int tag;
    std::vector<unsigned char> firsts;
    bool operator==(const Write&) const = default;
};

// A page whose bytes all hold `mark`.
std::vector<unsigned char> MarkedPage(unsigned char mark) { return std::vector<unsigned char>(kRunPageSize, mark); }

struct Added {
    std::int64_t page;  // the offset in pages
    int tag;
};

struct RunCase {
    const char* what;
    std::vector<Added> added;
    std::vector<Write> writes;  // after a last flush
};

class PageWriteRunCases : public testing::TestWithParam<RunCase> {};

TEST_P(PageWriteRunCases, WritesThePagesAddedInRunsThatFollowOneAnother)
{
    std::vector<Write> writes;
    PageWriteRun run(kRunPageSize, kRunMostPages, [&](unsigned char* bytes, int pages, std::int64_t offset, int tag) {
        Write write{offset, pages, tag, {}};
        for (int i = 0; i < pages; ++i) write.firsts.push_back(bytes[i * kRunPageSize]);
        writes.push_back(write);
        return SQLITE_OK;
    });
    for (const Added& added : GetParam().added)
        ASSERT_EQ(run.Add(MarkedPage(static_cast<unsigned char>(added.page)).data(), added.page * kRunPageSize, added.tag), SQLITE_OK);
    ASSERT_EQ(run.Flush(), SQLITE_OK);
    EXPECT_EQ(writes, GetParam().writes);
    EXPECT_EQ(run.Flush(), SQLITE_OK);
    EXPECT_EQ(writes.size(), GetParam().writes.size()) << "a second flush wrote the run again";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PageWriteRunCases,
    testing::Values(RunCase{"none", {}, {}},
                    RunCase{"one run", {{3, 0}, {4, 0}, {5, 0}}, {{3 * kRunPageSize, 3, 0, {3, 4, 5}}}},
                    RunCase{"a gap", {{3, 0}, {5, 0}}, {{3 * kRunPageSize, 1, 0, {3}}, {5 * kRunPageSize, 1, 0, {5}}}},
                    RunCase{"backwards", {{5, 0}, {4, 0}}, {{4 * kRunPageSize, 2, 0, {4, 5}}}},
                    RunCase{"down the file",
                            {{9, 0}, {8, 0}, {7, 0}, {6, 0}, {5, 0}, {4, 0}},
                            {{6 * kRunPageSize, 4, 0, {6, 7, 8, 9}}, {4 * kRunPageSize, 2, 0, {4, 5}}}},
                    RunCase{"down then up", {{5, 0}, {4, 0}, {6, 0}}, {{4 * kRunPageSize, 2, 0, {4, 5}}, {6 * kRunPageSize, 1, 0, {6}}}},
                    RunCase{"up then down", {{3, 0}, {4, 0}, {2, 0}}, {{3 * kRunPageSize, 2, 0, {3, 4}}, {2 * kRunPageSize, 1, 0, {2}}}},
                    RunCase{"down with another tag", {{5, 0}, {4, 1}}, {{5 * kRunPageSize, 1, 0, {5}}, {4 * kRunPageSize, 1, 1, {4}}}},
                    RunCase{"another tag", {{3, 0}, {4, 1}, {5, 1}}, {{3 * kRunPageSize, 1, 0, {3}}, {4 * kRunPageSize, 2, 1, {4, 5}}}},
                    RunCase{"full runs",
                            {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},
                            {{0, 4, 0, {0, 1, 2, 3}}, {4 * kRunPageSize, 2, 0, {4, 5}}}}),
    [](const testing::TestParamInfo<RunCase>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(PageWriteRun, AFailedWriteIsReportedToTheCallThatMadeItAndTheRunIsLetGo)
{
    int calls = 0;
    int result = SQLITE_IOERR_WRITE;
    PageWriteRun run(kRunPageSize, kRunMostPages, [&](unsigned char*, int, std::int64_t, int) {
        ++calls;
        return result;
    });
    ASSERT_EQ(run.Add(MarkedPage(1).data(), 0, 0), SQLITE_OK);
    // A page elsewhere writes the run first: its failure is this call's.
    EXPECT_EQ(run.Add(MarkedPage(2).data(), 7 * kRunPageSize, 0), SQLITE_IOERR_WRITE);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(run.Flush(), SQLITE_OK) << "the failed run is not written again";
    EXPECT_EQ(calls, 1);

    ASSERT_EQ(run.Add(MarkedPage(3).data(), 0, 0), SQLITE_OK);
    EXPECT_EQ(run.Flush(), SQLITE_IOERR_WRITE);
    result = SQLITE_OK;
    EXPECT_EQ(run.Flush(), SQLITE_OK);
    EXPECT_EQ(calls, 2);
}

} // namespace
