// An edit of a large map is put on the screen before its step is taken apart: taking the step
// may first wait for the step before it, and the user sees the edit meanwhile. The back end here
// keeps, for each immediate presentation, the pixels shown and whether the map already counted
// as changed, which its commit marks first.
#include "LargeMap.h"
#include "ViewFixture.h"

#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The window's pixels, row after row.
std::vector<std::uint32_t> PixelsOf(HWND top)
{
    std::vector<std::uint32_t> pixels;
    const gdi::Surface* surface = window::TopLevelSurface(top);
    if (!surface)
        return pixels;
    for (int y = 0; y < surface->Height(); ++y)
        pixels.insert(pixels.end(), surface->Row(y), surface->Row(y) + surface->Width());
    return pixels;
}

struct Shown {
    std::vector<std::uint32_t> pixels;
    RECT part{};
    int modified = 0;
};

// The headless back end, noting what is presented at once.
class ShowingBackend : public headless::HeadlessBackend {
public:
    CMapDocument* document = nullptr;
    std::vector<Shown> shown;

    void PresentNow(HWND top, const RECT& part) override
    {
        shown.push_back(Shown{PixelsOf(top), part, document ? document->Modified : -1});
        Present(top, part);
    }
};

struct LargeMapCanvas {
    ShowingBackend backend;
    ReportingShell shell;
    MapCanvas canvas{shell};
    HWND hwnd = nullptr;

    LargeMapCanvas()
    {
        FillLargeMap(canvas.Document(), 110);
        hwnd = canvas.Create(nullptr, RECT{0, 0, 1200, 600}, 0);
        canvas.Painter().BlinkingOn = false;
        canvas.Document().CommitChange(1);
        SetFocus(hwnd);
        backend.RunUntilIdle();
        backend.document = &canvas.Document();
    }
    ~LargeMapCanvas()
    {
        canvas.Document().SettleCommit();
        DestroyWindow(hwnd);
        backend.RunUntilIdle();
    }
};

TEST(EditShownFirst, ALargeMapsTitleIsOnTheScreenBeforeItsStepIsTaken)
{
    LargeMapCanvas view;
    CMapDocument& doc = view.canvas.Document();
    ASSERT_TRUE(doc.CommitsPrintedApart());
    ASSERT_EQ(doc.Modified, 0);
    // A leaf on the screen, right of the centre.
    view.canvas.SelectNode(FindTitle(doc, "leaf 5550"));
    view.backend.RunUntilIdle();
    const std::vector<std::uint32_t> before = PixelsOf(view.hwnd);
    view.backend.TypeText(" renamed");
    view.backend.RunUntilIdle();
    view.backend.shown.clear();
    view.backend.PressKey(VK_RETURN);
    view.backend.RunUntilIdle();
    doc.SettleCommit();
    view.backend.RunUntilIdle();

    ASSERT_NE(FindTitle(doc, "leaf 5550 renamed"), nullptr);
    ASSERT_EQ(view.backend.shown.size(), 1u);
    const Shown& first = view.backend.shown.front();
    EXPECT_EQ(first.modified, 0) << "shown before the commit marked the map changed";
    EXPECT_EQ(doc.Modified, 1);
    EXPECT_NE(first.pixels, before) << "the edit is in what was shown";
    EXPECT_EQ(first.pixels, PixelsOf(view.hwnd)) << "what was shown first is the finished picture";
}

} // namespace
