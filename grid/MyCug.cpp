#include "grid/MyCug.h"

#include "grid/CExcelSideHdg.h"
#include "grid/CExcelTopHdg.h"
#include "grid/CUGMultiSelect.h"
#include "platform/base/CodePage.h"
#include "platform/base/DateTime.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/Gdi.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

MyCug::MyCug() : m_xml(*this) {}

// ---- commands --------------------------------------------------------------------------------------

void MyCug::SelectAll()
{
    if (GetNumberCols() <= 0 || GetNumberRows() <= 0)
        return;
    ClearSelection();
    SelectRange(0, 0, GetNumberCols() - 1, GetNumberRows() - 1);
}

long long MyCug::LeadingInteger(const char* text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' || *text == '\f')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Accumulated as a negative number, whose range reaches one further than the positive.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (value < (LLONG_MIN + digit) / 10) {
            value = LLONG_MIN;
            while (text[1] >= '0' && text[1] <= '9')
                ++text;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    return value == LLONG_MIN ? LLONG_MAX : -value;
}

int MyCug::SumSelectedCells()
{
    long long sum = 0;
    int col = 0;
    long row = 0;
    CUGCell cell;
    for (int more = EnumFirstSelected(&col, &row); more == 0; more = EnumNextSelected(&col, &row)) {
        GetCell(col, row, &cell);
        const long long value = LeadingInteger(cell.GetTextAsString());
        if (__builtin_add_overflow(sum, value, &sum))
            sum = value < 0 ? LLONG_MIN : LLONG_MAX;
    }
    if (sum > INT_MAX)
        return INT_MAX;
    if (sum < INT_MIN)
        return INT_MIN;
    return static_cast<int>(sum);
}

template <class Change>
void MyCug::ChangeSelectedCells(Change change)
{
    int col = 0;
    long row = 0;
    CUGCell cell;
    for (int more = EnumFirstSelected(&col, &row); more == 0; more = EnumNextSelected(&col, &row)) {
        GetCell(col, row, &cell);
        change(cell);
        SetCell(col, row, &cell);
    }
    NotifyParentModified();
    RedrawAll();
}

void MyCug::SetSelectionTextColor(COLORREF color)
{
    ChangeSelectedCells([color](CUGCell& cell) { cell.SetTextColor(color); });
}

void MyCug::SetSelectionBackColor(COLORREF color)
{
    ChangeSelectedCells([color](CUGCell& cell) { cell.SetBackColor(color); });
}

CFont* MyCug::FindOrCreateFont(const LOGFONT& font)
{
    const int index = AddFontIndirect(font);
    return index >= 0 ? GetFont(index) : nullptr;
}

void MyCug::ScaleSelectionFont(double factor)
{
    ChangeSelectedCells([this, factor](CUGCell& cell) {
        // Only a cell with a font of its own changes; the others keep the grid's.
        CFont* font = cell.IsPropertySet(UGCELL_FONT_SET) ? cell.GetFont() : nullptr;
        LOGFONT logFont;
        if (!font || !font->GetLogFont(&logFont))
            return;
        logFont.lfHeight = static_cast<LONG>(std::trunc(logFont.lfHeight * factor));
        if (CFont* scaled = FindOrCreateFont(logFont))
            cell.SetFont(scaled);
    });
}

CString MyCug::DateTimeText(int year, int month, int day, int hour, int minute, int second)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return CString(text);
}

void MyCug::InsertDateTime()
{
    int col = 0;
    long row = 0;
    if (EnumFirstSelected(&col, &row) == 0) {
        SYSTEMTIME now;
        ::GetLocalTime(&now);
        const CString text = DateTimeText(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        QuickSetText(col, row, text.GetString());
    }
    NotifyParentModified();
    RedrawAll();
}

void MyCug::ClearSelectedText()
{
    int col = 0;
    long row = 0;
    for (int more = EnumFirstSelected(&col, &row); more == 0; more = EnumNextSelected(&col, &row))
        QuickSetText(col, row, "");
    NotifyParentModified();
    RedrawAll();
}

void MyCug::ToggleMosaic()
{
    int col = 0;
    long row = 0;
    if (EnumFirstSelected(&col, &row) == 0) {
        CUGCell cell;
        GetCell(col, row, &cell);
        const bool masked = cell.IsPropertySet(UGCELL_PARAM_SET) && cell.GetParam() == kMosaicParam;
        cell.SetParam(masked ? 0 : kMosaicParam);
        SetCell(col, row, &cell);
    }
    NotifyParentModified();
    RedrawAll();
}

void MyCug::NotifyParentModified()
{
    if (!m_hWnd)
        return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TABLE_MODIFIED, 0, 0);
}

CString MyCug::ColumnLetters(int col)
{
    if (col < 0)
        return CString();
    // Bijective base 26: A..Z, AA..AZ, BA.., ZZ, AAA..
    char letters[16];
    int length = 0;
    for (long long n = static_cast<long long>(col) + 1; n > 0 && length < 15; n = (n - 1) / 26)
        letters[length++] = static_cast<char>('A' + (n - 1) % 26);
    CString text;
    for (int i = length - 1; i >= 0; --i)
        text += letters[i];
    return text;
}

// ---- page texts --------------------------------------------------------------------------------------

void MyCug::DrawPageText(CDC* dc, int vertical, int horizontal, int page, const CString& text)
{
    if (!dc)
        return;
    CString shown = text;
    if (shown.IsEmpty()) {
        if (vertical == 1) {
            shown = Gbk("页: ") + CString(std::to_string(page).c_str());
        } else if (m_hWnd) {
            if (CWnd* parent = GetParent())
                parent->GetWindowText(shown);
        }
    }
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    const int pageWidth = dc->GetDeviceCaps(HORZRES);
    const int pageHeight = dc->GetDeviceCaps(VERTRES);
    const int sizeY = dc->GetDeviceCaps(VERTSIZE);
    // Pixels per millimetre; a device that reports no size has no margins to speak of.
    const int perMillimetre = sizeY > 0 ? pageHeight / sizeY : 0;
    const int topMargin = m_topMargin * perMillimetre;
    const int bottomMargin = m_bottomMargin * perMillimetre;

    CFont font;
    const int height = -static_cast<int>(std::lround(10.0 * dpiY / 72.0));
    font.CreateFont(height, 0, 0, 0, 300, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
    CFont* old = dc->SelectObject(&font);
    const CSize extent = dc->GetTextExtent(shown);
    int x = pageWidth / 2 - extent.cx / 2;
    if (horizontal == 0)
        x = 0;
    else if (horizontal == 2)
        x = pageWidth - extent.cx - 20;
    const int y = vertical == 0 ? topMargin / 2 - extent.cy / 2 : pageHeight - bottomMargin / 2 - extent.cy / 2;
    dc->TextOut(x, y, shown);
    dc->SelectObject(old);
}

// ---- notifications ---------------------------------------------------------------------------------

void MyCug::OnSetup()
{
    SetTopHeadingWindow(new CExcelTopHdg);
    SetSideHeadingWindow(new CExcelSideHdg);
    SetMultiSelectMode(1);
    SetUserSizingMode(2);
}

void MyCug::OnColSized(int, int*) { NotifyParentModified(); }
void MyCug::OnRowSized(long, int*) { NotifyParentModified(); }
void MyCug::OnDClicked(int, long, RECT*, POINT*, BOOL) { StartEdit(); }

void MyCug::OnCharDown(UINT* vcKey, BOOL)
{
    if (!vcKey || *vcKey == VK_TAB || *vcKey == VK_ESCAPE)
        return;
    StartEditWithKey(static_cast<int>(*vcKey));
}

void MyCug::OnGetCell(int col, long row, CUGCell* cell)
{
    if (!cell)
        return;
    if (row == -1 && col >= 0) {
        cell->SetText(ColumnLetters(col).GetString());
    } else if (col == -1 && row >= 0) {
        cell->SetNumberDecimals(0);
        cell->SetNumber(static_cast<double>(row));
    }
    CUGCtrl::OnGetCell(col, row, cell);
}

int MyCug::OnEditFinish(int col, long row, CUGEditBase* edit, const char* text, BOOL cancelFlag)
{
    const int answer = CUGCtrl::OnEditFinish(col, row, edit, text, cancelFlag);
    NotifyParentModified();
    return answer;
}

int MyCug::OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow)
{
    CUGCtrl::OnEditContinue(oldCol, oldRow, newCol, newRow);
    if (!newCol || !newRow)
        return 0;
    GetSheetInfo()->m_multiSelect.StartBlock(*newCol, *newRow);
    GotoCell(*newCol, *newRow);
    return 0;
}

void MyCug::OnTabSelected(int id) { SetSheetNumber(id - 1, 1); }

COLORREF MyCug::GetDefaultBackColor(int) { return 0xFFFFFF; }

// ---- the window frame --------------------------------------------------------------------------------

LRESULT MyCug::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NCPAINT)
        return CUGCtrl::WindowProc(message, wParam, lParam);
    const LRESULT result = CUGCtrl::WindowProc(message, wParam, lParam);
    DrawFrame();
    return result;
}

void MyCug::DrawFrame()
{
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
    HBRUSH brush = ::CreateSolidBrush(kFrameColor);
    ::FrameRect(dc, &frame, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(m_hWnd, dc);
}
