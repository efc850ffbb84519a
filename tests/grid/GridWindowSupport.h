#pragma once
// A grid in a headless top-level window, with screenshots under test-out/grid.
#include "../platform/MfcTestSupport.h"
#include "GridRecorder.h"

#include "grid/CUGGrid.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

namespace gridtest {

inline std::string GridOut(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    std::filesystem::path folder = out ? out : "test-out";
    std::filesystem::create_directories(folder / "grid");
    return (folder / "grid" / name).string();
}

class GridWindowTest : public mfctest::MfcTest {
protected:
    void SetUp() override
    {
        MfcTest::SetUp();
        m_app = std::make_unique<CWinApp>("grid");
    }
    void TearDown() override
    {
        grid.reset();
        if (m_top)
            DestroyWindow(m_top);
        MfcTest::TearDown();
    }

    // A top-level window of the given size holding a grid (a RecordingGrid or one derived from
    // it) over its whole client area.
    template <typename Grid = RecordingGrid>
    Grid& Make(int width, int height, int cols, long rows)
    {
        m_top = Parent(width, height);
        auto owned = std::make_unique<Grid>();
        Grid& made = *owned;
        grid = std::move(owned);
        grid->SetNumberCols(cols);
        grid->SetNumberRows(rows);
        RECT r{0, 0, width, height};
        EXPECT_TRUE(grid->CreateGrid(WS_VISIBLE, r, CWnd::FromHandle(m_top), 1000));
        backend.RunUntilIdle();
        return made;
    }

    void Shot(const std::string& name)
    {
        backend.RunUntilIdle();
        UpdateWindow(m_top);
        ASSERT_TRUE(headless::SaveWindowPng(m_top, GridOut(name)));
    }

    HWND Cells() const { return grid->GetGridWnd()->m_hWnd; }

    // A key pressed on the focused grid and the current cell expected after it.
    struct KeyMove {
        const char* name;
        UINT key;
        UINT modifiers;
        int col;
        long row;
    };
    // Presses the keys in turn, checking the current cell of `g` after each.
    void ExpectKeyMoves(CUGCtrl& g, std::initializer_list<KeyMove> moves)
    {
        for (const KeyMove& m : moves) {
            backend.PressKey(m.key, m.modifiers);
            backend.RunUntilIdle();
            EXPECT_EQ(g.GetCurrentCol(), m.col) << m.name;
            EXPECT_EQ(g.GetCurrentRow(), m.row) << m.name;
        }
    }

    // The colour of a pixel of the top-level window.
    COLORREF Pixel(int x, int y)
    {
        HDC dc = ::GetDC(m_top);
        const COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(m_top, dc);
        return c;
    }

    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<RecordingGrid> grid;
    HWND m_top = nullptr;
};

} // namespace gridtest
