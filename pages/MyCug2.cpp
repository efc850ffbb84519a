/*
 * Runs a settings form on a grid. LoadOptions reads the first ainit row and binit rows 1 to 3,
 * then lays out headings and one block per setting, tagging each value cell with a param naming
 * its setting. Edits come back through the grid's notifications. A drop-list pick goes to
 * StoreChoice, which stores its position in the choice list. Typed text goes to StoreText, which
 * writes that setting's column or, for the password, holds the first entry until the repeat
 * matches it. Password cells always show stars, and they are edited in a separate editor that is
 * created once and reused.
 */
#include "pages/MyCug2.h"

#include "platform/base/CodePage.h"
#include "platform/controls/ControlStyles.h"
#include "platform/window/WinUser.h"
#include "store/Database.h"
#include "store/Query.h"
#include "store/StartPassword.h"

#include <string>

namespace {

constexpr COLORREF kDescriptionBack = RGB(0xFF, 0xFF, 0xC1) ;
constexpr COLORREF kHeadingBack = RGB(0xB0, 0xFF, 0xFF);
constexpr COLORREF kHeadingsBack = RGB(0xB3, 0xD9, 0xFF);
constexpr COLORREF kMarkColour = RGB(255, 0, 0);
// The form spans columns 0 to 7; headings and value cells are joined out to the last of them.
constexpr int kFormCols = 8;

// Turns UTF-8 literals into code page 936 text, the form in which cell texts are compared.
std::vector<CString> List(std::initializer_list<const char*> utf8)
{
    std::vector<CString> out;
    for (const char* text : utf8)
        out.push_back(Gbk(text));
    return out;
}

// Each name's position is the number stored in abar, so this order must not change.
const std::vector<CString>& LeftBarPages()
{
    static const std::vector<CString> pages =
        List({"关注列表", "名称分类", "日期分类", "节点类型", "基本符号", "定制符号", "共享图像", "节点收藏", "节点定位",
              "模板文件", "大纲视图", "记事贴纸"});
    return pages;
}

// Returns the first match, or -1 when the text is not in the list.
int IndexIn(const std::vector<CString>& list, const CString& text)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

bool IsMasked(long param)
{
    // These cells show stars and are edited with a password-style editor.
    return param == MyCug2::kPassword || param == MyCug2::kPasswordAgain || param == MyCug2::kCloudPassword;
}

// As many stars as the text has characters.
CString Stars(const CString& text)
{
    // Characters are counted after converting to UTF-32, so a two-byte code page 936 character
    // gives a single star.
    return CString(std::string(codepage::GbkToUtf32(text.view()).size(), '*'));
}

// The store column of each text setting kept in ainit.
const char* CloudColumn(long param)
{
    // A null result sends StoreText on to its other cases.
    switch (param) {
    case MyCug2::kCloudProvider: return "cloudprovider";
    case MyCug2::kCloudName: return "cloudname";
    case MyCug2::kCloudUser: return "clouduser";
    case MyCug2::kCloudPassword: return "cloudpassword";
    case MyCug2::kCloudDirectory: return "cloudparameter";
    default: return nullptr;
    }
}

} // namespace

MyCug2::MyCug2() = default;

MyCug2::~MyCug2() { store::WipeText(m_pendingPassword); }

// ---- the store -------------------------------------------------------------------------------

bool MyCug2::RunSql(const char* sql, const SqlParams& params)
{
    // Each call opens the store file on its own, so no connection outlives the statement.
    Database db(store::kStoreFileName);
    Query q(db);
    return q.execute(sql, params);
}

bool MyCug2::RunUpsert(const char* count, const char* update, const char* insert, const SqlParams& params)
{
    Database db(store::kStoreFileName);
    Query q(db);
    // The count alone decides between update and insert; if the count fails, nothing is written.
    const int rows = q.get_int(count);
    if (q.last_error() != 0)
        return false;
    return q.execute(rows >= 1 ? update : insert, params);
}

// The settings row: every ainit row is updated, as the program reads whichever comes first; a
// store without one gets it, so the change is not lost.
bool MyCug2::StoreSetting(const char* column, const SqlParam& value)
{
    const std::string update = std::string("update ainit set ") + column + " = ?";
    // A store with no settings row gets one with aid 1.
    const std::string insert = std::string("insert into ainit(aid, ") + column + ") values(1, ?)";
    return RunUpsert("select count(*) from ainit", update.c_str(), insert.c_str(), {value});
}

// ---- the form --------------------------------------------------------------------------------

long MyCug2::RowOf(long param)
{
    // Gives the row where LoadOptions lays out each setting, and -1 for any other param.
    switch (param) {
    case kStartMode: return 3;
    case kLeftBarPage: return 7;
    case kPassword: return 11;
    case kPasswordAgain: return 12;
    case kBlinking: return 16;
    case kTopicBorder: return 18;
    case kMapFont: return 20;
    case kFloatWindow: return 22;
    case kCloudProvider: return 26;
    case kCloudName: return 28;
    case kCloudUser: return 30;
    case kCloudPassword: return 32;
    case kCloudDirectory: return 34;
    default: return -1;
    }
}

std::vector<CString> MyCug2::Choices(long param)
{
    // A non-empty list makes the cell a drop list: LayOutSetting gives it type 1, and only such
    // cells are handled by OnCellTypeNotify.
    switch (param) {
    case kStartMode: return List({"正常模式", "贴纸模式"});
    case kBlinking: return List({"打开", "关闭"});
    case kLeftBarPage: return LeftBarPages();
    case kTopicBorder: return List({"椭圆", "圆角矩形"});
    case kFloatWindow: return List({"显示", "隐藏"});
    default: return {};
    }
}

void MyCug2::OnSetup() { LoadOptions(); }

void MyCug2::LayOutHeading(long row, const char* text)
{
    CUGCell cell;
    // Each cell is coloured before the row is joined into one cell whose text sits in column 0.
    for (int col = 0; col < kFormCols; ++col) {
        GetCell(col, row, &cell);
        cell.SetBackColor(kHeadingBack);
        if (m_headingFont)
            cell.SetFont(m_headingFont);
        SetCell(col, row, &cell);
    }
    JoinCells(0, row, kFormCols - 1, row);
    QuickSetText(0, row, Gbk(text));
}

void MyCug2::LayOutSetting(long row, long lastRow, const char* description, long param, const CString& value)
{
    CUGCell cell;
    for (long r = row; r <= lastRow; ++r) {
        for (int col = 0; col < kValueCol; ++col) {
            GetCell(col, r, &cell);
            cell.SetBackColor(kDescriptionBack);
            SetCell(col, r, &cell);
        }
    }
    // The description fills every column before the value column across all of the setting's rows.
    JoinCells(0, row, kValueCol - 1, lastRow);
    QuickSetText(0, row, Gbk(description));
    // A value cell per row of the setting (the password takes two).
    for (long r = row; r <= lastRow; ++r) {
        // Any row after the first is the password's repeat row, the only two-row setting.
        const long p = r == row ? param : kPasswordAgain;
        GetCell(kValueCol, r, &cell);
        cell.SetReadOnly(0);
        cell.SetParam(p);
        const std::vector<CString> choices = Choices(p);
        if (!choices.empty()) {
            cell.SetCellType(1);
            std::string label;
            for (const CString& choice : choices)
                label += choice.str() + "\n";
            cell.SetLabelText(label.c_str());
        }
        // Only the first row shows the stored value; the repeat row starts empty.
        cell.SetText(r == row ? value : CString());
        SetCell(kValueCol, r, &cell);
        JoinCells(kValueCol, r, kFormCols - 1, r);
    }
}

void MyCug2::LoadOptions()
{
    // The fonts are added only once, although each call lays out the grid again.
    if (!m_defaultFont)
        m_defaultFont = GetFont(AddFont(14, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    if (!m_headingFont)
        m_headingFont = GetFont(AddFont(-13, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    if (m_defaultFont)
        SetDefFont(m_defaultFont);
    SetUserSizingMode(2);
    SetVScrollMode(1);
    SetHScrollMode(1);
    SetDefColWidth(80);
    SetSideHdgWidth(10);
    SetTopHdgHeight(10);
    CUGCell cell;
    GetHeadingDefault(&cell);
    cell.SetBackColor(kHeadingsBack);
    cell.SetBorder(0);
    SetHeadingDefault(&cell);
    GetGridDefault(&cell);
    cell.SetReadOnly(1);
    SetGridDefault(&cell);
    SetNumberRows(48, FALSE);
    SetNumberCols(kFormCols, FALSE);

    // The settings as stored.
    int mode = 0, blink = 0, bar = 0, border = 0, floating = 0;
    bool hasPassword = false;
    CString font, cloud[5];
    {
        Database db(store::kStoreFileName);
        Query q(db);
        // Only the first ainit row is read, with values picked by column position, so the cloud
        // fields come out of select order.
        if (q.get_result("select amode, apass, ablink, abar, cloudname, clouduser, cloudpassword, cloudaction, "
                         "cloudparameter, cloudprovider from ainit limit 1")) {
            if (q.next_row()) {
                mode = q.column_int(0);
                // Only the presence of a password is read; the form then shows six stars, never
                // any stored text.
                hasPassword = q.column_text(1)[0] != '\0';
                blink = q.column_int(2);
                bar = q.column_int(3);
                cloud[0] = q.column_text(9);  // provider
                cloud[1] = q.column_text(4);  // name space
                cloud[2] = q.column_text(5);  // user
                cloud[3] = q.column_text(6);  // password
                cloud[4] = q.column_text(8);  // sync directory
            }
            q.release_result();
        }
        border = q.get_int("select bvalue1 from binit where bid = 1");
        font = q.get_text("select bvalue2 from binit where bid = 2");
        floating = q.get_int("select bvalue1 from binit where bid = 3");
    }
    // With no stored font, the form shows the default font name.
    if (font.IsEmpty())
        font = Gbk("新宋体");
    auto choice = [](long param, int index) {
        const std::vector<CString> list = Choices(param);
        // An index outside the list shows an empty cell; for example, a stored mode of 2 maps to
        // -1.
        return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : CString();
    };

    // Every row is 10 high and the rows that carry content are 20, which leaves thin spacer rows
    // between them.
    for (long row = 0; row < 48; ++row)
        SetRowHeight(row, 10);
    for (long row : {1L, 3L, 5L, 7L, 9L, 11L, 12L, 14L, 16L, 18L, 20L, 22L, 24L, 26L, 28L, 30L, 32L, 34L})
        SetRowHeight(row, 20);

    LayOutHeading(1, "缺省的Quorvane.2 启动模式");
    LayOutSetting(3, 3, "可以选择 正常模式 或 贴纸模式 进行下次启动.", kStartMode, choice(kStartMode, mode == 0 ? 0 : mode == 1 ? 1 : -1));
    LayOutHeading(5, "缺省的Quorvane.2的导航栏显示条");
    // An abar above 10 or below 0 shows empty; index 11 never appears, because StoreChoice keeps
    // it as 0.
    LayOutSetting(7, 7, "可以选择一个导航栏显示条在每次启动时自动打开.", kLeftBarPage, choice(kLeftBarPage, bar <= 10 ? bar : -1));
    LayOutHeading(9, "缺省的Quorvane.2启动密码");
    LayOutSetting(11, 12, "可以设置启动密码用来保护全部文件.", kPassword, hasPassword ? CString("******") : CString());
    LayOutHeading(14, "缺省的Quorvane.2全局参数");
    LayOutSetting(16, 16, "控制节点闪烁的全局开关.", kBlinking, choice(kBlinking, blink == 0 ? 0 : blink == 1 ? 1 : -1));
    // StoreChoice stores index plus one, so 1 (and 0) show the first choice and any other value
    // shows the second. A stored 2 shows the second.
    LayOutSetting(18, 18, "中心主题的边框缺省类型", kTopicBorder, choice(kTopicBorder, border == 0 || border == 1 ? 0 : 1));
    LayOutSetting(20, 20, "导图的缺省全局字体", kMapFont, font);
    LayOutSetting(22, 22, "悬浮窗口的启动属性", kFloatWindow, choice(kFloatWindow, floating == 0 || floating == 1 ? 0 : 1));
    LayOutHeading(24, "云存储管理接口参数");
    LayOutSetting(26, 26, "云存储提供商.", kCloudProvider, cloud[0]);
    LayOutSetting(28, 28, "云存储命名空间.", kCloudName, cloud[1]);
    LayOutSetting(30, 30, "云存储的登录用户.", kCloudUser, cloud[2]);
    LayOutSetting(32, 32, "云存储的登录口令.", kCloudPassword, cloud[3]);
    LayOutSetting(34, 34, "云存储的同步目录.", kCloudDirectory, cloud[4]);
    // The local copy of the cloud password is wiped once its cell holds the text.
    store::WipeText(cloud[3]);
}

// ---- storing ---------------------------------------------------------------------------------

bool MyCug2::StoreChoice(long param, const CString& text)
{
    const int index = IndexIn(Choices(param), text);
    // A text outside the list stores nothing, and the caller refuses it.
    if (index < 0)
        return false;
    switch (param) {
    case kStartMode: return StoreSetting("amode", index);
    case kBlinking: return StoreSetting("ablink", index);
    // "记事贴纸", the last entry, is kept as the first page.
    case kLeftBarPage: return StoreSetting("abar", index == 11 ? 0 : index);
    case kTopicBorder:
        return RunUpsert("select count(*) from binit where bid = 1", "update binit set bvalue1 = ? where bid = 1",
                         "insert into binit(bid,bvalue1) values(1, ?)", {index + 1});
    case kFloatWindow:
        return RunUpsert("select count(*) from binit where bid = 3", "update binit set bvalue1 = ? where bid = 3",
                         "insert into binit(bid,bvalue1) values(3, ?)", {index + 1});
    default: return false;
    }
}

void MyCug2::SetMismatchMark(bool shown)
{
    CUGCell cell;
    // A red star beside the password row marks a repeat that did not match or a password that was
    // not stored.
    GetCell(kMismatchCol, kPasswordRow, &cell);
    cell.SetText(shown ? "*" : "");
    cell.SetTextColor(kMarkColour);
    SetCell(kMismatchCol, kPasswordRow, &cell);
}

void MyCug2::StoreReplaced()
{
    // Any open edit is cancelled and the half-entered password dropped before the form is read
    // again from the new store.
    EditCancel();
    store::WipeText(m_pendingPassword);
    m_pendingPassword.Empty();
    LoadOptions();
    SetMismatchMark(false);
    RedrawAll();
}

void MyCug2::StoreText(long param, const CString& text)
{
    if (const char* column = CloudColumn(param)) {
        StoreSetting(column, text);
        return;
    }
    if (param == kMapFont) {
        // The map font is kept in binit row 2, in bvalue2.
        RunUpsert("select count(*) from binit where bid = 2", "update binit set bvalue2 = ? where bid = 2",
                  "insert into binit(bid, bvalue2) values(2, ?)", {text});
        return;
    }
    if (param == kPassword) {
        store::WipeText(m_pendingPassword);
        // The first entry is held only in memory until the repeat row confirms it.
        m_pendingPassword = text;
        return;
    }
    if (param != kPasswordAgain)
        return;
    bool stored = false;
    // The repeat must equal the held entry. With "ab" held, a repeat of "ac" stores nothing and
    // shows the mark. With nothing held, an empty repeat matches and stores no password.
    if (text == m_pendingPassword) {
        // An empty password means none; any other is kept only as its salted hash.
        const CString kept = text.IsEmpty() ? CString() : store::HashStartPassword(text);
        // A non-empty password whose hash came back empty is not stored.
        stored = (text.IsEmpty() || !kept.IsEmpty()) && StoreSetting("apass", kept);
        if (stored)
            store::WipeText(m_pendingPassword);
    }
    SetMismatchMark(!stored);
    RedrawAll();
}

// ---- notifications ---------------------------------------------------------------------------

long MyCug2::ParamAt(int col, long row)
{
    CUGCell cell;
    GetCellIndirect(col, row, &cell);
    return cell.GetParam();
}

bool MyCug2::IsDropList(int col, long row)
{
    CUGCell cell;
    GetCellIndirect(col, row, &cell);
    return cell.GetCellType() == 1;
}

void MyCug2::ClearPrompt(int col, long row)
{
    if (CString(QuickGetText(col, row)) == Gbk("请输入"))
        QuickSetText(col, row, "");
}

int MyCug2::OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param)
{
    const long setting = ParamAt(col, row);
    // Only cells of type 1, the type LayOutSetting gives drop lists, with a choice list are
    // handled; every other notification is accepted.
    if (id != 1 || Choices(setting).empty())
        return 1;
    if (msg == 101) {
        const auto* chosen = reinterpret_cast<const CString*>(param);
        // The param, when not null, points at the chosen text; otherwise the cell's current text
        // is used.
        const CString text = chosen ? *chosen : CString(QuickGetText(col, row));
        // A text outside the list is refused: the cell keeps its value.
        return StoreChoice(setting, text) ? 1 : 0;
    }
    return 1;
}

// The own editor is made once and given each edit's style; it is never destroyed and made again
// between edits, as an edit can start the next one from inside the editor's own key handling.
CUGEditBase* MyCug2::StyledEditor(DWORD style)
{
    // Created once, hidden, with an empty rectangle, and kept between edits.
    if (!m_ownEdit.m_hWnd) {
        m_ownEdit.SetGrid(this);
        m_ownEdit.SetAutoSize(0);
        const RECT none{0, 0, 0, 0};
        if (!m_ownEdit.Create(WS_CHILD, none, this, kOwnEditId))
            return nullptr;
    }
    // The password character is set or cleared on every edit so the reused editor never keeps
    // stars from a previous cell.
    m_ownEdit.SetPasswordChar((style & ES_PASSWORD) ? '*' : '\0');
    // Alignment and case styles are removed first, and only right or centre alignment from `style`
    // is added back.
    m_ownEdit.ModifyStyle(ES_RIGHT | ES_CENTER | ES_UPPERCASE | ES_LOWERCASE, style & (ES_RIGHT | ES_CENTER));
    return &m_ownEdit;
}

int MyCug2::OnEditStart(int col, long row, CUGEditBase** edit)
{
    // Drop lists are not edited as text.
    if (IsDropList(col, row))
        return 0;
    CUGCell cell;
    GetCellIndirect(col, row, &cell);
    DWORD style = IsMasked(cell.GetParam()) ? ES_PASSWORD : 0;
    const short alignment = cell.GetAlignment();
    if (alignment & UG_ALIGNRIGHT)
        style |= ES_RIGHT;
    else if (alignment & UG_ALIGNCENTER)
        style |= ES_CENTER;
    m_editStyle = style;
    // Unstyled cells keep the grid's own editor.
    if (style == 0 || !edit)
        return 1;
    // A password is shown as stars from its first typed character on.
    CUGEditBase* own = StyledEditor(style);
    // If the editor could not be created, the edit is refused.
    if (!own)
        return 0;
    *edit = own;
    return 1;
}

int MyCug2::OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag)
{
    if (cancelFlag)
        return 1;
    const long param = ParamAt(col, row);
    // A password cell shows stars, not the password: an edit that typed nothing over them
    // leaves the kept password as it is.
    const bool untouchedStars = text && *text && edit && edit->m_hWnd && !edit->GetModify();
    if (IsMasked(param) && untouchedStars)
        return 1;
    StoreText(param, CString(text ? text : ""));
    return 1;
}

void MyCug2::OnSetCell(int, long, CUGCell* cell)
{
    if (!cell || !IsMasked(cell->GetParam()) || !cell->IsPropertySet(UGCELL_TEXT_SET))
        return;
    const CString text = cell->GetRawText();
    // Any text that is not all stars is replaced by as many stars, so a masked cell never keeps
    // the password itself. "abc" becomes "***", and empty text stays as it is.
    if (text.str().find_first_not_of('*') != std::string::npos)
        cell->SetText(Stars(text));
}

void MyCug2::OnKeyDown(UINT* vcKey, BOOL)
{
    if (!vcKey || *vcKey != VK_TAB)
        return;
    const int cols = GetNumberCols();
    if (cols <= 0)
        return;
    const bool back = ::GetKeyState(VK_SHIFT) < 0;
    // Tab moves across the columns and wraps, so column 7 of 8 goes to 0 and Shift+Tab from 0 goes
    // to 7.
    int col = GetCurrentCol() + (back ? -1 : 1);
    if (col >= cols)
        col = 0;
    if (col < 0)
        col = cols - 1;
    GotoCell(col, GetCurrentRow());
    *vcKey = 0;
}

void MyCug2::OnDClicked(int col, long row, RECT*, POINT*, BOOL)
{
    // The prompt text is cleared first so an edit never starts on it.
    ClearPrompt(col, row);
    StartEdit();
}

void MyCug2::OnCharDown(UINT* vcKey, BOOL)
{
    ClearPrompt(GetCurrentCol(), GetCurrentRow());
    if (vcKey)
        StartEditWithKey(static_cast<int>(*vcKey));
}

int MyCug2::OnEditContinue(int, long, int* newCol, long* newRow)
{
    // The cell the edit moves to loses its prompt before it is edited.
    if (newCol && newRow)
        ClearPrompt(*newCol, *newRow);
    return 1;
}

// Every column's default background is white.
COLORREF MyCug2::GetDefaultBackColor(int) { return RGB(255, 255, 255); }
