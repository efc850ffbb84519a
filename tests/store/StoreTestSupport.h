#pragma once
// Helpers of the store tests: a private working folder per test (the store lives in the
// current folder), the outside tools (openssl, sqlite3) run through argument vectors, and
// raw file access.
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace storetest {

// The page key of the default store password, as hexadecimal text.
std::string DefaultPageKeyHex();

std::string Hex(const void* data, size_t length);
std::vector<unsigned char> FromHex(const std::string& hex);
std::vector<unsigned char> RandomBytes(size_t length, unsigned seed);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool Contains(const std::string& haystack, const std::string& needle);

struct ToolResult {
    int status = -1;
    std::string out;
};
// Runs a program (found on PATH) with the given arguments, feeding `input` on stdin.
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = "");

// Deciphers every page of an enciphered store with `openssl enc` and the given page key.
std::string DecipherWithOpenssl(const std::string& store, const std::string& keyHex);

// The library rows as the store hands them to the tree pane.
struct TreeRow {
    int sid;
    int spid;
    std::string name;
    int kind;
};

class RecordingLibrary : public CTextDataBaseCore {
public:
    std::vector<TreeRow> rows;

    void InsertTreeItem(int sid, int spid, const CString& name, int kind, int) override
    {
        rows.push_back({sid, spid, name.str(), kind});
    }
};

// Each test runs in a fresh folder under $BRELLIX_TEST_OUT/store, with its own application
// profile and the default store password.
class StoreFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string folder_;

private:
    std::string previous_;
};

} // namespace storetest
