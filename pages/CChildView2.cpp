/*
 * Shows the shortcut keys as read-only text in a rich edit that fills the view. The text is built
 * at creation from two tables of lines, each lined up with tabs, and passed through Gbk. A
 * right-button press in the edit arrives as an EN_MSGFILTER notification and opens a context menu
 * whose item ids are edit messages. OnCommand sends the chosen id straight to the edit, so while
 * the edit is read-only only copy and select all can be enabled.
 */
#include "pages/CChildView2.h"

#include "platform/base/CodePage.h"
#include "platform/controls/RichEdit.h"
#include "platform/mfc/CMenu.h"
#include "platform/mfc/MessageMap.h"

#include <string>

IMPLEMENT_DYNAMIC(CChildView2, CPageView)

BEGIN_MESSAGE_MAP(CChildView2, CPageView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

// A read-only multiline edit with both scroll bars. It is created with no size; OnSize gives it
// its size.
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                             ES_AUTOHSCROLL | ES_READONLY;  // 0x503008C4
// Mouse events must be in the mask for the edit to send EN_MSGFILTER, which OnNotify uses for the
// right-click menu.
constexpr DWORD kEditEvents = ENM_CHANGE | ENM_MOUSEEVENTS;

// One line of the shortcut lists: the action, the tabs that line the keys up, the keys and
// the blanks that follow them.
struct ShortcutLine {
    const char* action;
    const char* keys;
    // Tabs after the action that line up the keys column; shorter actions get more of them.
    int tabs;
    // Spaces appended after the keys.
    int trailing;
};

constexpr ShortcutLine kMapKeys[] = {
    {"插入子节点", "insert", 3, 0},
    {"插入父节点", "shift + insert", 3, 0},
    {"插入下平行节点", "Enter", 2, 0},
    {"插入上平行节点", "shift + Enter", 2, 1},
    {"删除分支", "Delete", 3, 1},
    {"删除节点", "shift + Delete", 3, 1},
    {"复制分支", "Ctrl + C", 3, 1},
    {"复制节点", "Ctrl + K", 3, 1},
    {"剪切分支", "Ctrl + X", 3, 1},
    {"剪切节点", "Ctrl + D", 3, 1},
    {"粘贴", "Ctrl + V", 4, 1},
    {"粘贴有格式的文本", "Ctrl + T", 2, 1},
    {"撤销", "Ctrl + Z", 4, 1},
    {"重做", "Ctrl + Y", 4, 1},
    {"保存", "Ctrl + S", 4, 1},
    {"放大", "Shift + Ctrl + 向右箭头", 4, 1},
    {"缩小", "Shift + Ctrl + 向左箭头", 4, 1},
    {"伸展", "=", 4, 1},
    {"收拢", "-", 4, 1},
    {"刷新", "F5", 4, 1},
    {"进入编辑模式", "F2", 3, 1},
    {"进入编辑模式", "直接输入", 3, 1},
    {"进入编辑模式", "鼠标双击", 3, 1},
    {"编辑换行", "Ctrl + Enter", 3, 1},
    {"完成编辑", "Enter", 3, 1},
    {"放弃编辑", "Esc", 3, 2},
    {"放弃编辑", "鼠标点击编辑框以外的地方", 3, 1},
    {"浏览节点", "上下左右箭头", 3, 1},
    {"交换节点", "Ctrl + 上下左右箭头", 3, 1},
    {"交换分支", "Shift + Ctrl + 上下箭头", 3, 1},
    {"内置符号插入", "Ctrl + 数字插入", 3, 1},
};

constexpr ShortcutLine kNoteKeys[] = {
    {"新增贴纸", "insert", 3, 0},
    {"新增段落", "shift + insert", 3, 1},
    {"多段落新增", "Ctrl + Enter", 3, 1},
    {"删除段落", "shift + delete", 3, 1},
    {"删除贴纸", "delete", 3, 1},
    {"编辑贴纸", "F2", 3, 1},
    {"编辑贴纸", "鼠标双击", 3, 1},
    {"伸展", "=", 4, 1},
    {"收拢", "-", 4, 1},
    {"贴纸间顺序切换", "TAB", 2, 1},
    {"贴纸间反序切换", "Ctrl + TAB", 2, 1},
    {"段落间顺序切换", "TAB", 2, 1},
    {"段落间反序切换", "Ctrl + TAB", 2, 1},
    {"贴纸切换到段落", "shift + TAB", 2, 1},
    {"段落切换到贴纸", "shift + TAB", 2, 1},
};

constexpr const char* kCrLf = "\r\n";

template <size_t N>
void AppendLines(std::string& text, const ShortcutLine (&lines)[N])
{
    // A line with 4 tabs and 1 trailing blank becomes a space, the action, four tab characters,
    // the keys, one space and CR LF.
    for (const ShortcutLine& line : lines) {
        text += ' ';
        text += line.action;
        text.append(static_cast<size_t>(line.tabs), '\t');
        text += line.keys;
        text.append(static_cast<size_t>(line.trailing), ' ');
        text += kCrLf;
    }
}

} // namespace

CString CChildView2::ShortcutText()
{
    // The text opens with an empty line. Each section is a heading, an empty line and its lines,
    // and a line holding one space separates the sections. The whole text passes through Gbk at
    // the end.
    std::string text = kCrLf;
    text += std::string(" 一、导图快捷键") + kCrLf + kCrLf;
    AppendLines(text, kMapKeys);
    text += std::string(" ") + kCrLf + "二、贴纸快捷键" + kCrLf + kCrLf;
    AppendLines(text, kNoteKeys);
    text += std::string(" ") + kCrLf + "三、更多信息" + kCrLf + kCrLf;
    text += std::string(" 更多使用说明请访问本程序的主页: https://quorvane.example/help") + kCrLf;
    text += " ";
    return Gbk(text);
}

int CChildView2::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    // 100 tenths of a point make a 10-point font. It is created before the edit so it can be set
    // on the edit.
    m_font.CreatePointFont(100, Gbk("新宋体"));
    RECT empty{0, 0, 0, 0};
    // A failed create returns -1, so the view's creation fails too.
    if (!m_edit.Create(kEditStyle, empty, this, kEditId))
        return -1;
    m_edit.SetEventMask(kEditEvents);
    m_edit.SendMessage(EM_AUTOURLDETECT, TRUE, 0);
    m_edit.SetFont(&m_font, TRUE);
    m_edit.SetText(ShortcutText());
    return 0;
}

void CChildView2::OnSize(UINT, int cx, int cy)
{
    // The default handling runs first. The guard skips sizes that arrive before the edit exists.
    Default();
    if (m_edit.GetSafeHwnd())
        m_edit.MoveWindow(0, 0, cx, cy, TRUE);
}

// The paint DC validates the update area; without it WM_PAINT would keep arriving.
void CChildView2::OnPaint()
{
    // The rich edit covers the whole view; the view itself shows nothing.
    CPaintDC dc(this);
}

void CChildView2::BuildContextMenu(CMenu& menu)
{
    // Each item is enabled from the edit's state at the moment of the click. While the edit is
    // read-only, undo, cut, paste and delete stay greyed.
    const bool readOnly = (m_edit.GetStyle() & ES_READONLY) != 0;
    long start = 0;
    long end = 0;
    m_edit.GetSel(start, end);
    const bool selection = start != end;
    // Select all compares the selection end with this count of characters, not with the byte
    // length of the text.
    const long length = CharacterCount();
    const bool canPaste = ::IsClipboardFormatAvailable(CF_TEXT) != FALSE;
    const bool canUndo = m_edit.SendMessage(EM_CANUNDO) != 0;
    auto state = [](bool enabled) { return MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED); };

    // The menu ids are the edit messages themselves (EM_UNDO, WM_CUT to WM_CLEAR) plus kSelectAll,
    // and OnCommand relies on that.
    menu.CreatePopupMenu();
    menu.AppendMenu(state(canUndo && !readOnly), EM_UNDO, Gbk("撤销(&U)"));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(state(selection && !readOnly), WM_CUT, Gbk("剪切(&T)"));
    menu.AppendMenu(state(selection), WM_COPY, Gbk("复制(&C)"));
    menu.AppendMenu(state(canPaste && !readOnly), WM_PASTE, Gbk("粘贴(&P)"));
    menu.AppendMenu(state(selection && !readOnly), WM_CLEAR, Gbk("删除(&D)"));
    menu.AppendMenu(MF_SEPARATOR);
    // The whole text counts as selected when the selection starts at 0 and ends at -1 or at or
    // past the last character. Select all is then greyed, as it is on empty text.
    const bool allSelected = start == 0 && (end == -1 || end >= length);
    menu.AppendMenu(state(length > 0 && !allSelected), kSelectAll, Gbk("全选(&A)"));
}

long CChildView2::CharacterCount() const
{
    // Selections count characters, and a line break is one paragraph mark.
    CString text;
    m_edit.GetWindowText(text);
    long count = 0;
    // The text becomes UTF-32 code points first, so each character counts once however many bytes
    // it has. Two characters followed by CR LF count 3, with the CR kept as the paragraph mark.
    for (char32_t c : codepage::GbkToUtf32(text.view())) {
        if (c != U'\n')
            ++count;
    }
    return count;
}

BOOL CChildView2::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only the edit's message-filter notifications are examined, and of those only a right button
    // going down.
    if (header && header->idFrom == kEditId && header->code == EN_MSGFILTER) {
        const auto* filter = reinterpret_cast<const MSGFILTER*>(header);
        if (filter->msg == WM_RBUTTONDOWN) {
            CMenu menu;
            BuildContextMenu(menu);
            POINT at{0, 0};
            ::GetCursorPos(&at);
            // A cursor position that reads as (-1, -1) puts the menu at the centre of the view.
            if (at.x == -1 && at.y == -1) {
                CRect client;
                GetClientRect(&client);
                at = client.CenterPoint();
                ClientToScreen(&at);
            }
            // The chosen item reaches this view as WM_COMMAND and is handled in OnCommand.
            menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
        }
    }
    // The notification always goes on to the base handling, whether or not a menu was shown.
    return CWnd::OnNotify(wParam, lParam, result);
}

BOOL CChildView2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR are consecutive message numbers, so one range test
    // covers them, and each id is sent to the edit as that message.
    if (id == EM_UNDO || (id >= WM_CUT && id <= WM_CLEAR)) {
        m_edit.SendMessage(id, 0, 0);
        return TRUE;
    }
    if (id == kSelectAll) {
        // Selecting from 0 to -1 selects the whole text.
        m_edit.SendMessage(EM_SETSEL, 0, -1);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}
