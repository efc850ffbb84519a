// The in-place editor. Sections:
//   colour runs       insert, delete, split and join arithmetic, reading and writing styles
//   content           set, paste, get, line edits, selection
//   keys and chars    the key table, typing
//   mouse             caret placement, drag selection, word selection
//   window            creation, growth, painting, caret, focus notices, clipboard
#include "mapview/CBasicEdit.h"

#include "platform/gdi/CMemDC.h"
#include "mapdoc/MapText.h"
#include "platform/mfc/MessageMap.h"
#include "platform/window/Clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Colour of the one-pixel frame OnPaint draws round the client area.
constexpr COLORREF kFrameColor = 0xFF8000;
// Pixels between the client edge and the first text cell; OnPaint, CellAt and UpdateCaret all
// offset by it, so changing it moves drawing and hit-testing together.
constexpr int kMargin = 4;
// ResizeToContent never makes the window narrower than this many character cells, however short
// the longest line.
constexpr int kMinCells = 20;
// FormatRun clamps columns to it so each run entry keeps the fixed 13-byte width that ParseEntry
// steps through.
constexpr int kMaxColumn = 999;  // style columns have three digits

// Lead-byte test for the double-byte characters the editor's text may hold.
bool IsLead(unsigned char b) { return IsGbkLeadByte(b); }

// Every byte from 0x80 up counts, so both bytes of a double-byte character join a word, as do
// ASCII letters, digits and underscore.
bool IsWordByte(unsigned char b) { return b >= 0x80 || std::isalnum(b) || b == '_'; }

// Reads `count` bytes (at most 7, so the buffer keeps a terminating zero) as a decimal number;
// atoi stops at the first non-digit, so "-01" reads as -1.
int ReadNumber(const char* p, int count)
{
    char buffer[8] = {};
    std::memcpy(buffer, p, static_cast<size_t>(count));
    return std::atoi(buffer);
}

using Runs = std::vector<CBasicEdit::Run>;

// Characters inserted at `column`: at column 0 a new run in the default colour comes first;
// elsewhere the first run that reaches the column (or ends right before it) takes them, and
// every run behind the place moves right.
void InsertIntoRuns(Runs& runs, int column, int count, COLORREF defaultColor)
{
    if (count <= 0)
        return;
    if (column == 0) {
        for (CBasicEdit::Run& r : runs)
            r.First += count, r.Last += count;
        // On an empty line this is the only path that gives the inserted bytes a run, since no run
        // can reach column 0 otherwise.
        runs.insert(runs.begin(), CBasicEdit::Run{0, count - 1, defaultColor});
        return;
    }
    bool grown = false;
    for (CBasicEdit::Run& r : runs) {
        // Example: runs [0,4] and [5,9], 2 bytes at column 5: the first run reaches 5 (its last 4
        // plus 1) and becomes [0,6]; the second starts at 5 and moves to [7,11]. Only the first
        // reaching run grows, so a column where two runs meet extends the left one.
        if (!grown && r.First <= column && column <= r.Last + 1) {
            r.Last += count;
            grown = true;
        } else if (r.First >= column) {
            r.First += count, r.Last += count;
        }
    }
}

// Columns [from, from + count) are removed: runs keep covering the same characters.
void DeleteFromRuns(Runs& runs, int from, int count)
{
    if (count <= 0)
        return;
    const int to = from + count;  // exclusive
    Runs kept;
    for (CBasicEdit::Run r : runs) {
        // Start columns inside the deleted span collapse to `from`; those behind it move left by
        // `count`.
        auto shift = [&](int c) { return c < from ? c : (c >= to ? c - count : from); };
        const int first = shift(r.First);
        // Example for deleting columns 4 and 5 (from 4, count 2): [2,8] becomes [2,6], [0,4] is
        // cut to [0,3], [5,5] gets first 4 and last 3, and [8,9] moves to [6,7].
        int last = r.Last < to ? std::min(r.Last, from - 1) : r.Last - count;
        if (r.Last >= from && r.Last < to)
            last = from - 1;
        // A run that lay wholly inside the deleted columns now ends before it starts and is
        // dropped.
        if (last < first)
            continue;
        r.First = first, r.Last = last;
        kept.push_back(r);
    }
    runs.swap(kept);
}

// Splits runs at `column`: what lies right of it goes to the returned list, renumbered from 0.
Runs SplitRuns(Runs& runs, int column)
{
    Runs left, right;
    for (const CBasicEdit::Run& r : runs) {
        if (r.Last < column)
            left.push_back(r);
        else if (r.First >= column)
            right.push_back(CBasicEdit::Run{r.First - column, r.Last - column, r.Color});
        else {
            // A run straddling the column is cut in two: its left part ends at column - 1, its
            // right part starts at 0 in the returned list. Example at column 4: [2,7] leaves [2,3]
            // and returns [0,3].
            left.push_back(CBasicEdit::Run{r.First, column - 1, r.Color});
            right.push_back(CBasicEdit::Run{0, r.Last - column, r.Color});
        }
    }
    runs.swap(left);
    return right;
}

// One line's style entry; malformed runs are skipped.
Runs ParseEntry(const std::string& entry)
{
    Runs runs;
    // Each run is 13 bytes: a three-digit first column, a three-digit last column, then '#' and
    // the colour text given to HexToColor; a trailing fragment shorter than 13 bytes is ignored.
    for (size_t at = 0; at + 13 <= entry.size(); at += 13) {
        const char* p = entry.data() + at;
        if (p[6] != '#')
            continue;
        CBasicEdit::Run r;
        r.First = ReadNumber(p, 3);
        r.Last = ReadNumber(p + 3, 3);
        char hex[8] = {};
        std::memcpy(hex, p + 6, 7);
        r.Color = HexToColor(hex);
        // Entries that FormatRun writes for an empty line read last as -1 and are skipped, leaving
        // that line without runs.
        if (r.First < 0 || r.Last < r.First)
            continue;
        runs.push_back(r);
    }
    return runs;
}

// Builds one 13-byte entry for ParseEntry to read back: columns clamped to three digits, last
// allowed to be -1 for an empty line, then ColorToHex's text of the colour.
std::string FormatRun(int first, int last, COLORREF color)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%03d%03d", std::clamp(first, 0, kMaxColumn), std::clamp(last, -1, kMaxColumn));
    if (last < 0)
        std::snprintf(buffer, sizeof buffer, "%03d-01", std::clamp(first, 0, kMaxColumn));
    // Only the first six bytes of the buffer, the two column fields, are kept.
    return std::string(buffer, 6) + ColorToHex(color).GetString();
}

} // namespace

// WM_LBUTTONDBLCLK reaches OnLButtonDblClk only because CreateWnd registers the window class with
// CS_DBLCLKS.
BEGIN_MESSAGE_MAP(CBasicEdit, CWnd)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

// ---- creation ---------------------------------------------------------------------------------

CBasicEdit::CBasicEdit(CWnd* parent, const RECT& rect, UINT id, int tabWidth, int fontSize, const CString& face,
                       int flag)
{
    // The constructing form creates the window at once through Create.
    Create(parent, rect, id, tabWidth, fontSize, face, flag);
}

CBasicEdit::~CBasicEdit()
{
    // The window is destroyed only if it still exists, so a caller may destroy it earlier.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CBasicEdit::Create(CWnd* parent, const RECT& rect, UINT id, int tabWidth, int fontSize, const CString& face,
                        int flag)
{
    WindowRect = rect;
    // A tab width below 1 becomes 1, which keeps the modulo in PadToTab defined.
    TabWidth = std::max(1, tabWidth);
    ControlId = static_cast<int>(id);
    Flag = flag;
    // Placeholder cell sizes until UpdateFontMetrics measures the font.
    CharWidth = LineHeight = 10;
    ReadOnly = 0;
    ScrollColumn = ScrollLine = 0;
    const BOOL made = CreateWnd(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, parent, rect, id, fontSize, face);
    LongestLine = 0;
    // The text starts as one empty line with no runs; every edit in this file keeps Lines and
    // LineStyles the same length, one style list per line.
    Lines.assign(1, std::string());
    LineStyles.assign(1, Runs());
    CaretColumn = CaretLine = AnchorColumn = AnchorLine = 0;
    HasSelection = Dragging = 0;
    return made;
}

BOOL CBasicEdit::CreateWnd(DWORD style, CWnd* parent, const RECT& rect, UINT id, int fontSize, const CString& face)
{
    // The editor's font: the node's face at 14 pixels times the size in percent.
    Font.Init(face.GetString(), fontSize);
    // CS_DBLCLKS lets the window receive double-click messages; the class cursor is the text
    // I-beam.
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_IBEAM));
    return CWnd::Create(cls, "", style, rect, parent, id);
}

int CBasicEdit::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // OnSetCursor uses this handle, loading the I-beam again if it is null.
    Cursor = ::LoadCursor(nullptr, IDC_IBEAM);
    return 0;
}

BOOL CBasicEdit::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }

void CBasicEdit::UpdateFontMetrics()
{
    if (!m_hWnd)
        return;
    // Metrics come from the font selected into a client DC, so a window must exist; without one
    // the placeholder sizes stay.
    CClientDC dc(this);
    CFont* old = dc.SelectObject(&Font);
    TEXTMETRIC tm{};
    if (dc.GetTextMetrics(&tm)) {
        // Both are kept at least 1, since CellAt, painting and ResizeToContent scale by them.
        CharWidth = std::max<int>(1, tm.tmAveCharWidth);
        LineHeight = std::max<int>(1, tm.tmHeight);
    }
    dc.SelectObject(old);
    ResizeToContent();
}

void CBasicEdit::WidenCharCell(int amount)
{
    // A negative amount is ignored; positive amounts add up over calls, each one resizing the
    // window.
    if (amount < 0)
        return;
    CharWidth += amount;
    ResizeToContent();
}

// ---- content ------------------------------------------------------------------------------------

void CBasicEdit::SetText(const CString& text)
{
    // Everything is reset, all colour runs included, so styles have to be set with SetLineStyles
    // after the text.
    Lines.assign(1, std::string());
    LineStyles.assign(1, Runs());
    CaretColumn = CaretLine = AnchorColumn = AnchorLine = 0;
    ScrollColumn = ScrollLine = 0;
    HasSelection = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char ch = text[i];
        if (ch == '\n') {
            Lines.emplace_back();
            LineStyles.emplace_back();
        } else if (ch == '\t') {
            // A tab becomes spaces up to the next multiple of TabWidth from the line's current
            // length, so the text set here holds no tab bytes.
            Lines.back() += PadToTab(static_cast<int>(Lines.back().size())).GetString();
        } else {
            Lines.back() += ch;
        }
    }
    // LongestLine is recomputed from scratch since every line was replaced.
    RecomputeLongest();
    Changed();
}

void CBasicEdit::SetLineStyles(const CString& styles)
{
    const std::string all(styles.GetString(), static_cast<size_t>(styles.GetLength()));
    size_t start = 0;
    for (size_t line = 0; line < Lines.size(); ++line) {
        std::string entry;
        // Entries are separated by '\n' in line order; once start passes the end of the string the
        // remaining lines get an empty entry and so the default colour. Example: "A\nB" over three
        // lines gives entries A, B and an empty one.
        if (start <= all.size()) {
            const size_t end = std::min(all.find('\n', start), all.size());
            entry = all.substr(start, end - start);
            start = end + 1;
        }
        LineStyles[line] = ParseEntry(entry);
    }
    // Only the colours changed, so the window is repainted while size and caret stay.
    Invalidate(FALSE);
}

void CBasicEdit::PasteText(const CString& text)
{
    // A read-only editor ignores pastes, and no change notice is sent.
    if (ReadOnly)
        return;
    InsertTextAtCaret(text);
    Changed();
}

void CBasicEdit::InsertTextAtCaret(const CString& text)
{
    // Inserted text replaces any selection.
    DeleteSelection();
    std::string chunk;
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        const char ch = text[i];
        if (ch == '\r' && i + 1 < n && text[i + 1] == '\n')
            continue;  // a copied CR LF becomes one line break
        if (ch == '\n') {
            // The pending bytes are inserted before each break or tab so the tab's padding is
            // measured from the caret after them.
            InsertBytes(chunk);
            chunk.clear();
            SplitLine();
        } else if (ch == '\t') {
            InsertBytes(chunk);
            chunk.clear();
            InsertBytes(PadToTab(CaretColumn).GetString());
        } else {
            chunk += ch;
        }
    }
    InsertBytes(chunk);
    // The caret ends after the inserted text, with no selection.
    AnchorColumn = CaretColumn, AnchorLine = CaretLine;
    HasSelection = 0;
}

CString CBasicEdit::GetText() const
{
    std::string all;
    // Lines are joined by a single '\n', the form SetText splits on.
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i)
            all += '\n';
        all += Lines[i];
    }
    return CString(all.c_str(), static_cast<int>(all.size()));
}

CString CBasicEdit::GetLineStyles() const
{
    std::string all;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i)
            all += '\n';
        // A line with no runs is written as one run over its whole length in Colors[4]; for an
        // empty line last is -1, which ParseEntry skips on reading.
        if (LineStyles[i].empty()) {
            all += FormatRun(0, static_cast<int>(Lines[i].size()) - 1, Colors[4]);
            continue;
        }
        for (const Run& r : LineStyles[i])
            all += FormatRun(r.First, r.Last, r.Color);
    }
    return CString(all.c_str(), static_cast<int>(all.size()));
}

int CBasicEdit::GetLineLength(int line) const
{
    // A negative line asks for the caret's line; a line past the end reads as length 0.
    if (line < 0)
        line = CaretLine;
    if (line >= GetLineCount())
        return 0;
    return static_cast<int>(Lines[static_cast<size_t>(line)].size());
}

CString CBasicEdit::PadToTab(int column) const
{
    // Example: TabWidth 4 at column 6 gives 2 spaces, at column 8 a full 4.
    const int count = TabWidth - (column % TabWidth);
    return CString(std::string(static_cast<size_t>(std::max(1, count)), ' ').c_str());
}

void CBasicEdit::InsertLine(int index, const std::string& text, bool resize)
{
    // An index equal to the line count appends; the new line has no runs and so shows in the
    // default colour.
    index = std::clamp(index, 0, GetLineCount());
    Lines.insert(Lines.begin() + index, text);
    LineStyles.insert(LineStyles.begin() + index, Runs());
    RecomputeLongest();
    // Callers changing several lines can pass resize false and resize once afterwards.
    if (resize)
        ResizeToContent();
}

void CBasicEdit::ReplaceLine(int index, const std::string& text, bool resize)
{
    if (index < 0 || index >= GetLineCount())
        return;
    Lines[static_cast<size_t>(index)] = text;
    // The old runs no longer match the new text, so they are cleared.
    LineStyles[static_cast<size_t>(index)].clear();
    RecomputeLongest();
    if (resize)
        ResizeToContent();
}

void CBasicEdit::RemoveLine(int index, bool resize)
{
    if (index < 0 || index >= GetLineCount())
        return;
    Lines.erase(Lines.begin() + index);
    LineStyles.erase(LineStyles.begin() + index);
    // At least one line always remains, so the range 0..count-1 that ClampPosition clamps into is
    // never empty.
    if (Lines.empty()) {
        Lines.emplace_back();
        LineStyles.emplace_back();
    }
    RecomputeLongest();
    if (resize)
        ResizeToContent();
}

void CBasicEdit::SetCaretPosition(int column, int line)
{
    // The position is clamped and snapped to a character start before it is stored.
    ClampPosition(column, line);
    CaretColumn = column, CaretLine = line;
    // The anchor is not moved, so a caret set away from it makes a selection from the anchor.
    HasSelection = (CaretColumn != AnchorColumn || CaretLine != AnchorLine) ? 1 : 0;
    UpdateCaret();
    Invalidate(FALSE);
}

void CBasicEdit::SetSelection(int startColumn, int startLine, int endColumn, int endLine)
{
    ClampPosition(startColumn, startLine);
    ClampPosition(endColumn, endLine);
    // The start becomes the anchor and the end the caret, so the caret sits at the given end even
    // when that end comes first in the text.
    AnchorColumn = startColumn, AnchorLine = startLine;
    CaretColumn = endColumn, CaretLine = endLine;
    HasSelection = (CaretColumn != AnchorColumn || CaretLine != AnchorLine) ? 1 : 0;
    UpdateCaret();
    Invalidate(FALSE);
}

CString CBasicEdit::SelectedText() const
{
    if (!HasSelection)
        return CString();
    // Anchor and caret are put in text order first, since the caret may lie before the anchor.
    int c1 = AnchorColumn, l1 = AnchorLine, c2 = CaretColumn, l2 = CaretLine;
    Ordered(c1, l1, c2, l2);
    std::string out;
    for (int l = l1; l <= l2; ++l) {
        const std::string& s = Lines[static_cast<size_t>(l)];
        const int from = l == l1 ? c1 : 0;
        const int to = l == l2 ? c2 : static_cast<int>(s.size());
        out += s.substr(static_cast<size_t>(from), static_cast<size_t>(std::max(0, to - from)));
        // Lines are joined by CR LF for the clipboard; InsertTextAtCaret turns each such pair back
        // into one break.
        if (l != l2)
            out += "\r\n";
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

void CBasicEdit::ColorSelection(COLORREF color)
{
    int c1 = AnchorColumn, l1 = AnchorLine, c2 = CaretColumn, l2 = CaretLine;
    // Without a selection the whole text is coloured.
    if (!HasSelection)
        c1 = 0, l1 = 0, l2 = GetLineCount() - 1, c2 = GetLineLength(l2);
    Ordered(c1, l1, c2, l2);
    for (int l = l1; l <= l2; ++l) {
        const int len = GetLineLength(l);
        const int from = l == l1 ? c1 : 0;
        const int to = l == l2 ? c2 : len;
        if (to <= from)
            continue;
        // Display runs make an implicit whole-line run explicit, so its colour survives on both
        // sides of the new run.
        Runs runs = RunsForDisplay(l);
        // Runs are cut around the coloured columns, and the new run goes in between.
        Runs right = SplitRuns(runs, to);
        // The middle part this split returns is discarded, since the new run covers it. Example:
        // one run [0,9] with columns 3 to 5 coloured (from 3, to 6): right is [0,3], left is
        // [0,2], then [3,5] in the new colour and [6,9] back from right.
        SplitRuns(runs, from);
        runs.push_back(Run{from, to - 1, color});
        for (Run r : right) {
            r.First += to, r.Last += to;
            runs.push_back(r);
        }
        LineStyles[static_cast<size_t>(l)] = runs;
    }
    Invalidate(FALSE);
}

COLORREF CBasicEdit::ColorAt(int line, int column) const
{
    if (line < 0 || line >= GetLineCount())
        return Colors[4];
    // The first run that covers the column decides; columns no run covers take Colors[4].
    for (const Run& r : LineStyles[static_cast<size_t>(line)])
        if (r.First <= column && column <= r.Last)
            return r.Color;
    return Colors[4];
}

// An empty entry stands for one run over the whole line in the default text colour.
std::vector<CBasicEdit::Run> CBasicEdit::RunsForDisplay(int line) const
{
    const Runs& runs = LineStyles[static_cast<size_t>(line)];
    // An empty line keeps an empty list, since a run from 0 to -1 would cover nothing.
    if (!runs.empty() || GetLineLength(line) == 0)
        return runs;
    return Runs{Run{0, GetLineLength(line) - 1, Colors[4]}};
}

// ---- positions ------------------------------------------------------------------------------------

bool CBasicEdit::IsLeadAt(int line, int column) const
{
    const std::string& s = Lines[static_cast<size_t>(line)];
    // Walk from the start: a lead byte's partner is never itself a lead.
    for (int i = 0; i < static_cast<int>(s.size());) {
        // A lead byte in the last position has no partner and counts as a single byte.
        const bool lead = IsLead(static_cast<unsigned char>(s[static_cast<size_t>(i)])) && i + 1 < static_cast<int>(s.size());
        // Only a column at a character start can report a lead; a trailing byte is stepped over
        // and the walk returns false.
        if (i == column)
            return lead;
        if (i > column)
            return false;
        i += lead ? 2 : 1;
    }
    return false;
}

int CBasicEdit::SnapColumn(int line, int column) const
{
    const std::string& s = Lines[static_cast<size_t>(line)];
    // Whole characters are stepped until the column is reached or passed, so a column inside a
    // double-byte character moves behind it: with a lead byte at 0, column 1 becomes 2.
    int i = 0;
    while (i < column && i < static_cast<int>(s.size())) {
        const bool lead = IsLead(static_cast<unsigned char>(s[static_cast<size_t>(i)])) && i + 1 < static_cast<int>(s.size());
        i += lead ? 2 : 1;
    }
    return std::min(i, static_cast<int>(s.size()));
}

int CBasicEdit::PrevCharColumn(int line, int column) const
{
    const std::string& s = Lines[static_cast<size_t>(line)];
    // Keeps the start of the last character that begins before the column; column 0 gives 0.
    int prev = 0;
    for (int i = 0; i < column && i < static_cast<int>(s.size());) {
        prev = i;
        const bool lead = IsLead(static_cast<unsigned char>(s[static_cast<size_t>(i)])) && i + 1 < static_cast<int>(s.size());
        i += lead ? 2 : 1;
    }
    return prev;
}

int CBasicEdit::NextCharColumn(int line, int column) const
{
    const int len = GetLineLength(line);
    if (column >= len)
        return len;
    // Steps two bytes at a lead byte and one otherwise, never past the line end.
    return std::min(len, column + (IsLeadAt(line, column) ? 2 : 1));
}

void CBasicEdit::ClampPosition(int& column, int& line) const
{
    line = std::clamp(line, 0, GetLineCount() - 1);
    // The column is clamped to the line's length before snapping, so moving to a shorter line puts
    // the caret at its end.
    column = SnapColumn(line, std::clamp(column, 0, GetLineLength(line)));
}

void CBasicEdit::Ordered(int& c1, int& l1, int& c2, int& l2) const
{
    if (l1 > l2 || (l1 == l2 && c1 > c2)) {
        std::swap(c1, c2);
        std::swap(l1, l2);
    }
}

void CBasicEdit::MoveCaret(int column, int line, bool extend)
{
    ClampPosition(column, line);
    CaretColumn = column, CaretLine = line;
    // Without extend the anchor follows the caret and the selection ends; with extend (Shift or a
    // drag) the anchor stays.
    if (!extend)
        AnchorColumn = CaretColumn, AnchorLine = CaretLine;
    HasSelection = (CaretColumn != AnchorColumn || CaretLine != AnchorLine) ? 1 : 0;
    UpdateCaret();
    Invalidate(FALSE);
}

int CBasicEdit::WordLeft(int line, int column) const
{
    const std::string& s = Lines[static_cast<size_t>(line)];
    // Spaces before the caret are skipped, then a run of word bytes. Example: in "ab  cd" a caret
    // at 6 stops at 4; a caret at 4 skips two spaces and stops at 0.
    int c = column;
    while (c > 0 && s[static_cast<size_t>(c - 1)] == ' ')
        c = PrevCharColumn(line, c);
    const int afterBlanks = c;
    while (c > 0 && IsWordByte(static_cast<unsigned char>(s[static_cast<size_t>(PrevCharColumn(line, c))])))
        c = PrevCharColumn(line, c);
    if (c == afterBlanks && c > 0)
        c = PrevCharColumn(line, c);  // punctuation: one character
    return c;
}

int CBasicEdit::WordRight(int line, int column) const
{
    const std::string& s = Lines[static_cast<size_t>(line)];
    const int len = static_cast<int>(s.size());
    int c = column;
    // Mirrors WordLeft: spaces after the caret, then a word; a punctuation byte alone is stepped
    // over as one character.
    while (c < len && s[static_cast<size_t>(c)] == ' ')
        c = NextCharColumn(line, c);
    const int afterBlanks = c;
    while (c < len && IsWordByte(static_cast<unsigned char>(s[static_cast<size_t>(c)])))
        c = NextCharColumn(line, c);
    if (c == afterBlanks && c < len)
        c = NextCharColumn(line, c);
    return c;
}

void CBasicEdit::WordAt(int line, int column, int& first, int& last) const
{
    const std::string& s = Lines[static_cast<size_t>(line)];
    first = last = column;
    auto wordAt = [&](int c) { return c < static_cast<int>(s.size()) && IsWordByte(static_cast<unsigned char>(s[static_cast<size_t>(c)])); };
    // Off a word byte, or at the line end, first and last both stay at the column, which makes an
    // empty selection.
    if (!wordAt(column))
        return;
    while (first > 0 && wordAt(PrevCharColumn(line, first)))
        first = PrevCharColumn(line, first);
    // last ends one past the word, so the word is the columns from first up to but not including
    // last.
    while (wordAt(last))
        last = NextCharColumn(line, last);
}

// ---- editing --------------------------------------------------------------------------------------

void CBasicEdit::InsertBytes(const std::string& bytes)
{
    // Inserts at the caret without touching HasSelection; callers delete or clear the selection
    // themselves.
    if (bytes.empty())
        return;
    std::string& s = Lines[static_cast<size_t>(CaretLine)];
    Runs& runs = LineStyles[static_cast<size_t>(CaretLine)];
    // An implicit whole-line run is made explicit first so InsertIntoRuns has a run for the new
    // bytes to join.
    if (runs.empty() && !s.empty())
        runs = RunsForDisplay(CaretLine);
    s.insert(static_cast<size_t>(CaretColumn), bytes);
    // New bytes take the colour of the run they extend, or the default colour at column 0.
    InsertIntoRuns(runs, CaretColumn, static_cast<int>(bytes.size()), Colors[4]);
    CaretColumn += static_cast<int>(bytes.size());
    AnchorColumn = CaretColumn, AnchorLine = CaretLine;
    // Inserting can only lengthen a line, so the longest length is updated without a full scan.
    LongestLine = std::max(LongestLine, static_cast<int>(s.size()));
}

void CBasicEdit::SplitLine()
{
    std::string& s = Lines[static_cast<size_t>(CaretLine)];
    Runs& runs = LineStyles[static_cast<size_t>(CaretLine)];
    // As in InsertBytes, implicit colour is made explicit before the runs are split.
    if (runs.empty() && !s.empty())
        runs = RunsForDisplay(CaretLine);
    std::string tail = s.substr(static_cast<size_t>(CaretColumn));
    s.erase(static_cast<size_t>(CaretColumn));
    // Runs right of the caret go, renumbered from 0, with the tail to the new line below.
    Runs right = SplitRuns(runs, CaretColumn);
    Lines.insert(Lines.begin() + CaretLine + 1, tail);
    LineStyles.insert(LineStyles.begin() + CaretLine + 1, right);
    ++CaretLine;
    CaretColumn = 0;
    AnchorColumn = CaretColumn, AnchorLine = CaretLine;
    RecomputeLongest();
}

void CBasicEdit::JoinWithNext(int line)
{
    if (line + 1 >= GetLineCount())
        return;
    const size_t at = static_cast<size_t>(line);
    const int shift = static_cast<int>(Lines[at].size());
    // Both lines' runs are taken in display form and the next line's are shifted by this line's
    // length. Example: "ab" joined with "cde" shifts a run [0,2] to [2,4].
    Runs mine = RunsForDisplay(line);
    for (Run r : RunsForDisplay(line + 1)) {
        r.First += shift, r.Last += shift;
        mine.push_back(r);
    }
    Lines[at] += Lines[at + 1];
    LineStyles[at] = mine;
    Lines.erase(Lines.begin() + line + 1);
    LineStyles.erase(LineStyles.begin() + line + 1);
    RecomputeLongest();
}

void CBasicEdit::DeleteRange(int c1, int l1, int c2, int l2)
{
    Ordered(c1, l1, c2, l2);
    if (l1 == l2) {
        std::string& s = Lines[static_cast<size_t>(l1)];
        Runs& runs = LineStyles[static_cast<size_t>(l1)];
        if (runs.empty() && !s.empty())
            runs = RunsForDisplay(l1);
        // On a single line c1 and c2 are columns of that line with c1 not after c2, as Ordered
        // leaves them.
        s.erase(static_cast<size_t>(c1), static_cast<size_t>(c2 - c1));
        DeleteFromRuns(runs, c1, c2 - c1);
    } else {
        // Cut the tail of the first line and the head of the last, drop the lines between, join.
        DeleteRange(c1, l1, GetLineLength(l1), l1);
        DeleteRange(0, l2, c2, l2);
        // Lines between are erased from the bottom up so the indices still to erase stay valid;
        // the old line l2 then sits at l1 + 1 for the join.
        for (int l = l2 - 1; l > l1; --l) {
            Lines.erase(Lines.begin() + l);
            LineStyles.erase(LineStyles.begin() + l);
        }
        JoinWithNext(l1);
    }
    // Caret and anchor land where the deleted text began.
    CaretColumn = AnchorColumn = c1;
    CaretLine = AnchorLine = l1;
    HasSelection = 0;
    RecomputeLongest();
}

void CBasicEdit::DeleteSelection()
{
    if (!HasSelection)
        return;
    DeleteRange(AnchorColumn, AnchorLine, CaretColumn, CaretLine);
}

void CBasicEdit::RecomputeLongest()
{
    LongestLine = 0;
    for (const std::string& s : Lines)
        LongestLine = std::max(LongestLine, static_cast<int>(s.size()));
}

void CBasicEdit::Changed()
{
    // Before the window exists nothing is updated or sent.
    if (!m_hWnd)
        return;
    ResizeToContent();
    UpdateCaret();
    Invalidate(FALSE);
    // The parent learns of each change through WM_COMMAND carrying kEditorChanged and this
    // window's handle.
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(ControlId, kEditorChanged), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- keys and characters -------------------------------------------------------------------------

UINT CBasicEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CBasicEdit::OnKeyDown(UINT key, UINT, UINT)
{
    // A negative GetKeyState result means the key is down.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // The caret position before the key, used by every branch below.
    const int line = CaretLine, column = CaretColumn;
    switch (key) {
    case VK_BACK:
        if (ReadOnly)
            return;
        if (HasSelection)
            DeleteSelection();
        else if (column > 0)
            DeleteRange(PrevCharColumn(line, column), line, column, line);
        else if (line > 0) {
            // Backspace at a line start joins with the line above; the caret goes to that line's
            // old end, column 3 after "abc".
            const int join = GetLineLength(line - 1);
            JoinWithNext(line - 1);
            CaretLine = AnchorLine = line - 1;
            CaretColumn = AnchorColumn = join;
        } else
            return;
        Changed();
        return;
    case VK_DELETE:
        if (ReadOnly)
            return;
        if (HasSelection)
            DeleteSelection();
        else if (column < GetLineLength(line))
            DeleteRange(column, line, NextCharColumn(line, column), line);
        else if (line + 1 < GetLineCount())
            JoinWithNext(line);
        else
            return;
        Changed();
        return;
    case VK_RETURN:
        // Plain Enter ends editing with wParam 1 and Escape with 0; only Ctrl+Enter breaks the
        // line.
        if (!ctrl) {
            // The key's own carriage return must not break the line of an editor the parent keeps.
            // The parent may destroy this window while handling the notice: nothing follows it.
            m_commitSent = true;
            ::SendMessage(::GetParent(m_hWnd), WM_EDITOR_DONE, 1, 0);
            return;
        }
        // Ctrl+Enter's own character is a line feed, which OnChar drops as a control character, so
        // a carriage return is posted for OnChar to split the line.
        if (!ReadOnly)
            PostMessage(WM_CHAR, '\r', 0);
        return;
    case VK_ESCAPE:
        ::SendMessage(::GetParent(m_hWnd), WM_EDITOR_DONE, 0, 0);
        return;
    case VK_END:
        // Ctrl+End goes to the end of the last line, End to the end of this one; in every move
        // Shift extends the selection.
        if (ctrl)
            MoveCaret(GetLineLength(GetLineCount() - 1), GetLineCount() - 1, shift);
        else
            MoveCaret(GetLineLength(line), line, shift);
        return;
    case VK_HOME:
        MoveCaret(0, ctrl ? 0 : line, shift);
        return;
    case VK_LEFT:
        // Ctrl+Left at a line start goes to the end of the line above instead of a word start.
        if (ctrl)
            MoveCaret(column > 0 ? WordLeft(line, column) : (line > 0 ? GetLineLength(line - 1) : 0),
                      column > 0 ? line : std::max(0, line - 1), shift);
        else if (column > 0)
            MoveCaret(PrevCharColumn(line, column), line, shift);
        else if (line > 0)
            MoveCaret(GetLineLength(line - 1), line - 1, shift);
        else
            MoveCaret(0, 0, shift);
        return;
    case VK_RIGHT:
        // Right at a line end moves to the next line's start; at the very end the caret stays, and
        // without Shift the selection ends.
        if (column < GetLineLength(line))
            MoveCaret(ctrl ? WordRight(line, column) : NextCharColumn(line, column), line, shift);
        else if (line + 1 < GetLineCount())
            MoveCaret(0, line + 1, shift);
        else
            MoveCaret(column, line, shift);
        return;
    case VK_UP:
        // Up and Down keep the column number; MoveCaret clamps and snaps it into the target line.
        MoveCaret(column, std::max(0, line - 1), shift);
        return;
    case VK_DOWN:
        MoveCaret(column, std::min(GetLineCount() - 1, line + 1), shift);
        return;
    default:
        break;
    }
    // Letter shortcuts act only with Ctrl held; other keys reach the text as characters through
    // OnChar.
    if (!ctrl)
        return;
    switch (key) {
    case 'A':
        // Select all: anchor at the start, caret at the end of the last line.
        SetSelection(0, 0, GetLineLength(GetLineCount() - 1), GetLineCount() - 1);
        break;
    case 'C':
        CopyToClipboard();
        break;
    case 'V':
        if (!ReadOnly) {
            InsertTextAtCaret(ClipboardText());
            Changed();
        }
        break;
    case 'X':
        // Cut needs a selection; without one nothing is copied or deleted.
        if (!ReadOnly && HasSelection) {
            CopyToClipboard();
            DeleteSelection();
            Changed();
        }
        break;
    default:
        break;
    }
}

void CBasicEdit::OnChar(UINT ch, UINT, UINT)
{
    if (ReadOnly)
        return;
    // The flag is consumed by the very next character, whichever it is, so only the carriage
    // return that follows a committing Enter is skipped.
    const bool fromCommit = m_commitSent;
    m_commitSent = false;
    // Control characters other than carriage return and tab are ignored.
    if (ch < 32 && ch != '\r' && ch != '\t')
        return;
    if (ch == '\r' && fromCommit)
        return;
    DeleteSelection();
    // A tab pads to the next tab stop, a carriage return splits the line, and any other character
    // inserts its low byte as one byte.
    if (ch == '\t')
        InsertBytes(PadToTab(CaretColumn).GetString());
    else if (ch == '\r')
        SplitLine();
    else
        InsertBytes(std::string(1, static_cast<char>(ch & 0xFF)));
    Changed();
}

// ---- mouse ------------------------------------------------------------------------------------------

POINT CBasicEdit::CellAt(CPoint point) const
{
    // Example: with kMargin 4 and CharWidth 8, x 30 lands in cell (30 - 4) / 8 = 3 past
    // ScrollColumn; points left of or above the margin count as cell 0.
    int line = ScrollLine + std::max(0, static_cast<int>(point.y) - kMargin) / std::max(1, LineHeight);
    line = std::clamp(line, 0, GetLineCount() - 1);
    int column = ScrollColumn + std::max(0, static_cast<int>(point.x) - kMargin) / std::max(1, CharWidth);
    // The column is clamped to the line, so clicking past its end puts the caret at the end.
    column = std::clamp(column, 0, GetLineLength(line));
    // Inside a double-byte character: behind it.
    const int snapped = SnapColumn(line, column);
    return POINT{snapped, line};
}

void CBasicEdit::OnLButtonDown(UINT, CPoint point)
{
    SetFocus();
    // The mouse is captured so moves keep arriving outside the window until the button is
    // released.
    SetCapture();
    Dragging = 1;
    const POINT cell = CellAt(point);
    // Shift+click extends the selection from the current anchor.
    MoveCaret(cell.x, cell.y, GetKeyState(VK_SHIFT) < 0);
}

void CBasicEdit::OnMouseMove(UINT, CPoint point)
{
    if (!Dragging)
        return;
    const POINT cell = CellAt(point);
    // While dragging, the caret follows the mouse and the anchor stays where the button went down.
    MoveCaret(cell.x, cell.y, true);
}

void CBasicEdit::OnLButtonUp(UINT, CPoint)
{
    if (!Dragging)
        return;
    Dragging = 0;
    ::ReleaseCapture();
}

void CBasicEdit::OnLButtonDblClk(UINT, CPoint point)
{
    const POINT cell = CellAt(point);
    int first = 0, last = 0;
    WordAt(cell.y, cell.x, first, last);
    // The word becomes the selection with the caret at its end; off a word the selection is empty.
    SetSelection(first, cell.y, last, cell.y);
}

BOOL CBasicEdit::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(Cursor ? Cursor : ::LoadCursor(nullptr, IDC_IBEAM));
    return TRUE;
}

// ---- window -----------------------------------------------------------------------------------------

void CBasicEdit::ResizeToContent()
{
    // MoveWindow sends WM_SIZE, which calls back here through OnSize; the flag stops that nested
    // call.
    static thread_local bool resizing = false;
    if (!m_hWnd || resizing)
        return;
    resizing = true;
    // Example: CharWidth 8 and a longest line of 10 give 8 * 20 + 8 = 168 pixels, since the
    // 20-cell minimum applies.
    const int width = CharWidth * std::max(LongestLine, kMinCells) + 8;
    const int height = LineHeight * std::max(1, GetLineCount()) + 8;
    int left = WindowRect.left;
    // With GrowBaseWidth set, growth past it extends the window leftward so its right edge stays
    // put: width 168 over a base of 120 moves left by 48.
    if (GrowBaseWidth > 0 && width > GrowBaseWidth)
        left -= width - GrowBaseWidth;
    CRect now;
    GetWindowRect(&now);
    // Only the top-left corner is converted to parent coordinates; width and height do not change
    // with it.
    if (HWND parent = ::GetParent(m_hWnd))
        ::ScreenToClient(parent, reinterpret_cast<POINT*>(&now));
    // The window moves only when something differs, sparing a needless WM_SIZE round.
    if (now.left != left || now.top != WindowRect.top || now.Width() != width || now.Height() != height)
        MoveWindow(left, WindowRect.top, width, height, TRUE);
    resizing = false;
}

void CBasicEdit::OnSize(UINT, int, int) { ResizeToContent(); }

// Erasing is skipped because OnPaint fills the whole client area itself.
BOOL CBasicEdit::OnEraseBkgnd(CDC*) { return TRUE; }

void CBasicEdit::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC dc(&paint, &client);
    dc.FillSolidRect(&client, Colors[0]);
    CBrush frame;
    frame.CreateSolidBrush(kFrameColor);
    dc.FrameRect(&client, &frame);
    // A strip inside the left margin is filled in Colors[3].
    dc.FillSolidRect(1, 1, kMargin - 1, client.Height() - 2, Colors[3]);
    CFont* old = dc.SelectObject(&Font);
    dc.SetBkMode(TRANSPARENT);
    int c1 = AnchorColumn, l1 = AnchorLine, c2 = CaretColumn, l2 = CaretLine;
    Ordered(c1, l1, c2, l2);
    // A byte column is selected when it lies at or after the ordered start and before the ordered
    // end, the end itself excluded.
    auto selected = [&](int line, int column) {
        if (!HasSelection)
            return false;
        if (line < l1 || line > l2)
            return false;
        if (line == l1 && column < c1)
            return false;
        if (line == l2 && column >= c2)
            return false;
        return true;
    };
    for (int line = ScrollLine; line < GetLineCount(); ++line) {
        const int y = kMargin + (line - ScrollLine) * LineHeight;
        // Lines below the client area are not drawn.
        if (y > client.bottom)
            break;
        const std::string& s = Lines[static_cast<size_t>(line)];
        int cell = 0;
        for (int col = 0; col < static_cast<int>(s.size());) {
            // Each character is drawn on its own, one or two bytes wide, in the colour of its
            // first byte.
            const int bytes = IsLead(static_cast<unsigned char>(s[static_cast<size_t>(col)])) && col + 1 < static_cast<int>(s.size()) ? 2 : 1;
            // Bytes left of ScrollColumn are skipped; cell counts the cells drawn since then and
            // sets the x position.
            if (col >= ScrollColumn) {
                const int x = kMargin + cell * CharWidth;
                if (selected(line, col))
                    dc.FillSolidRect(x, y, bytes * CharWidth, LineHeight, Colors[1]);
                dc.SetTextColor(ColorAt(line, col));
                dc.TextOut(x, y, s.data() + col, bytes);
                cell += bytes;
            }
            col += bytes;
        }
    }
    dc.SelectObject(old);
}

void CBasicEdit::UpdateCaret()
{
    // The caret exists only while the window has focus; before that there is nothing to move.
    if (!CaretShown || !m_hWnd)
        return;
    ::SetCaretPos(3 + (CaretColumn - ScrollColumn) * CharWidth, kMargin + (CaretLine - ScrollLine) * LineHeight);
}

void CBasicEdit::OnSetFocus(CWnd*)
{
    ::CreateCaret(m_hWnd, nullptr, 2, LineHeight);
    // The caret is made fresh on each focus, two pixels wide and one line high, and destroyed
    // again on focus loss.
    CaretShown = 1;
    UpdateCaret();
    ::ShowCaret(m_hWnd);
    // The parent hears of focus changes through WM_COMMAND carrying kEditorGotFocus or
    // kEditorLostFocus.
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(ControlId, kEditorGotFocus), reinterpret_cast<LPARAM>(m_hWnd));
}

void CBasicEdit::OnKillFocus(CWnd*)
{
    // Losing focus mid-drag ends the drag and releases the mouse capture.
    if (Dragging) {
        Dragging = 0;
        ::ReleaseCapture();
    }
    if (CaretShown) {
        ::DestroyCaret();
        CaretShown = 0;
    }
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(ControlId, kEditorLostFocus), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- clipboard --------------------------------------------------------------------------------------

void CBasicEdit::CopyToClipboard() const
{
    const CString text = SelectedText();
    // An empty selection copies nothing and leaves the clipboard as it was.
    if (text.IsEmpty() || !::OpenClipboard(m_hWnd))
        return;
    ::EmptyClipboard();
    // The clipboard is emptied first, which makes this window its owner, then given the selected
    // bytes as CF_TEXT.
    window::PutClipboardText(CF_TEXT, std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    ::CloseClipboard();
}

CString CBasicEdit::ClipboardText() const
{
    CString text;
    // If the clipboard cannot be opened or holds no text, an empty string comes back and a paste
    // inserts nothing.
    if (!::OpenClipboard(m_hWnd))
        return text;
    if (std::optional<std::string> bytes = window::ClipboardText(CF_TEXT))
        text = CString(std::move(*bytes));
    ::CloseClipboard();
    return text;
}
