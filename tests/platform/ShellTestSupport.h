#pragma once
// Points the XDG folders, the profile and the registry at a fresh folder of the test's own.
#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace shelltest {

// A UTF-8 literal as code page 936 bytes.
inline std::string G(std::string_view utf8) { return codepage::Utf8ToGbk(utf8); }

inline std::string FreshFolder(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    const std::string dir = std::string(out ? out : "/tmp") + "/shell-" + std::to_string(::getpid()) + "-" + name;
    std::system(("rm -rf '" + dir + "'").c_str());
    files::MakeFolders(dir);
    return dir;
}

class IsolatedHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home = FreshFolder(std::string(info->test_suite_name()) + "." + info->name());
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        setenv("BRELLIX_PROFILE", (home + "/profile.ini").c_str(), 1);
        setenv("BRELLIX_REGISTRY", (home + "/registry.ini").c_str(), 1);
    }
    std::string home;
};

} // namespace shelltest
