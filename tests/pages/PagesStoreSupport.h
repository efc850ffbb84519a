#pragma once
// A page test over a real enciphered store: each test works in its own folder (the store file
// is looked for in the current folder), with its own profile and local time pinned to UTC.
#include "PagesTestSupport.h"

#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <ctime>
#include <filesystem>
#include <string>

namespace pagestest {

// Creates the store's tables and default rows, as start-up does.
class StoreMaker : public CTextDataBaseCore {
public:
    void InsertTreeItem(int, int, const CString&, int, int) override {}
};

class PagesStoreTest : public PagesTest {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::absolute(OutFolder(std::string(info->test_suite_name()) + "." + info->name()));
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        setenv("BRELLIX_PROFILE", (folder_ / "profile.ini").c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        store::ReloadStorePassword();
        StoreMaker maker;
        maker.OpenDatabase();
        PagesTest::SetUp();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        store::ReloadStorePassword();
        std::filesystem::current_path(previous_);
    }

    // Runs a statement with bound values on the store.
    bool Exec(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        return q.execute(sql, params);
    }
    int Int(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        return q.get_int(sql, params);
    }
    // The first column of every row, as UTF-8.
    std::vector<std::string> Texts(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        std::vector<std::string> out;
        if (!q.get_result(sql, params))
            return out;
        while (q.next_row())
            out.push_back(codepage::GbkToUtf8(q.column_text(0)));
        q.release_result();
        return out;
    }
    std::string Text(const char* sql, const SqlParams& params = {})
    {
        const auto texts = Texts(sql, params);
        return texts.empty() ? std::string() : texts.front();
    }

    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

inline CString G(const char* utf8) { return Gbk(utf8); }

} // namespace pagestest
