// The fixed system answers: version, computer name, error texts and the COM start-up calls; and
// the processors the process may use.
#include "platform/base/CodePage.h"
#include "platform/base/FileFind.h"
#include "platform/base/LastError.h"
#include "platform/base/SystemInfo.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

// GetVersionEx refuses a record whose dwOSVersionInfoSize is still zero, failing with
// ERROR_INSUFFICIENT_BUFFER, and once the size is filled in it reports 6.1 on the NT platform.
TEST(SystemInfo, VersionIsAFixedSixOneAndNeedsItsSize)
{
    OSVERSIONINFO info{};
    EXPECT_FALSE(GetVersionEx(&info));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    // Minor version in the high word and major in the low word: 1 * 65536 + 6 is 0x10006, which
    // clears the 0x10005 threshold.
    EXPECT_GE(info.dwMinorVersion * 65536 + info.dwMajorVersion, 0x10005u);  // the themed-look test passes
}

TEST(SystemInfo, ComputerNameIsTheHostsAndReportsTheSizeItNeeds)
{
    char host[256] = "";
    // gethostname is given one byte less than the zeroed buffer, so the last byte always ends the
    // string.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    DWORD size = 0;
    // A sizing call with a null buffer fails with ERROR_BUFFER_OVERFLOW and sets size to the
    // name's length plus one for the terminator; the successful call below leaves the length
    // without it.
    EXPECT_FALSE(GetComputerName(nullptr, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, std::string(host).size() + 1);
    char buffer[256];
    size = sizeof buffer;
    ASSERT_TRUE(GetComputerName(buffer, &size));
    EXPECT_EQ(std::string(buffer), host);
    EXPECT_EQ(size, std::string(host).size());
}

TEST(SystemInfo, ErrorTextsFromTheSystem)
{
    char buffer[256];
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length = FormatMessage(flags, nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                       buffer, sizeof buffer, nullptr);
    // The system text comes back in the GBK code page with a trailing CR LF, and the returned
    // length counts both.
    EXPECT_EQ(std::string(buffer, length), std::string(Gbk("系统找不到指定的文件。").GetString()) + "\r\n");
    EXPECT_EQ(FormatMessage(flags, nullptr, 999999, 0, buffer, sizeof buffer, nullptr), 0u);  // no text: empty
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // A real code with only a 4-byte buffer fails the same way a too-small GetVersionEx record
    // does, with ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(FormatMessage(flags, nullptr, ERROR_ACCESS_DENIED, 0, buffer, 4, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    char* allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer that
    // receives a LocalAlloc'd text, and LocalFree answers null on success.
    const DWORD n = FormatMessage(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_NO_MORE_FILES, 0,
                                  reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::string(allocated, n), std::string(Gbk("没有更多文件。").GetString()) + "\r\n");
    EXPECT_EQ(LocalFree(allocated), nullptr);

    EXPECT_EQ(OleInitialize(nullptr), 0);
    OleUninitialize();
}

// The usable processors follow the affinity mask the thread runs under (as `taskset -c` sets it
// for a process), not the machine's count.
TEST(SystemInfo, UsableProcessorsFollowTheAffinityMask)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
    const int allowed = CPU_COUNT(&original);
    EXPECT_EQ(UsableProcessorCount(), allowed);

    std::vector<int> cpus;
    // Collects the allowed processor indices in ascending order, stopping once as many as
    // CPU_COUNT reported have been found.
    for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<int>(cpus.size()) < allowed; ++cpu)
        if (CPU_ISSET(cpu, &original))
            cpus.push_back(cpu);
    // Masks of one, two and all but one of the allowed processors.
    for (const std::size_t take : {std::size_t{1}, std::size_t{2}, cpus.size() - 1}) {
        // With one allowed processor, cpus.size() - 1 is 0 and 2 exceeds the list, so only the
        // mask of one runs; with two, the mask of one runs twice.
        if (take == 0 || take > cpus.size())
            continue;
        SCOPED_TRACE("processors allowed: " + std::to_string(take));
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (std::size_t i = 0; i < take; ++i)
            CPU_SET(cpus[i], &narrowed);
        ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
        EXPECT_EQ(UsableProcessorCount(), static_cast<int>(take));
        // Restores the original mask after each take, so every narrowed mask starts from the full
        // set and later tests run unaffected.
        ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
    }
}
