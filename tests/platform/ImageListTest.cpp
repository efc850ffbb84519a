/*
 * Tests an image list: a strip bitmap is split into icon-sized cells, each cell is keyed out by a
 * colour or masked by a bitmap, and the result is read back pixel by pixel as ARGB through
 * controls::ImageListPixel. Further cases cover duplicates staying independent of later edits,
 * remove and resize, drawing in several styles onto a memory DC, and the topmost drag window.
 * Strip and Pixel are the shared inputs and probes.
 */
#include "ControlTestSupport.h"

#include "platform/controls/ImageList.h"

using controltest::MakeBitmap;

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Two 4x4 images side by side: the first red with a magenta corner, the second green.
HBITMAP Strip()
{
    return MakeBitmap(8, 4, [](int x, int y) {
        if (x < 4)
            return x == 0 && y == 0 ? kMagenta : RGB(255, 0, 0);
        return RGB(0, 128, 0);
    });
}

// Transparent pixels read as 0, with alpha and colour both cleared. If the lookup fails, the
// expectation fails and the initial value comes back.
uint32_t Pixel(HIMAGELIST list, int index, int x, int y)
{
    uint32_t argb = 0xDEADBEEF;
    EXPECT_TRUE(controls::ImageListPixel(list, index, x, y, argb));
    return argb;
}

} // namespace

TEST(ImageList, AddMaskedSplitsTheStripAndKeysOutTheColour)
{
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2);
    HBITMAP strip = Strip();
    // The 8x4 strip holds two 4x4 images, and each add returns the index of its first image, so
    // the second add starts at 2.
    EXPECT_EQ(ImageList_AddMasked(list, strip, kMagenta), 0);
    EXPECT_EQ(ImageList_AddMasked(list, strip, RGB(255, 255, 255)), 2);  // nothing white: all kept
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    // Packs both sizes into one comparison: 4 * 100 + 4 = 404.
    EXPECT_EQ(cx * 100 + cy, 404);
    struct Case {
        int index, x, y;
        uint32_t argb;
    };
    // Image 0's magenta corner is keyed out to 0. Image 2 came from the white-keyed add, so its
    // magenta stays opaque.
    const Case cases[] = {
        {0, 0, 0, 0x00000000u}, {0, 1, 0, 0xFFFF0000u}, {1, 0, 0, 0xFF008000u}, {2, 0, 0, 0xFFFF00FFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pixel(list, c.index, c.x, c.y), c.argb) << c.index;

    // A mask bitmap: white marks transparent pixels.
    HBITMAP mask = MakeBitmap(8, 4, [](int x, int) { return x % 4 == 3 ? RGB(255, 255, 255) : RGB(0, 0, 0); });
    // The mask's white columns, where x % 4 is 3, make column 3 of each image transparent and
    // leave the magenta corner opaque.
    EXPECT_EQ(ImageList_Add(list, strip, mask), 4);
    EXPECT_EQ(Pixel(list, 4, 3, 1), 0u);
    EXPECT_EQ(Pixel(list, 4, 0, 0), 0xFFFF00FFu);  // a mask, not a key colour

    // Duplicated before the replace, so the copy keeps the keyed corner.
    HIMAGELIST copy = ImageList_Duplicate(list);
    ASSERT_TRUE(ImageList_Replace(list, 0, strip, nullptr));
    EXPECT_EQ(Pixel(list, 0, 0, 0), 0xFFFF00FFu);
    EXPECT_EQ(Pixel(copy, 0, 0, 0), 0u);  // the copy kept its own pixels
    // Six images less one leaves five. Index 9 does not exist, and -1 removes every image.
    EXPECT_TRUE(ImageList_Remove(list, 1));
    EXPECT_EQ(ImageList_GetImageCount(list), 5);
    EXPECT_FALSE(ImageList_Remove(list, 9));
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    // The copy held five images when duplicated, so growing it to 8 adds blank images 5, 6 and 7.
    EXPECT_TRUE(ImageList_SetImageCount(copy, 8));
    EXPECT_EQ(Pixel(copy, 7, 1, 1), 0u);
    // A blank image is transparent until something replaces it, and copies as such.
    HIMAGELIST blankCopy = ImageList_Duplicate(copy);
    EXPECT_EQ(Pixel(blankCopy, 6, 3, 3), 0u);
    ASSERT_TRUE(ImageList_Replace(copy, 6, strip, nullptr));
    EXPECT_EQ(Pixel(copy, 6, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(Pixel(copy, 7, 1, 1), 0u);
    EXPECT_EQ(Pixel(blankCopy, 6, 1, 1), 0u);
    ImageList_Destroy(blankCopy);
    // The list is empty by now, so index 0 cannot be replaced.
    EXPECT_FALSE(ImageList_Replace(list, 0, strip, nullptr));
    DeleteObject(strip);
    DeleteObject(mask);
    ImageList_Destroy(copy);
    ImageList_Destroy(list);
    EXPECT_EQ(ImageList_GetImageCount(list), 0);  // a destroyed list is no longer known
}

TEST(ImageList, DrawStylesOnABitmap)
{
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
    HBITMAP strip = Strip();
    ImageList_AddMasked(list, strip, kMagenta);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = MakeBitmap(40, 8, [](int, int) { return RGB(0, 0, 255); });
    HGDIOBJ old = SelectObject(dc, target);
    ASSERT_TRUE(ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT));
    ASSERT_TRUE(ImageList_Draw(list, 0, dc, 10, 0, ILD_SELECTED));
    IMAGELISTDRAWPARAMS grey;
    grey.himl = list;
    grey.i = 1;
    grey.hdcDst = dc;
    grey.x = 20;
    grey.fState = ILS_SATURATE;
    ASSERT_TRUE(ImageList_DrawIndirect(&grey));
    ImageList_SetBkColor(list, RGB(255, 255, 0));
    ASSERT_TRUE(ImageList_Draw(list, 0, dc, 30, 0, ILD_NORMAL));
    // The list holds only images 0 and 1.
    EXPECT_FALSE(ImageList_Draw(list, 5, dc, 0, 0, ILD_NORMAL));

    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    struct Case {
        int x, y;
        COLORREF color;
    };
    // ILD_SELECTED blends the red image half and half with the highlight colour. A highlight of
    // (0, 120, 215) would give (127, 60, 107).
    const Case cases[] = {
        {0, 0, RGB(0, 0, 255)},   // transparent corner shows the blue below
        {1, 1, RGB(255, 0, 0)},   // the image
        {4, 0, RGB(0, 0, 255)},   // outside it
        {11, 1, RGB((255 + GetRValue(highlight)) / 2, GetGValue(highlight) / 2, GetBValue(highlight) / 2)},
        {30, 0, RGB(255, 255, 0)},  // the background colour fills the transparent part
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPixel(dc, c.x, c.y), c.color) << c.x;
    const COLORREF greyed = GetPixel(dc, 21, 1);
    // ILS_SATURATE turns the green image grey, with all three channels equal.
    EXPECT_TRUE(GetRValue(greyed) == GetGValue(greyed) && GetGValue(greyed) == GetBValue(greyed));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    DeleteObject(strip);
    ImageList_Destroy(list);
}

class ImageListDrag : public windowtest::WindowTest {};

TEST_F(ImageListDrag, DragWindowFollowsThePointerAboveTheLockWindow)
{
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32, 1, 1);
    HBITMAP strip = Strip();
    ImageList_Add(list, strip, nullptr);
    HWND top = TopLevel();  // at (50, 60)
    // Image 1 with its hotspot at (2, 3). The drag window's left edge is then the window's x plus
    // the pointer's x minus 2: 50 + 100 - 2 = 148, and after the move 50 + 120 - 2 = 168.
    ASSERT_TRUE(ImageList_BeginDrag(list, 1, 2, 3));
    ASSERT_TRUE(ImageList_DragEnter(top, 100, 50));
    HWND drag = controls::DragImageWindow();
    ASSERT_NE(drag, nullptr);
    RECT r;
    GetWindowRect(drag, &r);
    EXPECT_EQ(r.left, 50 + 100 - 2);
    EXPECT_EQ(r.top, 60 + 50 - 3);
    EXPECT_TRUE(GetWindowLongPtr(drag, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ImageList_DragMove(120, 70);
    GetWindowRect(drag, &r);
    EXPECT_EQ(r.left, 168);
    // Hiding the drag image removes the window, so none is reported until it is shown again.
    ImageList_DragShowNolock(FALSE);
    EXPECT_EQ(controls::DragImageWindow(), nullptr);
    ImageList_EndDrag();
    EXPECT_FALSE(IsWindow(drag));
    // With the drag ended, moves are refused.
    EXPECT_FALSE(ImageList_DragMove(1, 1));
    DeleteObject(strip);
    ImageList_Destroy(list);
}
