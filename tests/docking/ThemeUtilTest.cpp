// Theme access: without a visual-styles library every call answers 0 and the strip keeps its
// classic look; with one (a fake here) the strip takes the spin-button images only when the
// style gives everything it needs.
#include "TabTestSupport.h"

#include <map>
#include <set>

using namespace tabtest;

namespace {

class FakeStyles : public ThemeLibrary {
public:
    bool active = true;
    int imageCount = 4;
    int glyphType = GT_FONTGLYPH;
    std::set<std::string> missing;  // functions the library lacks
    // Names passed to LoadStyleBitmap, in order, so a case can check which bitmap name the strip
    // derived from the theme's file name.
    std::vector<std::string> bitmapsAsked;
    int opened = 0;
    int closed = 0;

    // A function counts as present unless it is listed in missing; the "no margins function" case
    // depends on this.
    bool Has(const char* function) const override { return !missing.count(function); }
    bool IsThemeActive() override { return active; }
    HTHEME OpenThemeData(HWND, const wchar_t* cls) override
    {
        ++opened;
        return std::wstring(cls) == L"SPIN" ? this : nullptr;
    }
    void CloseThemeData(HTHEME) override { ++closed; }
    // Only the glyph text colour succeeds (0), with red scaled by state: state 3 gives RGB(30, 0,
    // 200). Any other property answers 1, a failure.
    long GetThemeColor(HTHEME, int, int state, int prop, COLORREF* colour) override
    {
        if (prop != TMT_GLYPHTEXTCOLOR)
            return 1;
        *colour = RGB(10 * state, 0, 200);
        return 0;
    }
    // The background type is always an image file; the glyph type comes from glyphType; every
    // other property reads 0.
    long GetThemeEnumValue(HTHEME, int, int, int prop, int* value) override
    {
        *value = prop == TMT_BGTYPE ? BT_IMAGEFILE : prop == TMT_GLYPHTYPE ? glyphType : 0;
        return 0;
    }
    long GetThemeInt(HTHEME, int, int, int prop, int* value) override
    {
        *value = prop == TMT_IMAGECOUNT ? imageCount : 0;
        return 0;
    }
    long GetThemeMargins(HTHEME, int, int, int, MARGINS* m) override
    {
        *m = MARGINS{2, 2, 2, 2};
        return 0;
    }
    // Part 4 gets the left spin image file; every other part gets the right one.
    long GetThemeFilename(HTHEME, int part, int, int, std::string* file) override
    {
        *file = part == 4 ? "Blue\\Spin.Left.bmp" : "Blue\\Spin.Right.bmp";
        return 0;
    }
    long GetCurrentThemeName(std::string* file, std::string*, std::string*) override
    {
        *file = "styles/Blue.msstyles";
        return 0;
    }
    // Builds a 12 x 48 bitmap of four stacked 12 x 12 images, matching the default imageCount of
    // 4. For example, row 30 is row 6 of image 2, so it gets faces[2], while rows 24 and 35 form
    // that image's frame.
    HBITMAP LoadStyleBitmap(const std::string&, const std::string& name) override
    {
        bitmapsAsked.push_back(name);
        // Four 12 x 12 images stacked: each state its own colour, a darker frame.
        std::vector<std::uint32_t> bits(12 * 48);
        const std::uint32_t faces[4] = {0xFFB0C8F0, 0xFF90B0F0, 0xFF5080D0, 0xFFC0C0C0};
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 12; ++x)
                bits[static_cast<std::size_t>(y * 12 + x)] =
                    (x == 0 || x == 11 || y % 12 == 0 || y % 12 == 11) ? 0xFF204080 : faces[y / 12];
        return CreateBitmap(12, 48, 1, 32, bits.data());
    }
};

// Uninstalls the library before the base tear-down, so a fake that lived on a test's stack is not
// left installed for the next test.
class ThemeUtil : public TabTest {
protected:
    void TearDown() override
    {
        CThemeUtil::InstallLibrary(nullptr);
        TabTest::TearDown();
    }
};

// With no library installed, every query returns false or null and leaves its out-parameters alone
// (value stays -1), and the strip stays unthemed.
TEST_F(ThemeUtil, WithoutALibraryEveryCallAnswersZero)
{
    CThemeUtil::InstallLibrary(nullptr);
    CThemeUtil theme;
    MakeStrip(0x708);
    EXPECT_FALSE(theme.OpenThemeData(strip->GetSafeHwnd(), L"SPIN"));
    int value = -1;
    COLORREF colour = 0;
    MARGINS margins;
    std::string file;
    EXPECT_FALSE(theme.GetThemeInt(3, 0, TMT_IMAGECOUNT, &value));
    EXPECT_FALSE(theme.GetThemeEnumValue(3, 0, TMT_BGTYPE, &value));
    EXPECT_FALSE(theme.GetThemeColor(3, 1, TMT_GLYPHTEXTCOLOR, &colour));
    EXPECT_FALSE(theme.GetThemeMargins(3, 0, TMT_SIZINGMARGINS, &margins));
    EXPECT_FALSE(theme.GetThemeFilename(3, 0, TMT_IMAGEFILE, &file));
    EXPECT_FALSE(theme.GetCurrentThemeName(&file, nullptr, nullptr));
    EXPECT_EQ(theme.LoadThemeBitmap("a.bmp"), nullptr);
    EXPECT_EQ(value, -1);
    EXPECT_FALSE(strip->IsThemed());
}

// Each case changes one thing from a complete fake and states whether the strip should still take
// the themed look.
TEST_F(ThemeUtil, StripTakesTheStyleOnlyWhenEverythingIsThere)
{
    struct Case {
        const char* name;
        std::function<void(FakeStyles&)> setup;
        bool themed;
    };
    const Case cases[] = {
        {"complete style", [](FakeStyles&) {}, true},
        {"styles switched off", [](FakeStyles& s) { s.active = false; }, false},
        {"three images", [](FakeStyles& s) { s.imageCount = 3; }, false},
        {"no margins function", [](FakeStyles& s) { s.missing.insert("GetThemeMargins"); }, false},
        {"no glyph", [](FakeStyles& s) { s.glyphType = GT_NONE; }, false},
        {"image glyph", [](FakeStyles& s) { s.glyphType = GT_IMAGEGLYPH; }, true},
    };
    // Each case gets a fresh fake and a fresh strip, so counts and requested names never carry
    // over from one case to the next.
    for (const Case& c : cases) {
        FakeStyles styles;
        c.setup(styles);
        CThemeUtil::InstallLibrary(&styles);
        MakeStrip(0x708);
        AddTabs({"一", "二"});
        EXPECT_EQ(static_cast<bool>(strip->IsThemed()), c.themed) << c.name;
        if (c.themed) {
            // The left image's file "Blue\Spin.Left.bmp" is asked for under a name with its
            // backslash and dot turned into underscores.
            EXPECT_EQ(styles.bitmapsAsked.front(), "Blue_Spin_Left_bmp") << c.name;
            // The case index comes from pointer arithmetic: "image glyph" is case 5 and is saved
            // as strip-themed-5.png.
            Save("strip-themed-" + std::to_string(&c - cases) + ".png");
        }
        // Destroys the strip before comparing the counts, so themes closed during destruction are
        // included.
        strip.reset();
        EXPECT_EQ(styles.opened, styles.closed) << c.name;  // every theme opened is closed again
        CThemeUtil::InstallLibrary(nullptr);
    }
}

} // namespace
