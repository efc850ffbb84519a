/*
 * The left bar: an outlook-style selector whose pages are child windows created in OnCreate and
 * added as selector items in kPages order, so a page index means the same page everywhere. Pages
 * that read the store either fill as they are created (when m_openStoreOnCreate is set) or are
 * armed by StoreOpened to fill on first show. The two symbol palettes hold groups of ten picture
 * buttons; GetSymbolIcon turns a symbol id into a group and button and falls back to pictures kept
 * in m_mapSymbols. Favourites are stored in fnode (groups) and cnode (entries), with ids drawn
 * from the qsid counter, and are sent as text to the notify window.
 */
#include "sidebars/CMyBarLeft.h"

#include "platform/base/CodePage.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/Gdi.h"
#include "imaging/CxMemFile.h"
#include "mapdoc/MapPictureCodec.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/CMyBarRight.h"
#include "sidebars/CardArt.h"
#include "sidebars/PaneWarning.h"
#include "sidebars/SideBarMessages.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <string>
#include <vector>

BEGIN_MESSAGE_MAP(CMyBarLeft, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// One selector page: its caption, its image index in the page icon strips, and the child window id
// the page is created with.
struct PageSpec {
    const char* caption;  // UTF-8
    int image;
    UINT id;
};

// The position in this table is the page index used by OnCreate, PageWindow, PageFillPending,
// SelectPage and SelectedPage, so entries must stay in the order of the page constants.
constexpr PageSpec kPages[CMyBarLeft::kPageCount] = {
    {"关注列表", 6, 7400}, {"名称分类", 0, 2020}, {"日期分类", 3, 3020}, {"节点类型", 4, 7000},
    {"基本符号", 1, 7200}, {"定制符号", 9, 7600}, {"共享图像", 2, 7840}, {"节点收藏", 8, 6800},
    {"节点定位", 5, 7800}, {"模板文件", 7, 7820}, {"大纲视图", 10, 7860}, {"记事贴纸", 11, 7880},
};

struct SymbolGroup {
    const char* title;  // UTF-8
    UINT firstResource;
    int count;
};

// FillBasicSymbols gives each group ten symbol ids whatever its count, starting at 1: group g,
// button b gets 10*g + b + 1, so the third group's first button is 21 and the last group's single
// button is 41.
constexpr SymbolGroup kSymbolGroups[] = {
    {"一般", cardart::kGeneralFirst, 10}, {"数字", cardart::kNumbersFirst, 10}, {"状态", cardart::kStatusFirst, 10},
    {"颜色", cardart::kColoursFirst, 10}, {"扩展", cardart::kExtension, 1},
};

// Node-type help: a line is a plain item (the command it runs) or a static text item.
struct HelpLine {
    const char* text;  // UTF-8
    int command;       // -1 for a static text line
};

struct HelpGroup {
    const char* title;
    std::vector<HelpLine> lines;
};

// Built once, on the first call, and kept until the program ends.
const std::vector<HelpGroup>& NodeTypeHelp()
{
    static const std::vector<HelpGroup> help = {
        {"基本节点",
         {{"1. 子节点", 10000},
          {"   快捷键: <Insert>", -1},
          {"2. 父节点", 10001},
          {"   快捷键: <Shift> + <Insert>", -1},
          {"3. 上平行节点", 10002},
          {"   快捷键: <Shift> + <Enter>", -1},
          {"4. 下平行节点", 10003},
          {"   快捷键: <Enter>", -1}}},
        {"自由节点",
         {{"1. 自由文字节点", 10004},
          {"   提示: 点击图中空白位置", -1},
          {"2. 自由图像节点", 10005},
          {"   提示: 点击图中空白位置", -1}}},
        {"节点关联",
         {{"1. 曲线关联", -1},
          {"   提示: <Ctrl> + 鼠标点击要关联的节点", -1},
          {"2. 直线关联", -1},
          {"   提示: <Shift> + 鼠标点击要关联的同侧节点", -1}}},
    };
    return help;
}

} // namespace

// The card art is registered before any page that draws it can be created.
CMyBarLeft::CMyBarLeft() { cardart::RegisterAll(); }

CMyBarLeft::~CMyBarLeft() = default;

// An index outside 0..kPageCount-1 gives an empty caption instead of reading past the table.
const char* CMyBarLeft::PageCaption(int index)
{
    return index >= 0 && index < kPageCount ? kPages[index].caption : "";
}

BOOL CMyBarLeft::Create(CWnd* parent, const RECT& rect, UINT id)
{
    return CWnd::Create(CWnd::RegisterDefaultClass(), Gbk("导航栏").GetString(), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                        rect, parent, id);
}

// The watch list is left alone while its fill is still pending: it has no lines yet to drop.
void CMyBarLeft::DropLinesOfGoneItems()
{
    m_dates.DropLinesOfGoneItems();
    if (!m_watchList.FillPending())
        m_watchList.DropLinesOfGoneItems();
}

// The pages are emptied and reread in turn: the library reloads, the dates are listed again, and
// StoreOpened rearms every lazily filled page so it reads the new store when it is next shown.
void CMyBarLeft::StoreReplaced()
{
    m_library.ReloadFromStore();
    m_dates.ListMapsByDate(0, 0);
    StoreOpened();
}

// The note page only takes a non-null window, so passing null leaves it reporting to its earlier
// window while the other panes are cleared.
void CMyBarLeft::SetNotifyWindow(HWND window)
{
    m_notify = window;
    for (CWndDirectUI* list : {&m_favourites, &m_nodeTypes, &m_basicSymbols, &m_customSymbols})
        list->SetNotifyWindow(window);
    m_stream.SetNotifyWindow(window);
    m_pool.SetFrameWindow(window);
    m_node.SetFrameWindow(window);
    if (window)
        m_note.SetFrameWindow(window);
}

// Without a window set by SetNotifyWindow the main window is used; nullptr when neither exists,
// and callers then send nothing.
HWND CMyBarLeft::Notify() const
{
    if (m_notify)
        return m_notify;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

// Setup shared by the four card lists: each is a child of the selector with the bar's font, and
// gets the notify window only if one is already set.
BOOL CMyBarLeft::CreateCardList(CWndDirectUI& list, UINT id, int mode)
{
    if (!list.Create(&m_selector, CRect(0, 0, 300, 0), id))
        return FALSE;
    list.SetListMode(mode);
    list.SetFont(&m_font, TRUE);
    if (m_notify)
        list.SetNotifyWindow(m_notify);
    return TRUE;
}

int CMyBarLeft::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    if (!m_selector.Create(this, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), kSelectorId))
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());

    // The library tree first: its creation brings the store up for every page after it. A
    // holder that brings the store up later fills the pages then (StoreOpened), not here.
    m_watchList.SetFillOnCreate(m_openStoreOnCreate);
    m_node.SetFillOnCreate(m_openStoreOnCreate);
    m_pool.SetFillOnCreate(m_openStoreOnCreate);
    m_stream.SetFillOnCreate(m_openStoreOnCreate);
    m_outline.SetFillOnCreate(m_openStoreOnCreate);
    m_note.SetFillOnCreate(m_openStoreOnCreate);
    if (!m_library.CreatePane(&m_selector, CRect(0, 0, 0, 0), kPages[kLibraryTree].id))
        return -1;
    if (m_openStoreOnCreate)
        m_library.OpenDatabase();
    if (!m_dates.Create(&m_selector, CRect(0, 0, 0, 0), kPages[kDates].id))
        return -1;
    if (!CreateCardList(m_favourites, kPages[kFavourites].id, 3))
        return -1;
    if (m_openStoreOnCreate)
        FillFavourites();
    if (!CreateCardList(m_nodeTypes, kPages[kNodeTypes].id, 3))
        return -1;
    // The node-type help comes from a fixed table and not from the store, so it is filled whatever
    // m_openStoreOnCreate says.
    FillNodeTypeHelp();
    if (!CreateCardList(m_basicSymbols, kPages[kBasicSymbols].id, 2))
        return -1;
    if (!m_watchList.Create(&m_selector, CRect(0, 0, 0, 0), kPages[kWatchList].id))
        return -1;
    if (!CreateCardList(m_customSymbols, kPages[kCustomSymbols].id, 2))
        return -1;
    if (m_openStoreOnCreate)
        FillCustomSymbols();
    if (!m_node.Create(&m_selector, CRect(0, 0, 0, 0), kPages[kSavedQueries].id))
        return -1;
    if (!m_pool.Create(&m_selector, CRect(0, 0, 0, 0), kPages[kTemplates].id))
        return -1;
    if (!m_stream.Create(&m_selector, CRect(0, 0, 0, 0), kPages[kSharedImages].id))
        return -1;
    if (!m_outline.Create(&m_selector, CRect(0, 0, 0, 0), kPages[kOutline].id))
        return -1;
    if (!m_note.Create(&m_selector, CRect(0, 0, 0, 0), kPages[kStickyNotes].id))
        return -1;
    // Repeating SetNotifyWindow reaches the panes created after an earlier call, which have no
    // notify window of their own yet.
    if (m_notify)
        SetNotifyWindow(m_notify);

    // The page icons are drawn when the selector first paints a button of their size: the bar
    // starts with every page in the compact row, so the large icons wait until a page button is
    // made large.
    m_selector.SetImageListsWhenDrawn(
        CSize(kLargeIcon, kLargeIcon), [this] { MakePageIcons(true); }, CSize(kSmallIcon, kSmallIcon),
        [this] { MakePageIcons(false); });

    // Selector item i is page i, because items are added in table order; a page that cannot be
    // added fails the whole creation.
    for (int page = 0; page < kPageCount; ++page)
        if (!m_selector.AddItem(PageWindow(page), Gbk(kPages[page].caption).GetString(), kPages[page].image,
                                kPages[page].image))
            return -1;
    m_selector.ShowMenuButton(false);
    m_selector.SetButtonsAlign(1);
    // One ShowFewerButtons per page, so no page keeps a large button when the bar first shows.
    for (int i = 0; i < kPageCount; ++i)
        m_selector.ShowFewerButtons();
    m_selector.Update();
    // The palette's pictures are drawn when the page is first shown or a symbol's picture is
    // first asked for: a start that shows another page needs none of them.
    m_basicSymbols.FillOnFirstShow([this] { FillBasicSymbols(); });
    return 0;
}

// The strip's magenta pixels become the mask. Only the list of the requested size is passed to the
// selector, with null in the other slots. The old list is deleted first so that Create can build
// it again on a later call.
void CMyBarLeft::MakePageIcons(bool large)
{
    CImageList& list = large ? m_largeImages : m_smallImages;
    const int size = large ? kLargeIcon : kSmallIcon;
    CBitmap strip;
    strip.LoadBitmap(large ? cardart::kPageIconsLarge : cardart::kPageIconsSmall);
    list.DeleteImageList();
    list.Create(size, size, ILC_COLOR24 | ILC_MASK, kPageCount, 0);
    list.Add(&strip, RGB(255, 0, 255));
    if (large)
        m_selector.SetImageLists(&list, nullptr, nullptr, nullptr);
    else
        m_selector.SetImageLists(nullptr, &list, nullptr, nullptr);
}

// Indexes without a case give nullptr.
HWND CMyBarLeft::PageWindow(int index) const
{
    switch (index) {
    case kLibraryTree: return m_library.GetSafeHwnd();
    case kDates: return m_dates.GetSafeHwnd();
    case kWatchList: return m_watchList.GetSafeHwnd();
    case kOutline: return m_outline.GetSafeHwnd();
    case kNodeTypes: return m_nodeTypes.GetSafeHwnd();
    case kBasicSymbols: return m_basicSymbols.GetSafeHwnd();
    case kCustomSymbols: return m_customSymbols.GetSafeHwnd();
    case kFavourites: return m_favourites.GetSafeHwnd();
    case kSharedImages: return m_stream.GetSafeHwnd();
    case kSavedQueries: return m_node.GetSafeHwnd();
    case kTemplates: return m_pool.GetSafeHwnd();
    case kStickyNotes: return m_note.GetSafeHwnd();
    default: return nullptr;
    }
}

void CMyBarLeft::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A resize that arrives before OnCreate built the selector has nothing to lay out.
    if (!m_selector.GetSafeHwnd())
        return;
    m_selector.MoveWindow(0, 0, cx, cy, TRUE);
    m_selector.Update();
    // The basic palette's groups are marked to be measured again at the new size.
    for (auto& g : m_basicSymbols.Groups())
        g->m_needsMeasuring = 1;
}

void CMyBarLeft::StoreOpened()
{
    // The favourites, the custom symbols, the saved searches, the templates, the outline, the
    // watch list and the notes are read from the store when their page is first shown (or their
    // content first asked for): a start that shows another page does not wait for them.
    m_favourites.FillOnFirstShow([this] { FillFavourites(); });
    m_customSymbols.FillOnFirstShow([this] { FillCustomSymbols(); });
    // The outline, watch list and note panes are armed only once their windows exist; the saved
    // queries and templates are armed either way, and the shared images start loading at once.
    if (m_outline.GetSafeHwnd())
        m_outline.FillWhenShown();
    if (m_watchList.GetSafeHwnd())
        m_watchList.FillWhenShown();
    m_node.FillWhenShown();
    m_pool.FillWhenShown();
    m_stream.StartLoading();
    if (m_note.GetSafeHwnd())
        m_note.FillWhenShown();
}

// Pages that are never filled lazily (library, dates, node types, basic symbols, shared images)
// always answer false.
bool CMyBarLeft::PageFillPending(int index) const
{
    switch (index) {
    case kFavourites: return m_favourites.FillPending();
    case kCustomSymbols: return m_customSymbols.FillPending();
    case kSavedQueries: return m_node.FillPending();
    case kTemplates: return m_pool.FillPending();
    case kOutline: return m_outline.FillPending();
    case kWatchList: return m_watchList.FillPending();
    case kStickyNotes: return m_note.FillPending();
    default: return false;
    }
}

void CMyBarLeft::SelectPage(int index)
{
    // An index out of range, or a bar whose selector does not exist yet, is ignored.
    if (index < 0 || index >= kPageCount || !m_selector.GetSafeHwnd())
        return;
    if (OutlookTabCtrl::HITEM item = m_selector.GetItemHandle(index))
        m_selector.SelectItem(item);
}

// The selected handle is compared with each page's handle; -1 when none matches.
int CMyBarLeft::SelectedPage() const
{
    for (int i = 0; i < kPageCount; ++i)
        if (m_selector.GetItemHandle(i) == m_selector.GetSelectedItem())
            return i;
    return -1;
}

// ---- symbols ---------------------------------------------------------------------------------

void CMyBarLeft::FillBasicSymbols()
{
    // Rebuilt from nothing on every call, so a second fill gives no duplicate groups.
    m_basicSymbols.RemoveAllGroups();
    int firstId = 1;
    for (const SymbolGroup& group : kSymbolGroups) {
        const int id = m_basicSymbols.AddGroup(Gbk(group.title));
        // One buttons item per group holds the group's count pictures, and button b shows resource
        // firstResource + b.
        auto* buttons = new CDirectUIItemButtons(group.count);
        for (int b = 0; b < group.count; ++b)
            buttons->LoadImageFromResource(b, group.firstResource + static_cast<UINT>(b), 2, firstId + b);
        m_basicSymbols.AddItem(id, buttons);
        firstId += 10;
    }
    m_basicSymbols.ResetCurrent();
}

void CMyBarLeft::FillCustomSymbols()
{
    // Custom symbols are grouped ten at a time and titled by their one-based range. With 23 icons
    // the groups are [01-10], [11-20] and [21-23], and icon aid gets symbol id kFirstCustomSymbol
    // + aid.
    m_customSymbols.RemoveAllGroups();
    // The table of custom symbols is the right bar's.
    const int n = std::max(0, CMyBarRight::CountSymbolIcons());
    for (int start = 0; start < n; start += 10) {
        const int k = std::min(10, n - start);
        CString title;
        title.Format("[%02d-%02d]", start + 1, start + k);
        const int id = m_customSymbols.AddGroup(title);
        auto* buttons = new CDirectUIItemButtons(k);
        for (int b = 0; b < k; ++b) {
            const int aid = start + b;
            const std::vector<BYTE> bytes = CMyBarRight::LoadSymbolIcon(aid);
            buttons->LoadImageFromMemory(b, bytes.data(), static_cast<int>(bytes.size()), 2, kFirstCustomSymbol + aid);
        }
        m_customSymbols.AddItem(id, buttons);
    }
    m_customSymbols.ResetCurrent();
}

// A palette group holds one buttons item at index 0; null when the group does not exist or its
// first item is not a buttons item.
CDirectUIItemButtons* CMyBarLeft::PaletteButtons(CWndDirectUI& list, int group)
{
    CDirectUIGroup* g = list.FindGroup(group);
    CDirectUIItem* item = g ? g->ItemAt(0) : nullptr;
    return dynamic_cast<CDirectUIItemButtons*>(item);
}

// Ids 1..kLastBasicSymbol index the basic palette by (id - 1): id 23 gives group 2, button 2.
// Higher ids are counted from kFirstCustomSymbol. FillNow builds a palette whose lazy fill has not
// run yet. When the button has no valid picture, a picture kept by SetCustomSymbolIcon is used;
// nullptr for ids below 1 or when neither exists.
CxImage* CMyBarLeft::GetSymbolIcon(int symbolId)
{
    if (symbolId < 1)
        return nullptr;
    CDirectUIItemButtons* buttons = nullptr;
    int button = 0;
    if (symbolId - 1 < kLastBasicSymbol) {
        m_basicSymbols.FillNow();
        buttons = PaletteButtons(m_basicSymbols, (symbolId - 1) / 10);
        button = (symbolId - 1) % 10;
    } else {
        m_customSymbols.FillNow();
        buttons = PaletteButtons(m_customSymbols, (symbolId - kFirstCustomSymbol) / 10);
        button = (symbolId - kFirstCustomSymbol) % 10;
    }
    CxImage* image = buttons ? buttons->Image(button) : nullptr;
    if (image && image->IsValid())
        return image;
    const auto kept = m_mapSymbols.find(symbolId);
    return kept != m_mapSymbols.end() ? kept->second.get() : nullptr;
}

// Empty when the symbol has no picture, or when its picture cannot be written as ICO.
std::string CMyBarLeft::SymbolIconBytes(int symbolId)
{
    CxImage* source = GetSymbolIcon(symbolId);
    if (!source)
        return std::string();
    // Encoding may convert the picture: a copy keeps the palette's as it is.
    CxImage icon;
    icon = *source;
    // A picture that cannot be an icon gives nothing (the map writes an empty picture).
    const MapPicture encoded = EncodeMapPicture(icon, "ICO");
    return encoded.Type == "ICO" ? encoded.Bytes : std::string();
}

// Only custom ids are accepted. The bytes are decoded as ICO into a new picture first, so bytes
// that cannot be decoded change nothing. An existing palette button takes the picture in place and
// the page repaints. Otherwise the picture is kept in m_mapSymbols, where GetSymbolIcon finds it.
bool CMyBarLeft::SetCustomSymbolIcon(int symbolId, const std::string& iconBytes)
{
    if (symbolId < kFirstCustomSymbol || iconBytes.empty())
        return false;
    auto picture = std::make_unique<CxImage>();
    // The memory file is given the string's own buffer, so iconBytes must outlive the Decode call.
    CxMemFile file(reinterpret_cast<BYTE*>(const_cast<char*>(iconBytes.data())), static_cast<DWORD>(iconBytes.size()));
    if (!picture->Decode(&file, CxImageFormat::Ico) || !picture->IsValid())
        return false;
    m_customSymbols.FillNow();
    CDirectUIItemButtons* buttons = PaletteButtons(m_customSymbols, (symbolId - kFirstCustomSymbol) / 10);
    const int button = (symbolId - kFirstCustomSymbol) % 10;
    if (CxImage* image = buttons ? buttons->Image(button) : nullptr) {
        *image = *picture;
        if (m_customSymbols.GetSafeHwnd())
            m_customSymbols.Invalidate(FALSE);
        return true;
    }
    m_mapSymbols[symbolId] = std::move(picture);
    return true;
}

// Writes 256 ARGB values, 16 by 16 with row 0 at the top, into pixels, which must have room for
// all of them. A picture without alpha counts as opaque, so a pure red pixel becomes 0xFFFF0000;
// false when there is no picture or no buffer.
bool CMyBarLeft::SymbolPixels(int symbolId, std::uint32_t* pixels)
{
    CxImage* source = GetSymbolIcon(symbolId);
    if (!source || !pixels)
        return false;
    // Resampling works on a copy, so the palette's picture keeps its size.
    CxImage image;
    image = *source;
    if (image.GetWidth() != 16 || image.GetHeight() != 16)
        image.Resample(16, 16);
    const bool alpha = image.AlphaIsValid();
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
            // CxImage rows run bottom up.
            const RGBQUAD c = image.GetPixelColor(x, 15 - y, true);
            const std::uint32_t a = alpha ? c.rgbReserved : 255;
            pixels[y * 16 + x] = (a << 24) | (static_cast<std::uint32_t>(c.rgbRed) << 16) |
                                 (static_cast<std::uint32_t>(c.rgbGreen) << 8) | c.rgbBlue;
        }
    return true;
}

// ---- node types ------------------------------------------------------------------------------

void CMyBarLeft::FillNodeTypeHelp()
{
    // Lines with a command become items that carry that command; lines marked -1 become static
    // text.
    m_nodeTypes.RemoveAllGroups();
    for (const HelpGroup& group : NodeTypeHelp()) {
        const int id = m_nodeTypes.AddGroup(Gbk(group.title));
        for (const HelpLine& line : group.lines) {
            if (line.command >= 0)
                m_nodeTypes.AddNewItem(id, Gbk(line.text), line.command);
            else
                m_nodeTypes.AddItem(id, new CDirectUIItemStatic(Gbk(line.text)));
        }
    }
    m_nodeTypes.ResetCurrent();
}

// ---- favourites ------------------------------------------------------------------------------

int CMyBarLeft::FavouriteSid(const CString& groupName)
{
    Database db(store::kStoreFileName);
    Query q(db);
    return q.get_int("select sid from fnode where sname = ?", {groupName});
}

// Each group row is joined with its entries and ordered by sid, then scid. Consecutive rows that
// share a sid form one group, and their entry texts are joined by newlines into a single static
// item. A query that fails leaves the page empty.
void CMyBarLeft::FillFavourites()
{
    m_favourites.RemoveAllGroups();
    Database db(store::kStoreFileName);
    Query q(db);
    if (!q.get_result("select a.sid, sname, scname from fnode a left outer join cnode b on a.sid = b.sid "
                      "order by a.sid, scid"))
        return;
    int groupId = -1;
    int previous = 0;
    bool any = false;
    CString gathered;
    // Adds the text gathered for the group just finished; it runs at every new sid and once more
    // after the loop. An empty text adds no item, so a group whose only row has no entry text
    // shows its header alone.
    auto flush = [&] {
        if (groupId >= 0 && !gathered.IsEmpty())
            m_favourites.AddItem(groupId, new CDirectUIItemStatic(gathered));
    };
    while (q.next_row()) {
        const int sid = static_cast<int>(q.column_double(0));
        const CString entry(q.column_text(2));
        // any makes the first row start a group even when its sid equals previous's starting value
        // of 0.
        if (!any || sid != previous) {
            flush();
            groupId = m_favourites.AddGroup(CString(q.column_text(1)));
            CDirectUIGroup* g = m_favourites.FindGroup(groupId);
            // The same header settings FindFavourite gives: kind 2, the sid in m_data, header
            // buttons shown.
            g->m_kind = 2;
            g->m_data = sid;
            g->m_headerButtons = 1;
            gathered = entry;
            previous = sid;
            any = true;
        } else {
            gathered += "\n";
            gathered += entry;
        }
    }
    q.release_result();
    flush();
    m_favourites.ResetCurrent();
}

// Returns the group's sid, or -1 when nothing was stored. A groupSid of -1 means the group is
// found by name or created. Every new id is the current max(qid), and the counter then moves up by
// one. If qid is 40, a new group gets sid 40 and its entry gets scid 41, leaving qid at 42. With
// replace, the group's old entries are deleted first. The page itself is not changed here.
int CMyBarLeft::SaveFavourite(int groupSid, const CString& groupName, const CString& entryName, BOOL replace)
{
    // The page shows the store as it was before this change; what is saved is added to it.
    m_favourites.FillNow();
    // A group is found and shown by its name: one without a name could be neither.
    CString trimmed = groupName;
    trimmed.Trim();
    // The empty-name check applies only when the group is looked up by name; a caller that passes
    // a sid skips it.
    if (groupSid == -1 && trimmed.IsEmpty()) {
        sidebar::WarnUser(GetSafeHwnd(), Gbk("名称为空!"), Gbk("警告"));
        return -1;
    }
    Database db(store::kStoreFileName);
    Query q(db);
    // One transaction: the counter, the group and its entry are stored together or not at all.
    if (!q.execute("begin immediate"))
        return -1;
    // Any failed step rolls the transaction back, so the counter never moves on without the rows
    // it numbered.
    auto fail = [&] {
        q.execute("rollback");
        return -1;
    };
    int sid = groupSid;
    if (sid == -1) {
        sid = q.get_int("select sid from fnode where sname = ?", {groupName});
        if (sid == 0) {
            const int n = q.get_int("select max(qid) from qsid");
            if (!q.execute("update qsid set qid = ?", {n + 1}) ||
                !q.execute("insert into fnode(sid, sname) values(?, ?)", {n, groupName}))
                return fail();
            sid = n;
        }
    }
    if (replace && !q.execute("delete from cnode where sid = ?", {sid}))
        return fail();
    const int m = q.get_int("select max(qid) from qsid");
    if (!q.execute("update qsid set qid = ?", {m + 1}) ||
        !q.execute("insert into cnode(sid, scid, scname) values( ?, ?, ?)", {sid, m, entryName}) ||
        !q.execute("commit"))
        return fail();
    return sid;
}

// Only the page changes, not the store. A group is found by its title, replaced by an empty one
// when replace is set, or added. Its header is linked to the stored sid (0 when the name is not
// stored), it is expanded, and the entry is added after the group's existing entries.
void CMyBarLeft::FindFavourite(const CString& groupName, const CString& entryName, BOOL replace)
{
    m_favourites.FillNow();
    const int sid = FavouriteSid(groupName);
    int id = m_favourites.FindGroupIdByTitle(groupName);
    if (id >= 0 && replace) {
        m_favourites.DeleteGroup(id);
        id = -1;
    }
    if (id < 0)
        id = m_favourites.AddGroup(groupName);
    CDirectUIGroup* g = m_favourites.FindGroup(id);
    g->m_collapsed = 0;
    g->m_needsMeasuring = 1;
    g->m_kind = 2;
    g->m_data = sid;
    g->m_headerButtons = 1;
    if (!entryName.IsEmpty())
        m_favourites.AddItem(id, new CDirectUIItemStatic(entryName));
    m_favourites.Redraw();
}

// Every row is read and the store closed before any message goes out. The first row's group name
// is sent as child text. The first entry is also sent as child text, placing it under the name,
// and later entries go as sibling text: group G with entries a and b sends child G, child a,
// sibling b.
void CMyBarLeft::ListFavourites(int groupSid)
{
    struct Row {
        std::string group;
        std::string entry;
        bool hasEntry;
    };
    std::vector<Row> rows;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        if (!q.get_result("select sname, scname, scname is not null from fnode a left outer join cnode b "
                          "on a.sid = b.sid where a.sid = ? order by a.sid, scid",
                          {groupSid}))
            return;
        while (q.next_row())
            rows.push_back({q.column_text(0), q.column_text(1), q.column_double(2) != 0.0});
        q.release_result();
    }
    // With no window to notify, the rows that were read are dropped.
    HWND main = Notify();
    if (!main)
        return;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 0)
            ::SendMessage(main, sidebar::WM_BAR_NOTIFY, sidebar::kBarChildText,
                          reinterpret_cast<LPARAM>(rows[i].group.c_str()));
        // A group without entries inserts its name alone, no empty node under it.
        if (!rows[i].hasEntry)
            continue;
        ::SendMessage(main, sidebar::WM_BAR_NOTIFY, i == 0 ? sidebar::kBarChildText : sidebar::kBarSiblingText,
                      reinterpret_cast<LPARAM>(rows[i].entry.c_str()));
    }
}

// The group and its entries go in one transaction, both or neither. The page is filled first from
// the store as it was before the delete, and this method does not remove the group from the page.
void CMyBarLeft::DeleteFavourite(int groupSid)
{
    m_favourites.FillNow();
    Database db(store::kStoreFileName);
    Query q(db);
    if (!q.execute("begin immediate"))
        return;
    if (q.execute("delete from fnode where sid = ?", {groupSid}) && q.execute("delete from cnode where sid = ?", {groupSid}))
        q.execute("commit");
    else
        q.execute("rollback");
}
