/*
 * Tests for the two byte streams, a growable memory block (CxMemFile) and a wrapper over a C FILE
 * (CxIOFile). Each memory case is a named lambda in the kMemoryCases table. The parameterised
 * fixture runs one lambda per generated test, named after the case. The file stream tests write
 * real files under the imaging test scratch folder and then check the position, size, ownership
 * and failure results of every call.
 */
#include "ImagingTestSupport.h"
#include "imaging/CxIOFile.h"
#include "imaging/CxMemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The name becomes the generated test's suffix, so it must be unique within the table and use only
// letters, digits and underscores, as gtest requires.
struct StreamCase {
    const char* name;
    std::function<void()> run;
};

// Found by argument-dependent lookup, so gtest prints a failing case as its name instead of the
// raw bytes of the std::function.
void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

// Used as a read-only backing block. The const_cast calls below only satisfy the BYTE*
// constructor, so no case that uses kTen may write through it.
const BYTE kTen[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};

const StreamCase kMemoryCases[] = {
    {"GrowthStepsBy64K",
     [] {
         CxMemFile f;
         ASSERT_TRUE(f.Open());
         EXPECT_EQ(f.Write(kTen, 1, 10), 10u);
         // The capacity grows in 64K steps: 10 bytes need 65536, and 10 + 65536 = 65546 bytes need
         // 131072.
         EXPECT_EQ(f.Capacity(), 65536);
         EXPECT_EQ(f.Size(), 10);
         EXPECT_EQ(f.Tell(), 10);
         std::string block(65536, 'x');
         EXPECT_EQ(f.Write(block.data(), 1, block.size()), block.size());
         EXPECT_EQ(f.Capacity(), 131072);
         EXPECT_EQ(f.Size(), 65546);
     }},
    {"ExactMultipleStillGrowsPastIt",
     [] {
         CxMemFile f;
         f.Open();
         std::string block(65536, 'x');
         // Even a write that ends exactly on 65536 bytes moves the capacity to the next step,
         // 131072.
         EXPECT_EQ(f.Write(block.data(), 65536, 1), 1u);
         EXPECT_EQ(f.Capacity(), 131072);
     }},
    {"ReadReturnsWholeItems",
     [] {
         CxMemFile f(const_cast<BYTE*>(kTen), 10);
         BYTE out[12] = {};
         // Three items of 4 bytes ask for 12 bytes, but only 10 exist. Two whole items are
         // counted, yet all 10 bytes are copied and the position ends at 10.
         EXPECT_EQ(f.Read(out, 4, 3), 2u);
         EXPECT_EQ(f.Tell(), 10);
         EXPECT_TRUE(f.Eof());
         EXPECT_EQ(0, std::memcmp(out, kTen, 10));
         EXPECT_EQ(f.Read(out, 1, 1), 0u);
     }},
    {"SeekClampsAndRejectsOrigins",
     [] {
         CxMemFile f(const_cast<BYTE*>(kTen), 10);
         // A seek before the start clamps to 0, and origin 3 is refused. From the end, 10 - 3 = 7;
         // from the current position, 7 + 2 = 9.
         EXPECT_TRUE(f.Seek(-5, 0));
         EXPECT_EQ(f.Tell(), 0);
         EXPECT_FALSE(f.Seek(0, 3));
         EXPECT_TRUE(f.Seek(-3, 2));
         EXPECT_EQ(f.Tell(), 7);
         EXPECT_TRUE(f.Seek(2, 1));
         EXPECT_EQ(f.Tell(), 9);
         EXPECT_EQ(f.GetC(), '9');
         EXPECT_EQ(f.GetC(), -1);
     }},
    {"GetSStopsAfterNewlineThenFailsAtEnd",
     [] {
         BYTE text[5] = {'a', 'b', '\n', 'c', 'd'};
         CxMemFile f(text, 5);
         char line[10];
         ASSERT_EQ(f.GetS(line, 10), line);
         EXPECT_STREQ(line, "ab\n");
         EXPECT_EQ(f.GetS(line, 10), nullptr);
     }},
    {"GetSWithTinyBufferStoresOnlyTheEnd",
     [] {
         CxMemFile f(const_cast<BYTE*>(kTen), 10);
         char line[1] = {'z'};
         // A one-byte buffer only has room for the terminator, so nothing is consumed and the
         // position stays 0.
         EXPECT_EQ(f.GetS(line, 1), line);
         EXPECT_EQ(line[0], '\0');
         EXPECT_EQ(f.Tell(), 0);
     }},
    {"CallersBlockIsNeitherFreedNorGrown",
     [] {
         BYTE* block = static_cast<BYTE*>(std::malloc(4));
         std::memcpy(block, "abcd", 4);
         {
             // On a caller's block, writes land in place, but growth is refused. GetBuffer returns
             // the same pointer, and destruction leaves the block for the caller to free.
             CxMemFile f(block, 4);
             EXPECT_EQ(f.Write("XY", 1, 2), 2u);  // in place
             EXPECT_EQ(f.Write("12345", 1, 5), 0u);  // would need growth
             EXPECT_EQ(f.GetBuffer(true), block);
         }
         EXPECT_EQ(0, std::memcmp(block, "XYcd", 4));
         std::free(block);
     }},
    {"DetachedBlockOutlivesTheStream",
     [] {
         BYTE* block = nullptr;
         {
             CxMemFile f;
             f.Open();
             f.Write("hello", 1, 5);
             // Detaching hands the malloc'd block to the caller, who must release it with free
             // after the stream is gone.
             block = f.GetBuffer(true);
         }
         EXPECT_EQ(0, std::memcmp(block, "hello", 5));
         std::free(block);
     }},
    {"WriteAfterSeekPastEndZeroFillsTheGap",
     [] {
         CxMemFile f;
         f.Open();
         f.Write("ab", 1, 2);
         // Seeking past the end succeeds, and Error reports 1 while the position lies beyond the
         // data. The next write zero-fills bytes 2 to 5 and clears the error.
         EXPECT_TRUE(f.Seek(6, 0));
         EXPECT_EQ(f.Error(), 1);
         EXPECT_EQ(f.Write("z", 1, 1), 1u);
         EXPECT_EQ(f.Size(), 7);
         EXPECT_EQ(0, std::memcmp(f.GetBuffer(false), "ab\0\0\0\0z", 7));
         EXPECT_EQ(f.Error(), 0);
     }},
    {"PutCGrowsAndExtends",
     [] {
         CxMemFile f;
         f.Open();
         std::string block(65536, 'x');
         f.Write(block.data(), 1, block.size());
         EXPECT_TRUE(f.PutC('!'));
         EXPECT_EQ(f.Size(), 65537);
         EXPECT_EQ(f.Capacity(), 131072);
         EXPECT_TRUE(f.Seek(-1, 2));
         EXPECT_EQ(f.GetC(), '!');
     }},
    {"StreamWithoutBlockFailsEverything",
     [] {
         CxMemFile f;
         BYTE b;
         char line[4];
         EXPECT_EQ(f.Read(&b, 1, 1), 0u);
         EXPECT_EQ(f.Write(&b, 1, 1), 0u);
         EXPECT_FALSE(f.Seek(0, 0));
         // A memory stream with no block reports -1 from Tell, while a file stream with no FILE
         // reports 0 (see below). Their Scanf results also differ, 0 here against -1 there.
         EXPECT_EQ(f.Tell(), -1);
         EXPECT_EQ(f.Size(), -1);
         EXPECT_FALSE(f.Flush());
         EXPECT_TRUE(f.Eof());
         EXPECT_EQ(f.Error(), -1);
         EXPECT_FALSE(f.PutC('a'));
         EXPECT_EQ(f.GetC(), -1);
         EXPECT_EQ(f.GetS(line, 4), nullptr);
         EXPECT_EQ(f.Scanf("%d", &b), 0);
     }},
    {"OpenTwiceAndCloseFrees",
     [] {
         CxMemFile f;
         EXPECT_TRUE(f.Open());
         EXPECT_FALSE(f.Open());
         EXPECT_TRUE(f.Close());
         EXPECT_EQ(f.Size(), -1);
         EXPECT_TRUE(f.Open());
     }},
    {"OverflowingSizesWriteNothing",
     [] {
         CxMemFile f;
         f.Open();
         // Both products overflow: 2^40 times 2^30 exceeds a 64-bit size_t, and 0x7fffffff times 2
         // exceeds the largest position. The last write fails because 0x7ffffffb + 10 passes that
         // limit.
         EXPECT_EQ(f.Write(kTen, size_t(1) << 40, size_t(1) << 30), 0u);
         EXPECT_EQ(f.Write(kTen, 0x7fffffff, 2), 0u);
         EXPECT_TRUE(f.Seek(0x7ffffffb, 0));
         EXPECT_EQ(f.Write(kTen, 1, 10), 0u);  // would end past the largest position
         EXPECT_EQ(f.Size(), 0);
     }},
};

class MemoryStreamCase : public ::testing::TestWithParam<StreamCase> {};

TEST_P(MemoryStreamCase, Behaves)
{
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Table, MemoryStreamCase, ::testing::ValuesIn(kMemoryCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(IOStream, CallersStreamStaysOpen)
{
    std::string path = imagingtest::ScratchFolder() + "/caller.bin";
    FILE* fp = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(fp, nullptr);
    {
        // Wrapping a caller's FILE does not take ownership. Close reports success but leaves fp
        // usable for the fputc and fread that follow.
        CxIOFile f(fp);
        EXPECT_EQ(f.Write("abc", 1, 3), 3u);
        EXPECT_TRUE(f.Close());  // does not close a stream it did not open
    }
    EXPECT_EQ(std::fputc('d', fp), 'd');
    EXPECT_EQ(std::fseek(fp, 0, SEEK_SET), 0);
    char text[5] = {};
    EXPECT_EQ(std::fread(text, 1, 4, fp), 4u);
    EXPECT_STREQ(text, "abcd");
    std::fclose(fp);
}

TEST(IOStream, OpenedStreamIsOwnedAndSizeKeepsThePosition)
{
    std::string path = imagingtest::ScratchFolder() + "/owned.bin";
    CxIOFile f;
    ASSERT_TRUE(f.Open(path.c_str(), "w+b"));
    EXPECT_FALSE(f.Open(path.c_str(), "rb"));
    EXPECT_EQ(f.Write("0123456789", 1, 10), 10u);
    EXPECT_TRUE(f.Seek(3, 0));
    // Size measures the file as 10 bytes without moving the position, which Tell still shows as 3.
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Tell(), 3);
    EXPECT_EQ(f.GetC(), '3');
    // The GetC advanced the position to 4, so PutC overwrites a byte there and the file stays 10
    // bytes long.
    EXPECT_TRUE(f.PutC('x'));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(f.Size(), -1);
    EXPECT_EQ(imagingtest::ReadFile(path).size(), 10u);
}

TEST(IOStream, WithoutStreamEveryCallFails)
{
    CxIOFile f;
    BYTE b = 0;
    char line[4];
    EXPECT_EQ(f.Read(&b, 1, 1), 0u);
    EXPECT_EQ(f.Write(&b, 1, 1), 0u);
    EXPECT_FALSE(f.Seek(0, 0));
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.Size(), -1);
    EXPECT_FALSE(f.Flush());
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Error(), -1);
    EXPECT_FALSE(f.PutC('a'));
    EXPECT_EQ(f.GetC(), -1);
    EXPECT_EQ(f.GetS(line, 4), nullptr);
    // The file stream's Scanf returns -1 here, where the memory stream's returns 0.
    EXPECT_EQ(f.Scanf("%d", &b), -1);
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.Open("/nonexistent-folder/x.bin", "rb"));
}

} // namespace
