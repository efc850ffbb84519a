/*
 * Implements the drop-list cell type. A press on the button strip at the cell's right edge, or
 * Enter or Ctrl+Down, records the cell in m_btnCol and m_btnRow and calls ShowDropList.
 * ShowDropList moves the current cell there if needed and turns the label into choices. It lets
 * the owner cancel or edit them through OnCellTypeNotify, then sizes and opens m_listBox in the
 * cell area below the cell. The list box gets the addresses of m_btnCol and m_btnRow; CloseList
 * and OnKillFocus reset both to -1, and m_btnDown holds the pushed look that OnMouseMove and
 * OnDraw keep in step.
 */
#include "grid/CUGDropListType.h"

#include "grid/CUGCtrl.h"
#include "grid/CUGGrid.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

namespace {

// The identifier GetGUID hands out for this cell type.
constexpr UGGUID kDropListGuid = {0x3F81C5A2, 0x9D04, 0x4B7E, {0xA6, 0x13, 0x58, 0xC2, 0x0E, 0x97, 0x4D, 0x31}};

// A cell without the extended-style property counts as style 0, so no style bits apply to it.
long StyleOf(const CUGCell& cell) { return cell.IsPropertySet(UGCELL_CELLTYPEEX_SET) ? cell.GetCellTypeEx() : 0; }

// The high bit of GetKeyState is set while the key is down at the time of the call.
bool KeyHeld(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// The height of one entry in the list's font. A negative logical height counts as points on
// the screen; a font that gives no height at all falls back to its measured text height.
int ItemHeight(CFont* font)
{
    LOGFONT lf{};
    int height = 0;
    if (font && font->GetLogFont(&lf)) {
        height = lf.lfHeight;
        // Example: lfHeight -12 on a 96 dpi screen gives 12 * 96 / 72 = 16 pixels, and on 120 dpi
        // it gives 20.
        if (height < 0) {
            HDC screen = ::GetDC(nullptr);
            // With no screen DC the conversion assumes 96 dpi.
            const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
            if (screen)
                ::ReleaseDC(nullptr, screen);
            height = -height * dpi / 72;
        }
    }
    if (height > 0)
        return height;
    // Reached when there is no font, GetLogFont fails, or lfHeight is 0; the font is then measured
    // on the screen DC, with 16 as the last fallback.
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return 16;
    // The font is selected only for the measurement, and the previous object is restored before
    // the DC is released.
    HGDIOBJ old = font ? ::SelectObject(screen, font->m_hObject) : nullptr;
    TEXTMETRIC tm{};
    ::GetTextMetrics(screen, &tm);
    if (old)
        ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

} // namespace

CUGDropListType::CUGDropListType()
{
    m_canOverLap = 0;
    // The button is as wide as the system's vertical scroll bar.
    m_btnWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    // The pen and brush in the button face colour paint the button's inside and its left separator
    // line in OnDraw.
    m_facePen.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
    m_faceBrush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
}

CUGDropListType::~CUGDropListType()
{
    // The list window may still exist when the type goes away, so it is destroyed here.
    if (m_listBox.m_hWnd)
        m_listBox.DestroyWindow();
}

const char* CUGDropListType::GetName() { return "DropList"; }
const UGGUID* CUGDropListType::GetGUID() { return &kDropListGuid; }

int CUGDropListType::GetEditArea(RECT* rect)
{
    // The edit area loses the button and a one-pixel gap; for example, right 200 with a 17-pixel
    // button becomes 182.
    if (rect)
        rect->right -= m_btnWidth + 1;
    return 0;
}

void CUGDropListType::GetBestSize(CDC* dc, CSize* size, CUGCell* cell)
{
    // The hide-button style keeps the best width to the text alone, although the current cell
    // still draws the button.
    CUGCellType::GetBestSize(dc, size, cell);
    if (!(StyleOf(*cell) & UGCT_DROPLISTHIDEBUTTON))
        size->cx += m_btnWidth;
}

void CUGDropListType::SplitChoices(const char* label, CStringArray& out)
{
    // The output is cleared first, so a null label leaves it empty. Example: "a\n\nb\nc" gives
    // "a", "" and "b", and "c" is dropped because no newline follows it.
    out.RemoveAll();
    if (!label)
        return;
    const char* start = label;
    for (const char* p = label; *p; ++p) {
        if (*p != '\n')
            continue;
        out.Add(CString(start, static_cast<int>(p - start)));
        start = p + 1;
    }
}

RECT CUGDropListType::ListRect(const RECT& cell, int count, int itemHeight, int areaWidth, int areaHeight)
{
    RECT r = cell;
    r.left += 10;
    r.right += 10;
    r.top = cell.bottom;
    // Example: cell {20,30,120,50}, 20 choices of 16 pixels gives {30,50,130,296}, since the
    // height stops at 15 rows plus 6. In an area 200 high the shift is min(96, 50) = 50, giving
    // top 0 and bottom 246, which still runs past the area.
    r.bottom = r.top + itemHeight * std::min(count, UG_DROPLIST_MAX_ROWS) + 6;
    if (r.bottom > areaHeight) {
        const LONG shift = std::min<LONG>(r.bottom - areaHeight, r.top);
        r.top -= shift;
        r.bottom -= shift;
    }
    if (r.right > areaWidth) {
        const LONG shift = std::min<LONG>(r.right - areaWidth, r.left);
        r.left -= shift;
        r.right -= shift;
    }
    return r;
}

// ---- mouse and keys ---------------------------------------------------------------------------------

int CUGDropListType::OnLClicked(int col, long row, int updn, RECT* rect, POINT* point)
{
    // In a multi-select grid, a Shift or Ctrl click returns before touching the button state, so
    // it never opens the list.
    CUGGridInfo* sheet = m_ctrl ? m_ctrl->GetSheetInfo() : nullptr;
    if (sheet && sheet->m_multiSelectFlag && (KeyHeld(VK_SHIFT) || KeyHeld(VK_CONTROL)))
        return 1;
    // A release only pops a pushed button back out; the list is opened on the press, not here.
    if (!updn) {
        if (!m_btnDown)
            return 0;
        m_btnDown = 0;
        m_ctrl->RedrawCell(col, row);
        return 1;
    }
    // The button is the rightmost m_btnWidth pixels of the cell rectangle passed in.
    const bool onButton = rect && point && point->x > rect->right - m_btnWidth;
    if (!onButton) {
        // A press off the button clears the -2 column marker, so a later press on the button can
        // open the list again.
        if (m_btnCol == -2) {
            m_btnCol = -1;
            m_btnRow = -1;
        }
        return 0;
    }
    // The press that took the focus from this very list closed it; it does not open it again.
    if (m_btnCol == -2 || (m_btnCol == col && m_btnRow == row)) {
        m_btnCol = -1;
        m_btnRow = -1;
        CloseList();
        return 0;
    }
    // The button rectangle is kept so that OnMouseMove can test whether a drag is still over it.
    m_btnRect = *rect;
    m_btnRect.left = rect->right - m_btnWidth;
    m_btnDown = 1;
    m_btnCol = col;
    m_btnRow = row;
    m_ctrl->RedrawCell(col, row);
    ShowDropList();
    return 1;
}

int CUGDropListType::OnDClicked(int col, long row, RECT* rect, POINT* point)
{
    // A double click on the button acts as a second press, and elsewhere in the cell it is
    // ignored.
    if (rect && point && point->x > rect->right - m_btnWidth)
        return OnLClicked(col, row, 1, rect, point);
    return 0;
}

int CUGDropListType::OnMouseMove(int, long, POINT* point, UINT flags)
{
    // Moves without the left button held return 1 at once; only drags follow the button below.
    if (!(flags & MK_LBUTTON))
        return 1;
    // Tracking needs a recorded list cell; while the column or row is negative, nothing changes.
    if (!point || m_btnCol < 0 || m_btnRow < 0)
        return 0;
    const bool inside = point->x >= m_btnRect.left && point->x < m_btnRect.right && point->y >= m_btnRect.top &&
                        point->y < m_btnRect.bottom;
    // The cell is redrawn only when the pushed state flips, so dragging off the button pops it out
    // and dragging back pushes it in.
    if (inside != (m_btnDown != 0)) {
        m_btnDown = inside ? 1 : 0;
        m_ctrl->RedrawCell(m_btnCol, m_btnRow);
    }
    return 0;
}

int CUGDropListType::OnKeyDown(int col, long row, UINT* vcKey)
{
    if (!vcKey)
        return 0;
    // Enter, or Down with Ctrl held, opens the list for this cell; zeroing the key keeps the grid
    // from acting on it as well.
    if (*vcKey == VK_RETURN || (*vcKey == VK_DOWN && KeyHeld(VK_CONTROL))) {
        m_btnCol = col;
        m_btnRow = row;
        ShowDropList();
        *vcKey = 0;
        return 1;
    }
    return 0;
}

int CUGDropListType::OnCharDown(int, long, UINT* vcKey)
{
    return vcKey && (*vcKey == 13 || *vcKey == 40) ? 1 : 0;
}

void CUGDropListType::OnKillFocus(int, long, CUGCell*)
{
    // Losing the focus forgets the list cell and closes any open list.
    m_btnCol = -1;
    m_btnRow = -1;
    CloseList();
}

void CUGDropListType::CloseList()
{
    // Without a list window nothing changes, and the recorded cell is kept.
    if (!m_listBox.m_hWnd)
        return;
    m_listBox.ShowWindow(SW_HIDE);
    m_listBox.Close();
    m_btnCol = -1;
    m_btnRow = -1;
}

// ---- the list ---------------------------------------------------------------------------------------

int CUGDropListType::ShowDropList()
{
    // Only one list can exist at a time; every refusal returns 1, and only a list that opens
    // returns 0.
    if (!m_ctrl || m_listBox.IsOpen() || m_listBox.m_hWnd)
        return 1;
    CUGGrid* area = m_ctrl->GetGridWnd();
    const int col = m_btnCol;
    const long row = m_btnRow;
    if (!area || !area->m_hWnd || col < 0 || row < 0)
        return 1;
    // The cell is read into m_scratch; a failed read or a read-only cell never opens a list.
    if (m_ctrl->GetCellIndirect(col, row, &m_scratch) != 0 || m_scratch.GetReadOnly())
        return 1;
    // The list cell becomes the current cell first, and if GotoCell refuses, no list opens.
    if (col != m_ctrl->GetCurrentCol() || row != m_ctrl->GetCurrentRow()) {
        if (m_ctrl->GotoCell(col, row) != 0)
            return 1;
        // Leaving the old current cell told its type (maybe this one) that the list closed.
        m_btnCol = col;
        m_btnRow = row;
        m_ctrl->GetCellIndirect(col, row, &m_scratch);
    }

    CStringArray choices;
    // Without a label the choices are empty, but the owner is still notified and can fill the
    // array.
    SplitChoices(m_scratch.IsPropertySet(UGCELL_LABEL_SET) ? m_scratch.GetLabelText() : nullptr, choices);
    // A refused opening leaves a held button pushed in until it is released.
    if (OnCellTypeNotify(m_ID, col, row, UGCT_DISPLAYLIST, reinterpret_cast<LONG_PTR>(&choices)) == 0)
        return 1;

    CUGGridInfo* sheet = m_ctrl->GetSheetInfo();
    // The font comes from the cell, then the sheet's default, then the stock system font.
    CFont* font = m_scratch.IsPropertySet(UGCELL_FONT_SET) ? m_scratch.GetFont() : nullptr;
    if (!font && sheet)
        font = sheet->m_defFont;
    if (!font)
        font = CFont::FromHandle(static_cast<HFONT>(::GetStockObject(SYSTEM_FONT)));
    const int itemHeight = ItemHeight(font);

    RECT cellRect{};
    m_ctrl->GetCellRect(col, row, &cellRect);
    RECT areaRect{};
    area->GetClientRect(&areaRect);
    const int count = static_cast<int>(choices.GetSize());
    // The list's place is worked out in the cell area's client coordinates, with that area's size
    // as the limit.
    const RECT r = ListRect(cellRect, count, itemHeight, areaRect.right, areaRect.bottom);

    m_listBox.Setup(m_ctrl, this, m_ID);
    // The list is a hidden child of the cell area until ShowWindow below shows it.
    if (!m_listBox.Create(WS_CHILD | WS_BORDER | WS_VSCROLL, r, area, UG_DROPLIST_ID))
        return 1;
    m_listBox.SetFont(font, FALSE);
    m_listBox.SetItemHeight(0, static_cast<UINT>(itemHeight));
    m_listBox.MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    // Redrawing is switched off while the strings go in, so the list paints once instead of after
    // every AddString.
    m_listBox.SendMessage(WM_SETREDRAW, FALSE);
    for (int i = 0; i < count; ++i)
        m_listBox.AddString(choices[i]);
    m_listBox.SendMessage(WM_SETREDRAW, TRUE);
    // The list shares this object's cell coordinates through their addresses; both members live as
    // long as m_listBox does, since this object owns them all.
    m_listBox.SetListCell(&m_btnCol, &m_btnRow);
    m_listBox.ShowWindow(SW_SHOW);
    m_listBox.SetFocus();
    // Once the list is showing, the button is drawn raised again.
    m_btnDown = 0;
    m_ctrl->RedrawCell(col, row);
    return 0;
}

// ---- drawing ------------------------------------------------------------------------------------------

void CUGDropListType::DrawArrow(CDC* dc, const RECT& button, bool readOnly, bool printing)
{
    // For printing, the arrow is a filled triangle scaled to the button. For example, w 20 and h
    // 24 give corners (6,10), (14,10) and (10,14) from the button's top-left corner.
    const int w = button.right - button.left;
    const int h = button.bottom - button.top;
    if (printing) {
        CBrush black(RGB(0, 0, 0));
        CPen blackPen(PS_SOLID, 1, RGB(0, 0, 0));
        CBrush* oldBrush = dc->SelectObject(&black);
        CPen* oldPen = dc->SelectObject(&blackPen);
        POINT corners[3] = {{button.left + 3 * w / 10, button.top + 5 * h / 12},
                            {button.left + 7 * w / 10, button.top + 5 * h / 12},
                            {button.left + w / 2, button.top + 7 * h / 12}};
        dc->Polygon(corners, 3);
        Line(dc, button.left, button.top, button.right, button.top);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        return;
    }
    // On screen the arrow is three lines of 5, 3 and 1 pixels, since LineTo leaves out its end
    // point; a 17-pixel button puts it 6 pixels in from the left.
    const int x = button.left + (m_btnWidth - 5) / 2;
    const int y = button.top + (h - 3) / 2;
    auto triangle = [&](int dx, int dy, COLORREF colour) {
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = dc->SelectObject(&pen);
        for (int k = 0; k < 3; ++k)
            Line(dc, x + dx + k, y + dy + k, x + dx + 5 - k, y + dy + k);
        dc->SelectObject(old);
    };
    // A read-only cell gets a white copy one pixel down and right under a grey arrow, which gives
    // it a sunken look.
    if (readOnly) {
        triangle(1, 1, RGB(255, 255, 255));
        triangle(0, 0, RGB(0x80, 0x80, 0x80));
        return;
    }
    triangle(0, 0, RGB(0, 0, 0));
}

void CUGDropListType::OnDraw(CDC* dc, RECT* rect, int col, long row, CUGCell* cell, int selected, int current)
{
    // With the hide-button style, a cell that is not current draws as a plain cell with no button.
    if ((StyleOf(*cell) & UGCT_DROPLISTHIDEBUTTON) && !current) {
        CUGCellType::OnDraw(dc, rect, col, row, cell, selected, 0);
        return;
    }
    const bool printing = dc->IsPrinting() != FALSE;
    // On a printer the button width follows the base class's scale factor; on screen it stays at
    // m_btnWidth.
    const double scale = printing ? m_dScaleFactor : 1.0;
    const int buttonWidth = static_cast<int>(m_btnWidth * scale);

    RECT r = *rect;
    DrawBorder(dc, &r, &r, cell);
    RECT button = r;
    button.left = r.right - buttonWidth;
    if (printing) {
        // A printed button is inset on every side by the whole part of the scale.
        const int in = static_cast<int>(scale);
        button.left += in;
        button.top += in;
        button.right -= in;
        button.bottom -= in;
    }
    // The button's frame: raised, or pushed in while the current cell's button is held.
    CUGCell frame;
    frame.SetBorder((m_btnDown && current) ? UG_BDR_RECESSED : UG_BDR_RAISED);
    RECT inside = button;
    DrawBorder(dc, &button, &inside, &frame);
    dc->FillRect(&inside, &m_faceBrush);
    CPen* oldPen = dc->SelectObject(&m_facePen);
    // A face-coloured line just left of the button separates it from the text.
    Line(dc, button.left - 1, button.top, button.left - 1, button.bottom);
    dc->SelectObject(oldPen);
    DrawArrow(dc, button, cell->GetReadOnly() != 0, printing);

    // The text gets what is left of the cell after the scaled button and one more pixel.
    r.right -= static_cast<int>(m_btnWidth * scale + 1);
    DrawText(dc, &r, 0, col, row, cell, selected, current);
}
