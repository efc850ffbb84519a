/*
 * Builds file paths under a scratch folder and a fixture folder, and reads or writes whole files
 * as raw bytes or text.
 */
#pragma once
// Paths and whole-file helpers for the spreadsheet tests.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace testfiles {

// A path in the test scratch folder (made on first use).
inline std::string OutPath(const std::string& name)
{
    // With the variable unset, the path is /tmp/spreadsheet/name.
    const char* root = std::getenv("BRELLIX_TEST_OUT");
    // Only this last folder is made, so the root must already exist. The result of mkdir is
    // ignored, so a folder that is already there raises no error.
    std::string folder = std::string(root ? root : "/tmp") + "/spreadsheet";
    ::mkdir(folder.c_str(), 0755);
    return folder + "/" + name;
}

inline std::string FixturePath(const std::string& name)
{
    return std::string(BRELLIX_FIXTURES_DIR) + "/" + name;
}

inline std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty vector rather than failing.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // Truncation replaces any earlier contents. A failed open writes nothing and reports nothing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testfiles
