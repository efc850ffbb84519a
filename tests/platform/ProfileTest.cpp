/*
 * Tests the INI-file calls and two file helpers against files in a per-process scratch folder.
 * Values are written, replaced and removed with WritePrivateProfileString and read back with
 * GetPrivateProfileInt and GetPrivateProfileString. NativePath is checked for path conversion, and
 * WriteAtomically and ReadAll for byte-exact round trips and for failing in a folder that does not
 * exist.
 */
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Builds a path under BRELLIX_TEST_OUT, or /tmp when that is unset, in a folder named with the
// process id so that parallel runs do not share files. MakeFolders creates the folder before the
// path is returned.
std::string scratchFile(const char* name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::string dir = std::string(out ? out : "/tmp") + "/profile-" + std::to_string(::getpid());
    files::MakeFolders(dir);
    return dir + "/" + name;
}

} // namespace

TEST(Profile, WriteReadReplaceAndRemove)
{
    std::string path = scratchFile("t.ini");
    ::unlink(path.c_str());
    // The file was removed just before, so the default 42 comes back.
    EXPECT_EQ(GetPrivateProfileInt("S", "n", 42, path.c_str()), 42u);
    ASSERT_TRUE(WritePrivateProfileString("S", "n", "7", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("S", "name", "x=y", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("T", "n", "9", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("s", "N", "8", path.c_str()));  // names ignore case
    // The lower-case write replaced S/n, so 8 is read and not 7.
    EXPECT_EQ(GetPrivateProfileInt("S", "n", 0, path.c_str()), 8u);
    EXPECT_EQ(GetPrivateProfileInt("T", "n", 0, path.c_str()), 9u);
    char buffer[4];
    // A 4-byte buffer holds "x=y" and its terminator, and the count excludes the terminator; the
    // line splits at the first '=' only.
    EXPECT_EQ(GetPrivateProfileString("S", "name", "", buffer, sizeof buffer, path.c_str()), 3u);
    EXPECT_STREQ(buffer, "x=y");
    // A null value removes only that key, so the default -1 comes back, read as UINT.
    ASSERT_TRUE(WritePrivateProfileString("S", "n", nullptr, path.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("S", "n", -1, path.c_str()), static_cast<UINT>(-1));
    // A null key removes the whole section: name falls back to "d", length 1, while section T
    // keeps its value.
    ASSERT_TRUE(WritePrivateProfileString("S", nullptr, nullptr, path.c_str()));
    EXPECT_EQ(GetPrivateProfileString("S", "name", "d", buffer, sizeof buffer, path.c_str()), 1u);
    EXPECT_EQ(GetPrivateProfileInt("T", "n", 0, path.c_str()), 9u);
}

TEST(FileSystem, NativePathAndAtomicWrite)
{
    EXPECT_EQ(files::NativePath("a\\b/c"), "a/b/c");
    // The input bytes come out as UTF-8, with the backslash turned into a slash as well.
    EXPECT_EQ(files::NativePath("\xCB\xF9\xD3\xD0\\x"), "所有/x");
    std::string path = scratchFile("w.bin");
    // The length-7 string holds an embedded NUL, so neither the write nor the read may stop at it.
    ASSERT_TRUE(files::WriteAtomically(path, std::string("one\0two", 7)));
    EXPECT_EQ(files::ReadAll(path).value(), std::string("one\0two", 7));
    // Inside a folder that does not exist, writing fails and reading gives no value.
    EXPECT_FALSE(files::WriteAtomically("/nonexistent-folder/x", "data"));
    EXPECT_FALSE(files::ReadAll("/nonexistent-folder/x").has_value());
}
