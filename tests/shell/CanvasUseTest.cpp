// The map canvas in the running program, read back from the screen and the map: a new map's
// blinking nodes blink from the start and switching blinking off mid-blink shows their titles
// again; a picture double-clicked in the shared pictures page lands in the middle of what the
// canvas shows (the pointer is over the left bar then), while a pasted one lands under the
// pointer; and an insert key with no node selected (a picture is) leaves the map unchanged, with
// no undo step and no "*".
#include "MapInUse.h"

#include "mapdoc/CMapDocument.h"
#include "mapview/CBlinkThread.h"
#include "mapview/CChildView.h"
#include "platform/controls/CommCtrl.h"
#include "platform/base/GlobalMemory.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarLeft.h"
#include "sidebars/CTextStream.h"

#include <cstdint>
#include <cstring>

using namespace shelltest;
using namespace shell;

namespace {

constexpr COLORREF kPictureRed = RGB(220, 20, 30);

// A 24-bit bitmap file of one colour.
std::string SolidBmp(int width, int height, COLORREF colour)
{
    const int row = (width * 3 + 3) & ~3;
    const std::uint32_t pixels = static_cast<std::uint32_t>(row * height);
    std::string bytes;
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    bytes += "BM";
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bytes.push_back(static_cast<char>(GetBValue(colour)));
            bytes.push_back(static_cast<char>(GetGValue(colour)));
            bytes.push_back(static_cast<char>(GetRValue(colour)));
        }
        bytes.append(static_cast<size_t>(row - width * 3), '\0');
    }
    return bytes;
}

class CanvasUse : public MapInUse {
protected:
    // The screen's pixels over a client rectangle of the view.
    std::vector<COLORREF> Screen(RECT client)
    {
        Settle();
        View().UpdateWindow();
        std::vector<COLORREF> pixels;
        for (int y = client.top; y < client.bottom; ++y)
            for (int x = client.left; x < client.right; ++x) {
                POINT p{x, y};
                ::ClientToScreen(View().m_hWnd, &p);
                pixels.push_back(backend.ScreenPixel(p));
            }
        return pixels;
    }
    // Where the view shows a node's title (client coordinates).
    RECT TitleBox(CTreeNode* node)
    {
        Settle();
        const HitMap& hits = node->Direct == 1 ? Canvas().Layout().RightHitMap : Canvas().Layout().LeftHitMap;
        const HitRecord* r = hits.Find(node);
        if (!r)
            return RECT{0, 0, 0, 0};
        RECT box{r->X, r->Y, r->X + r->Width, r->Y + r->TextHeight};
        OffsetRect(&box, Canvas().Layout().ScrollOriginX, Canvas().Layout().ScrollOriginY);
        return box;
    }
    POINT CanvasCentreOnScreen()
    {
        RECT client{};
        View().GetClientRect(&client);
        POINT centre{client.right / 2, client.bottom / 2};
        ::ClientToScreen(View().m_hWnd, &centre);
        return centre;
    }
    // The shared pictures page holding one red picture, imported as the user does.
    CTextStream& GalleryWithRedPicture()
    {
        const std::string path = WriteFile("red.bmp", SolidBmp(40, 30, kPictureRed));
        AnswerFileDialog({path});
        Command(ID_IMPORT_SHARED_IMAGES);
        CTextStream& gallery = Frame().DockedBars()->Navigation()->Gallery();
        gallery.FinishLoading();
        Settle();
        return gallery;
    }
    // A double click on the gallery's first thumbnail.
    void DoubleClickFirstThumbnail(CTextStream& gallery)
    {
        RECT item{};
        item.left = LVIR_BOUNDS;
        ASSERT_TRUE(::SendMessage(gallery.List().m_hWnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)));
        const POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        backend.MouseMove(gallery.List().m_hWnd, at);
        backend.Click(gallery.List().m_hWnd, at);
        backend.Click(gallery.List().m_hWnd, at);
        Settle();
    }
    CImageNode* OnlyPicture()
    {
        CImageNode* found = nullptr;
        int count = 0;
        for (NodeRegistryEntry& entry : Doc().ImageNodes) {
            found = static_cast<CImageNode*>(entry.Node);
            ++count;
        }
        return count == 1 ? found : nullptr;
    }
};

} // namespace

TEST_F(CanvasUse, ANewMapBlinksAndBlinkingSwitchedOffMidBlinkShowsTheTitleAgain)
{
    backend.PressKey(VK_INSERT);
    Settle();
    CTreeNode* node = Doc().GetSelectedNode();
    ASSERT_NE(node, nullptr);
    ASSERT_FALSE(Doc().IsRootNode(node));
    const RECT box = TitleBox(node);
    ASSERT_GT(box.right - box.left, 10);
    const std::vector<COLORREF> shown = Screen(box);

    // 格式 > 闪烁 on the new map: the rhythm's ticks hide the title, with no switch needed first.
    Command(ID_MAP_BLINK);
    ASSERT_EQ(node->Blink, 1);
    EXPECT_TRUE(Canvas().Painter().BlinkingOn);
    for (int tick = 0; tick < 2 && node->BlinkShown; ++tick) {
        ::SendMessage(View().m_hWnd, WM_BLINK_TICK, 0, 0);
        Settle();
    }
    ASSERT_EQ(node->BlinkShown, 0);
    EXPECT_NE(Screen(box), shown) << "the title is hidden";

    // 查看 > 闪烁开关 while the title is hidden: it shows again and stays shown.
    Command(ID_MAP_BLINKING);
    EXPECT_FALSE(Canvas().Painter().BlinkingOn);
    EXPECT_EQ(node->BlinkShown, 1);
    EXPECT_EQ(Screen(box), shown);
    ::SendMessage(View().m_hWnd, WM_BLINK_TICK, 0, 0);
    EXPECT_EQ(Screen(box), shown);
}

TEST_F(CanvasUse, APictureFromTheSharedPageLandsInTheMiddleOfTheCanvas)
{
    CTextStream& gallery = GalleryWithRedPicture();
    ASSERT_EQ(gallery.List().GetItemCount(), 1);
    const POINT centre = CanvasCentreOnScreen();
    ASSERT_NE(backend.ScreenPixel(centre), kPictureRed);
    DoubleClickFirstThumbnail(gallery);
    CImageNode* picture = OnlyPicture();
    ASSERT_NE(picture, nullptr);
    Settle();
    View().UpdateWindow();
    // The picture's middle is the canvas's: its pixels there, and around it on every side.
    for (POINT offset : {POINT{0, 0}, POINT{-15, -10}, POINT{15, 10}, POINT{-15, 10}, POINT{15, -10}})
        EXPECT_EQ(backend.ScreenPixel(POINT{centre.x + offset.x, centre.y + offset.y}), kPictureRed)
            << offset.x << "," << offset.y << " picture at " << picture->XRef << "," << picture->YRef;
    EXPECT_TRUE(Map()->IsModified());
}

TEST_F(CanvasUse, APicturePastedWithThePointerOverTheCanvasLandsUnderIt)
{
    // The picture on the clipboard as a packed DIB (the file without its 14-byte header).
    const std::string dib = SolidBmp(40, 30, kPictureRed).substr(14);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(::GlobalLock(block), dib.data(), dib.size());
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_DIB, block);
    ::CloseClipboard();
    RECT client{};
    View().GetClientRect(&client);
    const POINT pointer{client.right / 4, client.bottom / 4};
    backend.MouseMove(View().m_hWnd, pointer);
    Settle();
    // 粘贴图像 from the canvas's context menu, the pointer still over the canvas.
    Canvas().OnContextCommand(1636);
    Settle();
    CImageNode* picture = OnlyPicture();
    ASSERT_NE(picture, nullptr);
    POINT inside{pointer.x + 20, pointer.y + 15};
    ::ClientToScreen(View().m_hWnd, &inside);
    View().UpdateWindow();
    EXPECT_EQ(backend.ScreenPixel(inside), kPictureRed) << picture->XRef << "," << picture->YRef;
    EXPECT_NE(backend.ScreenPixel(CanvasCentreOnScreen()), kPictureRed);
}

TEST_F(CanvasUse, AnInsertKeyThatInsertsNothingLeavesTheMapUnchanged)
{
    CTextStream& gallery = GalleryWithRedPicture();
    DoubleClickFirstThumbnail(gallery);
    ASSERT_NE(OnlyPicture(), nullptr);
    struct Case {
        const char* name;
        bool picture;  // the picture selected, else nothing
        UINT key;
        UINT modifiers;
    };
    const Case cases[] = {
        {"Enter on the picture", true, VK_RETURN, 0},
        {"Shift+Enter on the picture", true, VK_RETURN, headless::kShift},
        {"Insert on the picture", true, VK_INSERT, 0},
        {"Enter with nothing selected", false, VK_RETURN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc().SelectedImage = c.picture ? OnlyPicture() : nullptr;
        Doc().SelectedNode = nullptr;
        Command(ID_ITEM_SAVE);
        Settle();
        ASSERT_FALSE(Map()->IsModified());
        const std::vector<std::string> tabs = TabTexts();
        const CString before = Doc().ExportMapXml();
        const size_t steps = Doc().UndoList.size();
        View().SetFocus();
        backend.PressKey(c.key, c.modifiers);
        Settle();
        EXPECT_FALSE(Map()->IsModified());
        EXPECT_EQ(TabTexts(), tabs);
        EXPECT_EQ(Doc().UndoList.size(), steps);
        EXPECT_EQ(Doc().ExportMapXml(), before);
    }
    // An insert key that inserts still is a change.
    Doc().SelectedImage = nullptr;
    Doc().SelectedNode = Doc().RightRoot;
    backend.PressKey(VK_INSERT);
    Settle();
    EXPECT_TRUE(Map()->IsModified());
}
