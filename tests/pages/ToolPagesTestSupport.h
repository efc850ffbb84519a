#pragma once
// The tool pages on a real store: each test runs in its own folder under the build's test
// output, with a fresh store made the way the program makes it, local time pinned to UTC and
// "now" pinned to noon of 18 March 2026 (a Wednesday).
#include "PagesTestSupport.h"

#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <ctime>
#include <string>
#include <vector>

namespace pagestest {

// 2026-03-18 12:00:00 UTC.
constexpr std::int64_t kNow = 1773835200;
constexpr std::int64_t kDay = 86400;
// Midnight of a day of March 2026 (UTC).
constexpr std::int64_t March(int day) { return kNow - 12 * 3600 + (day - 18) * kDay; }

class ToolStoreMaker : public CTextDataBaseCore {
public:
    void InsertTreeItem(int, int, const CString&, int, int) override {}
};

// One library row; the columns the pages read.
struct Item {
    int sid = 0;
    std::string name;  // UTF-8
    std::int64_t date = kNow;
    int stree = 9;
    int slist = 0;
    int spid = 1;
    int concern = 0;
    int priority = 0;
    int state = 0;
    std::string password = {};
    int percent = 0;
    std::string resource = {};
    std::string text = {};
};

class ToolPagesTest : public PagesTest {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::absolute(OutFolder(std::string(info->test_suite_name()) + "." + info->name()));
        shots = std::filesystem::absolute(folder.parent_path() / "tool-page-shots");
        std::filesystem::create_directories(shots);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        setenv("BRELLIX_PROFILE", (folder / "profile.ini").c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        store::ReloadStorePassword();
        backend.SetWallClock(kNow * 1000);
        ToolStoreMaker maker;
        maker.OpenDatabase();
        ASSERT_EQ(maker.OpenProblem(), store::StoreProblem::None);
        PagesTest::SetUp();
    }
    void TearDown() override
    {
        modal::SetEnterHook(nullptr);
        PagesTest::TearDown();
        store::ReloadStorePassword();
        std::filesystem::current_path(previous);
    }

    static void Add(const Item& item)
    {
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sdate, sname, stree, slist, sconcern, scolor, sstate, "
                              "spass, spercent, sresource, stxt) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                              {item.sid, item.spid, static_cast<long long>(item.date), codepage::Utf8ToGbk(item.name),
                               item.stree, item.slist, item.concern, item.priority, item.state,
                               codepage::Utf8ToGbk(item.password), item.percent, codepage::Utf8ToGbk(item.resource),
                               codepage::Utf8ToGbk(item.text)}));
    }
    // The UTF-8 texts of the first column of `sql`'s rows, checked through the store's Query.
    static std::vector<std::string> Column(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        std::vector<std::string> values;
        q.get_result(sql, params);
        while (q.next_row()) {
            const char* text = q.column_text(0);
            values.push_back(codepage::GbkToUtf8(text ? text : ""));
        }
        q.release_result();
        return values;
    }
    static int Count(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        return q.get_int(sql, params);
    }
    void Shot(HWND window, const std::string& name)
    {
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        backend.RunUntilIdle();
        EXPECT_TRUE(headless::SaveWindowPng(window, (shots / (name + ".png")).string()));
    }

    std::filesystem::path folder;
    std::filesystem::path shots;
    std::filesystem::path previous;
};

} // namespace pagestest
