// A map opened from the library that lasts tells of its wait: once half a second has passed, the
// program's progress window is up and painted while the map is read, laid out and drawn, and it
// goes once the map is drawn; the map's own view is never drawn with the map half read. A small
// map opens without one. The clock passes half a second between any two readings, so "lasts" is
// "takes more than one step".
#include "ShellTestSupport.h"

#include "controls/CProgressWnd.h"
#include "mapdoc/CMapDocument.h"
#include "platform/base/CodePage.h"
#include "shell/MapChildFrame.h"
#include "shell/ShellIds.h"
#include "store/Database.h"
#include "store/Query.h"
#include "tests/mapview/LargeMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace shelltest;

namespace {

constexpr int kLargeId = 700;
constexpr int kSmallId = 701;

// What the windows showed while a map was opened.
struct OpenSeen {
    std::vector<std::string> captions;     // the progress window's, each time the probe was painted
    std::vector<std::string> texts;        // its text line's, likewise
    int progressTextPaints = 0;            // paints of its text line
    std::vector<bool> viewPaintsUp;        // at each paint of the map's view: whether it was up
    std::vector<size_t> viewPaintNodes;    // and the nodes the map held then
    bool upAtAReading = false;             // whether it was up at any reading of the clock
    bool upAfterOpen = false;
};

class OpenWait : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        PrepareStore({});
        StoreMap(kLargeId, "大图", 101);
        StoreMap(kSmallId, "小图", 1);
        ASSERT_TRUE(Start());
    }

    // A map of two sides of 10 branches of 10 children of `leaves` leaves each, stored under `id`
    // in the default folder as a text the program wrote.
    void StoreMap(int id, const char* name, int leaves)
    {
        CMapDocument map;
        FillLargeMap(map, leaves);
        const CString text = map.ExportMapXml();
        storedBytes[id] = static_cast<size_t>(text.GetLength());
        nodes[id] = map.NodeCount();
        Database db(store::kStoreFileName);
        Query q(db);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, sxml, stree, slist) values (?, 1, ?, ?, 9, 0)",
                              {id, G(name), text}));
    }

    // Opens item `id` as the library tree does on Enter, the clock passing half a second at every
    // reading, and notes what the windows showed meanwhile.
    OpenSeen Open(int id)
    {
        OpenSeen seen;
        AfterEachPaint painted;
        const PaintProbe probe([&](HWND) {
            const HWND progress = ShownProgressWindow();
            if (!progress)
                return;
            seen.captions.push_back(WindowTextOf(progress));
            seen.texts.push_back(WindowTextOf(GetDlgItem(progress, CProgressWnd::kTextId)));
            painted.Watch(GetDlgItem(progress, CProgressWnd::kTextId), [&] { ++seen.progressTextPaints; });
        });
        EXPECT_NE(probe.Handle(), nullptr);
        Settle();
        // The new map's view is watched from the first reading of the clock after its frame was
        // registered under the item's id.
        watchNewView = [&](MapChildFrame& frame) {
            painted.Watch(frame.View().GetSafeHwnd(), [&seen, &frame] {
                seen.viewPaintsUp.push_back(ShownProgressWindow() != nullptr);
                seen.viewPaintNodes.push_back(frame.Document().NodeCount());
            });
        };
        {
            LastingClock clock;
            clock.Arm([&] {
                seen.upAtAReading = seen.upAtAReading || ShownProgressWindow() != nullptr;
                ::InvalidateRect(probe.Handle(), nullptr, FALSE);
                if (watchNewView)
                    if (auto* map = dynamic_cast<MapChildFrame*>(Frame().FindFrameBySid(id)))
                        std::exchange(watchNewView, nullptr)(*map);
            });
            Frame().SendMessage(shell::WM_OPEN_ITEM, 0, id);
            seen.upAfterOpen = ShownProgressWindow() != nullptr;
            clock.Disarm();
            Settle();
        }
        watchNewView = nullptr;
        return seen;
    }

    std::map<int, size_t> storedBytes;
    std::map<int, size_t> nodes;
    std::function<void(MapChildFrame&)> watchNewView;
};

} // namespace

TEST_F(OpenWait, ALargeMapShowsItsProgressUntilItIsDrawn)
{
    ASSERT_GE(storedBytes[kLargeId], static_cast<size_t>(MapChildFrame::kReadApartBytes));
    const OpenSeen seen = Open(kLargeId);
    ASSERT_FALSE(seen.captions.empty()) << "no progress window while the map was opened";
    for (size_t i = 0; i < seen.captions.size(); ++i) {
        EXPECT_TRUE(seen.captions[i].starts_with(G("打开").GetString())) << U(CString(seen.captions[i].c_str()));
        EXPECT_EQ(seen.texts[i], G("正在打开...").GetString());
    }
    EXPECT_TRUE(seen.upAtAReading);
    EXPECT_GT(seen.progressTextPaints, 0) << "the progress window was never painted";
    // The view was drawn once the map was whole, with the window still up; the window went then.
    ASSERT_FALSE(seen.viewPaintsUp.empty()) << "the map was not drawn while the open went on";
    EXPECT_TRUE(seen.viewPaintsUp.back());
    for (const size_t held : seen.viewPaintNodes)
        EXPECT_EQ(held, nodes[kLargeId]);
    EXPECT_FALSE(seen.upAfterOpen);
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    // The map opened is the one stored, with the one undo step an open gives.
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Frame().GetChildFrameId(map), kLargeId);
    map->Document().SettleCommit();
    EXPECT_EQ(map->Document().NodeCount(), nodes[kLargeId]);
    EXPECT_EQ(map->Document().UndoList.size(), 1u);
    EXPECT_FALSE(map->IsModified());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(OpenWait, ASmallMapOpensWithoutOne)
{
    ASSERT_LT(storedBytes[kSmallId], static_cast<size_t>(MapChildFrame::kReadApartBytes));
    const OpenSeen seen = Open(kSmallId);
    EXPECT_TRUE(seen.captions.empty());
    EXPECT_FALSE(seen.upAtAReading);
    EXPECT_FALSE(seen.upAfterOpen);
    MapChildFrame* map = Frame().ActiveMapFrame();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(Frame().GetChildFrameId(map), kSmallId);
    EXPECT_EQ(map->Document().NodeCount(), nodes[kSmallId]);
}
