// In sanitized builds the programs register their own globals with AddressSanitizer but not the
// records of the undefined-behaviour checks, and carry the undefined-behaviour runtime inside:
// an overrun of a global of ours is still caught, a start registers none of the check records,
// and the undefined-behaviour checks still report and stop the program.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

char g_sanitizedStartTable[13] = "twelve chars";
const char g_sanitizedStartConstant[5] = {'a', 'b', 'c', 'd', 'e'};

struct SanitizedBase {
    virtual ~SanitizedBase() = default;
    virtual int Value() const { return 1; }
};
struct SanitizedLeft : SanitizedBase {
    int left = 2;
};
struct SanitizedRight : SanitizedBase {
    int Value() const override { return 3; }
};

int AddOne(int value)
{
    volatile int copy = value;  // not folded at compile time
    return copy + 1;
}

int LeftOf(SanitizedBase* base)
{
    return static_cast<SanitizedLeft*>(base)->left;
}

std::string OwnProgram()
{
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : std::string();
}

// Runs this program with no test and with AddressSanitizer listing every global it registers.
std::string GlobalsRegisteredAtStart()
{
    const std::string command = "ASAN_OPTIONS=detect_leaks=0:report_globals=2 '" + OwnProgram() +
                                "' --gtest_filter=None.none 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    std::array<char, 65536> chunk;
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), got);
    pclose(pipe);
    return out;
}

} // namespace

TEST(SanitizedStart, OurGlobalsKeepTheirPoisonedMargins)
{
    volatile char* table = g_sanitizedStartTable;
    EXPECT_EQ(__asan_address_is_poisoned(const_cast<char*>(table) + sizeof g_sanitizedStartTable - 1), 0);
    EXPECT_NE(__asan_address_is_poisoned(const_cast<char*>(table) + sizeof g_sanitizedStartTable), 0);
    EXPECT_NE(__asan_address_is_poisoned(g_sanitizedStartConstant + sizeof g_sanitizedStartConstant), 0);
}

TEST(SanitizedStart, AnOverrunOfOurGlobalIsStillReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Through a pointer, so that only the address check sees the overrun.
    const char* volatile table = g_sanitizedStartTable;
    volatile int past = static_cast<int>(sizeof g_sanitizedStartTable);
    EXPECT_DEATH(
        {
            char read = table[past];
            std::printf("%c", read);
        },
        "global-buffer-overflow.*g_sanitizedStartTable|g_sanitizedStartTable.*global-buffer-overflow");
}

TEST(SanitizedStart, UndefinedBehaviourIsStillReportedWithItsKind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::printf("%d", AddOne(2147483647)), "signed integer overflow");
    SanitizedRight right;
    EXPECT_DEATH(std::printf("%d", LeftOf(&right)), "downcast of address .* which does not point to an object of type");
}

TEST(SanitizedStart, AStartRegistersOurGlobalsButNoCheckRecords)
{
    const std::string listed = GlobalsRegisteredAtStart();
    EXPECT_NE(listed.find("Added Global"), std::string::npos) << listed.substr(0, 2000);
    EXPECT_NE(listed.find("name=g_sanitizedStartTable"), std::string::npos);
    EXPECT_NE(listed.find("name=g_sanitizedStartConstant"), std::string::npos);
    EXPECT_EQ(listed.find("Lubsan"), std::string::npos) << listed.substr(0, 2000);
}
#endif
