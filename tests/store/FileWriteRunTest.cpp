// Writes joined into runs: writes that each start where the one before ended go out in one
// write, in order and byte for byte; a write elsewhere, one that does not fit beside the run and
// a flush each end the run; one longer than a run is left to the caller, after the run; a failed
// write is reported to the call that made it and drops the run.
#include "store/FileWriteRun.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kJoinCapacity = 16;

// One write the run made: where, and its bytes.
struct JoinedWrite {
    std::int64_t offset;
    std::string bytes;
    bool operator==(const JoinedWrite&) const = default;
};

struct Given {
    std::int64_t offset;
    std::string bytes;
};

struct JoinCase {
    const char* what;
    std::vector<Given> given;
    std::vector<JoinedWrite> writes;  // after a last flush; a write left to the caller is marked "caller:"
};

class FileWriteRunCases : public testing::TestWithParam<JoinCase> {};

TEST_P(FileWriteRunCases, WritesTheBytesGivenInRunsThatFollowOneAnother)
{
    std::vector<JoinedWrite> writes;
    FileWriteRun run(kJoinCapacity, [&](const unsigned char* bytes, int length, std::int64_t offset) {
        writes.push_back({offset, std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))});
        return SQLITE_OK;
    });
    for (const Given& w : GetParam().given) {
        int rc = SQLITE_ERROR;
        unsigned char* at = run.Place(static_cast<int>(w.bytes.size()), w.offset, rc);
        ASSERT_EQ(rc, SQLITE_OK);
        if (at) {
            std::memcpy(at, w.bytes.data(), w.bytes.size());
            continue;
        }
        writes.push_back({w.offset, "caller:" + w.bytes});
    }
    ASSERT_EQ(run.Flush(), SQLITE_OK);
    EXPECT_EQ(writes, GetParam().writes);
    EXPECT_EQ(run.Flush(), SQLITE_OK);
    EXPECT_EQ(writes.size(), GetParam().writes.size()) << "a second flush wrote the run again";
}

INSTANTIATE_TEST_SUITE_P(
    Joins, FileWriteRunCases,
    testing::Values(JoinCase{"none", {}, {}},
                    JoinCase{"records one after another", {{4, "pgno"}, {8, "PAGE"}, {12, "sum"}}, {{4, "pgnoPAGEsum"}}},
                    JoinCase{"a gap", {{0, "ab"}, {3, "cd"}}, {{0, "ab"}, {3, "cd"}}},
                    JoinCase{"over the run", {{0, "abcd"}, {2, "XY"}}, {{0, "abcd"}, {2, "XY"}}},
                    JoinCase{"full", {{0, "0123456789"}, {10, "abcdefgh"}}, {{0, "0123456789"}, {10, "abcdefgh"}}},
                    JoinCase{"exactly full", {{0, "01234567"}, {8, "abcdefgh"}, {16, "z"}}, {{0, "01234567abcdefgh"}, {16, "z"}}},
                    JoinCase{"longer than a run",
                            {{0, "ab"}, {2, "0123456789abcdefXYZ"}, {21, "cd"}},
                            {{0, "ab"}, {2, "caller:0123456789abcdefXYZ"}, {21, "cd"}}}),
    [](const testing::TestParamInfo<JoinCase>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(FileWriteRun, AFailedWriteIsReportedToTheCallThatMadeItAndTheRunIsLetGo)
{
    int calls = 0;
    int result = SQLITE_IOERR_WRITE;
    FileWriteRun run(kJoinCapacity, [&](const unsigned char*, int, std::int64_t) {
        ++calls;
        return result;
    });
    int rc = SQLITE_ERROR;
    ASSERT_NE(run.Place(4, 0, rc), nullptr);
    // A write elsewhere writes the run first: its failure is this call's.
    EXPECT_EQ(run.Place(4, 100, rc), nullptr);
    EXPECT_EQ(rc, SQLITE_IOERR_WRITE);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(run.Flush(), SQLITE_OK) << "the failed run is not written again";
    EXPECT_EQ(calls, 1);

    ASSERT_NE(run.Place(4, 0, rc), nullptr);
    EXPECT_EQ(run.Flush(), SQLITE_IOERR_WRITE);
    result = SQLITE_OK;
    EXPECT_EQ(run.Flush(), SQLITE_OK);
    EXPECT_EQ(calls, 2);
}

} // namespace
