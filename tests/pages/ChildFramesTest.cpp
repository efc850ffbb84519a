// The eight kinds of child window: the table of kinds, what every frame and view does alike
// (styles, the view as pane, registration, routing of commands to the view first, focus hiding
// the side bars, the tab going with the view), single tool pages, and the table view's report
// of the grid's first change.
#include "PagesTestSupport.h"

#include "pages/CChildFrame6.h"
#include "pages/CChildFrame7.h"
#include "pages/PageIds.h"
#include "pages/PageKinds.h"

#include <map>

using namespace pagestest;
using namespace pages;

namespace {

// openById lives for one test, so a single-instance kind opened twice in a test reuses its frame.
class ChildFrames : public PagesTest {
protected:
    // The application's opener: a single page already open gets its tab activated.
    CPageFrame* OpenKind(const PageKind& kind)
    {
        if (kind.singleInstance) {
            // Only single-instance kinds are looked up; a hit activates the existing view's tab
            // and adds no tab.
            if (auto open = openById.find(kind.itemId); open != openById.end()) {
                main->ActivateTab(&open->second->View());
                return open->second;
            }
        }
        auto* frame = dynamic_cast<CPageFrame*>(main->CreateNewChild(kind.frameClass, 128));
        // A null result registers nothing and adds no tab.
        if (!frame)
            return nullptr;
        // Multi-instance kinds get the item id plus the map's size as key. With a calendar and a
        // summary page open (size 2), two documents get 10000002 and 10000003.
        openById[kind.singleInstance ? kind.itemId : kind.itemId + static_cast<int>(openById.size())] = frame;
        // The tab is the view recorded as beingCreated during creation, so tabs grows by one per
        // newly created frame.
        main->tabs.push_back(main->beingCreated);
        backend.RunUntilIdle();
        return frame;
    }
    std::map<int, CPageFrame*> openById;
};

// Compares bytes as hex, so a failure prints readable digits instead of raw GBK; bytes after an
// embedded NUL are not seen.
std::string Hex(const CString& gbk)
{
    std::string out;
    for (unsigned char c : std::string(gbk.GetString()))
        out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
    return out;
}

} // namespace

TEST_F(ChildFrames, TheKindsTableHasEveryPageWithItsIdCaptionAndMenu)
{
    struct Row {
        int number;
        UINT command;
        int id;
        const char* caption;
        UINT menu;
    };
    const Row rows[] = {
        {2, 32788, 82989988, "    快捷键  ", 128},     {3, 32878, 88991222, "    日历    ", 128},
        {4, 32911, 82829868, "    摘要    ", 128},     {5, 32893, 25910888, "    定位    ", 128},
        {6, 32912, 10000000, "    新建文档    ", 288}, {7, 32919, 15000000, "    新建表格    ", 289},
        {8, 32920, 21123399, "    选项    ", 128},     {9, 32879, 28222288, "    最近    ", 128},
    };
    // Comparing the count first makes an extra kind in PageKinds fail even when every row is
    // found.
    ASSERT_EQ(PageKinds().size(), std::size(rows));
    for (const Row& row : rows) {
        const PageKind* kind = PageKindByCommand(row.command);
        ASSERT_NE(kind, nullptr) << row.command;
        EXPECT_EQ(kind->number, row.number);
        EXPECT_EQ(kind->itemId, row.id);
        EXPECT_EQ(Hex(kind->Caption()), Hex(Gbk(row.caption))) << row.caption;
        EXPECT_EQ(kind->menu, row.menu);
        // Only kinds 6 and 7 may be opened more than once.
        EXPECT_EQ(kind->singleInstance, row.number != 6 && row.number != 7);
    }
    EXPECT_EQ(PageKindByCommand(1), nullptr);
}

TEST_F(ChildFrames, EveryFrameOpensMaximisedWithItsViewAsPane)
{
    // All kinds stay open as the loop goes on, so tabs reaches eight and each later frame is
    // checked while the earlier ones are still open.
    for (const PageKind& kind : PageKinds()) {
        CPageFrame* frame = OpenKind(kind);
        ASSERT_NE(frame, nullptr) << kind.number;
        CWnd& view = frame->View();
        EXPECT_EQ(main->beingCreated, &view) << kind.number;
        const DWORD frameStyle = static_cast<DWORD>(frame->GetStyle());
        EXPECT_EQ(frameStyle & (WS_CHILD | WS_MAXIMIZEBOX), WS_CHILD | WS_MAXIMIZEBOX) << kind.number;
        EXPECT_FALSE(frame->GetExStyle() & WS_EX_CLIENTEDGE) << kind.number;
        EXPECT_EQ(view.GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST)) << kind.number;
        EXPECT_EQ(view.GetParent(), frame);
        EXPECT_TRUE(view.GetExStyle() & WS_EX_CLIENTEDGE) << kind.number;
        EXPECT_FALSE(view.GetStyle() & WS_BORDER) << kind.number;
        EXPECT_TRUE(view.IsWindowVisible()) << kind.number;
        EXPECT_EQ(::GetClassLongPtr(view.m_hWnd, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(main->MDIGetActive(), frame) << kind.number;
        RECT area{}, viewArea{};
        frame->GetClientRect(&area);
        view.GetClientRect(&viewArea);
        // A loose check: the view is wider than half the frame's client area.
        EXPECT_GT(viewArea.right, area.right / 2) << "the view fills the frame: " << kind.number;
    }
    EXPECT_EQ(main->tabs.size(), 8u);
}

TEST_F(ChildFrames, AToolPageOpensOnceAndAgainOnlyActivatesItsTab)
{
    const PageKind& calendar = *PageKindByCommand(32878);
    CPageFrame* first = OpenKind(calendar);
    OpenKind(*PageKindByCommand(32911));
    // Cleared so the next assertion proves that reopening set it again.
    main->activeTab = nullptr;
    CPageFrame* second = OpenKind(calendar);
    EXPECT_EQ(first, second);
    EXPECT_EQ(main->activeTab, &first->View());
    EXPECT_EQ(main->tabs.size(), 2u);
    // Documents are never single: each command opens another.
    OpenKind(*PageKindByCommand(32912));
    OpenKind(*PageKindByCommand(32912));
    EXPECT_EQ(main->tabs.size(), 4u);
}

TEST_F(ChildFrames, CommandsGoToTheViewBeforeTheFrame)
{
    auto* frame = Open<CChildFrame6>(RUNTIME_CLASS(CChildFrame6));
    ASSERT_NE(frame, nullptr);
    // Sent to the main frame; the value 11 in saves shows that the document view handled the
    // command.
    main->SendMessage(WM_COMMAND, ID_DOC_SAVE_AS, 0);
    backend.RunUntilIdle();
    EXPECT_EQ(main->saves, std::vector<int>{11}) << "the document view handled it";
    EXPECT_TRUE(main->reachedMain.empty()) << "so it never reached the main frame";
    main->SendMessage(WM_COMMAND, 40001, 0);
    backend.RunUntilIdle();
    EXPECT_EQ(main->reachedMain, std::vector<UINT>{40001}) << "what the view lacks goes on";
    // A table takes undo and redo and does nothing with them.
    auto* table = Open<CChildFrame7>(RUNTIME_CLASS(CChildFrame7));
    ASSERT_NE(table, nullptr);
    main->SendMessage(WM_COMMAND, ID_DOC_UNDO, 0);
    main->SendMessage(WM_COMMAND, ID_DOC_REDO, 0);
    main->SendMessage(WM_COMMAND, ID_DOC_SAVE, 0);
    backend.RunUntilIdle();
    // Undo and redo are handled by the table and a save is recorded, so only the earlier 40001 is
    // in reachedMain.
    EXPECT_TRUE(main->reachedMain.size() == 1u);
    EXPECT_EQ(main->saves, (std::vector<int>{11, 2}));
}

TEST_F(ChildFrames, FocusHidesTheSideBarsAndGoesToTheView)
{
    CPageFrame* frame = OpenKind(*PageKindByCommand(32911));
    ASSERT_NE(frame, nullptr);
    // Cleared so entries 0 and 1 come from this focus change alone.
    main->calls.clear();
    // Focusing the main frame first makes the frame's SetFocus a real change of focus.
    main->SetFocus();
    frame->SetFocus();
    backend.RunUntilIdle();
    ASSERT_GE(main->calls.size(), 2u);
    EXPECT_EQ(main->calls[0], "hide bars");
    EXPECT_EQ(main->calls[1], "layout");
    EXPECT_EQ(::GetFocus(), frame->View().m_hWnd);
}

TEST_F(ChildFrames, ClosingAPageTakesItsTabAway)
{
    CPageFrame* frame = OpenKind(*PageKindByCommand(32879));
    CPageFrame* other = OpenKind(*PageKindByCommand(32920));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(other, nullptr);
    CWnd* view = &frame->View();
    main->calls.clear();
    frame->SendMessage(WM_CLOSE);
    backend.RunUntilIdle();
    // The view pointer is only compared by address after the close, never dereferenced.
    EXPECT_EQ(std::count(main->tabs.begin(), main->tabs.end(), view), 0);
    EXPECT_EQ(main->tabs.size(), 1u);
    EXPECT_NE(std::find(main->calls.begin(), main->calls.end(), "hide strip if single"), main->calls.end());
}

TEST_F(ChildFrames, TheTableViewMarksItsTabOnTheGridsFirstChange)
{
    auto* frame = Open<CChildFrame7>(RUNTIME_CLASS(CChildFrame7));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_view.mainFrame, static_cast<PageHost*>(main));
    // Both messages return 1, but only the first marks the tab: marked holds one entry.
    EXPECT_EQ(frame->m_view.SendMessage(WM_TABLE_MODIFIED, 0, 0), 1);
    EXPECT_EQ(frame->m_view.SendMessage(WM_TABLE_MODIFIED, 0, 0), 1);
    ASSERT_EQ(main->marked.size(), 1u);
    EXPECT_EQ(main->marked[0], &frame->m_view);
    EXPECT_EQ(frame->m_view.modified, 1);
    // The scripted answer keeps the table open when the discard question is asked.
    boxes.answers = {store::kCustomButton2};
    frame->SendMessage(WM_CLOSE);
    backend.RunUntilIdle();
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "有文件尚未保存,是否丢弃!");
    EXPECT_TRUE(::IsWindow(frame->m_hWnd)) << "否 keeps the table";
    // hwnd is kept before the close because the frame object may be gone afterwards.
    boxes.answers = {store::kCustomButton1};
    HWND hwnd = frame->m_hWnd;
    frame->SendMessage(WM_CLOSE);
    backend.RunUntilIdle();
    EXPECT_FALSE(::IsWindow(hwnd));
}
