#pragma once
// The left navigation bar's content: a page selector with the twelve pages over the library
// store, in order: the watch list, the library tree (whose creation opens the store), the
// date pane, the node-type help, the basic and the custom symbol palettes, the shared images,
// the node favourites, the saved queries, the templates, the outline and the sticky-note tree.
// The bar fills its four card lists itself. It answers the symbol pictures of the map's nodes and stores,
// shows, lists and deletes node favourites.
//
// It is a plain child window, so the docking bar of the main frame (or a test) can hold it.
#include "docking/OutlookTabCtrl.h"
#include "platform/gdi/CFont.h"
#include "platform/mfc/CImageList.h"
#include "sidebars/CTextCalendar.h"
#include "sidebars/CTextDataBase.h"
#include "sidebars/CTextNode.h"
#include "sidebars/CTextNote.h"
#include "sidebars/CTextOutline.h"
#include "sidebars/CTextPool.h"
#include "sidebars/CTextStream.h"
#include "sidebars/CTextThinking.h"
#include "sidebars/CWndDirectUI.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CMyBarLeft : public CWnd {
public:
    static constexpr int kPageCount = 12;
    enum Page {
        kWatchList = 0, kLibraryTree = 1, kDates = 2, kNodeTypes = 3, kBasicSymbols = 4, kCustomSymbols = 5,
        kSharedImages = 6, kFavourites = 7, kSavedQueries = 8, kTemplates = 9, kOutline = 10, kStickyNotes = 11,
    };
    static constexpr UINT kSelectorId = 2001;
    static constexpr int kFirstCustomSymbol = 1801;
    static constexpr int kLastBasicSymbol = 1800;

    CMyBarLeft();
    ~CMyBarLeft() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);
    // Whether creating the bar also brings the store up through its library pane (the
    // default). A holder that opens the library pane itself, after it has told the pane where
    // its requests go, turns this off and calls StoreOpened afterwards.
    void SetOpenStoreOnCreate(bool open) { m_openStoreOnCreate = open; }
    // Fills the pages that read the store: the favourites, the custom symbols, the outline,
    // the watch list, the saved searches, the templates, the shared images and the notes.
    void StoreOpened();

    void SelectPage(int index);
    int SelectedPage() const;
    // The picture of a symbol button, owned by the palette; none for an id no button carries.
    CxImage* GetSymbolIcon(int symbolId);
    // The same as 16 x 16 pixels (0xAARRGGBB, rows top down), for the map canvas; false for
    // an id no button carries.
    bool SymbolPixels(int symbolId, std::uint32_t* pixels);
    // The picture of a symbol encoded as an icon, as a map's text carries it; empty for an id
    // no button carries or a picture that cannot be encoded.
    std::string SymbolIconBytes(int symbolId);
    // A custom symbol's picture read from a map's text (an icon): it replaces the picture of
    // the custom palette's button for that id until the palette is filled again from the store.
    // For an id beyond the palette's buttons it is kept beside the palette, so the map still
    // shows and writes its symbol. False for an id below the custom range or bytes that are no
    // picture.
    bool SetCustomSymbolIcon(int symbolId, const std::string& iconBytes);

    void FillBasicSymbols();
    void FillCustomSymbols();
    void FillFavourites();
    void FillNodeTypeHelp();

    // Favourites: groups (table fnode) of entries (table cnode), ids from the qsid counter.
    // Returns the group's sid, -1 when nothing was stored: the store refused, or a new group's
    // name is empty or blank (the user is told, as other empty names are).
    int SaveFavourite(int groupSid, const CString& groupName, const CString& entryName, BOOL replace);
    void FindFavourite(const CString& groupName, const CString& entryName, BOOL replace);
    // Sends the group's name and its entries to the main window as node texts to insert
    // (WM_BAR_NOTIFY 5 for the group and its first entry, 6 for each later entry).
    void ListFavourites(int groupSid);
    void DeleteFavourite(int groupSid);

    // Where the card lists and panes send their requests and ListFavourites sends; the
    // application's main window unless set.
    void SetNotifyWindow(HWND window);

    OutlookTabCtrl& Selector() { return m_selector; }
    CTextDataBase& Library() { return m_library; }
    CTextCalendar& Dates() { return m_dates; }
    // Items were deleted from the library: the date pane and the watch list take their lines out
    // (a watch list not filled yet reads the store when it is).
    void DropLinesOfGoneItems();
    // The store was replaced under the program (a restore it kept running after): the library
    // tree and every page that shows the store's rows are read again, the date pane's list
    // starts empty.
    void StoreReplaced();
    // The watch list, the outline and the notes, filled from the store on the first call if their
    // page was not shown yet.
    CTextThinking& WatchList()
    {
        m_watchList.FillNow();
        return m_watchList;
    }
    CTextOutline& Outline()
    {
        m_outline.FillNow();
        return m_outline;
    }
    CTextStream& Gallery() { return m_stream; }
    CTextPool& Templates() { return m_pool; }
    CTextNode& SavedQueries() { return m_node; }
    CTextNote& Notes()
    {
        m_note.FillNow();
        return m_note;
    }
    // The favourites, filled from the store on the first call if their page was not shown yet.
    CWndDirectUI& Favourites()
    {
        m_favourites.FillNow();
        return m_favourites;
    }
    CWndDirectUI& NodeTypes() { return m_nodeTypes; }
    // Whether the basic palette's pictures have been drawn: that is left for when its page is
    // first shown or a symbol picture is first asked for.
    bool BasicSymbolsDrawn() const { return !m_basicSymbols.FillPending(); }
    // Whether a page read from the store after the bar's creation (favourites, custom symbols,
    // saved searches, templates, the outline, the watch list, the notes) still waits to be filled
    // until it is first shown.
    bool PageFillPending(int index) const;
    // The basic palette, filled (its pictures drawn) on the first call.
    CWndDirectUI& BasicSymbols()
    {
        m_basicSymbols.FillNow();
        return m_basicSymbols;
    }
    // The custom palette, filled from the store on the first call if its page was not shown yet.
    CWndDirectUI& CustomSymbols()
    {
        m_customSymbols.FillNow();
        return m_customSymbols;
    }
    HWND PageWindow(int index) const;
    static const char* PageCaption(int index);  // UTF-8

protected:
    int OnCreate(LPCREATESTRUCT create);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateCardList(CWndDirectUI& list, UINT id, int mode);
    int FavouriteSid(const CString& groupName);
    CDirectUIItemButtons* PaletteButtons(CWndDirectUI& list, int group);
    HWND Notify() const;
    // Draws the page icons of one size and hands them to the selector.
    void MakePageIcons(bool large);

    static constexpr int kLargeIcon = 24;
    static constexpr int kSmallIcon = 16;

    CTextDataBase m_library;
    CTextCalendar m_dates;
    CTextThinking m_watchList;
    CTextPool m_pool;
    CTextStream m_stream;
    CTextNote m_note;
    int m_unused = 0;
    CFont m_font;
    int m_spacing = 5;
    COLORREF m_lineColour = 0x505050;
    COLORREF m_backColour = 0xF5F5F5;
    OutlookTabCtrl m_selector;
    CWndDirectUI m_favourites;
    CWndDirectUI m_nodeTypes;
    CWndDirectUI m_basicSymbols;
    CWndDirectUI m_customSymbols;
    CTextNode m_node;
    CTextOutline m_outline;
    CImageList m_largeImages;
    CImageList m_smallImages;
    HWND m_notify = nullptr;
    bool m_openStoreOnCreate = true;
    // Custom symbol pictures read from maps for ids the custom palette has no button for.
    std::map<int, std::unique_ptr<CxImage>> m_mapSymbols;
};
