/*
 * Backs the right-hand property bar, which holds one property tree. OnCreate builds the tree, and
 * BuildTree keeps typed pointers to its items. ShowMapProperties fills the map section from the
 * view's record. BuildNodeProperties relabels and refills the node section for the current
 * selection. When the tree reports a committed edit, ApplyItem finds the item by its label text
 * and writes the value back, either into the record or through the view's setters. OnDestroy
 * clears every pointer, which turns the later calls into no-ops. Static helpers read and write the
 * xicon table, storing icons as PNG.
 */
#include "sidebars/CMyBarRight.h"

#include "controls/CPropTreeItemColor.h"
#include "controls/CPropTreeItemColor2.h"
#include "controls/CPropTreeItemCombo.h"
#include "controls/CPropTreeItemCombo2.h"
#include "controls/CPropTreeItemEdit.h"
#include "controls/CPropTreeItemEdit2.h"
#include "controls/CPropTreeItemStatic.h"
#include "imaging/CxImage.h"
#include "mapdoc/MapPictureCodec.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/Transaction.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(CMyBarRight, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_NOTIFY(PTN_ITEMCHANGED, CMyBarRight::kTreeId, &CMyBarRight::OnItemChanged)
END_MESSAGE_MAP()

namespace {

// Drop-down lists with a scroll bar and no typed text, so an item's value is always an entry
// index.
constexpr DWORD kComboStyle = WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST;

// Items are told apart only by label, converted through Gbk just as Add converts it. A label
// changed in BuildTree or BuildNodeProperties must also be changed in ApplyItem.
bool Is(CPropTreeItem* item, const char* utf8)
{
    return CString(item->GetLabelText()) == Gbk(utf8);
}

// The value is the address of the string's own buffer, not a copy of the text.
LPARAM Text(const CString& text)
{
    return reinterpret_cast<LPARAM>(text.GetString());
}

// An item whose value is zero reads as an empty string.
CString TextOf(CPropTreeItem* item)
{
    const LPARAM value = item->GetValue();
    return value ? CString(reinterpret_cast<LPCSTR>(value)) : CString();
}

} // namespace

CMyBarRight::CMyBarRight() = default;

CMyBarRight::~CMyBarRight()
{
    // Destroying the window here still runs OnDestroy, so the item pointers are dropped before the
    // tree goes.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CMyBarRight::Create(CWnd* parent, const RECT& rect, UINT id)
{
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CMyBarRight::OnCreate(LPCREATESTRUCT)
{
    CRect client;
    GetClientRect(&client);
    // The tree covers the whole client area. Returning -1 when it fails makes the bar's creation
    // fail.
    if (!m_wndPropTree.Create(WS_CHILD | WS_VISIBLE | 1, client, this, kTreeId))
        return -1;
    // The items can only be added once the tree's window exists.
    BuildTree();
    return 0;
}

// The bar goes with its window (a floating bar's frame can close before the main window's
// maps): what the main frame tells it afterwards finds no items and no view.
void CMyBarRight::OnDestroy()
{
    ForgetItems();
    CWnd::OnDestroy();
}

void CMyBarRight::ForgetItems()
{
    // With the view gone, ShowMapProperties and ApplyItem return early. The null section and name
    // pointers also stop BuildNodeProperties and ClearNodeProperties from touching items.
    m_pView = nullptr;
    m_pMapSection = m_pNodeSection = nullptr;
    m_pName = nullptr;
    m_pState = m_pPriority = m_pType = nullptr;
    m_pPassword = m_pKeywords = m_pResources = m_pTitle = nullptr;
    m_pStart = m_pEnd = nullptr;
    m_pPercent = nullptr;
    m_pFont = nullptr;
    m_pTextColor = m_pBorderColor = nullptr;
}

void CMyBarRight::OnSize(UINT, int cx, int cy)
{
    if (m_wndPropTree.GetSafeHwnd())
        m_wndPropTree.MoveWindow(0, 0, cx, cy);
    Invalidate();
}

// The caller casts the result back to the concrete type it passed in, so both types must match.
CPropTreeItem* CMyBarRight::Add(CPropTreeItem* item, CPropTreeItem* parent, const char* label, const char* info)
{
    item->SetLabelText(Gbk(label));
    item->SetInfoText(Gbk(info));
    return m_wndPropTree.AddItem(item, parent);
}

void CMyBarRight::BuildTree()
{
    // Each item's parent matters. ApplyItem treats children of m_pMapSection as map properties and
    // everything else as selection properties.
    m_pMapSection = Add(new CPropTreeItem, nullptr, "图", "图的属性设置");
    m_pMapSection->Expand();
    m_pName = static_cast<CPropTreeItemStatic*>(Add(new CPropTreeItemStatic, m_pMapSection, "名称", "图的名称"));
    m_pName->ReadOnly();
    m_pState = static_cast<CPropTreeItemCombo*>(Add(new CPropTreeItemCombo, m_pMapSection, "状态", "状态的类别"));
    m_pState->CreateComboBox(kComboStyle);
    // The chosen entry's index is what goes into sstate.
    for (const char* state : {"未分类", "未启动", "启动中", "停止", "取消", "完成", "暂停"})
        m_pState->AddString(Gbk(state));
    m_pPassword = static_cast<CPropTreeItemEdit*>(
        Add(new CPropTreeItemEdit, m_pMapSection, "密码", "图密码用于保护图的打开."));
    m_pPassword->SetAsPassword(TRUE);
    m_pKeywords = static_cast<CPropTreeItemEdit*>(Add(new CPropTreeItemEdit, m_pMapSection, "关键词", ""));
    m_pPriority = static_cast<CPropTreeItemCombo*>(Add(new CPropTreeItemCombo, m_pMapSection, "优先级", ""));
    m_pPriority->CreateComboBox(kComboStyle);
    // The priority index is kept in the record's scolor field.
    for (const char* priority : {"无", "低", "中", "高"})
        m_pPriority->AddString(Gbk(priority));
    m_pStart = static_cast<CPropTreeItemColor2*>(
        Add(new CPropTreeItemColor2, m_pMapSection, "开始日期", "任务开始时间"));
    m_pEnd = static_cast<CPropTreeItemColor2*>(Add(new CPropTreeItemColor2, m_pMapSection, "结束日期", "任务结束时间"));
    m_pPercent = static_cast<CPropTreeItemEdit2*>(Add(new CPropTreeItemEdit2, m_pMapSection, "完成%", "任务完成情况"));
    m_pResources = static_cast<CPropTreeItemEdit*>(Add(new CPropTreeItemEdit, m_pMapSection, "资源", ""));

    m_pNodeSection = Add(new CPropTreeItem, nullptr, "节点", "");
    m_pNodeSection->Expand();
    // The title is typed here as on the canvas: a click, a double click or a typed character
    // opens its editor.
    m_pTitle = static_cast<CPropTreeItemEdit*>(Add(new CPropTreeItemEdit, m_pNodeSection, "文字", ""));
    m_pTitle->ReadOnly();  // until something with a title is selected
    m_pFont = static_cast<CPropTreeItemCombo2*>(Add(new CPropTreeItemCombo2, m_pNodeSection, "字体", "节点文字字体设置"));
    m_pFont->CreateComboBox(CPropTreeItemCombo2::kStyle);
    m_pFont->FillFonts();
    m_pTextColor = static_cast<CPropTreeItemColor*>(Add(new CPropTreeItemColor, m_pNodeSection, "文字颜色", ""));
    m_pBorderColor = static_cast<CPropTreeItemColor*>(Add(new CPropTreeItemColor, m_pNodeSection, "边框颜色", ""));
    m_pType = static_cast<CPropTreeItemCombo*>(Add(new CPropTreeItemCombo, m_pNodeSection, "边框类型", "设置选择节点的类型"));
    m_pType->CreateComboBox(kComboStyle);
    for (const char* type : {"平滑线", "圆角矩形"})
        m_pType->AddString(Gbk(type));
    // All three combos start on their first entry.
    for (CPropTreeItemCombo* combo : {m_pState, m_pPriority, m_pType})
        combo->SetValue(0);
}

std::vector<CString> CMyBarRight::TypeEntries()
{
    std::vector<CString> entries;
    // The null check lets this run before the tree is built, giving an empty list.
    for (int i = 0; m_pType && i < m_pType->GetCount(); ++i) {
        CString text;
        m_pType->GetLBText(i, text);
        entries.push_back(text);
    }
    return entries;
}

// ---- the map's row and properties ----------------------------------------------------------

bool CMyBarRight::LoadMapRow(int sid, PropertyBarView* view)
{
    if (!view)
        return false;
    // Each call opens the store by name and binds sid as the query parameter.
    Database db(store::kStoreFileName);
    Query q(db);
    if (!q.get_result("select srcid, desid, sdate, schange, sname, stxt, scolor, sstate, spass, sdate1, sdate2, "
                      "spercent, sresource, sshape from sinfo where sid = ?",
                      {sid}))
        return false;
    // A missing row leaves the record untouched. The result is released on this path as well as
    // after reading.
    if (!q.next_row()) {
        q.release_result();
        return false;
    }
    MapPropertiesRecord& r = view->MapProperties();
    // Null text columns become empty strings.
    const auto text = [&](int column) {
        const char* value = q.column_text(column);
        return CString(value ? value : "");
    };
    // Numeric columns are read as doubles and cut to int, for example 3.0 becomes 3.
    r.srcid = static_cast<int>(q.column_double(0));
    r.desid = static_cast<int>(q.column_double(1));
    r.sdate = text(2);
    r.schange = text(3);
    r.sname = text(4);
    r.stxt = text(5);
    r.scolor = static_cast<int>(q.column_double(6));
    r.sstate = static_cast<int>(q.column_double(7));
    r.spass = text(8);
    r.sdate1 = static_cast<int>(q.column_double(9));
    r.sdate2 = static_cast<int>(q.column_double(10));
    r.spercent = static_cast<int>(q.column_double(11));
    r.sresource = text(12);
    r.sshape = static_cast<int>(q.column_double(13));
    q.release_result();
    return true;
}

void CMyBarRight::ShowMapProperties(PropertyBarView* view)
{
    // A bar whose window is gone keeps no view: it has nothing to show it in.
    m_pView = m_pName ? view : nullptr;
    if (!m_pView)
        return;
    const MapPropertiesRecord& r = view->MapProperties();
    m_pName->SetValue(Text(r.sname));
    m_pState->SetValue(r.sstate);
    // The stored password is never shown: the field starts empty and a typed text replaces it.
    static const CString empty;
    m_pPassword->SetValue(Text(empty));
    m_pKeywords->SetValue(Text(r.stxt));
    m_pPriority->SetValue(r.scolor);
    // The dates are passed to the colour items as plain integers.
    m_pStart->SetValue(r.sdate1);
    m_pEnd->SetValue(r.sdate2);
    m_pPercent->SetValue(r.spercent);
    m_pResources->SetValue(Text(r.sresource));
    m_wndPropTree.RefreshItems();
}

void CMyBarRight::BuildNodeProperties(const SelectionProperties& selection)
{
    // typeOffset maps the selection's ShapeType to a combo index. ApplyItem undoes it: a node with
    // ShapeType 1 shows entry 0, and choosing entry 0 calls SetNodeType(0 + 1). A free node's
    // ShapeType 0 shows entry 0 and goes back as SetFrameType(0).
    struct Kind {
        int kind;
        const char* section;
        const char* colourLabel;
        const char* typeLabel;
        const char* typeInfo;
        const char* entries[2];
        int typeOffset;
    };
    static constexpr Kind kinds[] = {
        {0, "节点", "边框颜色", "边框类型", "设置选择节点的类型", {"平滑线", "圆角矩形"}, -1},
        {10, "节点", "边框颜色", "边框类型", "设置选择节点的类型", {"椭圆", "圆角矩形"}, -1},
        {2, "连接", "连线颜色", "曲线类型", "设置选择曲线的类型", {"虚线", "实线"}, -1},
        {1, "自由节点", "边框颜色", "边框类型", "设置选择节点的类型", {"无", "圆角矩形"}, 0},
        {3, "图像", "边框颜色", "边框类型", "设置选择节点的类型", {"无", "圆角矩形"}, 0},
    };
    const Kind* kind = nullptr;
    // Kind ids are distinct, so at most one entry matches. An unknown kind changes nothing but
    // still refreshes the tree.
    for (const Kind& k : kinds) {
        if (k.kind == selection.Kind)
            kind = &k;
    }
    if (kind && m_pNodeSection) {
        const bool picture = selection.Kind == 3;
        m_pNodeSection->SetLabelText(Gbk(kind->section));
        m_pTitle->SetValue(Text(selection.Title));
        m_pTitle->ReadOnly(picture);  // a picture has no title to edit
        static const CString dash("-");
        m_pFont->SetValue(Text(picture ? dash : selection.FontFace));
        m_pFont->SetEditable(!picture);
        m_pTextColor->SetValue(picture ? 0xFF : selection.TextColor);
        m_pTextColor->ReadOnly(picture);
        // Relabelling is what steers ApplyItem. For a line, the two items become the line-colour
        // and curve-type labels and so reach the line setters.
        m_pBorderColor->SetLabelText(Gbk(kind->colourLabel));
        m_pBorderColor->SetValue(selection.BorderColor);
        m_pType->SetLabelText(Gbk(kind->typeLabel));
        m_pType->SetInfoText(Gbk(kind->typeInfo));
        // The type list is emptied and refilled for each kind, so an index only means something
        // together with the current labels.
        m_pType->ResetContent();
        for (const char* entry : kind->entries)
            m_pType->AddString(Gbk(entry));
        m_pType->SetValue(selection.ShapeType + kind->typeOffset);
    }
    m_wndPropTree.RefreshItems();
}

void CMyBarRight::FinishEditing()
{
    // Only an item whose editor is open is committed. This must happen while m_pView still points
    // to the old map, so the edit lands there.
    CPropTreeItem* focus = m_wndPropTree.GetSafeHwnd() ? m_wndPropTree.GetFocusedItem() : nullptr;
    if (focus && focus->IsActivated())
        focus->CommitChanges();
}

void CMyBarRight::ClearNodeProperties()
{
    // A null section means there are no items, either never built or already forgotten.
    if (!m_pNodeSection)
        return;
    static const CString empty;
    m_pTitle->SetValue(Text(empty));
    m_pTitle->ReadOnly();
    m_pFont->SetValue(Text(empty));
    m_pTextColor->SetValue(0);
    m_pBorderColor->SetValue(0);
    m_pType->SetValue(0);
    m_wndPropTree.RefreshItems();
}

// ---- applying an edit --------------------------------------------------------------------

void CMyBarRight::OnItemChanged(NMHDR* header, LRESULT* result)
{
    // The tree's notify header carries the changed item.
    ApplyItem(reinterpret_cast<PropTreeNotify*>(header)->pItem);
    *result = 0;
}

void CMyBarRight::ApplyItem(CPropTreeItem* item)
{
    if (!item || !m_pView)
        return;  // with no view the edit goes nowhere
    PropertyBarView& view = *m_pView;
    MapPropertiesRecord& r = view.MapProperties();
    const bool branch = view.WholeBranch();
    const PropertyBarView::Selection selected = view.Selected();
    const auto colour = [&] { return static_cast<COLORREF>(item->GetValue()); };
    // Combo, date and percent items hold a number as their value, so that number is used as the
    // index.
    const int index = static_cast<int>(item->GetValue());

    // These label tests run for node-section items as well, but none of those labels match.
    if (Is(item, "密码")) {
        // The typed text goes to the view to be hashed and leaves the bar at once; an empty
        // field keeps the password the map has.
        const CString typed = TextOf(item);
        static const CString empty;
        item->SetValue(Text(empty));
        if (!typed.IsEmpty())
            view.SetMapPassword(typed);
    } else if (Is(item, "关键词")) {
        r.stxt = TextOf(item);
    } else if (Is(item, "状态")) {
        r.sstate = index;
    } else if (Is(item, "优先级")) {
        r.scolor = index;
    } else if (Is(item, "开始日期")) {
        r.sdate1 = index;
    } else if (Is(item, "结束日期")) {
        r.sdate2 = index;
    } else if (Is(item, "完成%")) {
        r.spercent = index;
    } else if (Is(item, "资源")) {
        r.sresource = TextOf(item);
    }
    // A map-section edit ends here with a single MapPropertiesChanged, whichever field it changed.
    if (item->GetParent() == m_pMapSection) {
        view.MapPropertiesChanged();
        return;
    }
    if (Is(item, "文字")) {
        // Only a node, free node or line takes the typed title, but the view is repainted for any
        // selection.
        if (selected == PropertyBarView::Node || selected == PropertyBarView::FreeNode ||
            selected == PropertyBarView::Line)
            view.SetSelectionTitle(TextOf(item));
        view.Repaint();
    } else if (Is(item, "字体")) {
        view.SetNodeFont(TextOf(item), branch);
        view.Repaint();
    } else if (Is(item, "文字颜色")) {
        if (selected == PropertyBarView::Node)
            view.SetNodeTextColor(colour(), branch);
        else if (selected == PropertyBarView::FreeNode)
            view.SetFreeNodeTextColor(colour());
        else if (selected == PropertyBarView::Line)
            view.SetLineTextColor(colour());
        view.Repaint();
    } else if (Is(item, "边框颜色")) {
        if (selected == PropertyBarView::Node)
            view.SetNodeBorderColor(colour(), branch);
        else if (selected == PropertyBarView::FreeNode || selected == PropertyBarView::Picture)
            view.SetFrameColor(colour());
        view.Repaint();
    } else if (Is(item, "边框类型")) {
        // Nodes store the type one above the combo index, while frames store the index as it is.
        if (selected == PropertyBarView::Node)
            view.SetNodeType(index + 1, branch);
        else if (selected == PropertyBarView::FreeNode || selected == PropertyBarView::Picture)
            view.SetFrameType(index);
        view.Repaint();
    } else if (Is(item, "曲线类型")) {
        if (selected == PropertyBarView::Line)
            view.SetLineType(index + 1);
        view.Repaint();
    } else if (Is(item, "连线颜色")) {
        if (selected == PropertyBarView::Line)
            view.SetLineColor(colour());
        view.Repaint();
    }
}

// ---- custom symbol icons -------------------------------------------------------------------

int CMyBarRight::CountSymbolIcons()
{
    Database db(store::kStoreFileName);
    Query q(db);
    return q.get_int("select count(*) from xicon");
}

bool CMyBarRight::ClearSymbolIcons()
{
    Database db(store::kStoreFileName);
    Query q(db);
    return q.execute("delete from xicon");
}

std::string CMyBarRight::IconAsPng(const char* iconPath)
{
    CxImage icon;
    // A null path, a file that fails to load as an icon, or an invalid image all give an empty
    // result.
    if (!iconPath || !icon.Load(iconPath, CxImageFormat::Ico) || !icon.IsValid())
        return std::string();
    return EncodeMapPicture(icon, "PNG").Bytes;
}

namespace {

SqlBlob BlobOf(const std::string& bytes)
{
    // The blob points into bytes, so bytes must outlive the execute that uses it.
    return SqlBlob{bytes.data(), static_cast<int>(bytes.size())};
}

} // namespace

bool CMyBarRight::StoreSymbolIcon(int aid, const char* iconPath)
{
    // A file that is not an icon stores nothing and returns false.
    const std::string png = IconAsPng(iconPath);
    if (png.empty())
        return false;
    Database db(store::kStoreFileName);
    Query q(db);
    return q.execute("insert into xicon(aid, ainfo) values (?, ?)", {aid, BlobOf(png)});
}

int CMyBarRight::ReplaceSymbolIcons(const std::vector<CString>& iconPaths)
{
    // Every file is converted before the store is opened. Skipped files leave no gaps in the ids:
    // paths a, b (not an icon), c store a as 0 and c as 1 and return 2. An empty list deletes
    // everything and returns 0.
    std::vector<std::string> icons;
    for (const CString& path : iconPaths) {
        std::string png = IconAsPng(path.GetString());
        if (!png.empty())
            icons.push_back(std::move(png));
    }
    Database db(store::kStoreFileName);
    Query q(db);
    Transaction transaction(q);
    // Any failure returns -1 without reaching Commit.
    if (!transaction.Open() || !q.execute("delete from xicon"))
        return -1;
    for (size_t i = 0; i < icons.size(); ++i) {
        if (!q.execute("insert into xicon(aid, ainfo) values (?, ?)", {static_cast<int>(i), BlobOf(icons[i])}))
            return -1;
    }
    return transaction.Commit() ? static_cast<int>(icons.size()) : -1;
}

std::vector<BYTE> CMyBarRight::LoadSymbolIcon(int aid)
{
    Database db(store::kStoreFileName);
    Query q(db);
    // The fixed text takes 36 characters and an int at most 11 more, so 48 bytes with the
    // terminator fit in 64.
    char sql[64];
    std::snprintf(sql, sizeof sql, "select ainfo from xicon where aid = %d", aid);
    long length = 0;
    const unsigned char* data = q.get_blob(sql, &length);
    std::vector<BYTE> bytes;
    // The bytes are copied out before release_result. A missing row or zero length gives an empty
    // vector.
    if (data && length > 0)
        bytes.assign(data, data + length);
    q.release_result();
    return bytes;
}
