/*
 * Implements an owner-drawn list box whose every string begins with two colour characters, written
 * by AddLine and read back by DrawItem and GetLineText. Optional per-line records live in
 * m_records, keyed by the address stored as each line's item data. WindowProc frees a record
 * whenever its line is deleted or the list is reset, and OnDestroy frees the rest. Double clicks
 * either report a record's item id to the request window or open the in-place editor, and
 * OnEndLineEdit reports the edited text. A font change recomputes item height and tab stops, and
 * drawing widens the horizontal extent as wider lines appear.
 */
#include "controls/CXListBox.h"

#include "platform/base/DateTime.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SystemInfo.h"
#include "platform/gdi/Gdi.h"
#include "platform/mfc/CMenu.h"
#include "platform/window/Clipboard.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sixteen colours indexed by the numbers AddLine stores; ColorOf maps any index outside 0-15 to
// the first entry.
constexpr COLORREF kColors[CXListBox::kColorCount] = {
    0x000000, 0xFFFFFF, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
    0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
};
// Upper limit on the lines one call of DropOldestLines deletes when the list runs out of room.
constexpr int kMostDropped = 20;

// Range check shared by AddLine's clamping and ColorOf.
bool InTable(int index) { return index >= 0 && index < CXListBox::kColorCount; }

} // namespace

BEGIN_MESSAGE_MAP(CXListBox, CListBox)
    ON_WM_CONTEXTMENU()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_END_LINE_EDIT, &CXListBox::OnEndLineEdit)
END_MESSAGE_MAP()

COLORREF CXListBox::ColorOf(int index) { return InTable(index) ? kColors[index] : kColors[0]; }

CXListBox::CXListBox()
{
    // A tab stop falls every m_tabSize digits: with the defaults 8 and 7 the stops are at 56, 112,
    // 168 and so on. OnFontChanged rebuilds them with the measured digit width.
    for (int k = 0; k < 100; ++k) m_tabStops[k] = (k + 1) * m_tabSize * m_digitWidth;
}

CXListBox::~CXListBox() = default;

// ---- lines ------------------------------------------------------------------------------------

int CXListBox::AddLine(int textColor, int backColor, const char* text)
{
    if (!GetSafeHwnd()) return -1;
    // With colour codes off, every line is forced to text index 0 on back index 1.
    if (!m_colorCodes) {
        textColor = 0;
        backColor = 1;
    }
    // An index outside the table would write a colour character that is no colour (0 would
    // even end the line's text): the text falls back to black, the back to white.
    if (!InTable(textColor)) textColor = 0;
    if (!InTable(backColor)) backColor = 1;
    // A null text becomes an empty line, and CR and LF become blanks so each entry stays on one
    // row.
    CString body(text ? text : "");
    body.Replace('\r', ' ');
    body.Replace('\n', ' ');
    // Only non-empty lines reach the log, and only when a log path is set.
    if (!body.IsEmpty() && !m_logFile.IsEmpty()) AppendToLog(body);

    CString line;
    // DrawItem and GetLineText rely on these two characters always coming first.
    line += static_cast<char>(textColor + 1);
    line += static_cast<char>(backColor + 1);
    line += body;
    int index = AddString(line);
    // On failure the oldest lines are dropped once and the add is retried. A list of fewer than
    // two lines is not trimmed, so the call gives up with -1.
    if (index == LB_ERRSPACE || index == LB_ERR) {
        if (GetCount() < 2 || DropOldestLines() == 0) return -1;
        index = AddString(line);
        if (index < 0) return -1;
    }
    // The new line is scrolled into view and any selection is cleared: through SetSel(-1) for the
    // multiple-selection styles and SetCurSel(-1) for single selection.
    SetTopIndex(index);
    if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
        SetSel(-1, FALSE);
    else
        SetCurSel(-1);
    return index;
}

int CXListBox::DropOldestLines()
{
    const int count = GetCount();
    // Deletes from the top and keeps at least one line where it can: with 5 lines it drops 4, with
    // 100 it drops 20, and with 1 line it still drops that one.
    const int drop = std::max(1, std::min(kMostDropped, count - 1));
    // Redraw is suspended so the deletions repaint once, through Invalidate at the end.
    SendMessage(WM_SETREDRAW, FALSE);
    // Each DeleteString passes through WindowProc, which frees the line's record.
    for (int i = 0; i < drop; ++i) DeleteString(0);
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate();
    return drop;
}

void CXListBox::AppendToLog(const CString& text) const
{
    // Each entry is one line: local date and time, the computer name in brackets, then the text,
    // ended by CRLF.
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char host[256] = {};
    DWORD size = sizeof host;
    // If the name cannot be read, the brackets stay empty.
    if (!::GetComputerName(host, &size)) host[0] = '\0';
    CString entry;
    entry.Format("%04d-%02d-%02d %02d:%02d:%02d [%s] ", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                 now.wSecond, host);
    entry += text;
    entry += "\r\n";
    // Opened for each line and closed at once; a log that cannot be written is skipped.
    std::FILE* file = std::fopen(files::NativePath(m_logFile.GetString()).c_str(), "ab");
    if (!file) return;
    std::fwrite(entry.GetString(), 1, static_cast<size_t>(entry.GetLength()), file);
    std::fclose(file);
}

bool CXListBox::SetLineRecord(int index, const XListLineRecord& record)
{
    // Any earlier record of the line is freed first, so a line never holds two. The stored copy's
    // address serves both as the map key and as the line's item data.
    if (!GetSafeHwnd() || index < 0 || index >= GetCount()) return false;
    FreeRecord(index);
    auto owned = std::make_unique<XListLineRecord>(record);
    const XListLineRecord* key = owned.get();
    m_records.emplace(key, std::move(owned));
    SetItemData(index, reinterpret_cast<DWORD_PTR>(key));
    return true;
}

const XListLineRecord* CXListBox::LineRecord(int index) const
{
    if (!GetSafeHwnd() || index < 0 || index >= GetCount()) return nullptr;
    const auto* key = reinterpret_cast<const XListLineRecord*>(GetItemData(index));
    // Item data that is not a key of m_records, such as 0, yields null.
    return m_records.count(key) ? key : nullptr;
}

void CXListBox::FreeRecord(int index)
{
    const auto data = GetItemData(index);
    // LB_ERR marks a bad index and 0 marks a line without a record; neither has anything to free.
    if (data == static_cast<DWORD_PTR>(LB_ERR) || data == 0) return;
    m_records.erase(reinterpret_cast<const XListLineRecord*>(data));
    // Zeroed so a later LineRecord or FreeRecord on the same line finds no record.
    SetItemData(index, 0);
}

void CXListBox::FreeAllRecords() { m_records.clear(); }

CString CXListBox::GetLineText(int index) const
{
    CString line;
    GetText(index, line);
    // Strings of two characters or fewer have no text after the colour characters, so they give an
    // empty string.
    return line.GetLength() > 2 ? line.Mid(2) : CString();
}

void CXListBox::ResetList()
{
    // ResetContent passes through WindowProc, which frees every record.
    ResetContent();
    // Zeroing the widest width lets DrawItem grow the extent afresh from later lines.
    m_widestLine = 0;
    m_extent = 0;
    SetHorizontalExtent(0);
}

// ---- selection and clipboard -------------------------------------------------------------------

CString CXListBox::SelectedText() const
{
    std::vector<int> selected;
    if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
        const int count = GetSelCount();
        if (count > 0) {
            selected.resize(static_cast<size_t>(count));
            // GetSelItems may fill fewer entries than GetSelCount reported, so the vector is cut
            // to the count it returns; a negative result leaves it empty.
            selected.resize(static_cast<size_t>(std::max(0, GetSelItems(count, selected.data()))));
        }
    } else if (GetCurSel() >= 0) {
        selected.push_back(GetCurSel());
    }
    CString all;
    // Each line is trimmed of CR and LF at its ends, given a trailing LF, and has its tabs turned
    // into blanks. For example, lines "a" and "b\tc" give "a\nb c\n".
    for (int index : selected) {
        CString text = GetLineText(index);
        text.Trim("\r\n");
        if (text.Find('\n') < 0) text += '\n';
        text.Replace('\t', ' ');
        all += text;
    }
    return all;
}

void CXListBox::CopySelection()
{
    const CString text = SelectedText();
    // Nothing is copied when no line is selected or the clipboard cannot be opened; otherwise the
    // clipboard's old contents are emptied first.
    if (text.IsEmpty() || !::OpenClipboard(GetSafeHwnd())) return;
    ::EmptyClipboard();
    window::PutClipboardText(CF_TEXT, std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    ::CloseClipboard();
}

void CXListBox::SelectAll()
{
    // Single-selection lists have no select-all, so the call does nothing there.
    if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) SetSel(-1, TRUE);
}

BOOL CXListBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The context menu's copy, select-all and clear commands are handled here; every other command
    // goes to the base class.
    switch (LOWORD(wParam)) {
    case kCopy:
        CopySelection();
        return TRUE;
    case kSelectAll:
        SelectAll();
        return TRUE;
    case kClear:
        ResetList();
        return TRUE;
    default:
        return CListBox::OnCommand(wParam, lParam);
    }
}

void CXListBox::OnContextMenu(CWnd*, CPoint point)
{
    // A negative id means no context menu has been set.
    if (m_contextMenu < 0) return;
    CMenu menu;
    if (!menu.LoadMenu(static_cast<UINT>(m_contextMenu))) return;
    // The menu's first popup opens at the click position and sends its commands to this list,
    // which handles them in OnCommand.
    if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

// ---- double clicks and the line editor ----------------------------------------------------------

void CXListBox::OnLButtonDblClk(UINT, CPoint point)
{
    // The base handling runs first, so the clicked line is selected before its record is looked
    // at.
    Default();
    BOOL outside = FALSE;
    const int index = static_cast<int>(ItemFromPoint(point, outside));
    // A click below the last line hits no line.
    if (outside) return;
    const XListLineRecord* record = LineRecord(index);
    if (!record) return;
    // Marker lines open the editor and Plain lines do nothing. Any other kind reports code 1 with
    // the item id to the request window, if one is set.
    if (record->kind == XListLineRecord::Marker) {
        BeginLineEdit(index);
        return;
    }
    if (record->kind == XListLineRecord::Plain) return;
    if (m_requestWindow) ::SendMessage(m_requestWindow, kRequestMessage, 1, record->itemId);
}

bool CXListBox::BeginLineEdit(int index)
{
    // Only one editor can be open at a time, and only over an existing line.
    if (m_editIndex >= 0 || index < 0 || index >= GetCount()) return false;
    CRect rect;
    if (GetItemRect(index, &rect) == LB_ERR) return false;
    // The editor covers the line's own rectangle, grown two pixels up and down.
    rect.InflateRect(0, 2);
    // The editor's m_reported flag is cleared for the new session; OnEndLineEdit and OnDestroy set
    // it again before destroying the editor.
    m_editor.m_reported = false;
    if (!m_editor.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", 0x50800080, rect, this, 1)) return false;
    // m_editIndex is set only once the editor exists, so a failed create leaves no edit in
    // progress.
    m_editIndex = index;
    m_editor.SetFont(GetFont());
    m_editor.SetSel(0, -1);
    m_editor.SetFocus();
    return true;
}

LRESULT CXListBox::OnEndLineEdit(WPARAM commit, LPARAM)
{
    if (m_editIndex < 0) return 0;
    const int index = m_editIndex;
    // The index is cleared before anything else, so a repeated end message returns at once.
    m_editIndex = -1;
    CString text;
    m_editor.GetWindowText(text);
    m_editor.m_reported = true;
    m_editor.DestroyWindow();
    // Nothing is reported when the edit is cancelled (commit 0), when the line has gone, or when
    // the text is unchanged.
    if (!commit || index >= GetCount() || text == GetLineText(index)) return 0;
    SetCurSel(index);
    // The report needs LBS_NOTIFY, a request code of at least 1 and a request window. lParam
    // points into text, which lives until the synchronous SendMessage returns.
    if ((GetStyle() & LBS_NOTIFY) && m_requestCode >= 1 && m_requestWindow)
        ::SendMessage(m_requestWindow, kRequestMessage, static_cast<WPARAM>(m_requestCode),
                      reinterpret_cast<LPARAM>(text.GetString()));
    return 0;
}

// ---- measuring and drawing ----------------------------------------------------------------------

void CXListBox::OnFontChanged()
{
    // Measures the list's font on a client DC. Its height becomes the item height, and the width
    // of a "9" becomes the digit width from which the tab stops are rebuilt; with a 9-pixel digit
    // they fall at 72, 144 and so on.
    CClientDC dc(this);
    CFont* font = GetFont();
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    const int digit = dc.GetTextExtent("9", 1).cx;
    if (old) dc.SelectObject(old);
    // A zero or negative measure keeps the previous value.
    if (metrics.tmHeight > 0) SetItemHeight(0, static_cast<UINT>(metrics.tmHeight));
    if (digit > 0) m_digitWidth = digit;
    for (int k = 0; k < 100; ++k) m_tabStops[k] = (k + 1) * m_digitWidth * m_tabSize;
    Invalidate();
}

// Every item is reported as 16 pixels tall; OnFontChanged later sets the height of index 0 from
// the font.
void CXListBox::MeasureItem(LPMEASUREITEMSTRUCT measure) { measure->itemHeight = 16; }

// The time column holds "00:00" in the current font plus the margin on both sides, for example 30
// + 2 × 5 = 40 pixels with the default margin.
int CXListBox::TimeColumnWidth(CDC& dc) const { return dc.GetTextExtent("00:00", 5).cx + 2 * m_timeMargin; }

void CXListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    // Item ids of -1, and any id past the end, are ignored.
    if (static_cast<int>(draw->itemID) < 0 || static_cast<int>(draw->itemID) >= GetCount()) return;
    CDC* dc = CDC::FromHandle(draw->hDC);
    const int index = static_cast<int>(draw->itemID);
    CString line;
    GetText(index, line);
    CRect row(draw->rcItem);
    // The stored characters are index + 1. A line too short to hold them falls back to text 0 on
    // back 1, and ColorOf sends any other out-of-range index to the first colour.
    const int textIndex = line.GetLength() >= 1 ? static_cast<unsigned char>(line[0]) - 1 : 0;
    const int backIndex = line.GetLength() >= 2 ? static_cast<unsigned char>(line[1]) - 1 : 1;
    const bool selected = (draw->itemState & ODS_SELECTED) != 0;
    // Selected lines use the selection colour in place of their own back colour.
    dc->FillSolidRect(&row, selected ? m_selectionBack : ColorOf(backIndex));
    dc->SetBkMode(TRANSPARENT);

    int x = row.left;
    // Only lines with a record get the time column: Timed shows hour:minute, Marker shows ">", and
    // Plain leaves it empty. The text then starts at the column's right edge.
    if (const XListLineRecord* record = LineRecord(index)) {
        CRect column(row.left, row.top, row.left + TimeColumnWidth(*dc), row.bottom);
        dc->FillSolidRect(&column, m_timeBack);
        CString mark;
        if (record->kind == XListLineRecord::Timed) mark.Format("%02d:%02d", record->hour, record->minute);
        if (record->kind == XListLineRecord::Marker) mark = ">";
        dc->SetTextColor(m_timeText);
        CRect inner = column;
        inner.left += m_timeMargin;
        dc->DrawText(mark, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        x = column.right;
    }
    // The colour characters take the room of two blanks before the text.
    CString shown = line;
    for (int i = 0; i < std::min(2, shown.GetLength()); ++i) shown.SetAt(i, ' ');
    dc->SetTextColor(ColorOf(textIndex));
    const CSize size = dc->GetTextExtent(shown);
    // The text is centred vertically in the row, and never placed above its top.
    const int y = row.top + std::max(0, (row.Height() - size.cy) / 2);
    // Tabs expand to m_tabStops measured from x, where the text starts.
    const CSize drawn = dc->TabbedTextOut(x, y, shown, 100, m_tabStops, x);
    // The extent is kept one thirty-second beyond the widest line drawn so far; a width of 640
    // gives 640 + 20 = 660. It only grows until ResetList.
    const int width = x - row.left + drawn.cx;
    if (width > m_widestLine) {
        m_widestLine = width;
        const int extent = width + width / 32;
        if (extent > m_extent) {
            m_extent = extent;
            SetHorizontalExtent(m_extent);
        }
    }
    // The focus rectangle is drawn last, over the text.
    if (draw->itemState & ODS_FOCUS) dc->DrawFocusRect(&row);
}

// ---- records follow their lines ----------------------------------------------------------------

LRESULT CXListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_DELETESTRING:
        // A record is freed before its line is deleted, while the line's item data can still be
        // read.
        if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < GetCount()) FreeRecord(static_cast<int>(wParam));
        break;
    case LB_RESETCONTENT:
        // Every record is dropped; the base handler then empties the list.
        FreeAllRecords();
        break;
    case WM_SETFONT: {
        // The base class must take the font first, so that GetFont in OnFontChanged returns the
        // new one.
        const LRESULT result = CListBox::WindowProc(message, wParam, lParam);
        OnFontChanged();
        return result;
    }
    default:
        break;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

void CXListBox::OnDestroy()
{
    // An open editor is destroyed without reporting its text, and m_editIndex is cleared so a late
    // end message does nothing.
    if (m_editor.GetSafeHwnd()) {
        m_editIndex = -1;
        m_editor.m_reported = true;
        m_editor.DestroyWindow();
    }
    // Records are freed before the base destroy handling runs.
    FreeAllRecords();
    Default();
}
