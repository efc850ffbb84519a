#pragma once
// The map child frame: holds the map view, the map's row properties and the data folder where
// the view keeps its autosave file; its save commands and undo/redo go to the main frame (through
// shell::MapFrameHost) and the map. The view tells the frame of the map's first change, which
// puts the "*" on its tab. The map is a library item (pages::ItemFrame): its id and name are kept
// there.
#include "mapview/CChildView.h"
#include "pages/ItemFrame.h"
#include "platform/base/DateTime.h"
#include "platform/mfc/CMDIFrameWnd.h"
#include "shell/ShellLibrary.h"
#include "sidebars/PropertyBarView.h"
#include "shell/SideBarHost.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace shell {
class MapFrameHost;
class ProgressAfterWait;
class SideBars;
}

class MapChildFrame : public CMDIChildWnd, public pages::ItemFrame {
    DECLARE_DYNCREATE(MapChildFrame)
public:
    MapChildFrame();
    ~MapChildFrame() override;

    static constexpr const char* kDefaultName = "新建导图";  // UTF-8; see DefaultName()
    static CString DefaultName();

    CString m_dataFolder;
    // The map's row properties: read from its row when its tab first shows it (the right bar's
    // LoadMapRow), edited in the right bar and written with the map.
    MapPropertiesRecord m_properties;
    // The map came back from an autosave file and went back to its stored row: its first save
    // over that row asks first when the row changed since the map was taken from it.
    bool m_recovered = false;

    CChildView& View() override { return m_view; }
    CMapDocument& Document() { return m_view.Document(); }
    // ---- the library item (pages::ItemFrame) ----
    int SaveKind() const override;
    CString NewItemName() const override { return DefaultName(); }
    bool IsModified() const override;
    void SetModified(bool modified) override;
    // A title, memo, relation text or free node being typed on the map is taken into it.
    void EndInPlaceEdit() override;
    void SetDataFolder(const CString& folder);

    // The map frame's operations the main frame forwards (second toolbar, bar requests).
    void InsertChildNode();
    void InsertParentNode();
    void InsertUpperSiblingNode();
    void InsertLowerSiblingNode();
    void InsertChildNodeWithText(const CString& text);
    void InsertLowerSiblingWithText(const CString& text);
    void SetNodeSymbol(int code);
    void BeginPlaceFreeNode();
    void BeginPlaceImageElement();
    // A double-clicked node's attachment of kind 4: the bottom bar shows the node's pages.
    void ShowNodeInBottomBar(const CString& title, const CString& code);

    // A large map read while a wait is told of (shell::ProgressAfterWait), and where the wait's
    // bar stands after each step: the stored text taken from the library, the map made from a
    // text or a file, the map laid out.
    static constexpr int kTextTakenAt = 25;
    // A stored map text of this many bytes or more (some ten thousand nodes) is read, laid out
    // and drawn so; a smaller one takes a few milliseconds on the window thread.
    static constexpr std::int64_t kReadApartBytes = 1 << 20;
    static constexpr int kMapReadAt = 60;
    static constexpr int kLaidOutAt = 90;
    // Runs `read` (a text or file read into the map) on a thread of its own while the windows
    // are drawn, this frame's once it is over; its result.
    bool ReadApart(shell::ProgressAfterWait& wait, const std::function<bool()>& read);
    // The map just read is laid out on a thread of its own, then drawn and put on the screen;
    // the wait's window goes then.
    void DrawReadMap(shell::ProgressAfterWait& wait);

    // The map commands of the frame's menu (MapChildFrameCommands.cpp); the view is offered every
    // command first.
    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    bool OnMapCommand(UINT id);
    // Whether OnMapCommand takes `id`.
    static bool IsMapCommand(UINT id);
    bool OnUpdateMapCommand(UINT id, CCmdUI* ui);
    // Format commands apply to the selected node's whole branch while this is on.
    int PropagateFormat = 0;
    // The selected node's title becomes the local time; `now` stands in for the clock (tests).
    void OnInsertDate(const SYSTEMTIME* now = nullptr);
    // The default name of an export: the map's title and `extension` when that is a valid file
    // name, else "MyMap" and `extension`.
    CString DefaultExportName(const char* extension) const;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnSave();
    void OnSaveAs();
    void OnUndo();
    void OnRedo();
    void OnDestroy();
    void OnClose();
    // Only the active child shows: a child put behind another hides, and shows again (drawn
    // afresh) when it comes forward.
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    DECLARE_MESSAGE_MAP()

private:
    // What the view tells the main frame when its window comes and goes.
    class ViewShell : public MapViewShell {
    public:
        explicit ViewShell(MapChildFrame& frame) : m_frame(frame) {}
        void SetCurrentMapView(MapCanvas* view) override;
        void OpenAttachment(int kind, const CString& title, const CString& code, bool shift) override;
        void HideTabBarIfSingle() override;
        void RemoveTab(MapCanvas* view) override;
        void HideSideBarsIfNoMap() override;
        void NotifySelectionProperties(const SelectionProperties& properties) override;
        CString& CopyBuffer() override;
        bool HandImageToMainFrame(MapCanvas* from, std::unique_ptr<CxImage>& image) override;
        void ShowDigestText(const CString& text) override;
        void MarkTabModified() override;
        void ReportError(const CString& message) override;
        std::string SymbolIcon(int index) override;
        bool SetCustomSymbolIcon(int index, const std::string& iconBytes) override;

    private:
        // The bars whose left one holds the symbol palettes; null without them.
        shell::SideBars* Palettes() const;
        MapChildFrame& m_frame;
    };
    // The view's insert kinds.
    static constexpr int kInsertChild = 0;
    static constexpr int kInsertLowerSibling = 1;
    static constexpr int kInsertParent = 2;
    static constexpr int kInsertUpperSibling = 3;
    void InsertThroughView(int kind, const CString* title);
    void Import(UINT id);
    void ExportFile(UINT id);
    void ExportPicture(bool pdf);
    // The picture format (the filter's index: 1 BMP, 2 JPEG, 3 PNG, 4 GIF) a typed path asks for,
    // else the chosen filter's.
    static int PictureFormatOf(const CString& path, int filterIndex);
    void AddNodeArm();
    void SendToSideBars(UINT id);
    shell::SideBarHost* Bars() const;
    // The main frame this child lives in: its own MDI frame, else the program's main window; null
    // when neither is the program's main frame.
    CMDIFrameWnd* MainWindow() const;
    // What the main frame does for the map: the one kept since the view's creation (the parent
    // chain is going while the view is destroyed), else the one the child lives in.
    shell::MapFrameHost* Host() const;
    // Tells the main frame this child's view is the one created last.
    void AnnounceView();

    bool m_errorReported = false;  // the map reported a read error itself (an import says nothing more)
    ViewShell m_viewShell{*this};
    CChildView m_view;
    CMDIFrameWnd* m_main = nullptr;  // kept for the view's destruction, when the parent chain is going
};
