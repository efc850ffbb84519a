#pragma once
// The main frame's three docked bars: the left bar (the library and, later, the navigation
// pages), the bottom bar and the right property bar, and the side-bar requests of the main frame
// that they answer. The left bar's content is made by a replaceable function, so the navigation
// bar can take the plain library pane's place without touching the frame.
#include "docking/CSizingControlBarG.h"
#include "shell/SideBarHost.h"

#include <functional>
#include <memory>

class CFrameWnd;
class CTextDataBase;

namespace shell {

// What the left bar shows: its window (made as a child of the bar) and, inside it, the library
// pane that owns the store's library rows (null when the content has none).
struct LeftBarContent {
    std::unique_ptr<CWnd> window;
    CTextDataBase* library = nullptr;
};
using LeftBarFactory = std::function<LeftBarContent(CWnd* bar)>;

// The plain library pane: the folder tree of maps, documents and tables over the search list.
LeftBarContent MakeLibraryPane(CWnd* bar);

class SideBars : public SideBarHost {
public:
    static constexpr UINT kLeftBarId = 123;
    static constexpr UINT kBottomBarId = 124;
    static constexpr UINT kRightBarId = 125;
    static constexpr const char* kProfilePrefix = "Bars";

    explicit SideBars(LeftBarFactory leftBar = MakeLibraryPane);
    ~SideBars() override;

    // Creates the three bars on `frame` (which has docking enabled), with their sizes from the
    // profile, docks them left, bottom and right and hides the bottom and right ones.
    bool Create(CFrameWnd* frame);
    // The library pane brings the store up (restore offer, tables, default rows), fills its
    // tree and sends its requests to `frame`. False when the left bar has no library pane.
    bool OpenLibrary(HWND frame);
    // Keeps the bars' sizes in the profile for the next start.
    void SaveBarSizes();

    CSizingControlBarG& LeftBar() { return m_left; }
    CSizingControlBarG& BottomBar() { return m_bottom; }
    CSizingControlBarG& RightBar() { return m_right; }
    CWnd* LeftContent() const { return m_leftContent.window.get(); }
    CTextDataBase* Library() const { return m_leftContent.library; }
    // Shows or hides the bottom and right bars (the frame's shown flags decide).
    void ShowBottomAndRight(bool bottom, bool right);

    // ---- SideBarHost ----
    void SearchByTag(const CString& text) override;
    void ToggleLeftBar() override;
    bool LeftBarVisible() const override;
    TreeItemData ItemData(HANDLE item) override;
    CString ItemText(HANDLE item) override;
    void MoveItem(HANDLE parent, HANDLE item) override;
    bool MoveItemRow(HANDLE parent, HANDLE item) override;
    void DeleteItemRow(HANDLE item) override;
    void RenameItemRow(HANDLE item) override;
    void AddFolderRow(HANDLE parent, HANDLE item) override;
    void ItemSaved(int id, const CString& name, int slist) override;

private:
    void Show(CSizingControlBarG& bar, bool show);

    LeftBarFactory m_factory;
    CFrameWnd* m_frame = nullptr;
    CSizingControlBarG m_left;
    CSizingControlBarG m_bottom;
    CSizingControlBarG m_right;
    LeftBarContent m_leftContent;
};

} // namespace shell
