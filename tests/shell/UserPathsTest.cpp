// Paths a user takes on a map in the running program, each checked on the screen or in the
// store: a picture node through the file dialog (from the context menu and placed at the next
// click, a cancelled dialog changing nothing), the property and bottom bars closed by their
// crosses staying closed with the view menu's marks following, a custom symbol's picture
// carried in the map's text into another store, and the PDF writer's messages in the
// program's message box.
#include "ShellTestSupport.h"

#include "imaging/CxImage.h"
#include "imaging/CxMemFile.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapText.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menus.h"
#include "platform/controls/MessageBox.h"
#include "platform/shell/FileDialogs.h"
#include "shell/MapChildFrame.h"
#include "shell/MapFrameIds.h"
#include "shell/ShellIds.h"
#include "shell/SideBars.h"
#include "sidebars/CMyBarBottom.h"
#include "sidebars/CMyBarLeft.h"

#include <cstdlib>
#include <regex>

using namespace shelltest;
using namespace shell;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPicture = BRELLIX_FIXTURES_DIR "/png/basn3p08.png";

// A 16 x 16 square of one colour encoded as `type`.
std::string Square(COLORREF colour, DWORD type)
{
    CxImage square;
    square.Create(16, 16, 24, type);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x)
            square.SetPixelColor(x, y, colour);
    BYTE* bytes = nullptr;
    LONG size = 0;
    std::string encoded;
    if (square.EncodeToBuffer(bytes, size, type) && bytes)
        encoded.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    CxImage::FreeMemory(bytes);
    return encoded;
}

bool Near(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= 3 && std::abs(GetGValue(a) - GetGValue(b)) <= 3 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 3;
}

class UserPaths : public ShellTest {
protected:
    void TearDown() override
    {
        modal::SetEnterHook(nullptr);
        ClearFileDialogScript();
        ShellTest::TearDown();
    }

    MapChildFrame* Map() { return Frame().ActiveMapFrame(); }
    CMapDocument& Doc() { return Map()->Document(); }
    HWND Canvas() { return Map()->View().m_hWnd; }
    bool TabMarked() { return TabTexts().at(0).substr(0, 1) == "*"; }

    void ChooseFile(const fs::path& path)
    {
        FileDialogAnswer answer;
        answer.ok = true;
        answer.paths = {path.string()};
        ScriptFileDialog(answer);
    }

    // A right press on the canvas, then the context menu's item `id` chosen with the arrow
    // keys and Enter, as a user picks it.
    void ContextCommand(UINT id, POINT client)
    {
        modal::SetEnterHook([this, id](HWND) {
            modal::SetEnterHook(nullptr);
            const std::vector<HMENU> open = menus::OpenMenus();
            ASSERT_FALSE(open.empty());
            for (int i = 0; i < ::GetMenuItemCount(open.back()); ++i) {
                const UINT item = ::GetMenuItemID(open.back(), i);
                if (item == 0 || item == static_cast<UINT>(-1))
                    continue;
                backend.PressKey(VK_DOWN);
                if (item == id)
                    break;
            }
            backend.PressKey(VK_RETURN);
        });
        // Apart from any click before, so that it is no double click.
        backend.AdvanceClock(1000);
        backend.Click(Canvas(), client, window::input::Button::Right);
        Settle();
    }

    // How many pixels of about `colour` the screen shows inside the window, every other pixel
    // of every other row looked at (a symbol's 16 x 16 square has 64 of them).
    int PixelsOf(HWND hwnd, COLORREF colour)
    {
        Settle();
        ::UpdateWindow(Frame().m_hWnd);
        RECT area{};
        ::GetWindowRect(hwnd, &area);
        int count = 0;
        for (LONG y = area.top; y < area.bottom; y += 2)
            for (LONG x = area.left; x < area.right; x += 2)
                count += Near(backend.ScreenPixel(POINT{x, y}), colour) ? 1 : 0;
        return count;
    }

    // A press and release on a docked bar's close cross.
    void ClickCross(CSizingControlBarG& bar)
    {
        RECT w{};
        bar.GetWindowRect(&w);
        const RECT button = bar.CloseButtonRect();
        ASSERT_LT(button.left, button.right) << "the bar shows no close button";
        POINT centre{w.left + (button.left + button.right) / 2, w.top + (button.top + button.bottom) / 2};
        ::ScreenToClient(bar.m_hWnd, &centre);
        backend.Click(bar.m_hWnd, centre);
        Settle();
    }

    // Whether the menu bar's item `id` shows its check mark when its menu is opened.
    bool Checked(UINT id)
    {
        HMENU bar = ::GetMenu(Frame().m_hWnd);
        for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
            HMENU sub = ::GetSubMenu(bar, i);
            if (!sub || ::GetMenuState(sub, id, MF_BYCOMMAND) == static_cast<UINT>(-1))
                continue;
            Frame().SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), i);
            return (::GetMenuState(sub, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
        }
        ADD_FAILURE() << "no menu item " << id;
        return false;
    }

    // The program ended, then started again in a new folder of its own (a fresh store) after
    // the statements ran on that store.
    void RestartIn(const std::string& name, const std::vector<std::string>& statements)
    {
        Frame().DestroyWindow();
        Settle();
        app->ExitInstance();
        app.reset();
        Settle();
        folder /= name;
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        fs::current_path(folder);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        if (!statements.empty())
            PrepareStore(statements);
        app = std::make_unique<CBRELLIXApp>();
        app->m_commandLine = "brellix";
        ASSERT_TRUE(Start());
    }
};

} // namespace

// ---- picture nodes ---------------------------------------------------------------------------------

TEST_F(UserPaths, TheContextMenusPictureNodeComesFromTheFileDialog)
{
    ASSERT_TRUE(Start());
    Command(ID_FILE_NEW);
    Command(ID_ITEM_SAVE);
    ASSERT_FALSE(TabMarked());
    const size_t depth = Doc().UndoList.size();

    // Cancelled: the dialog was shown with the pictures' filter, and the map is as it was.
    ClearFileDialogScript();
    const size_t asked = FileDialogRequests().size();
    ContextCommand(1634, POINT{150, 120});
    ASSERT_EQ(FileDialogRequests().size(), asked + 1);
    const FileDialogRequest& request = FileDialogRequests().back();
    EXPECT_EQ(request.kind, FileDialogKind::Open);
    ASSERT_FALSE(request.filters.empty());
    EXPECT_NE(request.filters[0].patterns.find("*.png"), std::string::npos);
    EXPECT_EQ(Doc().ImageNodes.size(), 0u);
    EXPECT_FALSE(TabMarked());
    EXPECT_EQ(Doc().UndoList.size(), depth);

    // Chosen: a picture node of the file's bytes at the menu's point, selected, and saved with
    // the map into its row.
    const fs::path picture = folder / "photo.png";
    fs::copy_file(kPicture, picture);
    ChooseFile(picture);
    ContextCommand(1634, POINT{150, 120});
    ASSERT_EQ(Doc().ImageNodes.size(), 1u);
    CImageNode* node = Doc().SelectedImage;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(U(node->ImageType), "PNG");
    const std::string bytes = files::ReadAll(picture.string()).value_or("");
    EXPECT_EQ(node->Image.Bytes, bytes);
    EXPECT_TRUE(TabMarked());
    Command(ID_ITEM_SAVE);
    const std::string xml = Text("select sxml from sinfo where sid = " + U(Map()->IdText()));
    EXPECT_NE(xml.find(BytesToHexText(bytes)), std::string::npos);
}

TEST_F(UserPaths, ThePictureArmedByTheToolbarIsPlacedAtTheNextClick)
{
    ASSERT_TRUE(Start());
    Command(ID_FILE_NEW);
    Command(ID_ITEM_SAVE);
    MapCanvas& canvas = Map()->View().Canvas();

    // Cancelled at the click: nothing is placed, the map is not marked and the arm is spent.
    ClearFileDialogScript();
    Command(ID_PLACE_IMAGE);
    ASSERT_TRUE(canvas.ImagePlacementArmed());
    backend.Click(Canvas(), POINT{90, 70});
    Settle();
    EXPECT_FALSE(canvas.ImagePlacementArmed());
    EXPECT_EQ(Doc().ImageNodes.size(), 0u);
    EXPECT_FALSE(TabMarked());

    const fs::path picture = folder / "photo.png";
    fs::copy_file(kPicture, picture);
    ChooseFile(picture);
    Command(ID_PLACE_IMAGE);
    // The node's place is the click's map point from the central topic, as the map lay then.
    const POINT click{90, 70};
    const MapLayout& layout = canvas.Layout();
    const POINT expected{click.x - layout.ScrollOriginX - layout.CentreX, click.y - layout.ScrollOriginY - layout.CentreY};
    backend.AdvanceClock(1000);
    backend.Click(Canvas(), click);
    Settle();
    ASSERT_EQ(Doc().ImageNodes.size(), 1u);
    CImageNode* node = Doc().SelectedImage;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->XRef, expected.x);
    EXPECT_EQ(node->YRef, expected.y);
    EXPECT_TRUE(TabMarked());
    EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd, (OutFolder() / "picture-placed.png").string()));
}

// ---- the bars' crosses and the view menu -----------------------------------------------------------

TEST_F(UserPaths, ABarClosedByItsCrossStaysClosedAndItsMenuMarkFollows)
{
    ASSERT_TRUE(Start());
    SideBars& bars = *Frame().DockedBars();
    Command(ID_FILE_NEW);
    EXPECT_FALSE(Checked(ID_MAP_PROPERTY_BAR));
    EXPECT_FALSE(Checked(ID_MAP_BOTTOM_BAR));
    Command(ID_MAP_PROPERTY_BAR);
    Command(ID_MAP_BOTTOM_BAR);
    ASSERT_TRUE(bars.RightBar().IsWindowVisible());
    ASSERT_TRUE(bars.BottomBar().IsWindowVisible());
    EXPECT_TRUE(Checked(ID_MAP_PROPERTY_BAR));
    EXPECT_TRUE(Checked(ID_MAP_BOTTOM_BAR));

    // The bottom bar shows its cross where a user may dock it: at a side.
    Frame().DockControlBar(&bars.BottomBar(), AFX_IDW_DOCKBAR_LEFT);
    Frame().RecalcLayout();
    Settle();
    const struct {
        const char* what;
        CSizingControlBarG& bar;
        UINT command;
        int CMainFrame::*flag;
    } cases[] = {{"属性栏", bars.RightBar(), ID_MAP_PROPERTY_BAR, &CMainFrame::m_rightBarShown},
                 {"扩展栏", bars.BottomBar(), ID_MAP_BOTTOM_BAR, &CMainFrame::m_bottomBarShown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClickCross(c.bar);
        EXPECT_FALSE(c.bar.IsWindowVisible());
        EXPECT_EQ(Frame().*c.flag, 0);
        EXPECT_FALSE(Checked(c.command));
    }
    // A new map and a switch back to the first keep both closed.
    Command(ID_FILE_NEW);
    ClickTab(0);
    EXPECT_FALSE(bars.RightBar().IsWindowVisible());
    EXPECT_FALSE(bars.BottomBar().IsWindowVisible());
    // The closed bottom bar no longer follows the selection: a node with pages of its own
    // selected loads nothing into it.
    const CString shownBefore = bars.BottomContent()->NodeCode();
    Command(ID_INSERT_CHILD);
    Map()->View().Canvas().ToggleAttachmentMark();
    Map()->View().Canvas().SelectNode(Doc().GetSelectedNode());
    Settle();
    EXPECT_EQ(bars.BottomContent()->NodeCode(), shownBefore);
    // The menu brings a bar back, checked.
    Command(ID_MAP_PROPERTY_BAR);
    EXPECT_TRUE(bars.RightBar().IsWindowVisible());
    EXPECT_TRUE(Checked(ID_MAP_PROPERTY_BAR));
    EXPECT_FALSE(Checked(ID_MAP_BOTTOM_BAR));
}

// ---- custom symbols ---------------------------------------------------------------------------------

TEST_F(UserPaths, ACustomSymbolsPictureTravelsInTheMapsTextToAnotherStore)
{
    const COLORREF green = RGB(10, 200, 90);
    PrepareStore({"insert into xicon(aid, ainfo) values (0, X'" + BytesToHexText(Square(green, CxImageFormat::Png)) +
                  "')"});
    ASSERT_TRUE(Start());
    Command(ID_FILE_NEW);
    Command(ID_INSERT_CHILD);
    // The custom palette's first button, as its click asks the main window.
    Frame().PostMessage(WM_FORWARD_TO_VIEW, CMyBarLeft::kFirstCustomSymbol, 0);
    Settle();
    ASSERT_EQ(Doc().GetSelectedNode()->Symbol.Id, CMyBarLeft::kFirstCustomSymbol);
    EXPECT_GT(PixelsOf(Canvas(), green), 30);

    // Exported: the node's symbol carries its picture as an icon.
    const fs::path exported = folder / "symbol.tmap";
    ChooseFile(exported);
    Command(ID_MAP_EXPORT_TMAP);
    const std::string text = files::ReadAll(exported.string()).value_or("");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, std::regex("ImageBin=\"([0-9A-Fa-f]+)\""))) << text;
    std::string icon;
    ASSERT_TRUE(HexTextToBytes(found[1].str(), icon));
    CxImage decoded;
    CxMemFile memory(reinterpret_cast<BYTE*>(icon.data()), static_cast<DWORD>(icon.size()));
    ASSERT_TRUE(decoded.Decode(&memory, CxImageFormat::Ico));
    const RGBQUAD centre = decoded.GetPixelColor(8, 8);
    EXPECT_TRUE(Near(RGB(centre.rgbRed, centre.rgbGreen, centre.rgbBlue), green));

    // Imported into another store, the map shows the symbol with its pixels and keeps the
    // picture when it is saved there: a store without custom symbols, and one whose first
    // custom symbol is another picture (the map's replaces it while the palette is not filled
    // again from the store).
    const COLORREF blue = RGB(20, 40, 230);
    const struct {
        const char* what;
        std::vector<std::string> statements;
    } stores[] = {
        {"fresh", {}},
        {"other", {"insert into xicon(aid, ainfo) values (0, X'" + BytesToHexText(Square(blue, CxImageFormat::Png)) + "')"}},
    };
    for (const auto& store : stores) {
        SCOPED_TRACE(store.what);
        RestartIn(store.what, store.statements);
        Command(ID_FILE_NEW);
        ChooseFile(exported);
        Command(ID_MAP_IMPORT_TMAP);
        ASSERT_NE(Doc().RightRoot->FirstChild, nullptr);
        EXPECT_EQ(Doc().RightRoot->FirstChild->Symbol.Id, CMyBarLeft::kFirstCustomSymbol);
        EXPECT_GT(PixelsOf(Canvas(), green), 30);
        EXPECT_EQ(PixelsOf(Canvas(), blue), 0);
        EXPECT_TRUE(headless::SaveWindowPng(Frame().m_hWnd,
                                            (OutFolder() / (std::string("custom-symbol-") + store.what + ".png")).string()));
        Command(ID_ITEM_SAVE);
        const std::string xml = Text("select sxml from sinfo where sid = " + U(Map()->IdText()));
        EXPECT_NE(xml.find(found[1].str()), std::string::npos);
    }
}

// ---- the PDF writer's messages ----------------------------------------------------------------------

TEST_F(UserPaths, ThePdfWritersMessagesComeInTheProgramsMessageBox)
{
    ASSERT_TRUE(Start());
    Command(ID_FILE_NEW);
    // A folder stands where the PDF should go: the converter's file can't take its place.
    const fs::path taken = folder / "taken.pdf";
    fs::create_directories(taken);
    ChooseFile(taken);
    boxes.shown.clear();
    Command(ID_MAP_EXPORT_PDF);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown[0].caption, "tiff2pdf Error");
    EXPECT_NE(boxes.shown[0].text.find("An error occurred in converting TIFF"), std::string::npos);
    EXPECT_NE(boxes.shown[0].text.find(taken.string()), std::string::npos);
    EXPECT_EQ(boxes.shown[0].style & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_TRUE(fs::is_directory(taken));
}
