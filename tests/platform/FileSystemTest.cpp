// Paths the system hands over with characters code page 936 lacks, folder listings,
// attributes and the current folder, all on real files in a scratch folder.
#include "platform/base/CodePage.h"
#include "platform/base/FileFind.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LastError.h"
#include "platform/base/Profile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// UTF-8 names: "Übersicht.mm" and the home folder "jörg" have no code-page form.
const std::string kUbersicht = "\xC3\x9C" "bersicht.mm";
const std::string kJorg = "j\xC3\xB6rg";

class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* out = std::getenv("BRELLIX_TEST_OUT");
        m_native = std::string(out ? out : "/tmp") + "/files-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + m_native + "'").c_str());
        ASSERT_TRUE(files::MakeFolders(m_native));
        m_gbk = files::FromNativePath(m_native);
    }
    void TearDown() override { std::system(("rm -rf '" + m_native + "'").c_str()); }

    void Write(const std::string& nativeName, const std::string& text)
    {
        std::ofstream(m_native + "/" + nativeName, std::ios::binary) << text;
    }
    static std::string Read(const std::string& nativePath)
    {
        return files::ReadAll(nativePath).value_or("<missing>");
    }

    std::string m_native;  // UTF-8
    std::string m_gbk;     // as the program names it
};

std::vector<std::string> List(const std::string& pattern, std::vector<DWORD>* attributes = nullptr)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(data.cFileName);
        if (attributes)
            attributes->push_back(data.dwFileAttributes);
    } while (FindNextFile(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
}

} // namespace

TEST_F(ScratchFolder, PathsFromTheSystemShowQuestionMarksYetOpenTheRightFiles)
{
    Write(kUbersicht, "map");
    ::mkdir((m_native + "/" + kJorg).c_str(), 0755);
    Write(kJorg + "/notes.txt", "home");

    // A dialog hands over the file: the program sees '?' and opens the file through it.
    const std::string file = files::FromNativePath(m_native + "/" + kUbersicht);
    EXPECT_EQ(file, m_gbk + "/?bersicht.mm");
    EXPECT_EQ(files::NativePath(file), m_native + "/" + kUbersicht);
    EXPECT_EQ(Read(files::NativePath(file)), "map");
    EXPECT_TRUE(PathFileExists(file.c_str()));

    // A remembered folder: names the program appends (with either separator) still resolve,
    // and so does a name the program makes from the chosen one.
    const std::string home = files::FromNativePath(m_native + "/" + kJorg);
    EXPECT_EQ(home, m_gbk + "/j?rg");
    EXPECT_EQ(Read(files::NativePath(home + "\\notes.txt")), "home");
    const std::string saved = home + "/new.mm";
    ASSERT_TRUE(files::WriteAtomically(files::NativePath(saved), "saved"));
    EXPECT_EQ(Read(m_native + "/" + kJorg + "/new.mm"), "saved");
    ASSERT_TRUE(CreateDirectory((home + "/sub").c_str(), nullptr));
    EXPECT_EQ(GetFileAttributes((home + "/sub").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    ASSERT_TRUE(MoveFile(saved.c_str(), (home + "/sub/moved.mm").c_str()));
    EXPECT_EQ(Read(m_native + "/" + kJorg + "/sub/moved.mm"), "saved");
    EXPECT_TRUE(DeleteFile((home + "/sub/moved.mm").c_str()));
    EXPECT_FALSE(PathFileExists((home + "/sub/moved.mm").c_str()));

    // Exact names are untouched, and a '?' nobody handed out stays a '?'.
    const std::string chinese = m_native + "/\xE5\x9B\xBE.mm";  // "图.mm"
    EXPECT_EQ(files::NativePath(files::FromNativePath(chinese)), chinese);
    EXPECT_TRUE(files::HasExactForm(chinese));
    EXPECT_FALSE(files::HasExactForm(m_native + "/" + kUbersicht));
    EXPECT_EQ(files::NativePath(m_gbk + "/x?y"), m_native + "/x?y");
}

TEST_F(ScratchFolder, ProfileLandsInAHomeFolderWithoutACodePageForm)
{
    const std::string config = m_native + "/" + kJorg + "/.config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::unsetenv("BRELLIX_PROFILE");
    const CString path = profile::AppProfilePath();
    EXPECT_NE(path.Find("j?rg"), -1);
    ASSERT_TRUE(files::MakeFolders(files::NativePath(path.Left(path.ReverseFind('/')).GetString())));
    EXPECT_TRUE(profile::WriteString("Main", "Folder", "x"));
    EXPECT_EQ(profile::GetString("Main", "Folder", ""), CString("x"));
    EXPECT_TRUE(files::ReadAll(config + "/brellix/brellix.ini").has_value());
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ScratchFolder, ListingsSortNamesMatchPatternsAndCarryNamesWithoutACodePageForm)
{
    Write("b.txx", "1");
    Write("A.TXX", "12");
    Write("\xE5\x9B\xBE.txx", "123");  // "图.txx"
    Write("c.txt", "");
    Write(kUbersicht, "map");
    Write("\xC3\x89" "bersicht.mm", "other");  // reads the same as "Übersicht.mm": only one is handed out
    Write(".hidden", "");
    ::mkdir((m_native + "/dir").c_str(), 0755);
    Write("ro.txx", "");
    ::chmod((m_native + "/ro.txx").c_str(), 0444);

    struct Case {
        std::string pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"/*.txx", {"A.TXX", "b.txx", "ro.txx", Gbk("图.txx").GetString()}},
        {"\\*.TXX", {"A.TXX", "b.txx", "ro.txx", Gbk("图.txx").GetString()}},
        {"/?.txx", {"A.TXX", "b.txx", Gbk("图.txx").GetString()}},
        {"/d*", {"dir"}},
        {"/nothing*", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List(m_gbk + c.pattern), c.names) << c.pattern;

    std::vector<DWORD> attributes;
    const std::vector<std::string> all = List(m_gbk + "/*", &attributes);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front(), ".hidden");
    EXPECT_EQ(attributes.front(), FILE_ATTRIBUTE_HIDDEN);
    const auto at = [&](const std::string& name) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == name)
                return attributes[i];
        }
        return INVALID_FILE_ATTRIBUTES;
    };
    EXPECT_EQ(at("dir"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(at("ro.txx"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(at("b.txx"), FILE_ATTRIBUTE_NORMAL);
    // The listed '?' name joined to its folder opens the first of the two files.
    ASSERT_NE(at("?bersicht.mm"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Read(files::NativePath(m_gbk + "\\?bersicht.mm")), "other");  // "É" sorts before "Ü"

    // Missing folders and files.
    EXPECT_EQ(FindFirstFile((m_gbk + "/missing/*").c_str(), nullptr), INVALID_HANDLE_VALUE);
    WIN32_FIND_DATA data;
    EXPECT_EQ(FindFirstFile((m_gbk + "/missing/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributes((m_gbk + "/missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Files are read whole whatever their size: a large one read straight into its text, an empty
// one, and one whose size the system does not know beforehand (a /proc file says 0).
TEST_F(ScratchFolder, ReadAllReadsFilesWholeWhateverTheirSize)
{
    std::string large(5 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + (i * 7919 % 26));
    Write("large.bin", large);
    Write("empty.bin", "");
    Write("short.txt", "short");
    EXPECT_TRUE(Read(m_native + "/large.bin") == large);
    EXPECT_EQ(Read(m_native + "/empty.bin"), "");
    EXPECT_EQ(Read(m_native + "/short.txt"), "short");
    EXPECT_EQ(Read(m_native + "/none.txt"), "<missing>");
    const std::string status = Read("/proc/self/status");
    EXPECT_NE(status.find("Pid:"), std::string::npos);
}
