// The program's resources registered in code: icons, cursors, bitmaps, PNG and data blocks and
// strings, found by id or name through the program's module, loaded at the sizes asked for,
// drawn with their alpha, shown as the cursor, and refused cleanly when missing or of another
// type.
#include "platform/backend/HeadlessBackend.h"
#include "platform/base/CodePage.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Resources.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Icons.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWinApp.h"
#include "platform/window/WinUser.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using resources::Bytes;
using resources::Drawn;
using resources::File;

// Ids of this test's resources, far from the program's own.
constexpr UINT kAlphaIcon = 7001;   // 16x16 PNG: left red, right top half-transparent blue, right bottom clear green
constexpr UINT kSizedIcon = 7002;   // 16x16 red PNG and 32x32 blue PNG
constexpr UINT kDrawnIcon = 7003;   // a disc drawn by code
constexpr UINT kCursor = 7004;      // 16x16 with its hot spot at (4, 8)
constexpr UINT kBitmap = 7005;      // 6x4 opaque, magenta at the bottom left
// A 4x4 bitmap, left half opaque red and right half half-transparent blue.
constexpr UINT kAlphaBitmap = 7006;
// kPngBlock is a 3x3 solid PNG; kDrawnPng is 10x6 and painted black by code.
constexpr UINT kPngBlock = 7007;
constexpr UINT kDrawnPng = 7008;
constexpr UINT kBrokenIcon = 7009;  // bytes that are not a PNG
// kMissing is never registered; kText and kMixedText are strings registered through Gbk.
constexpr UINT kMissing = 7999;
constexpr UINT kText = 7100;
constexpr UINT kMixedText = 7101;

HINSTANCE Program()
{
    return resources::ProgramModule();
}

// Puts a numeric id in a string pointer, the form the resource calls take ids in.
LPCSTR Id(UINT id)
{
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
}

// Encodes width x height pixels, given by argbAt as 0xAARRGGBB with the top row first, through
// libpng's simplified API. The first write, with a null buffer, only reports the size needed; the
// second fills a buffer of that size, and the resize trims it to the bytes actually written.
std::vector<BYTE> MakePng(int width, int height, const std::function<std::uint32_t(int, int)>& argbAt)
{
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = argbAt(x, y);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    // On a little-endian host each 0xAARRGGBB value lies in memory as B, G, R, A bytes.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), width * 4, nullptr));
    std::vector<BYTE> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), width * 4, nullptr));
    out.resize(size);
    return out;
}

std::uint32_t AlphaIconPixel(int x, int y)
{
    if (x < 8)
        return 0xFFFF0000u;                    // opaque red
    return y < 8 ? 0x800000FFu : 0x0000FF00u;  // half-transparent blue, clear green
}

std::vector<BYTE> Solid(int size, std::uint32_t argb)
{
    return MakePng(size, size, [argb](int, int) { return argb; });
}

std::string OutFolder()
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = std::filesystem::path(out ? out : "test-out") / "platform";
    std::filesystem::create_directories(folder);
    return folder.string();
}

void WriteBytes(const std::filesystem::path& path, const std::vector<BYTE>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Width the drawn icon's callback last received, so a test can tell the size it was drawn at.
int g_lastDrawnWidth = 0;

// Runs before every test. Id 7009 gets both a broken icon and a broken bitmap, so each load type
// can be tested for failure.
void RegisterTestResources()
{
    resources::RegisterIcon(kAlphaIcon, {Bytes(MakePng(16, 16, AlphaIconPixel))});
    resources::RegisterIcon(kSizedIcon, {Bytes(Solid(16, 0xFFFF0000u)), Bytes(Solid(32, 0xFF0000FFu))});
    resources::RegisterIcon("AppLogo", {Bytes(Solid(16, 0xFF00FF00u))});
    resources::RegisterIcon(kDrawnIcon, {Drawn({16, 16}, [](HDC dc, int w, int h) {
                                g_lastDrawnWidth = w;
                                HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
                                HGDIOBJ old = SelectObject(dc, brush);
                                SelectObject(dc, GetStockObject(NULL_PEN));
                                Ellipse(dc, 0, 0, w + 1, h + 1);
                                SelectObject(dc, old);
                                DeleteObject(brush);
                            })});
    resources::RegisterCursor(kCursor, Bytes(Solid(16, 0xFF000000u)), {4, 8});
    // Red is x*40 and blue is y*60, so (5,0) gives RGB(200,0,0); only (0,3) is magenta.
    resources::RegisterBitmap(kBitmap, Bytes(MakePng(6, 4, [](int x, int y) {
                                  return x == 0 && y == 3 ? 0xFFFF00FFu : 0xFF000000u | (x * 40 << 16) | (y * 60);
                              })));
    resources::RegisterBitmap(kAlphaBitmap, Bytes(MakePng(4, 4, [](int x, int) { return x < 2 ? 0xFFFF0000u : 0x800000FFu; })));
    resources::RegisterPng(kPngBlock, Bytes(Solid(3, 0xFF112233u)));
    resources::RegisterPng(kDrawnPng, Drawn({10, 6}, [](HDC dc, int w, int h) {
                               RECT r{0, 0, w, h};
                               FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                           }));
    // Four bytes of type "AVI" under id 305.
    resources::RegisterData("AVI", 305u, Bytes({'R', 'I', 'F', 'F'}));
    resources::RegisterIcon(kBrokenIcon, {Bytes({'n', 'o', 't', ' ', 'p', 'n', 'g'})});
    resources::RegisterBitmap(kBrokenIcon, Bytes({'n', 'o', 't'}));
    resources::RegisterString(kText, Gbk("打开文件失败"));
    resources::RegisterString(kMixedText, Gbk("ab打开"));
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestResources(); }
    headless::HeadlessBackend backend;
};

// A 32-bit memory DC over a white bitmap.
class Canvas {
public:
    // Makes a top-down 32-bit DIB section filled with the background. The destructor puts the
    // original object back before deleting, because GDI cannot delete a bitmap still selected into
    // a DC.
    Canvas(int width, int height, COLORREF background = RGB(255, 255, 255))
    {
        BITMAPINFO info = TopDownInfo32(width, height);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_dc = CreateCompatibleDC(nullptr);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all{0, 0, width, height};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC dc() const { return m_dc; }

private:
    HBITMAP m_bitmap = nullptr;
    HDC m_dc = nullptr;
    HGDIOBJ m_old = nullptr;
};

::testing::AssertionResult Near(COLORREF actual, COLORREF expected)
{
    // Each channel may differ by 1, to allow for rounding in alpha blending.
    auto close = [](int a, int b) { return std::abs(a - b) <= 1; };
    if (close(GetRValue(actual), GetRValue(expected)) && close(GetGValue(actual), GetGValue(expected)) &&
        close(GetBValue(actual), GetBValue(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got RGB(" << int(GetRValue(actual)) << ", " << int(GetGValue(actual))
                                         << ", " << int(GetBValue(actual)) << ") want RGB(" << int(GetRValue(expected))
                                         << ", " << int(GetGValue(expected)) << ", " << int(GetBValue(expected)) << ")";
}

std::uint32_t PixelOf(HICON icon, int x, int y)
{
    const auto image = resources::ImageOf(icon);
    // Returns a value none of the expected colours use when the handle has no image.
    return image ? image->pixels.At(x, y) : 0x12345678u;
}

} // namespace

TEST_F(Resources, LoadCallsFindWhatIsRegisteredAndNothingElse)
{
    // A made-up module handle that is not the program's.
    const auto other = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x7700000));
    struct Case {
        const char* what;
        std::function<HANDLE()> load;
        bool found;
    };
    const Case cases[] = {
        {"icon by id from the program", [] { return LoadIcon(Program(), Id(kAlphaIcon)); }, true},
        {"icon by id with a null instance", [] { return LoadIcon(nullptr, Id(kAlphaIcon)); }, true},
        {"icon from another module", [other] { return LoadIcon(other, Id(kAlphaIcon)); }, false},
        {"icon by name, any case", [] { return LoadIcon(Program(), "APPLOGO"); }, true},
        {"icon by \"#id\"", [] { return LoadIcon(Program(), "#7001"); }, true},
        {"icon by a name never registered", [] { return LoadIcon(Program(), "NoSuchIcon"); }, false},
        {"icon id of a bitmap", [] { return LoadIcon(Program(), Id(kBitmap)); }, false},
        {"icon id that is missing", [] { return LoadIcon(Program(), Id(kMissing)); }, false},
        {"icon whose PNG is broken", [] { return LoadIcon(Program(), Id(kBrokenIcon)); }, false},
        {"system icon with a null instance", [] { return LoadIcon(nullptr, IDI_QUESTION); }, true},
        {"system icon id asked of the program", [] { return LoadIcon(Program(), IDI_QUESTION); }, false},
        {"cursor by id", [] { return LoadCursor(Program(), Id(kCursor)); }, true},
        {"cursor id of an icon", [] { return LoadCursor(Program(), Id(kAlphaIcon)); }, false},
        {"system cursor", [] { return LoadCursor(nullptr, IDC_SIZEWE); }, true},
        {"bitmap by id", [] { return LoadBitmap(Program(), Id(kBitmap)); }, true},
        {"bitmap id of an icon", [] { return LoadBitmap(Program(), Id(kAlphaIcon)); }, false},
        {"bitmap whose PNG is broken", [] { return LoadBitmap(Program(), Id(kBrokenIcon)); }, false},
        {"image of an unknown type", [] { return LoadImage(Program(), Id(kBitmap), 7, 0, 0, 0); }, false},
        {"icon of a negative size", [] { return LoadImage(Program(), Id(kSizedIcon), IMAGE_ICON, -1, 16, 0); }, false},
    };
    for (const Case& c : cases) {
        HANDLE handle = c.load();
        EXPECT_EQ(handle != nullptr, c.found) << c.what;
        // Loaded bitmaps belong to the caller and are deleted; icons and cursors are left alone.
        if (handle && GetObjectType(static_cast<HGDIOBJ>(handle)) == OBJ_BITMAP)
            DeleteObject(static_cast<HGDIOBJ>(handle));
    }
    EXPECT_EQ(LoadIcon(Program(), "#7001"), LoadIcon(Program(), Id(kAlphaIcon)));  // one shared handle
    // A system cursor's handle is its numeric id itself.
    EXPECT_EQ(reinterpret_cast<LPCSTR>(LoadCursor(nullptr, IDC_SIZEWE)), IDC_SIZEWE);  // a system cursor is its number
}

TEST_F(Resources, IconSizesPickTheClosestPicture)
{
    struct Case {
        const char* what;
        int cx, cy;
        UINT flags;
        SIZE size;
        std::uint32_t colour;  // red: the 16-pixel picture, blue: the 32-pixel one
    };
    // The registered pictures are 16 (red) and 32 (blue). A request for 24 takes 32 scaled down,
    // 48 takes 32 scaled up, and 8 takes 16.
    const Case cases[] = {
        {"the small size exactly", 16, 16, 0, {16, 16}, 0xFFFF0000u},
        {"the large size exactly", 32, 32, 0, {32, 32}, 0xFF0000FFu},
        {"between: the smallest larger picture, scaled down", 24, 24, 0, {24, 24}, 0xFF0000FFu},
        {"above all: the largest, scaled up", 48, 48, 0, {48, 48}, 0xFF0000FFu},
        {"below all: the smallest", 8, 8, 0, {8, 8}, 0xFFFF0000u},
        {"zero without LR_DEFAULTSIZE: the first picture's own size", 0, 0, 0, {16, 16}, 0xFFFF0000u},
        {"zero with LR_DEFAULTSIZE: the system icon size", 0, 0, LR_DEFAULTSIZE, {32, 32}, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        auto icon = static_cast<HICON>(LoadImage(Program(), Id(kSizedIcon), IMAGE_ICON, c.cx, c.cy, c.flags));
        ASSERT_NE(icon, nullptr) << c.what;
        EXPECT_EQ(IconSize(icon).cx, c.size.cx) << c.what;
        EXPECT_EQ(IconSize(icon).cy, c.size.cy) << c.what;
        EXPECT_EQ(PixelOf(icon, c.size.cx / 2, c.size.cy / 2), c.colour) << c.what;
        EXPECT_TRUE(DestroyIcon(icon)) << c.what;
    }
    EXPECT_EQ(IconSize(LoadIcon(Program(), Id(kSizedIcon))).cx, 32);  // LoadIcon: the system size

    // Icons registered as plain pixels (straight alpha, top row first).
    RegisterIconResource(7010, 2, 1, {0xFF102030u, 0x40FFFFFFu});
    // Read back, 0x40FFFFFF keeps alpha 0x40 with full white, not premultiplied.
    auto pixels = static_cast<HICON>(LoadImage(Program(), Id(7010), IMAGE_ICON, 0, 0, 0));
    EXPECT_EQ(PixelOf(pixels, 0, 0), 0xFF102030u);
    EXPECT_EQ(PixelOf(pixels, 1, 0), 0x40FFFFFFu);
    DestroyIcon(pixels);

    // A drawn icon is drawn at the size asked for, and what it leaves alone is transparent.
    auto drawn = static_cast<HICON>(LoadImage(Program(), Id(kDrawnIcon), IMAGE_ICON, 48, 48, 0));
    // The callback ran at 48, not at the registered 16.
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(g_lastDrawnWidth, 48);
    EXPECT_EQ(PixelOf(drawn, 24, 24), 0xFF008000u);
    // Pixel (0,0) lies outside the disc, so its alpha is 0.
    EXPECT_EQ(PixelOf(drawn, 0, 0) >> 24, 0u);
    DestroyIcon(drawn);
}

TEST_F(Resources, SharedHandlesStayAndOwnedOnesAreFreed)
{
    HICON shared = LoadIcon(Program(), Id(kAlphaIcon));
    ASSERT_NE(shared, nullptr);
    // LR_SHARED at the default size returns the very handle that LoadIcon gave.
    EXPECT_EQ(LoadImage(Program(), Id(kAlphaIcon), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED), shared);
    EXPECT_TRUE(DestroyIcon(shared));
    EXPECT_EQ(IconSize(shared).cx, 32);  // still there

    auto first = static_cast<HICON>(LoadImage(Program(), Id(kAlphaIcon), IMAGE_ICON, 16, 16, 0));
    auto second = static_cast<HICON>(LoadImage(Program(), Id(kAlphaIcon), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(first, nullptr);
    // Without LR_SHARED every load makes a new handle that the caller owns.
    EXPECT_NE(first, second);
    EXPECT_TRUE(DestroyIcon(first));
    EXPECT_EQ(IconSize(first).cx, 0);  // gone
    EXPECT_FALSE(DestroyIcon(first));
    Canvas canvas(20, 20);
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, first, 0, 0, 0, nullptr, DI_NORMAL));
    // System cursors have no pixels here, so drawing one fails.
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, LoadCursor(nullptr, IDC_ARROW), 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_TRUE(DestroyIcon(second));
    EXPECT_TRUE(DestroyCursor(LoadCursor(nullptr, IDC_ARROW)));  // system cursors stay
}

TEST_F(Resources, AlphaIconDrawsByItsFlagsAndSizes)
{
    auto icon = static_cast<HICON>(LoadImage(Program(), Id(kAlphaIcon), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    // halfBlue is alpha 128 blue over white: red and green are 255 * 127 / 255 = 127, and blue
    // stays 255.
    const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255), halfBlue = RGB(127, 127, 255);
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    struct Case {
        const char* what;
        int width, height;
        UINT flags;
        HBRUSH flicker;
        std::vector<Probe> probes;  // drawn at (10, 10)
    };
    // Drawn at (10,10). Scaled to 32, the icon spans 10 to 41, so (41,20) lies in the blue quarter
    // and (42,20) outside it. DI_MASK blackens every visible pixel, including half-transparent
    // ones. DI_IMAGE ignores alpha and shows the clear quarter's green. Grey under half blue gives
    // 200 * 127 / 255 ≈ 100 for red and green and 128 + 100 = 228 for blue, while (30,30) lies
    // beyond the 16-pixel area.
    const Case cases[] = {
        {"own size, blended", 0, 0, DI_NORMAL, nullptr, {{13, 13, red}, {22, 13, halfBlue}, {22, 22, white}}},
        {"scaled to 32", 32, 32, DI_NORMAL, nullptr,
         {{16, 16, red}, {34, 16, halfBlue}, {34, 34, white}, {41, 20, halfBlue}, {42, 20, white}}},
        {"DI_DEFAULTSIZE: 32", 0, 0, DI_NORMAL | DI_DEFAULTSIZE, nullptr, {{34, 16, halfBlue}, {41, 20, halfBlue}}},
        {"mask only: the shape turns black", 0, 0, DI_MASK, nullptr,
         {{13, 13, RGB(0, 0, 0)}, {22, 13, RGB(0, 0, 0)}, {22, 22, white}}},
        {"image only: colours without transparency", 0, 0, DI_IMAGE, nullptr,
         {{13, 13, red}, {22, 13, RGB(0, 0, 255)}, {22, 22, RGB(0, 255, 0)}}},
        {"flicker-free brush under the icon", 0, 0, DI_NORMAL, grey,
         {{13, 13, red}, {22, 13, RGB(100, 100, 228)}, {22, 22, RGB(200, 200, 200)}, {30, 30, white}}},
    };
    for (const Case& c : cases) {
        Canvas canvas(60, 60);
        ASSERT_TRUE(DrawIconEx(canvas.dc(), 10, 10, icon, c.width, c.height, 0, c.flicker, c.flags)) << c.what;
        for (const Probe& p : c.probes)
            EXPECT_TRUE(Near(GetPixel(canvas.dc(), p.x, p.y), p.colour)) << c.what << " at " << p.x << "," << p.y;
    }
    Canvas canvas(60, 60);
    ASSERT_TRUE(DrawIcon(canvas.dc(), 10, 10, icon));  // always the system icon size
    EXPECT_TRUE(Near(GetPixel(canvas.dc(), 41, 20), halfBlue));
    DeleteObject(grey);
    DestroyIcon(icon);
}

TEST_F(Resources, IconInfoGivesMaskColoursAndHotSpot)
{
    auto icon = static_cast<HICON>(LoadImage(Program(), Id(kAlphaIcon), IMAGE_ICON, 16, 16, 0));
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    // An icon's hot spot is its centre: 8 for 16 pixels.
    EXPECT_EQ(info.xHotspot, 8u);
    BITMAP mask{}, colour{};
    ASSERT_EQ(GetObject(info.hbmMask, sizeof mask, &mask), static_cast<int>(sizeof mask));
    ASSERT_EQ(GetObject(info.hbmColor, sizeof colour, &colour), static_cast<int>(sizeof colour));
    EXPECT_EQ(mask.bmBitsPixel, 1);
    EXPECT_EQ(colour.bmBitsPixel, 32);
    EXPECT_EQ(colour.bmWidth, 16);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmMask);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0, 0));         // part of the icon
    EXPECT_EQ(GetPixel(dc, 12, 12), RGB(255, 255, 255));  // transparent
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(icon);

    // A cursor's hot spot follows its scaling: 16x16 with (4, 8), loaded at 32x32.
    ASSERT_TRUE(GetIconInfo(LoadCursor(Program(), Id(kCursor)), &info));
    EXPECT_FALSE(info.fIcon);
    // Loaded at the system size 32, the hot spot doubles from (4,8) to (8,16).
    EXPECT_EQ(info.xHotspot, 8u);
    EXPECT_EQ(info.yHotspot, 16u);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_FALSE(GetIconInfo(LoadCursor(nullptr, IDC_ARROW), &info));  // the desktop draws those
}

TEST_F(Resources, IconsJoinImageLists)
{
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1));
    EXPECT_EQ(list.Add(LoadIcon(nullptr, Id(kAlphaIcon))), 0);  // 32x32, scaled to the list's size
    EXPECT_EQ(list.Add(LoadIcon(nullptr, IDI_HAND)), 1);
    EXPECT_EQ(list.Add(static_cast<HICON>(nullptr)), -1);
    EXPECT_EQ(list.Add(LoadCursor(nullptr, IDC_ARROW)), -1);  // the desktop's cursors have no pixels here
    // The sized icon replaces the hand at index 1, shrunk from its 32-pixel blue picture.
    EXPECT_EQ(list.Replace(1, LoadIcon(nullptr, Id(kSizedIcon))), 1);
    EXPECT_EQ(list.Replace(5, LoadIcon(nullptr, Id(kSizedIcon))), -1);
    EXPECT_EQ(list.GetImageCount(), 2);
    Canvas canvas(40, 20);
    ASSERT_TRUE(ImageList_Draw(list.GetSafeHandle(), 0, canvas.dc(), 0, 0, ILD_TRANSPARENT));
    ASSERT_TRUE(ImageList_Draw(list.GetSafeHandle(), 1, canvas.dc(), 20, 0, ILD_TRANSPARENT));
    EXPECT_TRUE(Near(GetPixel(canvas.dc(), 3, 3), RGB(255, 0, 0)));
    EXPECT_TRUE(Near(GetPixel(canvas.dc(), 12, 3), RGB(127, 127, 255)));
    EXPECT_TRUE(Near(GetPixel(canvas.dc(), 12, 12), RGB(255, 255, 255)));
    // Image 1 is drawn at x=20 and shows the blue picture scaled into 16.
    EXPECT_TRUE(Near(GetPixel(canvas.dc(), 28, 8), RGB(0, 0, 255)));
}

TEST_F(Resources, IconStaticsLoadTheIconTheirTextNames)
{
    controls::RegisterClasses();
    struct Case {
        const char* text;
        HICON icon;
    };
    // "#id" and names in any case resolve like LoadIcon and give the same shared handle; an
    // unknown id or empty text gives no icon.
    const Case cases[] = {
        {"#7001", LoadIcon(nullptr, Id(kAlphaIcon))},
        {"applogo", LoadIcon(nullptr, "AppLogo")},
        {"#7999", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        HWND icon = CreateWindowEx(0, "STATIC", c.text, WS_POPUP | SS_ICON, 0, 0, 32, 32, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(icon, nullptr) << c.text;
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0)), c.icon) << c.text;
        DestroyWindow(icon);
    }
    // A text static keeps its text as text.
    HWND text = CreateWindowEx(0, "STATIC", "#7001", WS_POPUP | SS_LEFT, 0, 0, 32, 32, nullptr, nullptr, nullptr,
                               nullptr);
    EXPECT_EQ(SendMessage(text, STM_GETICON, 0, 0), 0);
    DestroyWindow(text);
}

TEST_F(Resources, BitmapsLoadAsDeviceBitmapsOrDibSections)
{
    HBITMAP plain = LoadBitmap(Program(), Id(kBitmap));
    ASSERT_NE(plain, nullptr);
    BITMAP bm{};
    GetObject(plain, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 6);
    EXPECT_EQ(bm.bmHeight, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, plain);
    // (0,3) is the registered magenta; (5,0) has red 5 * 40 = 200.
    EXPECT_EQ(GetPixel(dc, 0, 3), RGB(255, 0, 255));
    EXPECT_EQ(GetPixel(dc, 5, 0), RGB(200, 0, 0));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(plain);

    struct Case {
        const char* what;
        UINT id;
        int cx, cy;
        UINT flags;
        int bits;
        SIZE size;
    };
    // The opaque bitmap loads as a 24-bit DIB section and the one with alpha as 32-bit; magenta is
    // kept even with LR_LOADTRANSPARENT.
    const Case cases[] = {
        {"the toolbar's way", kBitmap, 0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE, 24, {6, 4}},
        {"LR_LOADTRANSPARENT leaves true colours alone", kBitmap, 0, 0, LR_CREATEDIBSECTION | LR_LOADTRANSPARENT, 24,
         {6, 4}},
        {"stretched", kBitmap, 12, 8, LR_CREATEDIBSECTION, 24, {12, 8}},
        {"with alpha: 32-bit", kAlphaBitmap, 0, 0, LR_CREATEDIBSECTION, 32, {4, 4}},
    };
    for (const Case& c : cases) {
        auto bitmap = static_cast<HBITMAP>(LoadImage(Program(), Id(c.id), IMAGE_BITMAP, c.cx, c.cy, c.flags));
        ASSERT_NE(bitmap, nullptr) << c.what;
        DIBSECTION section{};
        ASSERT_EQ(GetObject(bitmap, sizeof section, &section), static_cast<int>(sizeof section)) << c.what;
        EXPECT_EQ(section.dsBmih.biBitCount, c.bits) << c.what;
        EXPECT_EQ(section.dsBm.bmWidth, c.size.cx) << c.what;
        EXPECT_EQ(section.dsBmih.biHeight, c.size.cy) << c.what;  // positive: bottom-up
        if (c.id == kBitmap) {
            // The first bytes of the bits are the bottom-left pixel (blue, green, red): the key colour.
            const auto* first = static_cast<const BYTE*>(section.dsBm.bmBits);
            EXPECT_EQ(first[0], 0xFF) << c.what;
            EXPECT_EQ(first[1], 0x00) << c.what;
            EXPECT_EQ(first[2], 0xFF) << c.what;
        }
        DeleteObject(bitmap);
    }

    CBitmap wrapped;
    EXPECT_TRUE(wrapped.LoadBitmap(kBitmap));
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(kMissing));
    EXPECT_EQ(static_cast<HBITMAP>(missing), nullptr);
}

TEST_F(Resources, BlocksComeAsBytes)
{
    const std::vector<BYTE> png = Solid(3, 0xFF112233u);
    HRSRC block = FindResource(nullptr, Id(kPngBlock), "png");  // type names ignore case
    ASSERT_NE(block, nullptr);
    // The block holds the registered PNG bytes unchanged, with the same length and content.
    ASSERT_EQ(SizeofResource(nullptr, block), png.size());
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, block)), png.data(), png.size()), 0);

    // A drawn PNG resource is encoded at its natural size.
    HRSRC drawn = FindResource(Program(), Id(kDrawnPng), "PNG");
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(Program(), drawn)));
    ASSERT_NE(bytes, nullptr);
    // Decoded back so the drawn content can be checked.
    const auto decoded = resources::DecodePng(std::vector<BYTE>(bytes, bytes + SizeofResource(Program(), drawn)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 10);
    EXPECT_EQ(decoded->height, 6);
    // The centre pixel is the FillRect's opaque black.
    EXPECT_EQ(decoded->At(5, 3), 0xFF000000u);

    HRSRC avi = FindResource(nullptr, Id(305), "AVI");
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, avi), 4u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, avi)), "RIFF", 4), 0);

    // A bitmap gives a packed DIB.
    HRSRC dib = FindResource(nullptr, Id(kBitmap), RT_BITMAP);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, dib)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 6);
    EXPECT_EQ(header->biHeight, 4);
    // The PNG comes back as a packed DIB header with 24 bits per pixel, 6 by 4.
    EXPECT_EQ(header->biBitCount, 24);

    // Names ignore the case of ASCII letters only: a double-byte character whose trail byte
    // looks like a letter keeps it.
    resources::RegisterPng("\xB0\x61x", Bytes({1, 2, 3}));
    EXPECT_NE(FindResource(nullptr, "\xB0\x61X", "PNG"), nullptr);
    // Only the final ASCII letter folds; a different trail byte gives a different name.
    EXPECT_EQ(FindResource(nullptr, "\xB0\x41x", "PNG"), nullptr);

    EXPECT_EQ(FindResource(nullptr, Id(kPngBlock), "AVI"), nullptr);
    EXPECT_EQ(FindResource(nullptr, Id(kMissing), "PNG"), nullptr);
    EXPECT_EQ(FindResource(reinterpret_cast<HMODULE>(0x7700000), Id(kPngBlock), "PNG"), nullptr);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    HGLOBAL foreign = GlobalAlloc(GMEM_MOVEABLE, 8);
    // Memory from GlobalAlloc is not a loaded resource, so LockResource refuses it.
    EXPECT_EQ(LockResource(foreign), nullptr);
    GlobalFree(foreign);
}

TEST_F(Resources, FilesAreReadFromInsideTheAssetFolderOnly)
{
    const std::filesystem::path root = std::filesystem::path(OutFolder()) / "resources-test";
    const std::vector<BYTE> png = Solid(5, 0xFF00FFFFu);
    WriteBytes(root / "assets" / "icons" / "file.png", png);
    WriteBytes(root / "outside.png", png);
    // From here on, every File path is read relative to this folder.
    resources::SetAssetFolder((root / "assets").string());

    struct Case {
        const char* what;
        std::string path;
        bool loads;
    };
    const Case cases[] = {
        {"a file inside", "icons/file.png", true},
        {"a file that climbs out", "../outside.png", false},
        {"a path that climbs out and back", "icons/../../assets/icons/file.png", false},
        {"an absolute path", (root / "outside.png").string(), false},
        {"a missing file", "icons/none.png", false},
        {"the folder itself", "icons", false},
    };
    UINT id = 7200;
    for (const Case& c : cases) {
        // Each case gets its own id, counting up from 7200, registered as both a PNG block and an
        // icon from the same path.
        resources::RegisterPng(id, File(c.path));
        resources::RegisterIcon(id, {File(c.path)});
        HRSRC block = FindResource(nullptr, Id(id), "PNG");
        EXPECT_NE(block, nullptr) << c.what;  // registered either way; reading is what fails
        // A file that cannot be read gives size 0.
        EXPECT_EQ(SizeofResource(nullptr, block), c.loads ? png.size() : 0u) << c.what;
        EXPECT_EQ(LoadIcon(nullptr, Id(id)) != nullptr, c.loads) << c.what;
        ++id;
    }
}

TEST_F(Resources, ProgramCursorIsShownAfterSetCursorMessages)
{
    HCURSOR program = LoadCursor(Program(), Id(kCursor));
    ASSERT_NE(program, nullptr);
    // Static so that the capture-free window procedure, which becomes a plain function pointer,
    // can read it.
    static HCURSOR s_answer = nullptr;
    WNDCLASS wc;
    wc.lpszClassName = "ResourcesCursorWindow";
    wc.hCursor = program;  // the class cursor, set by DefWindowProc
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_SETCURSOR && s_answer) {
            SetCursor(s_answer);
            return TRUE;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    RegisterClass(&wc);
    struct Case {
        const char* what;
        HCURSOR answer;  // what the window sets itself; null leaves it to the class cursor
        HCURSOR shown;
    };
    const Case cases[] = {
        {"the class cursor", nullptr, program},
        {"set by the window's own WM_SETCURSOR", LoadCursor(nullptr, IDC_HAND), LoadCursor(nullptr, IDC_HAND)},
        {"a program cursor set by the window", program, program},
    };
    for (const Case& c : cases) {
        // Set to the I-beam first, so each case must change the cursor.
        SetCursor(LoadCursor(nullptr, IDC_IBEAM));
        s_answer = c.answer;
        HWND hwnd = CreateWindowEx(0, "ResourcesCursorWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        backend.RunUntilIdle();
        // Moving the mouse over the window sends it WM_SETCURSOR.
        backend.MouseMove(hwnd, {20, 30});
        backend.RunUntilIdle();
        EXPECT_EQ(backend.ShownCursor(), c.shown) << c.what;
        DestroyWindow(hwnd);
    }
    s_answer = nullptr;
    UnregisterClass("ResourcesCursorWindow", nullptr);
}

TEST_F(Resources, ChineseStringsRoundTripAndCutAtWholeCharacters)
{
    char buffer[64];
    // The count is bytes copied without the terminator: twelve for these six double-byte
    // characters.
    EXPECT_EQ(LoadString(nullptr, kText, buffer, sizeof buffer), Gbk("打开文件失败").GetLength());
    EXPECT_EQ(codepage::GbkToUtf8(buffer), "打开文件失败");
    CString loaded;
    EXPECT_TRUE(loaded.LoadString(kText));
    EXPECT_EQ(codepage::GbkToUtf8(loaded.GetString()), "打开文件失败");

    struct Case {
        const char* what;
        HINSTANCE instance;
        UINT id;
        int size;
        int copied;
        const char* utf8;
    };
    // The size counts the terminator. With 6, two characters take 4 bytes and a third would need 2
    // more plus the terminator, so 4 are copied; with 5 the same 4 fit exactly. "ab" plus one
    // double-byte character would need 5 bytes, more than 4.
    const Case cases[] = {
        {"room for two and a half characters", Program(), kText, 6, 4, "打开"},
        {"room for exactly two", Program(), kText, 5, 4, "打开"},
        {"room for the terminator only", Program(), kText, 1, 0, ""},
        {"mixed text cut before a double-byte character", Program(), kMixedText, 4, 2, "ab"},
        {"a missing id", Program(), kMissing, 64, 0, ""},
        {"another module", reinterpret_cast<HINSTANCE>(0x7700000), kText, 64, 0, ""},
    };
    for (const Case& c : cases) {
        // Filled with 'x' first, so a missing terminator would show.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadString(c.instance, c.id, buffer, c.size), c.copied) << c.what;
        EXPECT_EQ(codepage::GbkToUtf8(buffer), c.utf8) << c.what;
    }
    // A zero size or a null buffer copies nothing.
    EXPECT_EQ(LoadString(nullptr, kText, buffer, 0), 0);
    EXPECT_EQ(LoadString(nullptr, kText, nullptr, 10), 0);
    CString untouched("keep");
    EXPECT_FALSE(untouched.LoadString(kMissing));
    // A failed load leaves the CString as it was.
    EXPECT_EQ(untouched, "keep");
}

TEST_F(Resources, FrameworkCallsGoThroughTheProgramModule)
{
    EXPECT_EQ(AfxGetInstanceHandle(), Program());  // even before there is an application object
    CWinApp app("ResourcesTest");
    EXPECT_EQ(app.m_hInstance, Program());
    EXPECT_EQ(app.LoadIcon(kAlphaIcon), LoadIcon(nullptr, Id(kAlphaIcon)));
    EXPECT_EQ(app.LoadIcon("applogo"), LoadIcon(nullptr, "AppLogo"));
    EXPECT_EQ(app.LoadCursor(kCursor), LoadCursor(Program(), Id(kCursor)));
    EXPECT_EQ(app.LoadStandardIcon(IDI_HAND), LoadIcon(nullptr, IDI_HAND));
    EXPECT_EQ(app.LoadIcon(kMissing), nullptr);
}

TEST_F(Resources, GalleryScreenshot)
{
    // Static because the capture-free window procedure has to reach them.
    static HBITMAP s_bitmap = nullptr;
    static HBITMAP s_section = nullptr;
    WNDCLASS wc;
    wc.lpszClassName = "ResourcesGallery";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_PAINT)
            return DefWindowProc(hwnd, message, wParam, lParam);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // A striped band shows what the icons' transparent parts let through.
        for (int x = 0; x < 400; x += 8) {
            RECT stripe{x, 120, x + 4, 230};
            FillRect(dc, &stripe, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        }
        const LPCSTR system[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
        for (int i = 0; i < 5; ++i)
            DrawIcon(dc, 10 + i * 40, 10, LoadIcon(nullptr, system[i]));
        int x = 10;
        for (int size : {16, 32, 48}) {
            // Each size is drawn at x, and x then moves on by the size plus 10: 10, 36, 78.
            DrawIconEx(dc, x, 60, LoadIcon(nullptr, Id(kDrawnIcon)), size, size, 0, nullptr, DI_NORMAL);
            DrawIconEx(dc, x, 130, LoadIcon(nullptr, Id(kAlphaIcon)), size, size, 0, nullptr, DI_NORMAL);
            x += size + 10;
        }
        DrawIconEx(dc, 150, 130, LoadIcon(nullptr, Id(kSizedIcon)), 16, 16, 0, nullptr, DI_NORMAL);
        DrawIconEx(dc, 180, 130, LoadIcon(nullptr, Id(kSizedIcon)), 32, 32, 0, nullptr, DI_NORMAL);
        DrawIconEx(dc, 230, 130, LoadIcon(nullptr, Id(kAlphaIcon)), 32, 32, 0, nullptr, DI_MASK);
        DrawIconEx(dc, 270, 130, LoadIcon(nullptr, Id(kAlphaIcon)), 32, 32, 0, nullptr, DI_IMAGE);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, s_bitmap);
        // Each of the 6x4 source pixels becomes a 10x10 block.
        StretchBlt(dc, 10, 180, 60, 40, memory, 0, 0, 6, 4, SRCCOPY);
        SelectObject(memory, s_section);
        BitBlt(dc, 90, 180, 12, 8, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        EndPaint(hwnd, &ps);
        return 0;
    };
    RegisterClass(&wc);
    s_bitmap = LoadBitmap(nullptr, Id(kBitmap));
    s_section = static_cast<HBITMAP>(LoadImage(nullptr, Id(kBitmap), IMAGE_BITMAP, 12, 8, LR_CREATEDIBSECTION));
    HWND hwnd = CreateWindowEx(0, "ResourcesGallery", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 240, nullptr, nullptr,
                               nullptr, nullptr);
    backend.RunUntilIdle();
    UpdateWindow(hwnd);
    ASSERT_TRUE(headless::SaveWindowPng(hwnd, OutFolder() + "/ResourcesGallery.png"));
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(GetPixel(dc, 10 + 3, 130 + 3), RGB(255, 0, 0));   // the alpha icon's opaque half
    // The 16-pixel disc drawn at (10,60) is green near its centre.
    EXPECT_EQ(GetPixel(dc, 10 + 14, 60 + 8), RGB(0, 128, 0));    // the drawn disc
    // (15,215) maps to source x (15-10)/10 = 0 and y (215-180)/10 = 3, the bottom-left pixel.
    EXPECT_EQ(GetPixel(dc, 10 + 5, 180 + 35), RGB(255, 0, 255));  // the bitmap's bottom-left pixel, stretched
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
    DeleteObject(s_bitmap);
    DeleteObject(s_section);
    UnregisterClass("ResourcesGallery", nullptr);
}
