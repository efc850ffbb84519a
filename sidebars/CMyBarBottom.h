#pragma once
// The bottom bar's content: four pages that belong to one node of one map, switched by a tab
// strip along the bottom edge under a one-line title naming the map and the node. The text
// page (RTF, table yfile), the table page (SpreadsheetML, yfile2), the picture page (pictures
// in xfile, shown by CImageView) and the file page (attached files in xfile2). Before another
// node is shown the text and table pages of the node shown so far go back to the store.
//
// Every row is stored under the node key (map row id, node code less its letter); a map id or
// node code that is not a plain number gives no key, and then nothing is read or written.
#include "controls/CAutoRichEditCtrl.h"
#include "controls/CTitleInfoWnd.h"
#include "docking/CCustomTabCtrl.h"
#include "grid/MyCug.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CWnd.h"
#include "sidebars/CImageView.h"
#include "sidebars/CMyFileDropListCtrl2.h"
#include "store/StoreGeneration.h"

#include <cstdint>
#include <string>

class CMyBarBottom : public CWnd {
public:
    static constexpr UINT kTabsId = 133;
    static constexpr UINT kTitleId = 144;
    static constexpr UINT kTextId = 1145;
    static constexpr UINT kGridId = 813;
    static constexpr UINT kFilesId = 6652;
    static constexpr UINT kPicturesId = 6656;
    static constexpr int kTitleHeight = 20;
    // The largest file that is attached: what the store keeps in one value.
    static constexpr std::uint64_t kMaxFileBytes = 1000000000;
    enum Page { kTextPage = 0, kTablePage = 1, kPicturePage = 2, kFilePage = 3 };

    CMyBarBottom();
    ~CMyBarBottom() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    // The calls the map window makes to show a node (in this order: caption, save of the node
    // shown so far, loads of the new one, then the new node becomes the current one).
    void UpdateCaption(const CString& mapName, const CString& nodeName);
    bool SaveAll();
    void LoadNodeText(const CString& mapId, const CString& nodeCode);
    void LoadNodeTable(const CString& mapId, const CString& nodeCode);
    void ShowNode(const CString& mapId, const CString& nodeCode);
    void ListNodeFiles(const CString& mapId, const CString& nodeCode);
    void SetCurrentNode(const CString& mapId, const CString& nodeCode);
    // The whole sequence above.
    void ShowMapNode(const CString& mapId, const CString& mapName, const CString& nodeName, const CString& nodeCode);
    // Another store took the place of the one the pages were read from: they are emptied
    // without being written, and no node is current until the next ShowMapNode.
    void StoreReplaced();

    // Writes the current node's text (always) or table (when it changed since it was loaded
    // or last written) into the store they were read from; false when nothing was written
    // (also when another store has taken that one's place since).
    bool SaveNodeText();
    bool SaveNodeTable();

    // The user's commands on the current node. The imports answer whether the page took the
    // file's text.
    bool ImportTextFile();
    bool ImportTable();
    // How many files were attached, exported.
    int AddNodeFiles();
    int ExportNodeImages();
    int ExportNodeFiles();
    // The text page as plain text, the table page as a workbook or CSV file, to a file chosen
    // in the save dialog; false when nothing was written.
    bool ExportNodeText();
    bool ExportNodeTable();

    // Shows one page and hides the others, as a click on its tab does.
    void SelectPage(int page);
    int CurrentPage() const { return m_tabs.GetCurSel(); }

    // The map shown as `fromId` is now item `toId`: a node of it is shown under the new id.
    void MapRenumbered(int fromId, int toId);

    const CString& MapId() const { return m_mapId; }
    const CString& NodeCode() const { return m_nodeCode; }
    CTitleInfoWnd& Title() { return m_title; }
    CCustomTabCtrl& Tabs() { return m_tabs; }
    CAutoRichEditCtrl& Text() { return m_text; }
    MyCug& Grid() { return m_grid; }
    CMyFileDropListCtrl2& Files() { return m_files; }
    CImageView& Pictures() { return m_pictures; }
    // The table as SpreadsheetML, as it would be stored.
    std::string TableText();

protected:
    // Seconds since 1970 for the file page's date texts.
    virtual std::int64_t Now() const;
    // Tells the user why something was not done.
    virtual void Warn(const CString& text);
    // The text page's context menu at a screen point: the chosen entry (1 to 5) or 0.
    virtual UINT ChooseTextFormat(CPoint screen);

    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    // The table page's paste reached past what a table holds: the user is told.
    LRESULT OnPasteCut(WPARAM rows, LPARAM cols);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    bool IsCurrent(const CString& mapId, const CString& nodeCode) const;
    void CreateFileImages();
    void ResetTable();
    void ApplyTextFormat(UINT entry);
    bool ExportRow(const char* sql, DWORD_PTR xid, const CString& folder);
    bool ChooseExportFolder(CString& folder);

    CFont m_font;
    MyCug m_grid;
    // The grid's default cell as created; a table read from the store may change it (with
    // fonts that the next read frees), so every reset puts it back.
    CUGCell m_initialDefault;
    // The table as the current node had it when loaded or last written.
    std::string m_tableText;
    CTitleInfoWnd m_title;
    CString m_nodeCode;
    CString m_mapId;
    // The store the current node's pages were read from.
    store::StoreGeneration m_readFrom = store::StoreGeneration::Current();
    CCustomTabCtrl m_tabs;
    CAutoRichEditCtrl m_text;
    CMyFileDropListCtrl2 m_files;
    CImageList m_fileImages;
    CImageView m_pictures;
};
