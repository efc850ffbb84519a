// The edit control: one line or many, text held as code page 936 bytes, the caret and the
// selection moving by whole characters, the clipboard keys, a password character, a length
// limit, one level of undo, scrolling that keeps the caret in view, and EN_ notifications.
// A multi-line edit without ES_AUTOHSCROLL wraps its lines at the window's width.
#include "platform/base/CString.h"
#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Clipboard.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace controls::detail {
namespace {

// Pixels trimmed from the client rectangle to form TextArea: on the left and right always, and on
// top and bottom only for multi-line edits.
constexpr int kMargin = 2;

// One displayed line, as a byte range into EditState::text. A wrapped paragraph yields several
// Lines, and the CR LF between paragraphs belongs to none of them.
struct Line {
    int start = 0;
    int length = 0;  // without the line break
};

// Per-window state, kept in g_edits from WM_NCCREATE to WM_NCDESTROY. Every position here is a
// byte offset into text, held on character boundaries by Snap, NextChar and PrevChar.
struct EditState {
    HFONT font = nullptr;
    std::string text;
    // The selection runs between anchor and caret in either order, so readers take the min and
    // max. Setting anchor equal to caret collapses it.
    int anchor = 0;
    int caret = 0;
    // The byte count that ReplaceSelection and WM_SETTEXT will not pass. EM_LIMITTEXT with zero
    // sets it to 0x7FFFFFFE.
    int limit = 30000;
    // Zero shows plain text. Otherwise Shown draws one copy of this character per character, and
    // copy and cut do nothing.
    char password = 0;
    bool readOnly = false;
    // Set by each successful ReplaceSelection and cleared by WM_SETTEXT. EM_GETMODIFY and
    // EM_SETMODIFY read and write it; undo leaves it alone.
    bool modified = false;
    bool focused = false;
    // True from a button press until WM_LBUTTONUP, while the mouse is captured. Only then does
    // WM_MOUSEMOVE move the caret.
    bool tracking = false;
    int scrollX = 0;     // pixels, one-line edits and unwrapped lines
    int topLine = 0;     // multi-line edits
    char pendingLead = 0;  // the first byte of a double-byte character sent as two WM_CHARs
    // The whole text before the last edit that kept undo. EditUndo swaps it with text, so a second
    // undo redoes.
    std::string undoText;
    int undoCaret = 0;
    bool canUndo = false;
};
// Maps each edit window to its EditState.
StateTable<EditState> g_edits;

// True when c can start a two-byte character under the GBK lead-byte rule.
bool IsLead(char c)
{
    return IsGbkLeadByte(static_cast<unsigned char>(c));
}

bool Multi(HWND hwnd)
{
    return (Style(hwnd) & ES_MULTILINE) != 0;
}

// The start of the character that ends at or before `pos`.
int PrevChar(const std::string& text, int pos)
{
    if (pos <= 0)
        return 0;
    // A CR LF pair counts as one character, so the caret never stops between its two bytes.
    if (pos >= 2 && text[static_cast<size_t>(pos) - 2] == '\r' && text[static_cast<size_t>(pos) - 1] == '\n')
        return pos - 2;
    // A trail byte cannot be told from a lead byte by looking backward, so this walks forward from
    // 0 and keeps the last start below pos. For example, with a two-byte character at 0 and 'a' at
    // 2, pos 3 visits 0 and 2 and returns 2. A lead byte in the last position counts as one byte.
    int at = 0;
    int previous = 0;
    while (at < pos) {
        previous = at;
        at += (IsLead(text[static_cast<size_t>(at)]) && at + 1 < static_cast<int>(text.size())) ? 2 : 1;
    }
    return previous;
}

int NextChar(const std::string& text, int pos)
{
    // Steps one character forward: two bytes for CR LF or a lead byte, otherwise one, and never
    // past the size. It trusts pos to be a boundary already.
    int size = static_cast<int>(text.size());
    if (pos >= size)
        return size;
    if (text.compare(static_cast<size_t>(pos), 2, "\r\n") == 0)
        return pos + 2;
    return std::min(size, pos + (IsLead(text[static_cast<size_t>(pos)]) ? 2 : 1));
}

// Snaps a position given from outside onto a character boundary.
int Snap(const std::string& text, int pos)
{
    // Clamping first means a negative position gives 0 and a position past the end gives the size.
    pos = std::clamp(pos, 0, static_cast<int>(text.size()));
    int at = 0;
    // Returns the last boundary at or below pos. For example, pos 1 inside a two-byte character at
    // 0 gives 0.
    while (at < pos) {
        int next = NextChar(text, at);
        if (next > pos)
            return at;
        at = next;
    }
    return at;
}

// Gives the text as drawn and measured. With a password character, a two-byte character or a CR LF
// becomes a single mask character.
std::string Shown(const EditState& s, const std::string& part)
{
    if (!s.password)
        return part;
    int count = 0;
    for (int at = 0; at < static_cast<int>(part.size()); at = NextChar(part, at))
        ++count;
    return std::string(static_cast<size_t>(count), s.password);
}

// Gives a scoped DC for measuring outside WM_PAINT. The window DC is fetched with the edit's font
// (or DefaultFont) selected, and the destructor restores the old object and releases the DC.
// Copying is deleted so the release happens once.
class EditDC {
public:
    EditDC(HWND hwnd, const EditState& s) : m_hwnd(hwnd), m_dc(::GetDC(hwnd))
    {
        m_old = ::SelectObject(m_dc, s.font ? s.font : DefaultFont());
    }
    ~EditDC()
    {
        ::SelectObject(m_dc, m_old);
        ::ReleaseDC(m_hwnd, m_dc);
    }
    EditDC(const EditDC&) = delete;
    EditDC& operator=(const EditDC&) = delete;
    HDC dc() const { return m_dc; }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old;
};

int Width(HDC dc, const std::string& text)
{
    // Empty text measures 0 without a GDI call.
    if (text.empty())
        return 0;
    SIZE extent{};
    ::GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return static_cast<int>(extent.cx);
}

int LineHeight(HDC dc)
{
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    // Floored at 1, so the divisions by the line height in PositionAt and ScrollCaretIntoView
    // cannot divide by zero.
    return std::max<int>(1, static_cast<int>(tm.tmHeight));
}

RECT TextArea(HWND hwnd)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    ::InflateRect(&client, -kMargin, Multi(hwnd) ? -kMargin : 0);
    return client;
}

// A multi-line edit breaks the text at each CR LF and, without ES_AUTOHSCROLL, also wraps
// paragraphs wider than the text area. A one-line edit gets a single Line. The result always holds
// at least one Line, even for empty text, which every lines[...] index in this file relies on.
std::vector<Line> Layout(HWND hwnd, const EditState& s, HDC dc)
{
    std::vector<Line> lines;
    const std::string& t = s.text;
    bool wrap = Multi(hwnd) && !(Style(hwnd) & ES_AUTOHSCROLL);
    RECT area = TextArea(hwnd);
    // Floored at 8 pixels, so a zero-sized window still lays out.
    int width = std::max<int>(8, area.right - area.left);
    int start = 0;
    int size = static_cast<int>(t.size());
    while (true) {
        int end = start;
        if (Multi(hwnd)) {
            size_t br = t.find("\r\n", static_cast<size_t>(start));
            end = br == std::string::npos ? size : static_cast<int>(br);
        } else {
            end = size;
        }
        int at = start;
        // Each pass cuts one line off the front of the paragraph until the rest fits. Widths are
        // measured on the shown form, so a masked password wraps by the width of its mask.
        while (wrap && Width(dc, Shown(s, t.substr(static_cast<size_t>(at), static_cast<size_t>(end - at)))) > width) {
            // Break at the last space that fits, or at the last character that fits.
            int fit = at;
            int lastSpace = -1;
            for (int p = at; p < end;) {
                int next = NextChar(t, p);
                if (Width(dc, Shown(s, t.substr(static_cast<size_t>(at), static_cast<size_t>(next - at)))) > width)
                    break;
                if (t[static_cast<size_t>(p)] == ' ')
                    lastSpace = next;
                fit = next;
                p = next;
            }
            // When not even the first character fits, the line takes it anyway. Each pass
            // therefore advances and the loop ends.
            if (fit == at)
                fit = NextChar(t, at);
            // For "ab cd ef" where "ab cd e" fits but the f does not, lastSpace is 6 and fit is 7.
            // The cut is at 6, giving "ab cd " and leaving "ef".
            int cut = lastSpace > at ? lastSpace : fit;
            lines.push_back(Line{at, cut - at});
            at = cut;
        }
        lines.push_back(Line{at, end - at});
        if (end >= size)
            break;
        // Skips the two CR LF bytes. Text that ends in CR LF gets a final empty Line, where the
        // caret can sit.
        start = end + 2;
    }
    return lines;
}

int LineOf(const std::vector<Line>& lines, int pos)
{
    // Searches from the end for the last line starting at or below pos. A position at a wrap point
    // belongs to the later line, and a position inside a CR LF belongs to the line before it.
    for (size_t i = lines.size(); i-- > 0;) {
        if (pos >= lines[i].start)
            return static_cast<int>(i);
    }
    return 0;
}

POINT CaretPoint(HWND hwnd, const EditState& s, HDC dc, const std::vector<Line>& lines)
{
    RECT area = TextArea(hwnd);
    int line = LineOf(lines, s.caret);
    const Line& l = lines[static_cast<size_t>(line)];
    int x = Width(dc, Shown(s, s.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(s.caret - l.start))));
    int h = LineHeight(dc);
    // x is the shown width from the line start to the caret, less scrollX. y counts lines from
    // topLine in a multi-line edit and centres the line in a one-line edit.
    int y = Multi(hwnd) ? area.top + (line - s.topLine) * h : (area.top + area.bottom - h) / 2;
    return POINT{area.left + x - s.scrollX, y};
}

int PositionAt(HWND hwnd, const EditState& s, HDC dc, const std::vector<Line>& lines, POINT p)
{
    RECT area = TextArea(hwnd);
    int h = LineHeight(dc);
    // Integer division truncates toward zero. A point 5 pixels above the area with h 16 still
    // gives topLine, which is why the next line handles points above separately.
    int line = Multi(hwnd) ? s.topLine + (p.y - area.top) / h : 0;
    // Picking the line above topLine lets a drag above the text move the caret there, and
    // ScrollCaretIntoView then scrolls up.
    if (p.y < area.top && Multi(hwnd))
        line = s.topLine - 1;
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    const Line& l = lines[static_cast<size_t>(line)];
    int target = p.x - area.left + s.scrollX;
    int at = l.start;
    int end = l.start + l.length;
    // Returns the first character whose midpoint is right of target. A character spanning pixels
    // 10 to 20 is returned for target 14; from 15 on, the scan moves past it.
    while (at < end) {
        int next = NextChar(s.text, at);
        int left = Width(dc, Shown(s, s.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(at - l.start))));
        int right = Width(dc, Shown(s, s.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(next - l.start))));
        if (target < (left + right) / 2)
            return at;
        at = next;
    }
    // Past the last character the result is the line end, before any CR LF.
    return end;
}

void ScrollCaretIntoView(HWND hwnd, EditState& s)
{
    EditDC edc(hwnd, s);
    std::vector<Line> lines = Layout(hwnd, s, edc.dc());
    RECT area = TextArea(hwnd);
    int width = area.right - area.left;
    int line = LineOf(lines, s.caret);
    const Line& l = lines[static_cast<size_t>(line)];
    int x = Width(edc.dc(), Shown(s, s.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(s.caret - l.start))));
    // A caret past the right edge scrolls so that it lands a quarter width in from the right. With
    // width 200, x 250 and scrollX 0, scrollX becomes 250 − 200 + 50 = 100, and the caret is drawn
    // at 150.
    if (x - s.scrollX > width - 1)
        s.scrollX = x - width + std::max(1, width / 4);
    // A caret left of the view scrolls so that it sits a quarter width in from the left, but
    // scrollX never goes below 0.
    if (x < s.scrollX)
        s.scrollX = std::max(0, x - width / 4);
    if (Multi(hwnd)) {
        // Vertically, only as many lines move as needed to bring the caret line just inside the
        // top or bottom of the visible lines.
        int visible = std::max(1, (area.bottom - area.top) / LineHeight(edc.dc()));
        if (line < s.topLine)
            s.topLine = line;
        if (line >= s.topLine + visible)
            s.topLine = line - visible + 1;
    }
}

void PlaceCaret(HWND hwnd, EditState& s)
{
    // Only a focused edit has a system caret (EditFocus creates it), so otherwise there is nothing
    // to move.
    if (!s.focused)
        return;
    EditDC edc(hwnd, s);
    std::vector<Line> lines = Layout(hwnd, s, edc.dc());
    POINT p = CaretPoint(hwnd, s, edc.dc(), lines);
    ::SetCaretPos(p.x, p.y);
}

void Changed(HWND hwnd, EditState& s)
{
    // Scrolling comes first, so the repaint and the caret placement both use the new scrollX and
    // topLine.
    ScrollCaretIntoView(hwnd, s);
    ::InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, s);
}

void SetSelection(HWND hwnd, EditState& s, int anchor, int caret)
{
    s.anchor = Snap(s.text, anchor);
    s.caret = Snap(s.text, caret);
    Changed(hwnd, s);
}

std::string Transform(HWND hwnd, std::string text)
{
    // ES_UPPERCASE or ES_LOWERCASE touch single-byte characters only. Each lead byte and the byte
    // after it are skipped, so two-byte characters keep their bytes. A one-line edit also drops
    // everything from the first CR or LF.
    DWORD style = Style(hwnd);
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLead(text[i])) {
            ++i;
            continue;
        }
        if (style & ES_UPPERCASE)
            text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        else if (style & ES_LOWERCASE)
            text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
    if (!Multi(hwnd)) {
        size_t br = text.find_first_of("\r\n");
        if (br != std::string::npos)
            text.resize(br);
    }
    return text;
}

// Replaces the selection with `insert`; refuses what would pass the limit (EN_MAXTEXT).
bool ReplaceSelection(HWND hwnd, EditState& s, std::string insert, bool notify, bool keepUndo = true)
{
    int from = std::min(s.anchor, s.caret);
    int to = std::max(s.anchor, s.caret);
    insert = Transform(hwnd, std::move(insert));
    // For example, limit 10, text 8 bytes and a 2-byte selection give room 4. A 6-byte insert is
    // then cut to at most 4 bytes, snapped to a character boundary, and EN_MAXTEXT is sent.
    int room = s.limit - (static_cast<int>(s.text.size()) - (to - from));
    if (static_cast<int>(insert.size()) > room) {
        insert = insert.substr(0, static_cast<size_t>(Snap(insert, std::max(room, 0))));
        Notify(hwnd, EN_MAXTEXT);
        // When none of the insert fits, the selection is left in place as well.
        if (insert.empty())
            return false;
    }
    // Deleting an empty selection changes nothing, so no undo snapshot is taken and nothing is
    // notified.
    if (insert.empty() && from == to)
        return false;
    // EM_REPLACESEL with wParam 0 passes false here, which keeps the earlier undo snapshot.
    if (keepUndo) {
        s.undoText = s.text;
        s.undoCaret = s.caret;
        s.canUndo = true;
    }
    s.text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
    s.anchor = s.caret = from + static_cast<int>(insert.size());
    s.modified = true;
    Changed(hwnd, s);
    // Both notifications follow the text change and the repaint request, EN_UPDATE first.
    if (notify) {
        Notify(hwnd, EN_UPDATE);
        Notify(hwnd, EN_CHANGE);
    }
    return true;
}

std::string Selected(const EditState& s)
{
    int from = std::min(s.anchor, s.caret);
    int to = std::max(s.anchor, s.caret);
    return s.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

void CopyToClipboard(HWND hwnd, const EditState& s)
{
    std::string text = Selected(s);
    // An empty selection leaves the clipboard as it was.
    if (s.password || text.empty())
        return;  // a password never leaves its edit
    if (!::OpenClipboard(hwnd))
        return;
    ::EmptyClipboard();
    window::PutClipboardText(CF_TEXT, text);
    ::CloseClipboard();
}

void Paste(HWND hwnd, EditState& s)
{
    // A read-only edit ignores paste. The clipboard is closed before ReplaceSelection, so it is
    // not held open while notifications go out.
    if (s.readOnly || !::OpenClipboard(hwnd))
        return;
    // Without CF_TEXT the string is empty, and ReplaceSelection then just deletes any selection.
    const std::string text = window::ClipboardText(CF_TEXT).value_or(std::string());
    ::CloseClipboard();
    ReplaceSelection(hwnd, s, text, true);
}

void MoveCaret(HWND hwnd, EditState& s, int to, bool extend)
{
    s.caret = Snap(s.text, to);
    // Extending keeps the anchor, so Shift with a move key grows or shrinks the selection.
    if (!extend)
        s.anchor = s.caret;
    Changed(hwnd, s);
}

int WordLeft(const std::string& t, int pos)
{
    // Skips the spaces left of pos, then steps back over other characters until a space or LF.
    // Stepping uses PrevChar, so it never lands inside a two-byte character.
    while (pos > 0 && t[static_cast<size_t>(pos) - 1] == ' ')
        --pos;
    while (pos > 0 && t[static_cast<size_t>(pos) - 1] != ' ' && t[static_cast<size_t>(pos) - 1] != '\n')
        pos = PrevChar(t, pos);
    return pos;
}

int WordRight(const std::string& t, int pos)
{
    int size = static_cast<int>(t.size());
    // Moves to the end of the word, then past the spaces after it, landing at the start of the
    // next word. It stops at a CR, so it does not cross a line break.
    while (pos < size && t[static_cast<size_t>(pos)] != ' ' && t[static_cast<size_t>(pos)] != '\r')
        pos = NextChar(t, pos);
    while (pos < size && t[static_cast<size_t>(pos)] == ' ')
        ++pos;
    return pos;
}

void KeyDown(HWND hwnd, EditState& s, WPARAM key)
{
    // The high bit of GetKeyState is set while the key is held.
    bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    EditDC edc(hwnd, s);
    std::vector<Line> lines = Layout(hwnd, s, edc.dc());
    // Computed before any move; Home and End use the caret's current line.
    const Line& line = lines[static_cast<size_t>(LineOf(lines, s.caret))];
    switch (key) {
    case VK_LEFT:
        // Left or Right without Shift on a selection collapses it to its left or right end instead
        // of moving.
        if (!shift && s.anchor != s.caret)
            MoveCaret(hwnd, s, std::min(s.anchor, s.caret), false);
        else
            MoveCaret(hwnd, s, control ? WordLeft(s.text, s.caret) : PrevChar(s.text, s.caret), shift);
        break;
    case VK_RIGHT:
        if (!shift && s.anchor != s.caret)
            MoveCaret(hwnd, s, std::max(s.anchor, s.caret), false);
        else
            MoveCaret(hwnd, s, control ? WordRight(s.text, s.caret) : NextChar(s.text, s.caret), shift);
        break;
    case VK_HOME:
        MoveCaret(hwnd, s, control ? 0 : line.start, shift);
        break;
    case VK_END:
        MoveCaret(hwnd, s, control ? static_cast<int>(s.text.size()) : line.start + line.length, shift);
        break;
    case VK_UP:
    // Finds the neighbouring line and scrolls topLine up first if needed. p.y is then set to that
    // line's top, so PositionAt maps back to the same index and finds the position nearest the
    // caret's x. A move below the view is scrolled by MoveCaret through Changed.
    case VK_DOWN: {
        if (!Multi(hwnd))
            break;
        POINT p = CaretPoint(hwnd, s, edc.dc(), lines);
        p.y += key == VK_UP ? -LineHeight(edc.dc()) : LineHeight(edc.dc());
        int index = LineOf(lines, s.caret) + (key == VK_UP ? -1 : 1);
        if (index < 0 || index >= static_cast<int>(lines.size()))
            break;
        if (index < s.topLine)
            s.topLine = index;
        int visibleTop = TextArea(hwnd).top + (index - s.topLine) * LineHeight(edc.dc());
        p.y = visibleTop;
        MoveCaret(hwnd, s, PositionAt(hwnd, s, edc.dc(), lines, p), shift);
        break;
    }
    case VK_DELETE:
        if (s.readOnly)
            break;
        if (shift) {
            ::SendMessage(hwnd, WM_CUT, 0, 0);
            break;
        }
        // With no selection, the caret is pushed one character forward so ReplaceSelection removes
        // that character. At the end of the text NextChar returns the size, and nothing is
        // deleted.
        if (s.anchor == s.caret)
            s.caret = NextChar(s.text, s.caret);
        ReplaceSelection(hwnd, s, "", true);
        break;
    case VK_INSERT:
        // Ctrl+Insert copies and Shift+Insert pastes, sent as messages so they take the same path
        // as WM_COPY and WM_PASTE from outside.
        if (control)
            ::SendMessage(hwnd, WM_COPY, 0, 0);
        else if (shift)
            ::SendMessage(hwnd, WM_PASTE, 0, 0);
        break;
    default:
        break;
    }
}

void Character(HWND hwnd, EditState& s, WPARAM wParam)
{
    auto ch = static_cast<unsigned char>(wParam & 0xFF);
    // These codes are handled before the read-only check. Copy and select-all work in a read-only
    // edit, while the paste, cut and undo handlers check readOnly themselves.
    switch (ch) {
    case 3:
        ::SendMessage(hwnd, WM_COPY, 0, 0);
        return;
    case 22:
        ::SendMessage(hwnd, WM_PASTE, 0, 0);
        return;
    case 24:
        ::SendMessage(hwnd, WM_CUT, 0, 0);
        return;
    case 26:
        ::SendMessage(hwnd, EM_UNDO, 0, 0);
        return;
    case 1:
        SetSelection(hwnd, s, 0, static_cast<int>(s.text.size()));
        return;
    default:
        break;
    }
    if (s.readOnly)
        return;
    // With no selection, 8 widens the selection back one character and 127 widens it back to the
    // start of the word. The selection is then deleted.
    if (ch == 8 || ch == 127) {
        if (s.anchor == s.caret)
            s.anchor = ch == 127 ? WordLeft(s.text, s.caret) : PrevChar(s.text, s.caret);
        ReplaceSelection(hwnd, s, "", true);
        return;
    }
    if (ch == '\r' || ch == '\n') {
        // Enter reaches a multi-line edit only when it wants it (ES_WANTRETURN) or with Ctrl.
        if (Multi(hwnd))
            ReplaceSelection(hwnd, s, "\r\n", true);
        return;
    }
    // A tab is dropped by one-line edits and inserted by multi-line ones; other control characters
    // are dropped next.
    if (ch == '\t' && !Multi(hwnd))
        return;
    if (ch < 32 && ch != '\t')
        return;
    // A two-byte character can arrive as two WM_CHARs. The lead byte waits in pendingLead, and the
    // next printable byte completes the pair, which is inserted as one unit without the ES_NUMBER
    // check.
    if (s.pendingLead) {
        std::string pair{s.pendingLead, static_cast<char>(ch)};
        s.pendingLead = 0;
        ReplaceSelection(hwnd, s, pair, true);
        return;
    }
    if (IsLead(static_cast<char>(ch))) {
        s.pendingLead = static_cast<char>(ch);
        return;
    }
    // ES_NUMBER admits single-byte ASCII digits only.
    if ((Style(hwnd) & ES_NUMBER) && !std::isdigit(ch))
        return;
    ReplaceSelection(hwnd, s, std::string(1, static_cast<char>(ch)), true);
}

void PaintEdit(HWND hwnd, HDC dc, EditState& s)
{
    RECT client;
    ::GetClientRect(hwnd, &client);
    // A read-only or disabled edit asks its parent with WM_CTLCOLORSTATIC, and the button-face
    // colour is the default.
    bool readOnlyLook = s.readOnly || !Enabled(hwnd);
    HBRUSH brush = ParentColours(hwnd, dc, readOnlyLook ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                 readOnlyLook ? COLOR_BTNFACE : COLOR_WINDOW);
    ::FillRect(dc, &client, brush);
    HGDIOBJ old = ::SelectObject(dc, s.font ? s.font : DefaultFont());
    std::vector<Line> lines = Layout(hwnd, s, dc);
    RECT area = TextArea(hwnd);
    int h = LineHeight(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    int from = std::min(s.anchor, s.caret);
    int to = std::max(s.anchor, s.caret);
    // The selection shows only while focused, unless ES_NOHIDESEL is set.
    bool showSelection = s.focused || (Style(hwnd) & ES_NOHIDESEL);
    DWORD align = Style(hwnd) & (ES_CENTER | ES_RIGHT);
    // A multi-line edit starts drawing at topLine. Drawing stops at the first line that begins
    // below the area.
    for (size_t i = static_cast<size_t>(Multi(hwnd) ? s.topLine : 0); i < lines.size(); ++i) {
        int y = Multi(hwnd) ? area.top + (static_cast<int>(i) - s.topLine) * h : (area.top + area.bottom - h) / 2;
        if (y > area.bottom)
            break;
        const Line& l = lines[i];
        std::string shown = Shown(s, s.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.length)));
        int x = area.left - s.scrollX;
        int full = Width(dc, shown);
        // ES_RIGHT or ES_CENTER replace the scrolled x, so scrollX has no effect on aligned lines.
        if (align == ES_RIGHT)
            x = area.right - full;
        else if (align == ES_CENTER)
            x = area.left + (area.right - area.left - full) / 2;
        ::SetBkMode(dc, TRANSPARENT);
        ::TextOut(dc, x, y, shown.c_str(), static_cast<int>(shown.size()));
        int selFrom = std::max(from, l.start);
        int selTo = std::min(to, l.start + l.length);
        if (showSelection && selFrom < selTo) {
            int x0 = x + Width(dc, Shown(s, s.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(selFrom - l.start))));
            std::string part = Shown(s, s.text.substr(static_cast<size_t>(selFrom), static_cast<size_t>(selTo - selFrom)));
            RECT band{x0, y, x0 + Width(dc, part), y + h};
            ::FillRect(dc, &band, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            COLORREF text = ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
            ::TextOut(dc, x0, y, part.c_str(), static_cast<int>(part.size()));
            ::SetTextColor(dc, text);
        }
    }
    ::SelectObject(dc, old);
}

LRESULT EditGetDlgCode(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // One-line edits leave Tab, Enter and Esc to the dialog. Multi-line edits ask for all keys,
    // except for the message in lParam being tested.
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (Multi(hwnd)) {
        code |= DLGC_WANTALLKEYS;
        auto* msg = reinterpret_cast<MSG*>(lParam);
        // Without ES_WANTRETURN, Enter belongs to the dialog; Esc always does.
        if (msg && msg->message == WM_KEYDOWN &&
            ((msg->wParam == VK_RETURN && !(Style(hwnd) & ES_WANTRETURN) && !(::GetKeyState(VK_CONTROL) & 0x8000)) ||
             msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB))
            code &= ~DLGC_WANTALLKEYS;
        // The matching WM_CHARs are released under the same condition as Enter. With ES_WANTRETURN
        // or Ctrl held, they stay with the edit.
        if (msg && msg->message == WM_CHAR && (msg->wParam == '\r' || msg->wParam == 27 || msg->wParam == '\t') &&
            !(Style(hwnd) & ES_WANTRETURN) && !(::GetKeyState(VK_CONTROL) & 0x8000))
            code &= ~DLGC_WANTALLKEYS;
    }
    return code;
}

LRESULT EditFocus(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The lambda creates a one-pixel-wide caret as tall as a line of the current font, moves it to
    // the caret position and shows it.
    return EditFocusChanged(hwnd, message, s.focused, TRUE, [&] {
        EditDC edc(hwnd, s);
        ::CreateCaret(hwnd, nullptr, 1, LineHeight(edc.dc()));
        PlaceCaret(hwnd, s);
        ::ShowCaret(hwnd);
    });
}

LRESULT EditImeChar(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (s.readOnly)
        return 0;
    // wParam holds the lead byte in bits 8 to 15 and the trail byte in bits 0 to 7. A zero lead
    // gives a single byte, inserted directly without ES_NUMBER or pendingLead.
    char lead = static_cast<char>((wParam >> 8) & 0xFF);
    char trail = static_cast<char>(wParam & 0xFF);
    std::string pair = lead ? std::string{lead, trail} : std::string(1, trail);
    ReplaceSelection(hwnd, s, pair, true);
    return 0;
}

LRESULT EditMouseMove(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A press focuses the edit, captures the mouse and starts tracking. Moves then extend the
    // selection, and Shift+click extends from the old anchor.
    if (message == WM_MOUSEMOVE && !s.tracking)
        return 0;
    if (message != WM_MOUSEMOVE) {
        ::SetFocus(hwnd);
        ::SetCapture(hwnd);
        s.tracking = true;
    }
    EditDC edc(hwnd, s);
    std::vector<Line> lines = Layout(hwnd, s, edc.dc());
    int pos = PositionAt(hwnd, s, edc.dc(), lines, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    bool extend = message == WM_MOUSEMOVE || (wParam & MK_SHIFT);
    // A double-click selects from WordLeft to WordRight around the point, including the spaces
    // after the word.
    if (message == WM_LBUTTONDBLCLK)
        SetSelection(hwnd, s, WordLeft(s.text, pos), WordRight(s.text, pos));
    else
        MoveCaret(hwnd, s, pos, extend);
    return 0;
}

LRESULT EditMouseWheel(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Multi(hwnd)) {
        // A delta of 120 gives -3, so EM_LINESCROLL moves topLine back three lines.
        int lines = -GET_WHEEL_DELTA_WPARAM(wParam) / 40;
        ::SendMessage(hwnd, EM_LINESCROLL, 0, lines);
        return 0;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT EditSetText(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null lParam clears the text. The new text is transformed, then cut to the limit at a
    // character boundary.
    s.text = Transform(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : "");
    if (static_cast<int>(s.text.size()) > s.limit)
        s.text.resize(static_cast<size_t>(Snap(s.text, s.limit)));
    // Setting text resets the selection, the scroll, the modified flag and the undo state.
    s.anchor = s.caret = 0;
    s.scrollX = 0;
    s.topLine = 0;
    s.modified = false;
    s.canUndo = false;
    Changed(hwnd, s);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
    return TRUE;
}

LRESULT EditGetText(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam is the buffer size including the terminator. For example, wParam 5 with an 8-byte
    // text copies 4 bytes, writes the NUL at 4 and returns 4.
    if (wParam == 0 || !lParam)
        return 0;
    auto* out = reinterpret_cast<char*>(lParam);
    size_t n = std::min(s.text.size(), static_cast<size_t>(wParam) - 1);
    std::memcpy(out, s.text.data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT EditUndo(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!s.canUndo || s.readOnly)
        return FALSE;
    // Swapping makes undo its own inverse. The selection collapses at the caret saved before the
    // undone edit.
    std::swap(s.text, s.undoText);
    std::swap(s.caret, s.undoCaret);
    s.anchor = s.caret = Snap(s.text, s.caret);
    Changed(hwnd, s);
    Notify(hwnd, EN_UPDATE);
    Notify(hwnd, EN_CHANGE);
    return TRUE;
}

LRESULT EditGetSel(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    int from = std::min(s.anchor, s.caret);
    int to = std::max(s.anchor, s.caret);
    if (wParam)
        *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
    if (lParam)
        *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
    // The pointers receive full values, but the packed result keeps only 16 bits of each.
    return MAKELRESULT(static_cast<WORD>(from), static_cast<WORD>(to));
}

LRESULT EditSetSel(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    int size = static_cast<int>(s.text.size());
    // wParam is read as signed, so -1 arrives as a negative start.
    auto start = static_cast<int>(static_cast<INT_PTR>(wParam));
    auto end = static_cast<int>(lParam);
    if (start < 0) {
        // -1 as the start removes the selection and leaves the caret where it is.
        SetSelection(hwnd, s, s.caret, s.caret);
        return 0;
    }
    // A negative end, or one past the size, selects to the end; (0, -1) selects everything. The
    // anchor takes start and the caret takes end, so start > end gives a backward selection.
    if (end < 0 || end > size)
        end = size;
    SetSelection(hwnd, s, start, end);
    return 0;
}

LRESULT EditSetReadOnly(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keeps the ES_READONLY style bit in step with readOnly, then repaints for the read-only
    // colours.
    s.readOnly = wParam != 0;
    DWORD style = Style(hwnd);
    ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(s.readOnly ? style | ES_READONLY : style & ~ES_READONLY));
    ::InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

LRESULT EditSetPasswordChar(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Multi-line edits ignore this. Zero turns masking off, and Changed re-measures because the
    // shown widths change.
    if (Multi(hwnd))
        return 0;
    s.password = static_cast<char>(wParam);
    ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(s.password ? Style(hwnd) | ES_PASSWORD : Style(hwnd) & ~ES_PASSWORD));
    Changed(hwnd, s);
    return 0;
}

LRESULT EditLineScroll(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every query here runs on a fresh Layout, so it counts wrapped lines, not just paragraphs.
    EditDC edc(hwnd, s);
    std::vector<Line> lines = Layout(hwnd, s, edc.dc());
    int count = static_cast<int>(lines.size());
    auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (message) {
    case EM_GETLINECOUNT:
        return count;
    case EM_LINEINDEX:
        if (index < 0)
            index = LineOf(lines, s.caret);
        // An index past the last line gives -1.
        return index < count ? lines[static_cast<size_t>(index)].start : -1;
    case EM_LINELENGTH:
        // Here wParam is a character position, clamped to the text size. The result is the length
        // of the line holding it; a negative value gives 0.
        return index < 0 ? 0 : lines[static_cast<size_t>(LineOf(lines, std::min(index, static_cast<int>(s.text.size()))))].length;
    case EM_LINEFROMCHAR:
        return LineOf(lines, index < 0 ? s.caret : index);
    case EM_GETFIRSTVISIBLELINE:
        return Multi(hwnd) ? s.topLine : 0;
    case EM_GETLINE: {
        if (index < 0 || index >= count || !lParam)
            return 0;
        auto* buffer = reinterpret_cast<char*>(lParam);
        // The first WORD of the buffer holds its size. The line is copied over it with no
        // terminating NUL, and the count is returned.
        WORD room = *reinterpret_cast<WORD*>(buffer);
        const Line& l = lines[static_cast<size_t>(index)];
        int n = std::min<int>(room, l.length);
        std::memcpy(buffer, s.text.data() + l.start, static_cast<size_t>(n));
        return n;
    }
    default:  // EM_LINESCROLL
        if (Multi(hwnd)) {
            // lParam lines are added to topLine, clamped so the last line can scroll no higher
            // than the top. wParam is not used.
            s.topLine = std::clamp(s.topLine + static_cast<int>(lParam), 0, std::max(0, count - 1));
            ::InvalidateRect(hwnd, nullptr, TRUE);
            PlaceCaret(hwnd, s);
        }
        return TRUE;
    }
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // State is created here so that every later message finds it. A password style gives '*'
        // only for one-line edits.
        EditState& created = g_edits.Create(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        DWORD style = static_cast<DWORD>(cs->style);
        created.readOnly = (style & ES_READONLY) != 0;
        created.password = (style & ES_PASSWORD) && !(style & ES_MULTILINE) ? '*' : 0;
        if (cs->lpszName)
            created.text = cs->lpszName;
        return TRUE;
    }
    EditState* state = g_edits.Get(hwnd);
    // Messages before WM_NCCREATE or after WM_NCDESTROY have no state and get default handling.
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    EditState& s = *state;
    LRESULT result = 0;
    if (HandleFont(s.font, hwnd, message, wParam, lParam, result)) {
        // A font change on a focused edit recreates the caret at the new line height.
        if (message == WM_SETFONT && s.focused) {
            EditDC edc(hwnd, s);
            ::CreateCaret(hwnd, nullptr, 1, LineHeight(edc.dc()));
            PlaceCaret(hwnd, s);
            ::ShowCaret(hwnd);
        }
        return result;
    }
    switch (message) {
    case WM_CREATE:
        // The initial text from lpszName gets the case styles and the one-line cut here.
        s.text = Transform(hwnd, s.text);
        return 0;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintEdit(hwnd, dc, s); });
    case WM_ERASEBKGND:
        // PaintEdit fills the whole client rectangle itself, so there is nothing to erase.
        return TRUE;
    case WM_NCCALCSIZE:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SIZE:
        // A width change can rewrap lines and move the caret.
        ScrollCaretIntoView(hwnd, s);
        PlaceCaret(hwnd, s);
        return 0;
    case WM_GETDLGCODE:
        return EditGetDlgCode(hwnd, s, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return EditFocus(hwnd, s, message, wParam, lParam);
    case WM_KEYDOWN:
        KeyDown(hwnd, s, wParam);
        return 0;
    case WM_CHAR:
        Character(hwnd, s, wParam);
        return 0;
    case WM_IME_CHAR:
        return EditImeChar(hwnd, s, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
        return EditMouseMove(hwnd, s, message, wParam, lParam);
    case WM_LBUTTONUP:
        if (s.tracking) {
            s.tracking = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_MOUSEWHEEL:
        return EditMouseWheel(hwnd, s, message, wParam, lParam);
    case WM_SETTEXT:
        return EditSetText(hwnd, s, message, wParam, lParam);
    case WM_GETTEXT:
        return EditGetText(hwnd, s, message, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s.text.size());
    case WM_COPY:
        CopyToClipboard(hwnd, s);
        return 0;
    case WM_CUT:
        if (s.password || s.readOnly)
            return 0;
        CopyToClipboard(hwnd, s);
        ReplaceSelection(hwnd, s, "", true);
        return 0;
    case WM_PASTE:
        Paste(hwnd, s);
        return 0;
    case WM_CLEAR:
        if (!s.readOnly)
            ReplaceSelection(hwnd, s, "", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return EditUndo(hwnd, s, message, wParam, lParam);
    case EM_CANUNDO:
        return s.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        return 0;
    case EM_GETSEL:
        return EditGetSel(hwnd, s, message, wParam, lParam);
    case EM_SETSEL:
        return EditSetSel(hwnd, s, message, wParam, lParam);
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, s, lParam ? reinterpret_cast<const char*>(lParam) : "", true, wParam != 0);
        return 0;
    case EM_LIMITTEXT:
        s.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return s.limit;
    case EM_SETREADONLY:
        return EditSetReadOnly(hwnd, s, message, wParam, lParam);
    case EM_SETPASSWORDCHAR:
        return EditSetPasswordChar(hwnd, s, message, wParam, lParam);
    case EM_GETPASSWORDCHAR:
        return static_cast<unsigned char>(s.password);
    case EM_GETMODIFY:
        return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_SCROLLCARET:
        Changed(hwnd, s);
        return TRUE;
    case EM_GETLINECOUNT:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_LINEFROMCHAR:
    case EM_GETFIRSTVISIBLELINE:
    case EM_GETLINE:
    case EM_LINESCROLL:
        return EditLineScroll(hwnd, s, message, wParam, lParam);
    case WM_ENABLE:
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
            return TRUE;
        }
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        // WM_NCDESTROY is the last message, so the state is freed here.
        g_edits.Erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

void RegisterEdit()
{
    WNDCLASS wc;
    // CS_DBLCLKS makes the window receive WM_LBUTTONDBLCLK, which selects a word.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = &EditProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = "EDIT";
    ::RegisterClass(&wc);
}

} // namespace controls::detail
