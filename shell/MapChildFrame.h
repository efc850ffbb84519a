#pragma once
// The map child frame: holds the map view, the map's row properties and the data folder where
// the view keeps its autosave file; its save commands and undo/redo go to the main frame and
// the map. The frame watches the map's first change (through the map's host) to put the "*"
// on its tab.
#include "mapview/CChildView.h"
#include "shell/ItemChildFrame.h"
#include "shell/ShellLibrary.h"

class MapChildFrame : public ItemChildFrame {
    DECLARE_DYNCREATE(MapChildFrame)
public:
    MapChildFrame();
    ~MapChildFrame() override;

    static constexpr const char* kDefaultName = "新建导图";  // UTF-8; see DefaultName()
    static CString DefaultName();

    CString m_dataFolder;
    shell::MapRowProperties m_properties;

    shell::ItemKind Kind() const override { return shell::ItemKind::Map; }
    CWnd* GetView() override { return &m_view; }
    CChildView& View() { return m_view; }
    CMapDocument& Document() { return m_view.Document(); }
    bool IsModified() const override;
    void SetModified(bool modified) override;
    void SetDataFolder(const CString& folder);

    // The map frame's operations the main frame forwards (second toolbar, bar requests).
    void InsertChildNode();
    void InsertParentNode();
    void InsertUpperSiblingNode();
    void InsertLowerSiblingNode();
    void InsertChildNodeWithText(const CString& text);
    void InsertLowerSiblingWithText(const CString& text);
    void SetNodeSymbol(int code);

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnSave();
    void OnSaveAs();
    void OnUndo();
    void OnRedo();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // Passes the map's calls to its canvas and tells the main frame of the first change.
    class Relay : public CMapHost {
    public:
        explicit Relay(MapChildFrame& frame) : m_frame(frame) {}
        void Invalidate() override;
        void OnMapReset() override;
        void OnNodeDestroyed(CBasicNode* node) override;
        void MarkTabModified() override;
        void ShowDigestText(int which, const CString& text) override;
        std::string GetSymbolIcon(int index) override;
        bool SetCustomSymbolIcon(int index, const std::string& iconBytes) override;
        MapPicture PlaceholderPicture() override;
        CString PickImageFile(const CString& filter) override;
        void ReportError(const CString& message) override;

    private:
        CMapHost& Canvas();
        MapChildFrame& m_frame;
    };
    // What the view tells the main frame when its window comes and goes.
    class ViewShell : public MapViewShell {
    public:
        explicit ViewShell(MapChildFrame& frame) : m_frame(frame) {}
        void HideTabBarIfSingle() override;
        void RemoveTab(MapCanvas* view) override;
        void HideSideBarsIfNoMap() override;
        void NotifySelectionProperties(const SelectionProperties& properties) override;

    private:
        MapChildFrame& m_frame;
    };
    void Commit(CTreeNode* node);

    Relay m_relay{*this};
    ViewShell m_viewShell{*this};
    CChildView m_view;
    CMainFrame* m_main = nullptr;  // kept for the view's destruction, when the parent chain is going
};
