#pragma once
// The side bars' tests: the headless back end, a private working folder per test holding a
// real enciphered store, and a library pane whose clock is pinned.
#include "../platform/MfcTestSupport.h"

#include "imaging/CxImage.h"
#include "platform/base/CodePage.h"
#include "sidebars/CTextDataBase.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace sidebarstest {

inline std::string G(const char* utf8) { return Gbk(utf8).GetString(); }

inline std::vector<std::string> Lines(std::initializer_list<const char*> utf8)
{
    std::vector<std::string> out;
    for (const char* line : utf8) out.push_back(G(line));
    return out;
}

inline std::string OutFile(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = out ? out : "test-out";
    std::filesystem::create_directories(folder / "sidebars");
    return (folder / "sidebars" / name).string();
}

// `image` encoded as `type`.
inline std::vector<BYTE> Encoded(CxImage& image, DWORD type)
{
    BYTE* block = nullptr;
    LONG size = 0;
    EXPECT_TRUE(image.EncodeToBuffer(block, size, type));
    std::vector<BYTE> bytes(block, block + size);
    CxImage::FreeMemory(block);
    return bytes;
}

// A picture of one colour, encoded as `type`.
inline std::vector<BYTE> SolidPicture(int width, int height, COLORREF colour, DWORD type = CxImageFormat::Png)
{
    CxImage image;
    image.Create(static_cast<DWORD>(width), static_cast<DWORD>(height), 24, type);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixelColor(x, y, colour);
    return Encoded(image, type);
}

class PinnedPane : public CTextDataBase {
public:
    std::int64_t now = 1294999200;  // 2011-01-14 10:00 UTC
protected:
    std::int64_t Now() const override { return now; }
};

class SidebarsTest : public mfctest::MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        const char* out = std::getenv("BRELLIX_TEST_OUT");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Absolute: the test works inside it, so a relative name would stop naming it.
        folder_ = std::filesystem::absolute(std::filesystem::path(out ? out : "test-out") / "sidebars" /
                                            (std::string(info->test_suite_name()) + "." + info->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        setenv("BRELLIX_PROFILE", (folder_ / "profile.ini").c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        store::ReloadStorePassword();
    }
    void TearDown() override
    {
        if (pane.GetSafeHwnd()) pane.DestroyWindow();
        if (parent.GetSafeHwnd()) parent.Detach();
        store::ReloadStorePassword();
        Database::SetLockWait(Database::kDefaultLockWaitMs);
        std::filesystem::current_path(previous_);
        MfcTest::TearDown();
    }

    // How long the store waits for a lock in tests whose second connection holds one on
    // purpose: each refusal they check comes after this instead of the program's 5 s.
    static constexpr int kHeldLockWaitMs = 250;

    // Creates the pane in a parent window and loads the store into it.
    void OpenPane(int width = 260, int height = 420)
    {
        parent.Attach(Parent(width, height));
        ASSERT_TRUE(pane.CreatePane(&parent, CRect(0, 0, width, height), 100));
        pane.OpenDatabase();
        backend.RunUntilIdle();
    }

    // Runs SQL on the store directly, as another program would.
    static bool Sql(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        return q.execute(sql, params);
    }
    static int Int(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        return q.get_int(sql, params);
    }
    static std::string Text(const char* sql, const SqlParams& params = {})
    {
        Database db(store::kStoreFileName);
        Query q(db);
        const char* text = q.get_text(sql, params);
        return text ? text : "";
    }

    // The tree as lines "depth:text", depth first.
    std::vector<std::string> TreeLines()
    {
        std::vector<std::string> lines;
        CTreeCtrl& tree = pane.Tree();
        auto walk = [&](auto& self, HTREEITEM item, int depth) -> void {
            for (; item; item = tree.GetNextSiblingItem(item)) {
                lines.push_back(std::to_string(depth) + ":" + tree.GetItemText(item).GetString());
                self(self, tree.GetChildItem(item), depth + 1);
            }
        };
        walk(walk, tree.GetRootItem(), 0);
        return lines;
    }

    CWnd parent;
    PinnedPane pane;
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};

} // namespace sidebarstest
