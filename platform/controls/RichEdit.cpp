// The rich edit window: a richtext::Document with a caret and a selection, laid out on the
// window's device, edited by keys, input-method text, the mouse and messages, with undo and
// redo, the clipboard in plain text and RTF, streams in and out, character and paragraph
// formats, event notifications and printing by EM_FORMATRANGE.
//
// Index of this file (each section opens with a banner):
// - State ................... RtfFormat, DefaultFace.
// - Layout and positions .... Wraps, TextArea, WrapWidth, LayoutOf, ForgetLayout, ParagraphTop,
//                             DocumentHeight, DocumentWidth, LineOf, BoxAt, PositionAt.
// - Notifications ........... Command, Filtered, SelectionChanged.
// - Scrolling and the caret . UpdateScrollBars, PlaceCaret, ScrollCaretIntoView, Refresh.
// - Changes and undo ........ Clamp, Record, Changed, InsertionFormat, ReplaceSelection,
//                             ReplaceSelectionText, ApplyStep, Undo, Redo.
// - Selection and caret ..... SetSelection, IsWordChar, WordLeft, WordRight, NextPosition, PrevPosition.
// - Clipboard ............... Crlf, Copy, Paste.
// - Streams ................. StreamIn, StreamOut.
// - Formats ................. FillCharFormat, Merge, GetCharFormat, SetCharFormat, GetParaFormat,
//                             SetParaFormat.
// - Printing ................ FormatRange.
// - Painting ................ Paint.
// - Keys and mouse .......... KeyDown, TypeCharacter, Character and their moves, LinkAt,
//                             LinkNotify, PointToPosition, Scroll.
// - Text messages ........... AllText, SetText, SetDefaultFont.
// - The procedure ........... one handler per message of more than a few lines (RichCreate ...
//                             RichDisplayBand), RichEditProc, RegisterRichEdit.
#include "platform/controls/RichEdit.h"

#include "platform/base/CodePage.h"
#include "platform/controls/ClassicLook.h"
#include "platform/controls/ControlSupport.h"
#include "platform/controls/RichEditLayout.h"
#include "platform/controls/Rtf.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace controls::detail {
namespace {

using richtext::Change;
using richtext::CharFormat;
using richtext::Document;
using richtext::Paragraph;
using richtext::ParaFormat;
using richtext::Place;

// Gap in pixels between the client edge and the text on every side.
constexpr int kMargin = 1;
// Most undo steps kept; past it the oldest one drops off the front.
constexpr size_t kUndoLimit = 100;

// ---------------------------------------------------------------------------------------------
// State

struct UndoStep {
    // ApplyStep puts removed back in place of count paragraphs from first, and the inverse of that
    // goes onto the other stack.
    Change change;
    int anchor = 0;  // the selection before the step
    int caret = 0;
    // Marks a step made by typing; later keystrokes in the same paragraph may fold into it.
    bool typing = false;
};

// Per-window state, created at WM_NCCREATE with its own memory DC and device and erased at
// WM_NCDESTROY. anchor and caret are character positions, and the selection runs between them in
// either order.
struct RichState {
    Document doc;
    int anchor = 0;
    int caret = 0;
    std::optional<int> pending;  // the format an empty selection was given, for the next typing
    // A memory DC that all layout measures on, independent of any paint DC.
    HDC measureDc = nullptr;
    std::unique_ptr<richtext::Device> device;
    HFONT font = nullptr;
    DWORD eventMask = 0;
    bool autoUrl = false;
    bool readOnly = false;
    bool modified = false;
    bool focused = false;
    bool tracking = false;
    bool hideSelection = false;
    // Length cap in characters; ReplaceSelection refuses any change that would grow the text past
    // it.
    int limit = 32767;
    int scrollX = 0;
    int scrollY = 0;
    // -1 means unset; the first up, down or page move takes it from the caret, and other moves
    // reset it.
    int caretX = -1;  // the column that up and down keep
    // A code page lead byte from WM_CHAR, waiting for its trail byte.
    char pendingLead = 0;
    COLORREF background = CLR_INVALID;
    std::deque<UndoStep> undo;
    std::vector<UndoStep> redo;
    bool lastWasTyping = false;
    std::optional<FORMATRANGE> band;  // measured by EM_FORMATRANGE, drawn by EM_DISPLAYBAND
    int omittedPictures = 0;  // left out by the last stream-in (EM_GETOMITTEDPICTURES)
};
StateTable<RichState> g_states;

// The id of the RTF clipboard format, registered once on first use.
UINT RtfFormat()
{
    static UINT format = ::RegisterClipboardFormat(CF_RTF_NAME);
    return format;
}

// The default face name, built once from Gbk and given to each window's device.
const std::string& DefaultFace()
{
    static const std::string face = std::string(Gbk("宋体"));
    return face;
}

// ---------------------------------------------------------------------------------------------
// Layout and positions

bool Wraps(HWND hwnd)
{
    // Text wraps at the window width unless the window has a horizontal scroll bar.
    return !(Style(hwnd) & WS_HSCROLL);
}

// The client area less kMargin on every side; view coordinates are offset by its top-left corner.
RECT TextArea(HWND hwnd)
{
    RECT r{};
    ::GetClientRect(hwnd, &r);
    ::InflateRect(&r, -kMargin, -kMargin);
    return r;
}

// Returns kNoWrap when the text does not wrap, else the text area's width, at least 1.
int WrapWidth(HWND hwnd)
{
    if (!Wraps(hwnd))
        return richtext::kNoWrap;
    const RECT r = TextArea(hwnd);
    return std::max(1, static_cast<int>(r.right - r.left));
}

// Returns the paragraph's cached layout, built again only when the wrap width or the device it was
// made for has changed, so later passes over all paragraphs are cheap. The cache lives in the
// paragraph and is written through a const reference, so it is declared mutable.
const richtext::ParaLayout& LayoutOf(HWND hwnd, RichState& s, int para)
{
    const Paragraph& p = s.doc.At(para);
    const int width = WrapWidth(hwnd);
    if (p.layout.width != width || p.layout.device != s.device.get())
        p.layout = richtext::LayoutParagraph(p, s.doc.Formats(), *s.device, width, s.autoUrl);
    // Unwrapped lines are centred or right-aligned in the view as it is now.
    if (width == richtext::kNoWrap) {
        const RECT area = TextArea(hwnd);
        // alignWidth follows the view even when the cached layout is reused, so a resize re-aligns
        // unwrapped lines without a new layout.
        p.layout.alignWidth = std::max(1, static_cast<int>(area.right - area.left));
    }
    return p.layout;
}

// Drops every cached layout; needed when URL detection changes, since the cache is keyed only on
// width and device.
void ForgetLayout(RichState& s)
{
    for (const Paragraph& p : s.doc.Paragraphs())
        p.layout = richtext::ParaLayout{};
}

// Adds up the heights of all paragraphs above para, laying out any not yet cached; its cost grows
// with para.
int ParagraphTop(HWND hwnd, RichState& s, int para)
{
    int y = 0;
    for (int i = 0; i < para; ++i)
        y += LayoutOf(hwnd, s, i).height;
    return y;
}

// ParagraphTop of one past the last paragraph, which is the height of them all.
int DocumentHeight(HWND hwnd, RichState& s)
{
    return ParagraphTop(hwnd, s, s.doc.ParagraphCount());
}

int DocumentWidth(HWND hwnd, RichState& s)
{
    int widest = 0;
    for (int i = 0; i < s.doc.ParagraphCount(); ++i)
        widest = std::max(widest, LayoutOf(hwnd, s, i).widest);
    return widest;
}

int LineOf(const richtext::ParaLayout& layout, int offset)
{
    for (size_t i = 0; i + 1 < layout.lines.size(); ++i)
        if (offset < layout.lines[i + 1].start)
            return static_cast<int>(i);
    return static_cast<int>(layout.lines.size()) - 1;
}

// Where the caret stands for a position, in document coordinates, before scrolling and the text
// area offset are applied.
struct CaretBox {
    int x = 0;  // document coordinates
    int y = 0;
    int height = 0;
};

// Finds the paragraph and line of pos, then adds the heights of the lines above it and the
// advances of the characters before pos on its line, starting from the line's aligned left edge.
CaretBox BoxAt(HWND hwnd, RichState& s, int pos)
{
    const Place place = s.doc.Locate(pos);
    const richtext::ParaLayout& layout = LayoutOf(hwnd, s, place.para);
    const int line = LineOf(layout, place.offset);
    int y = ParagraphTop(hwnd, s, place.para);
    for (int i = 0; i < line; ++i)
        y += layout.lines[static_cast<size_t>(i)].height;
    const richtext::LineBox& box = layout.lines[static_cast<size_t>(line)];
    int x = richtext::LineLeft(s.doc.At(place.para), layout, line, *s.device, layout.width);
    for (int i = box.start; i < place.offset; ++i)
        x += layout.advances[static_cast<size_t>(i)];
    return CaretBox{x, y, box.height};
}

// The character position nearest to a point in document coordinates.
int PositionAt(HWND hwnd, RichState& s, int x, int y)
{
    int top = 0;
    const int count = s.doc.ParagraphCount();
    for (int p = 0; p < count; ++p) {
        const richtext::ParaLayout& layout = LayoutOf(hwnd, s, p);
        // Skips paragraphs wholly above y, except the last one, so a point below all the text
        // lands in the last paragraph.
        if (y >= top + layout.height && p + 1 < count) {
            top += layout.height;
            continue;
        }
        int lineTop = top;
        for (size_t l = 0; l < layout.lines.size(); ++l) {
            const richtext::LineBox& box = layout.lines[l];
            // Likewise skips lines above y, except a paragraph's last line.
            if (y >= lineTop + box.height && l + 1 < layout.lines.size()) {
                lineTop += box.height;
                continue;
            }
            int cx = richtext::LineLeft(s.doc.At(p), layout, static_cast<int>(l), *s.device, layout.width);
            int offset = box.start;
            const bool lastLine = l + 1 == layout.lines.size();
            const int end = box.start + box.length;
            while (offset < end) {
                const int w = layout.advances[static_cast<size_t>(offset)];
                // A point on the left half of a character places the caret before it, on the right
                // half after it: with an advance of 8 starting at x 40, x 43 gives before and x 44
                // after.
                if (x < cx + w / 2)
                    break;
                cx += w;
                ++offset;
            }
            if (!lastLine && offset == end && offset > box.start)
                offset = end;  // the end of a wrapped line is the start of the next
            return s.doc.Start(p) + offset;
        }
    }
    return s.doc.Length();
}

// ---------------------------------------------------------------------------------------------
// Notifications

void Command(HWND hwnd, RichState& s, UINT code)
{
    // EN_CHANGE goes out only when the parent asked for it with ENM_CHANGE; other codes, such as
    // EN_MAXTEXT, always go.
    if (code == EN_CHANGE && !(s.eventMask & ENM_CHANGE))
        return;
    Notify(hwnd, code);
}

// Mouse and key messages pass by the parent first when it asked for them; true swallows one.
bool Filtered(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_MOUSEMOVE through WM_MOUSEWHEEL covers the button messages that lie between them.
    const bool mouse = message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
    const bool key = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
                     message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_IME_CHAR;
    if (!((mouse && (s.eventMask & ENM_MOUSEEVENTS)) || (key && (s.eventMask & ENM_KEYEVENTS))))
        return false;
    MSGFILTER filter;
    filter.msg = message;
    filter.wParam = wParam;
    filter.lParam = lParam;
    // A nonzero reply from the parent means it handled the message, and the control drops it.
    return SendNotify(hwnd, filter.nmhdr, EN_MSGFILTER) != 0;
}

void SelectionChanged(HWND hwnd, RichState& s)
{
    if (!(s.eventMask & ENM_SELCHANGE))
        return;
    SELCHANGE change;
    change.chrg.cpMin = std::min(s.anchor, s.caret);
    change.chrg.cpMax = std::max(s.anchor, s.caret);
    // seltyp is 0 for an empty selection and 1 otherwise.
    change.seltyp = change.chrg.cpMin == change.chrg.cpMax ? 0 : 1;
    SendNotify(hwnd, change.nmhdr, EN_SELCHANGE);
}

// ---------------------------------------------------------------------------------------------
// Scrolling and the caret

void UpdateScrollBars(HWND hwnd, RichState& s)
{
    const RECT area = TextArea(hwnd);
    const int pageY = std::max(1, static_cast<int>(area.bottom - area.top));
    const int height = DocumentHeight(hwnd, s);
    // The vertical position is clamped to the document even without a scroll bar: a 500 px
    // document in a 200 px view allows 0 to 300.
    s.scrollY = std::clamp(s.scrollY, 0, std::max(0, height - pageY));
    if (Style(hwnd) & WS_VSCROLL) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // nMax is the last pixel row and nPage the view height, so the thumb covers the visible
        // share of the document.
        info.nMax = std::max(0, height - 1);
        info.nPage = static_cast<UINT>(pageY);
        info.nPos = s.scrollY;
        ::SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    }
    if (Style(hwnd) & WS_HSCROLL) {
        const int pageX = std::max(1, static_cast<int>(area.right - area.left));
        // Two extra pixels leave room for the caret after the widest line.
        const int width = DocumentWidth(hwnd, s) + 2;
        s.scrollX = std::clamp(s.scrollX, 0, std::max(0, width - pageX));
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMax = std::max(0, width - 1);
        info.nPage = static_cast<UINT>(pageX);
        info.nPos = s.scrollX;
        ::SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
    } else {
        // Wrapped text never scrolls sideways.
        s.scrollX = 0;
    }
}

// Only the focused window owns the caret; each call makes it again at the current line's height
// and puts it at the caret's view position.
void PlaceCaret(HWND hwnd, RichState& s)
{
    if (!s.focused)
        return;
    const CaretBox box = BoxAt(hwnd, s, s.caret);
    const RECT area = TextArea(hwnd);
    ::CreateCaret(hwnd, nullptr, 1, std::max(1, box.height));
    ::SetCaretPos(area.left + box.x - s.scrollX, area.top + box.y - s.scrollY);
    ::ShowCaret(hwnd);
}

// Moves the scroll just enough to show the caret's line. Sideways, and only for unwrapped text, it
// jumps an extra third of the view: with a 300 px view, scrollX 0 and caret x 310, scrollX becomes
// 312 - 300 + 100 = 112.
void ScrollCaretIntoView(HWND hwnd, RichState& s)
{
    const CaretBox box = BoxAt(hwnd, s, s.caret);
    const RECT area = TextArea(hwnd);
    const int pageY = static_cast<int>(area.bottom - area.top);
    const int pageX = static_cast<int>(area.right - area.left);
    if (box.y < s.scrollY)
        s.scrollY = box.y;
    else if (box.y + box.height > s.scrollY + pageY)
        s.scrollY = box.y + box.height - pageY;
    if (!Wraps(hwnd)) {
        if (box.x < s.scrollX)
            s.scrollX = std::max(0, box.x - pageX / 3);
        else if (box.x + 2 > s.scrollX + pageX)
            s.scrollX = box.x + 2 - pageX + pageX / 3;
    }
}

// The common tail of every change: scroll to the caret if asked, clamp and set the scroll bars,
// move the caret, then repaint everything. ScrollCaretIntoView can leave scrollY past the end,
// which UpdateScrollBars clamps before PlaceCaret uses it.
void Refresh(HWND hwnd, RichState& s, bool scrollToCaret = true)
{
    if (scrollToCaret)
        ScrollCaretIntoView(hwnd, s);
    UpdateScrollBars(hwnd, s);
    PlaceCaret(hwnd, s);
    ::InvalidateRect(hwnd, nullptr, FALSE);
}

// ---------------------------------------------------------------------------------------------
// Changes and undo

int Clamp(RichState& s, int pos)
{
    // Positions run from 0 to the document length.
    return std::clamp(pos, 0, s.doc.Length());
}

// Pushes a step onto the undo stack and empties redo; with canUndo false the whole history is
// dropped instead.
void Record(RichState& s, Change change, int anchor, int caret, bool typing, bool canUndo)
{
    s.redo.clear();
    if (!canUndo) {
        s.undo.clear();
        s.lastWasTyping = false;
        return;
    }
    if (typing && s.lastWasTyping && !s.undo.empty()) {
        UndoStep& last = s.undo.back();
        // Typing in the same paragraph folds into the step it continues.
        if (last.change.first == change.first && last.change.count == 1 && change.count == 1 &&
            change.removed.size() == 1) {
            // Nothing new is pushed: the earlier step already holds the paragraph as it was before
            // the typing began, so one undo removes the whole run.
            s.lastWasTyping = true;
            return;
        }
    }
    s.undo.push_back(UndoStep{std::move(change), anchor, caret, typing});
    // Past kUndoLimit the oldest step is dropped.
    if (s.undo.size() > kUndoLimit)
        s.undo.pop_front();
    s.lastWasTyping = typing;
}

// Marks the text modified, drops the pending format and refreshes with the caret scrolled into
// view; EN_CHANGE follows when notify is set and the mask allows it.
void Changed(HWND hwnd, RichState& s, bool notify = true)
{
    s.modified = true;
    s.pending.reset();
    Refresh(hwnd, s);
    if (notify)
        Command(hwnd, s, EN_CHANGE);
}

// The format for inserted text: the pending one when set, else the format at the start of the
// selection.
int InsertionFormat(RichState& s)
{
    if (s.pending)
        return *s.pending;
    return s.doc.FormatAt(std::min(s.anchor, s.caret));
}

// Replaces the selection by `fragment`; the caret ends after it.
void ReplaceSelection(HWND hwnd, RichState& s, const Document& fragment, bool canUndo, bool typing = false)
{
    const int from = std::min(s.anchor, s.caret);
    const int to = std::max(s.anchor, s.caret);
    const int before = s.doc.Length();
    const int anchor = s.anchor;
    const int caret = s.caret;
    const int added = fragment.Length();
    const int after = before - (to - from) + added;
    // Only growth is checked, and a limit of 0 or less checks nothing: with limit 10 and 8
    // characters, replacing 2 of them with 5 gives 11 and is refused.
    if (after > before && after > s.limit && s.limit > 0) {
        // Beyond the length limit: refused whole, and the parent hears of it. What does not
        // make the text longer (a deletion, a shorter replacement) is always taken, also in a
        // text that passed the limit by loading.
        Command(hwnd, s, EN_MAXTEXT);
        return;
    }
    // Record gets the selection as it was before the change, so undo restores it along with the
    // text.
    Change change = s.doc.Replace(from, to, fragment);
    Record(s, std::move(change), anchor, caret, typing, canUndo);
    s.anchor = s.caret = from + added;
    s.caretX = -1;
    Changed(hwnd, s);
}

// Builds a one-off document from plain text in the insertion format, carrying the paragraph format
// of the paragraph where the selection starts.
void ReplaceSelectionText(HWND hwnd, RichState& s, std::u16string_view text, bool canUndo, bool typing = false)
{
    const int from = std::min(s.anchor, s.caret);
    const Document fragment = Document::FromPlainText(s.doc.SharedFormats(), text, InsertionFormat(s),
                                                      s.doc.At(s.doc.Locate(from).para).para);
    ReplaceSelection(hwnd, s, fragment, canUndo, typing);
}

// Swaps the step's saved paragraphs back in, pushes the inverse with the current selection onto
// the other stack, then restores the step's selection clamped to the new length; Changed then
// sends EN_CHANGE as for any edit.
void ApplyStep(HWND hwnd, RichState& s, UndoStep& step, std::vector<UndoStep>& into)
{
    Change inverse = s.doc.ReplaceParagraphs(step.change.first, step.change.count, std::move(step.change.removed));
    into.push_back(UndoStep{std::move(inverse), s.anchor, s.caret, false});
    s.anchor = Clamp(s, step.anchor);
    s.caret = Clamp(s, step.caret);
    s.lastWasTyping = false;
    Changed(hwnd, s);
}

// Undo and redo are both refused in a read-only control.
bool Undo(HWND hwnd, RichState& s)
{
    if (s.undo.empty() || s.readOnly)
        return false;
    UndoStep step = std::move(s.undo.back());
    s.undo.pop_back();
    // The redo stack is moved out while ApplyStep runs, then put back with the inverse on top.
    std::vector<UndoStep> redo = std::move(s.redo);
    ApplyStep(hwnd, s, step, redo);
    s.redo = std::move(redo);
    return true;
}

bool Redo(HWND hwnd, RichState& s)
{
    if (s.redo.empty() || s.readOnly)
        return false;
    UndoStep step = std::move(s.redo.back());
    s.redo.pop_back();
    // The inverse goes into a fresh vector and then onto the undo stack, so the remaining redo
    // steps stay in place.
    std::vector<UndoStep> undo;
    ApplyStep(hwnd, s, step, undo);
    for (UndoStep& u : undo)
        s.undo.push_back(std::move(u));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selection and caret

void SetSelection(HWND hwnd, RichState& s, int anchor, int caret)
{
    // Both ends are clamped; an unchanged selection does nothing, with no repaint and no
    // EN_SELCHANGE.
    anchor = Clamp(s, anchor);
    caret = Clamp(s, caret);
    if (anchor == s.anchor && caret == s.caret)
        return;
    s.anchor = anchor;
    s.caret = caret;
    s.caretX = -1;
    s.pending.reset();
    s.lastWasTyping = false;
    Refresh(hwnd, s);
    SelectionChanged(hwnd, s);
}

// Digits, ASCII letters, underscore and every code unit from 0x80 up count as word characters, so
// a run of non-ASCII text is one word.
bool IsWordChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 0x80;
}

// Skips separators left of pos, then the word before them: in "ab cd", 5 gives 3 and 3 gives 0.
int WordLeft(RichState& s, int pos)
{
    // Copies the whole text on every call.
    const std::u16string text = s.doc.Text(0, s.doc.Length());
    while (pos > 0 && !IsWordChar(text[static_cast<size_t>(pos) - 1]))
        --pos;
    while (pos > 0 && IsWordChar(text[static_cast<size_t>(pos) - 1]))
        --pos;
    return pos;
}

// Skips the rest of the word, then separators up to the next word, stopping at a paragraph mark:
// in "ab cd", 0 gives 3.
int WordRight(RichState& s, int pos)
{
    const std::u16string text = s.doc.Text(0, s.doc.Length());
    const int n = static_cast<int>(text.size());
    while (pos < n && IsWordChar(text[static_cast<size_t>(pos)]))
        ++pos;
    while (pos < n && !IsWordChar(text[static_cast<size_t>(pos)]) && text[static_cast<size_t>(pos)] != u'\r')
        ++pos;
    return pos;
}

// A surrogate pair moves as one character.
int NextPosition(RichState& s, int pos)
{
    const Place p = s.doc.Locate(pos);
    const std::u16string& text = s.doc.At(p.para).text;
    // A high surrogate (0xD800 to 0xDBFF) at the caret with a unit after it moves two units.
    if (p.offset + 1 < static_cast<int>(text.size()) && text[static_cast<size_t>(p.offset)] >= 0xD800 &&
        text[static_cast<size_t>(p.offset)] < 0xDC00)
        return Clamp(s, pos + 2);
    return Clamp(s, pos + 1);
}

int PrevPosition(RichState& s, int pos)
{
    const Place p = s.doc.Locate(pos);
    const std::u16string& text = s.doc.At(p.para).text;
    // A low surrogate just before the caret, with a unit before it, moves back two units.
    if (p.offset >= 2 && text[static_cast<size_t>(p.offset) - 1] >= 0xDC00 && text[static_cast<size_t>(p.offset) - 1] <= 0xDFFF)
        return Clamp(s, pos - 2);
    return Clamp(s, pos - 1);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

std::string Crlf(const std::u16string& text)
{
    // Turns each paragraph mark into CR LF and converts to the code page used for the clipboard
    // and text messages.
    std::u16string out;
    out.reserve(text.size() + 16);
    for (char16_t c : text) {
        if (c == u'\r')
            out += u"\r\n";
        else
            out.push_back(c);
    }
    return codepage::FromUtf16(out, CP_GBK);
}

// Puts the selection on the clipboard as plain text and RTF. Returns false for an empty selection
// or a clipboard that cannot be opened, and cut relies on that to skip deleting.
bool Copy(HWND hwnd, RichState& s)
{
    const int from = std::min(s.anchor, s.caret);
    const int to = std::max(s.anchor, s.caret);
    if (from == to || !::OpenClipboard(hwnd))
        return false;
    ::EmptyClipboard();
    window::PutClipboardText(CF_TEXT, Crlf(s.doc.Text(from, to)));
    window::PutClipboardText(RtfFormat(), richtext::WriteRtf(s.doc, from, to, s.device->DefaultFace()));
    ::CloseClipboard();
    return true;
}

// Pastes RTF when the clipboard has it and `format` allows it, else the plain text.
void Paste(HWND hwnd, RichState& s, UINT format)
{
    if (s.readOnly || !::OpenClipboard(hwnd))
        return;
    // Format 0 tries RTF first and then plain text; a named format reads only that one, and
    // CF_OEMTEXT is read as CF_TEXT.
    std::optional<std::string> rtf;
    if (format == 0 || format == RtfFormat())
        rtf = window::ClipboardText(RtfFormat());
    std::optional<std::string> text;
    if (!rtf && (format == 0 || format == CF_TEXT || format == CF_OEMTEXT))
        text = window::ClipboardText(CF_TEXT);
    ::CloseClipboard();
    // RTF brings its own formats; plain text takes the insertion format. Both are undoable.
    if (rtf) {
        ReplaceSelection(hwnd, s, richtext::ReadRtf(*rtf, s.doc.SharedFormats()), true);
        return;
    }
    if (text)
        ReplaceSelectionText(hwnd, s, codepage::ToUtf16(*text, CP_GBK), true);
}

// ---------------------------------------------------------------------------------------------
// Streams

LRESULT StreamIn(HWND hwnd, RichState& s, WPARAM flags, EDITSTREAM* stream)
{
    if (!stream || !stream->pfnCallback)
        return 0;
    stream->dwError = 0;
    // Pulls chunks until the callback reports an error or gives nothing; what came before a
    // failure is kept.
    std::string all;
    // Adapts the caller's callback to a ByteSource. Once an error is set, every later call yields
    // 0, and the count done is held between 0 and the amount asked for, so a bad reply cannot
    // overrun the buffer.
    richtext::ByteSource source = [&](char* buffer, size_t size) -> size_t {
        if (stream->dwError)
            return 0;
        LONG done = 0;
        // A request larger than a LONG holds is cut to 0x7FFFFFFF.
        const LONG want = static_cast<LONG>(std::min<size_t>(size, 0x7FFFFFFF));
        const DWORD error = stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(buffer), want, &done);
        if (error) {
            stream->dwError = error;
            done = std::clamp<LONG>(done, 0, want);
            return static_cast<size_t>(done);
        }
        return static_cast<size_t>(std::clamp<LONG>(done, 0, want));
    };
    Document fragment(s.doc.SharedFormats());
    richtext::RtfOmissions omitted;
    // RTF is read straight from the callback; plain text is gathered whole, converted from the
    // code page, then split into paragraphs.
    if (flags & SF_RTF) {
        fragment = richtext::ReadRtf(source, s.doc.SharedFormats(), &omitted);
    } else {
        char buffer[4096];
        for (size_t n; (n = source(buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        std::u16string text = codepage::ToUtf16(all, CP_GBK);
        // Plain text takes the insertion format when it replaces the selection, else the format at
        // the start of the document.
        fragment.Last().runs.front().format = (flags & SFF_SELECTION) ? InsertionFormat(s) : s.doc.FormatAt(0);
        const int f = fragment.Last().runs.front().format;
        size_t start = 0;
        // CR, LF and CR LF each end a paragraph, so "a\r\nb\nc" gives paragraphs a, b and c; the
        // pass at i equal to the size appends the last piece.
        for (size_t i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            if (!end && text[i] != u'\r' && text[i] != u'\n')
                continue;
            fragment.Append(std::u16string_view(text).substr(start, i - start), f);
            if (end)
                break;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            // Each new paragraph gets a default paragraph format.
            fragment.AppendParagraph(ParaFormat{});
            start = i + 1;
        }
    }
    s.omittedPictures = omitted.pictures;
    if (flags & SFF_SELECTION) {
        ReplaceSelection(hwnd, s, fragment, true);
        // Replacing the selection is undoable, and the inserted length is returned.
        return fragment.Length();
    }
    s.doc.Clear();
    // Replacing gives the last piece the properties of the paragraph it lands in; when the
    // whole content is replaced, the stream's own last paragraph (its bullet, indents,
    // alignment) is what was asked for.
    s.doc.Last().para = fragment.Last().para;
    s.doc.Replace(0, 0, fragment);
    // A replaced document's last paragraph keeps the stream's paragraph format (a bullet on
    // the last line), not the format of the empty paragraph it replaced.
    const int lastPara = s.doc.ParagraphCount() - 1;
    std::vector<richtext::Paragraph> last{s.doc.At(lastPara)};
    last.front().para = fragment.Last().para;
    s.doc.ReplaceParagraphs(lastPara, 1, std::move(last));
    // Loading the whole text clears history, puts the caret at the start without scrolling to it,
    // and counts as unmodified.
    s.undo.clear();
    s.redo.clear();
    s.anchor = s.caret = 0;
    s.scrollX = s.scrollY = 0;
    s.pending.reset();
    s.modified = false;
    Refresh(hwnd, s, false);
    return s.doc.Length();
}

// Writes the whole text or the selection, as RTF or as plain code page text, in chunks of at most
// 4096 bytes.
LRESULT StreamOut(RichState& s, WPARAM flags, EDITSTREAM* stream)
{
    if (!stream || !stream->pfnCallback)
        return 0;
    int from = 0;
    int to = s.doc.Length();
    if (flags & SFF_SELECTION) {
        from = std::min(s.anchor, s.caret);
        to = std::max(s.anchor, s.caret);
    }
    const std::string bytes = (flags & SF_RTF) ? richtext::WriteRtf(s.doc, from, to, s.device->DefaultFace())
                                               : Crlf(s.doc.Text(from, to));
    stream->dwError = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        std::string chunk = bytes.substr(at, 4096);
        LONG done = 0;
        const DWORD error = stream->pfnCallback(stream->dwCookie, reinterpret_cast<LPBYTE>(chunk.data()),
                                                static_cast<LONG>(chunk.size()), &done);
        if (error) {
            stream->dwError = error;
            break;
        }
        // A callback that takes nothing ends the loop, which would otherwise offer the same chunk
        // forever; a count above the chunk is capped.
        if (done <= 0)
            break;
        at += static_cast<size_t>(std::min<LONG>(done, static_cast<LONG>(chunk.size())));
    }
    // Returns the number of bytes the callback accepted.
    return static_cast<LRESULT>(at);
}

// ---------------------------------------------------------------------------------------------
// Formats

void FillCharFormat(const CharFormat& f, const std::string& defaultFace, CHARFORMATA& out)
{
    // Turns an interned CharFormat into CHARFORMATA effects, a height in twips, colour, charset
    // and face; an empty face reports the device's default face.
    out.dwEffects = (f.bold ? CFE_BOLD : 0) | (f.italic ? CFE_ITALIC : 0) | (f.underline ? CFE_UNDERLINE : 0) |
                    (f.strike ? CFE_STRIKEOUT : 0) | (f.link ? CFE_LINK : 0) | (f.autoColor ? CFE_AUTOCOLOR : 0);
    out.yHeight = f.sizeTwips;
    // An automatic colour is reported as 0, with CFE_AUTOCOLOR set.
    out.crTextColor = f.autoColor ? 0 : f.color;
    out.bCharSet = f.charset;
    const std::string& face = f.face.empty() ? defaultFace : f.face;
    std::memset(out.szFaceName, 0, sizeof out.szFaceName);
    // The face is cut to the field's size less one and is always terminated by the memset.
    std::strncpy(out.szFaceName, face.c_str(), sizeof out.szFaceName - 1);
}

// Applies only the properties named in dwMask, taking each effect from its bit in dwEffects.
void Merge(CharFormat& f, const CHARFORMATA& in)
{
    const DWORD m = in.dwMask;
    if (m & CFM_BOLD)
        f.bold = in.dwEffects & CFE_BOLD;
    if (m & CFM_ITALIC)
        f.italic = in.dwEffects & CFE_ITALIC;
    if (m & CFM_UNDERLINE)
        f.underline = in.dwEffects & CFE_UNDERLINE;
    if (m & CFM_STRIKEOUT)
        f.strike = in.dwEffects & CFE_STRIKEOUT;
    if (m & CFM_LINK)
        f.link = in.dwEffects & CFE_LINK;
    if (m & CFM_COLOR) {
        // CFM_COLOR sets both the automatic flag and the colour from one call.
        f.autoColor = in.dwEffects & CFE_AUTOCOLOR;
        f.color = f.autoColor ? 0 : in.crTextColor;
    }
    // A height of 0 or less is ignored; others are held to 20..32760 twips, so 10 becomes 20.
    if ((m & CFM_SIZE) && in.yHeight > 0)
        f.sizeTwips = std::clamp(static_cast<int>(in.yHeight), 20, 32760);
    // strnlen stops at the field's end when the name has no terminator.
    if (m & CFM_FACE)
        f.face.assign(in.szFaceName, strnlen(in.szFaceName, sizeof in.szFaceName));
    if (m & CFM_CHARSET)
        f.charset = in.bCharSet;
}

// Reports the format of the first selected character (the insertion format for an empty selection,
// base format 0 for SCF_DEFAULT), then clears the mask bit of each property that differs anywhere
// in the selection.
LRESULT GetCharFormat(RichState& s, WPARAM which, CHARFORMATA* out)
{
    if (!out || out->cbSize < sizeof(CHARFORMATA))
        return 0;
    const DWORD want = CFM_ALL;
    const int from = std::min(s.anchor, s.caret);
    const int to = std::max(s.anchor, s.caret);
    const CharFormat first = s.doc.Formats().At(which == SCF_DEFAULT ? 0 : (from == to ? InsertionFormat(s) : s.doc.At(s.doc.Locate(from).para).FormatAt(s.doc.Locate(from).offset)));
    FillCharFormat(first, s.device->DefaultFace(), *out);
    out->dwMask = want;
    if (which == SCF_DEFAULT || from == to)
        return static_cast<LRESULT>(out->dwMask);
    // Clear the bit of every property that is not the same over the whole selection.
    const Place a = s.doc.Locate(from);
    const Place b = s.doc.Locate(to);
    for (int p = a.para; p <= b.para; ++p) {
        const Paragraph& para = s.doc.At(p);
        const int begin = p == a.para ? a.offset : 0;
        const int end = p == b.para ? b.offset : para.Length();
        int at = 0;
        for (const richtext::Run& run : para.runs) {
            // Only non-empty runs that overlap begin..end are compared: for begin 3 and end 7,
            // runs over 0..5 and 5..9 count, and one over 9..12 does not.
            if (run.length > 0 && at < end && at + run.length > begin) {
                const CharFormat& f = s.doc.Formats().At(run.format);
                if (f.bold != first.bold) out->dwMask &= ~CFM_BOLD;
                if (f.italic != first.italic) out->dwMask &= ~CFM_ITALIC;
                if (f.underline != first.underline) out->dwMask &= ~CFM_UNDERLINE;
                if (f.strike != first.strike) out->dwMask &= ~CFM_STRIKEOUT;
                if (f.link != first.link) out->dwMask &= ~CFM_LINK;
                if (f.autoColor != first.autoColor || f.color != first.color) out->dwMask &= ~CFM_COLOR;
                if (f.sizeTwips != first.sizeTwips) out->dwMask &= ~CFM_SIZE;
                if (f.face != first.face) out->dwMask &= ~CFM_FACE;
                if (f.charset != first.charset) out->dwMask &= ~CFM_CHARSET;
            }
            at += run.length;
        }
    }
    return static_cast<LRESULT>(out->dwMask);
}

// Three cases by wParam: SCF_ALL formats every character, SCF_DEFAULT the base format; otherwise
// the selection, the word at the caret with SCF_WORD, or else the next typing.
LRESULT SetCharFormat(HWND hwnd, RichState& s, WPARAM which, const CHARFORMATA* in)
{
    if (!in || in->cbSize < sizeof(CHARFORMATA))
        return 0;
    auto edit = [&](CharFormat& f) { Merge(f, *in); };
    if (which & SCF_ALL) {
        Change change = s.doc.EditCharacters(0, s.doc.Length(), edit);
        // An empty document keeps the format for what is typed next.
        CharFormat f = s.doc.Formats().At(s.doc.At(0).runs.front().format);
        if (s.doc.Length() == 0) {
            edit(f);
            s.pending = s.doc.Formats().Intern(f);
        }
        // Recorded as a step that is not typing, so the next keystroke starts a step of its own.
        Record(s, std::move(change), s.anchor, s.caret, false, true);
        s.modified = true;
        const std::optional<int> keep = s.pending;
        Refresh(hwnd, s, false);
        s.pending = keep;
        return TRUE;
    }
    if (which == SCF_DEFAULT) {
        // The default format: the document's base format and every run that has it.
        CharFormat base = s.doc.Formats().At(0);
        edit(base);
        // Interning gives the index of the edited base format, which becomes the pending format
        // only in an empty document.
        const int index = s.doc.Formats().Intern(base);
        if (s.doc.Length() == 0)
            s.pending = index;
        Refresh(hwnd, s, false);
        return TRUE;
    }
    int from = std::min(s.anchor, s.caret);
    int to = std::max(s.anchor, s.caret);
    // With SCF_WORD and no selection the word at the caret is formatted: WordLeft finds its start
    // and WordRight its end.
    if ((which & SCF_WORD) && from == to) {
        from = WordLeft(s, from);
        to = WordRight(s, from);
    }
    if (from == to) {
        // An empty selection formats what is typed next.
        CharFormat f = s.doc.Formats().At(InsertionFormat(s));
        edit(f);
        s.pending = s.doc.Formats().Intern(f);
        if (s.doc.Length() == 0) {
            // In an empty document the mark takes the format too, so it shows in the caret's height.
            std::vector<Paragraph> paras = {s.doc.At(0)};
            paras.front().runs.front().format = *s.pending;
            s.doc.ReplaceParagraphs(0, 1, std::move(paras));
        }
        const std::optional<int> keep = s.pending;
        Refresh(hwnd, s, false);
        s.pending = keep;
        return TRUE;
    }
    // EditCharacters returns the change that Record keeps for undo.
    Change change = s.doc.EditCharacters(from, to, edit);
    Record(s, std::move(change), s.anchor, s.caret, false, true);
    s.modified = true;
    s.pending.reset();
    Refresh(hwnd, s, false);
    return TRUE;
}

// Reports the first selected paragraph's format, then clears the bit of each property that differs
// in a later selected paragraph; tab stops always come back as none.
LRESULT GetParaFormat(RichState& s, PARAFORMAT* out)
{
    if (!out || out->cbSize < sizeof(PARAFORMAT))
        return 0;
    const Place a = s.doc.Locate(std::min(s.anchor, s.caret));
    const Place b = s.doc.Locate(std::max(s.anchor, s.caret));
    const ParaFormat& first = s.doc.At(a.para).para;
    out->dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT | PFM_NUMBERING | PFM_TABSTOPS;
    out->wNumbering = first.bullet ? PFN_BULLET : 0;
    out->dxStartIndent = first.startIndent;
    out->dxRightIndent = first.rightIndent;
    out->dxOffset = first.offset;
    out->wAlignment = static_cast<WORD>(first.alignment);
    out->cTabCount = 0;
    for (int p = a.para + 1; p <= b.para; ++p) {
        const ParaFormat& f = s.doc.At(p).para;
        if (f.bullet != first.bullet) out->dwMask &= ~PFM_NUMBERING;
        if (f.startIndent != first.startIndent) out->dwMask &= ~PFM_STARTINDENT;
        if (f.rightIndent != first.rightIndent) out->dwMask &= ~PFM_RIGHTINDENT;
        if (f.offset != first.offset) out->dwMask &= ~PFM_OFFSET;
        if (f.alignment != first.alignment) out->dwMask &= ~PFM_ALIGNMENT;
    }
    return static_cast<LRESULT>(out->dwMask);
}

// Edits every paragraph the selection touches; PFM_OFFSETINDENT adds dxStartIndent to the current
// indent, otherwise PFM_STARTINDENT replaces it.
LRESULT SetParaFormat(HWND hwnd, RichState& s, const PARAFORMAT* in)
{
    if (!in || in->cbSize < sizeof(PARAFORMAT))
        return FALSE;
    const DWORD m = in->dwMask;
    auto edit = [&](ParaFormat& f) {
        if (m & PFM_NUMBERING)
            f.bullet = in->wNumbering == PFN_BULLET;
        if (m & PFM_OFFSETINDENT)
            f.startIndent += in->dxStartIndent;
        else if (m & PFM_STARTINDENT)
            f.startIndent = in->dxStartIndent;
        if (m & PFM_RIGHTINDENT)
            f.rightIndent = in->dxRightIndent;
        if (m & PFM_OFFSET)
            f.offset = in->dxOffset;
        // Alignment values outside PFA_LEFT..PFA_JUSTIFY are ignored.
        if ((m & PFM_ALIGNMENT) && in->wAlignment >= PFA_LEFT && in->wAlignment <= PFA_JUSTIFY)
            f.alignment = static_cast<richtext::Align>(in->wAlignment);
        // Indents are held to plus or minus 22 inches at 1440 twips each, which is 31680.
        const int bound = 1440 * 22;
        f.startIndent = std::clamp(f.startIndent, -bound, bound);
        f.rightIndent = std::clamp(f.rightIndent, -bound, bound);
        f.offset = std::clamp(f.offset, -bound, bound);
    };
    const std::optional<int> keep = s.pending;
    Change change = s.doc.EditParagraphs(std::min(s.anchor, s.caret), std::max(s.anchor, s.caret), edit);
    Record(s, std::move(change), s.anchor, s.caret, false, true);
    s.modified = true;
    Refresh(hwnd, s, false);
    s.pending = keep;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Printing

struct PrintDevice {
    std::unique_ptr<richtext::Device> device;
    HDC dc = nullptr;
};

// Lays the text out from chrg.cpMin on the target DC at its own dpi, with rc converted from twips
// to pixels, and draws lines when render is set. Returns the first position that did not fit and
// sets rc.bottom to the height used.
LRESULT FormatRange(RichState& s, BOOL render, FORMATRANGE* range)
{
    if (!range)
        return 0;  // the cache of the last page is freed: there is none to keep here
    HDC dc = range->hdc ? range->hdc : range->hdcTarget;
    if (!dc)
        return 0;
    const int dpiX = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSX));
    const int dpiY = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSY));
    richtext::Device device(dc, dpiX, dpiY);
    device.SetDefaultFace(s.device->DefaultFace());
    const RECT rc = range->rc;
    // Twips to device pixels: at 600 dpi, a left of 1440 twips is 600 px.
    const int left = MulDiv(rc.left, dpiX, 1440);
    const int top = MulDiv(rc.top, dpiY, 1440);
    const int width = std::max(1, MulDiv(rc.right - rc.left, dpiX, 1440));
    const int bottom = MulDiv(rc.bottom, dpiY, 1440);
    const int length = s.doc.Length();
    int from = std::clamp(static_cast<int>(range->chrg.cpMin), 0, length);
    // A cpMax below 0 means the end of the text.
    const int to = range->chrg.cpMax < 0 ? length : std::clamp(static_cast<int>(range->chrg.cpMax), from, length);
    // An empty range returns at once, except in an empty document, where the single empty line is
    // still laid out.
    if (from >= to && length > 0)
        return to;
    int y = top;
    Place place = s.doc.Locate(from);
    int next = from;
    bool any = false;
    for (int p = place.para; p < s.doc.ParagraphCount(); ++p) {
        const Paragraph& para = s.doc.At(p);
        // Each paragraph is laid out again for the page width, without URL detection, and the
        // window's cached layouts are left alone.
        const richtext::ParaLayout layout = richtext::LayoutParagraph(para, s.doc.Formats(), device, width, false);
        const int start = s.doc.Start(p);
        for (size_t l = 0; l < layout.lines.size(); ++l) {
            const richtext::LineBox& box = layout.lines[l];
            // Lines ending before from are skipped, but an empty line starting exactly at from is
            // kept.
            if (start + box.start + box.length < from && !(box.length == 0 && start + box.start == from))
                continue;
            // The first line at or after to ends the range, but only once a line was placed, so a
            // call always places at least one line.
            if (start + box.start >= to && any)
                return start + box.start;
            // A line that would cross the bottom ends the page unless nothing was placed yet, so a
            // line taller than the page still prints alone.
            if (y + box.height > bottom && any) {
                range->rc.bottom = MulDiv(y, 1440, dpiY);
                return std::max(next, start + box.start);
            }
            if (render)
                richtext::DrawLine(para, layout, static_cast<int>(l), s.doc.Formats(), device, left, y, -1, -1,
                                   richtext::DrawColours{});
            y += box.height;
            any = true;
            // The position after the line, counting the paragraph mark after a paragraph's last
            // line: a last line from 20 of length 5 gives 26.
            next = start + box.start + box.length + (l + 1 == layout.lines.size() ? 1 : 0);
        }
    }
    range->rc.bottom = MulDiv(y, 1440, dpiY);
    // The last paragraph has no mark, so next can reach length + 1; it is held to length.
    return std::min(next, length);
}

// ---------------------------------------------------------------------------------------------
// Painting

void Paint(HWND hwnd, RichState& s, HDC dc)
{
    // Fills the client area with the background, clips to the text area and draws only the lines
    // inside it, stepping past paragraphs above the view by their cached heights.
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const COLORREF back = s.background != CLR_INVALID ? s.background : ::GetSysColor(COLOR_WINDOW);
    classic::Fill(dc, client, back);
    const RECT area = TextArea(hwnd);
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    richtext::Device& device = *s.device;
    richtext::DrawColours colours;
    colours.text = ::GetSysColor(COLOR_WINDOWTEXT);
    colours.background = back;
    colours.selection = ::GetSysColor(COLOR_HIGHLIGHT);
    colours.selectionText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    const int from = std::min(s.anchor, s.caret);
    const int to = std::max(s.anchor, s.caret);
    // The selection shows while the window has focus, and also without focus unless
    // EM_HIDESELECTION hid it.
    const bool showSelection = from != to && (s.focused || !s.hideSelection);
    // The window's device measures with its own DC; drawing goes to the paint DC.
    richtext::Device paintDevice(dc, ::GetDeviceCaps(s.measureDc, LOGPIXELSX), ::GetDeviceCaps(s.measureDc, LOGPIXELSY));
    paintDevice.SetDefaultFace(device.DefaultFace());
    int y = area.top - s.scrollY;
    const int count = s.doc.ParagraphCount();
    for (int p = 0; p < count && y < area.bottom; ++p) {
        const richtext::ParaLayout& layout = LayoutOf(hwnd, s, p);
        if (y + layout.height <= area.top) {
            y += layout.height;
            continue;
        }
        const Paragraph& para = s.doc.At(p);
        const int start = s.doc.Start(p);
        // Selection ends relative to this paragraph, or -1 when none shows: a selection of 10..30
        // in a paragraph starting at 25 gives -15..5.
        const int selFrom = showSelection ? from - start : -1;
        const int selTo = showSelection ? to - start : -1;
        for (size_t l = 0; l < layout.lines.size(); ++l) {
            const richtext::LineBox& box = layout.lines[l];
            if (y + box.height > area.top && y < area.bottom) {
                // Draw with the paint DC while keeping the widths measured on the window's device.
                richtext::DrawLine(para, layout, static_cast<int>(l), s.doc.Formats(), paintDevice,
                                   area.left - s.scrollX, y, selFrom, selTo, colours);
                // A selected paragraph mark shows as a small block after the line.
                if (showSelection && l + 1 == layout.lines.size() && p + 1 < count && selFrom <= para.Length() &&
                    selTo > para.Length()) {
                    // The mark's block starts where the line's width ends, measured from its
                    // aligned left edge.
                    const int x = area.left - s.scrollX +
                                  richtext::LineLeft(para, layout, static_cast<int>(l), device, layout.width) + box.width;
                    classic::Fill(dc, RECT{x, y, x + 4, y + box.height}, colours.selection);
                }
            }
            y += box.height;
        }
    }
    ::RestoreDC(dc, saved);
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

bool Control()
{
    // The high bit of GetKeyState is set while the key is down.
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool Shift()
{
    return (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

// Deletes the selection or, when it is empty, the range from the caret to other (the next or
// previous character or word); nothing happens when other equals the caret, as at either end of
// the text.
void DeleteSelectionOr(HWND hwnd, RichState& s, int other)
{
    if (s.anchor == s.caret) {
        s.anchor = other;
        if (s.anchor == s.caret)
            return;
    }
    ReplaceSelectionText(hwnd, s, u"", true);
}

// Moves the caret to the clamped target, taking the anchor along unless extending. An unchanged
// selection only refreshes, which still scrolls to the caret, and sends no EN_SELCHANGE.
// keepColumn keeps caretX for up, down and page moves.
void MoveTo(HWND hwnd, RichState& s, int to, bool extend, bool keepColumn = false)
{
    const int column = s.caretX;
    to = Clamp(s, to);
    const int anchor = extend ? s.anchor : to;
    if (anchor == s.anchor && to == s.caret) {
        Refresh(hwnd, s);
        return;
    }
    s.anchor = anchor;
    s.caret = to;
    s.pending.reset();
    s.lastWasTyping = false;
    s.caretX = keepColumn ? column : -1;
    Refresh(hwnd, s);
    SelectionChanged(hwnd, s);
}

// Start or end of the caret's visual line; at the end of a wrapped line it steps back over one
// trailing space, so End stops before the break rather than at the start of the next line.
int LineStartOrEnd(HWND hwnd, RichState& s, int pos, bool end)
{
    const Place place = s.doc.Locate(pos);
    const richtext::ParaLayout& layout = LayoutOf(hwnd, s, place.para);
    const int line = LineOf(layout, place.offset);
    const richtext::LineBox& box = layout.lines[static_cast<size_t>(line)];
    const int start = s.doc.Start(place.para);
    if (!end)
        return start + box.start;
    int e = box.start + box.length;
    if (line + 1 < static_cast<int>(layout.lines.size()) && e > box.start && s.doc.At(place.para).text[static_cast<size_t>(e) - 1] == u' ')
        --e;
    return start + e;
}

// Moves one line up or down at the remembered column by hit-testing a point just above or just
// below the caret's line; above the top it goes to 0, below the bottom to the end.
void VerticalMove(HWND hwnd, RichState& s, int lines, bool extend)
{
    const CaretBox box = BoxAt(hwnd, s, s.caret);
    if (s.caretX < 0)
        s.caretX = box.x;
    // A caret box at y 40 with height 16 tests y 39 going up and y 56 going down.
    const int y = lines < 0 ? box.y - 1 : box.y + box.height;
    if (y < 0) {
        MoveTo(hwnd, s, 0, extend, true);
        return;
    }
    if (y >= DocumentHeight(hwnd, s)) {
        MoveTo(hwnd, s, s.doc.Length(), extend, true);
        return;
    }
    MoveTo(hwnd, s, PositionAt(hwnd, s, s.caretX, y), extend, true);
}

// Scrolls by a page (the view less 10 px) and moves the caret the same distance at the remembered
// column; Refresh clamps the scroll afterwards.
void PageMove(HWND hwnd, RichState& s, int direction, bool extend)
{
    const RECT area = TextArea(hwnd);
    const int page = std::max(1, static_cast<int>(area.bottom - area.top) - 10);
    const CaretBox box = BoxAt(hwnd, s, s.caret);
    if (s.caretX < 0)
        s.caretX = box.x;
    s.scrollY += direction * page;
    const int y = std::clamp(box.y + direction * page, 0, std::max(0, DocumentHeight(hwnd, s) - 1));
    MoveTo(hwnd, s, PositionAt(hwnd, s, s.caretX, y), extend, true);
}

// Handles navigation and editing keys first, then the letter shortcuts while Ctrl is held.
void KeyDown(HWND hwnd, RichState& s, WPARAM key)
{
    const bool shift = Shift();
    const bool ctrl = Control();
    switch (key) {
    case VK_LEFT:
        // Left or Right without Shift on a selection collapses it to that side instead of moving.
        if (!shift && s.anchor != s.caret)
            MoveTo(hwnd, s, std::min(s.anchor, s.caret), false);
        else
            MoveTo(hwnd, s, ctrl ? WordLeft(s, s.caret) : PrevPosition(s, s.caret), shift);
        return;
    case VK_RIGHT:
        if (!shift && s.anchor != s.caret)
            MoveTo(hwnd, s, std::max(s.anchor, s.caret), false);
        else
            MoveTo(hwnd, s, ctrl ? WordRight(s, s.caret) : NextPosition(s, s.caret), shift);
        return;
    case VK_UP:
        VerticalMove(hwnd, s, -1, shift);
        return;
    case VK_DOWN:
        VerticalMove(hwnd, s, 1, shift);
        return;
    case VK_HOME:
        MoveTo(hwnd, s, ctrl ? 0 : LineStartOrEnd(hwnd, s, s.caret, false), shift);
        return;
    case VK_END:
        MoveTo(hwnd, s, ctrl ? s.doc.Length() : LineStartOrEnd(hwnd, s, s.caret, true), shift);
        return;
    case VK_PRIOR:
        PageMove(hwnd, s, -1, shift);
        return;
    case VK_NEXT:
        PageMove(hwnd, s, 1, shift);
        return;
    case VK_DELETE:
        if (s.readOnly)
            return;
        // Shift+Delete on a selection cuts it; the text is deleted only when the copy succeeded.
        if (shift && s.anchor != s.caret) {
            if (Copy(hwnd, s))
                ReplaceSelectionText(hwnd, s, u"", true);
            return;
        }
        DeleteSelectionOr(hwnd, s, ctrl ? WordRight(s, s.caret) : NextPosition(s, s.caret));
        return;
    case VK_BACK:
        if (!s.readOnly)
            DeleteSelectionOr(hwnd, s, ctrl ? WordLeft(s, s.caret) : PrevPosition(s, s.caret));
        return;
    // Ctrl+Insert copies and Shift+Insert pastes.
    case VK_INSERT:
        if (ctrl)
            Copy(hwnd, s);
        else if (shift)
            Paste(hwnd, s, 0);
        return;
    default:
        break;
    }
    if (!ctrl)
        return;
    switch (key) {
    case 'A':
        SetSelection(hwnd, s, 0, s.doc.Length());
        return;
    case 'C':
        Copy(hwnd, s);
        return;
    case 'X':
        if (!s.readOnly && Copy(hwnd, s))
            ReplaceSelectionText(hwnd, s, u"", true);
        return;
    case 'V':
        Paste(hwnd, s, 0);
        return;
    case 'Z':
        Undo(hwnd, s);
        return;
    case 'Y':
        Redo(hwnd, s);
        return;
    default:
        return;
    }
}

// Typing is refused in a read-only control. Every text except Enter counts as typing and may fold
// into the step before it; Enter always starts a new undo step.
void TypeCharacter(HWND hwnd, RichState& s, std::u16string_view text)
{
    if (s.readOnly || text.empty())
        return;
    ReplaceSelectionText(hwnd, s, text, true, text != u"\r");
}

// Turns WM_CHAR bytes into text: a lead byte waits in pendingLead and is converted together with
// the next byte; Enter is typed only in a multiline control, Tab always, other control codes
// never.
void Character(HWND hwnd, RichState& s, WPARAM wParam)
{
    const auto byte = static_cast<unsigned char>(wParam & 0xFF);
    if (s.pendingLead) {
        const char pair[2] = {s.pendingLead, static_cast<char>(byte)};
        s.pendingLead = 0;
        TypeCharacter(hwnd, s, codepage::ToUtf16(std::string_view(pair, 2), CP_GBK));
        return;
    }
    if (IsGbkLeadByte(byte)) {
        s.pendingLead = static_cast<char>(byte);
        return;
    }
    if (byte == '\r' || byte == '\n') {
        if (Style(hwnd) & ES_MULTILINE)
            TypeCharacter(hwnd, s, u"\r");
        return;
    }
    if (byte == '\t') {
        TypeCharacter(hwnd, s, u"\t");
        return;
    }
    if (byte < 0x20 || byte == 0x7F)
        return;  // control keys come as WM_KEYDOWN
    if (byte < 0x80) {
        const char16_t ch = byte;
        TypeCharacter(hwnd, s, std::u16string_view(&ch, 1));
        return;
    }
    // A single byte above ASCII is a character of the code page (0x80 is its euro sign), not
    // of Latin-1; a byte that is none is dropped.
    const char single = static_cast<char>(byte);
    const std::u16string wide = codepage::ToUtf16(std::string_view(&single, 1), CP_GBK);
    if (wide.size() == 1 && wide[0] != u'\uFFFD')
        TypeCharacter(hwnd, s, wide);
}

// Finds the link under pos, first among the URLs the layout detected, then among runs with the
// link effect, and sets range to the whole link; a position at or past the paragraph's end is
// never on a link.
bool LinkAt(HWND hwnd, RichState& s, int pos, CHARRANGE& range)
{
    const Place place = s.doc.Locate(pos);
    const Paragraph& para = s.doc.At(place.para);
    if (place.offset >= para.Length())
        return false;
    const int start = s.doc.Start(place.para);
    const richtext::ParaLayout& layout = LayoutOf(hwnd, s, place.para);
    for (const auto& [from, to] : layout.urls)
        if (place.offset >= from && place.offset < to) {
            range.cpMin = start + from;
            range.cpMax = start + to;
            return true;
        }
    int at = 0;
    for (const richtext::Run& run : para.runs) {
        if (place.offset >= at && place.offset < at + run.length && s.doc.Formats().At(run.format).link) {
            range.cpMin = start + at;
            range.cpMax = start + at + run.length;
            return true;
        }
        at += run.length;
    }
    return false;
}

// Sends EN_LINK for a mouse message over link text; true when the parent swallowed it.
bool LinkNotify(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam, int pos)
{
    // Nothing is sent unless ENM_LINK is in the event mask.
    if (!(s.eventMask & ENM_LINK))
        return false;
    ENLINK link;
    if (!LinkAt(hwnd, s, pos, link.chrg))
        return false;
    link.msg = message;
    link.wParam = wParam;
    link.lParam = lParam;
    return SendNotify(hwnd, link.nmhdr, EN_LINK) != 0;
}

// Client coordinates to a document position, taking off the text area offset and adding the
// scrolling.
int PointToPosition(HWND hwnd, RichState& s, LPARAM lParam)
{
    const RECT area = TextArea(hwnd);
    return PositionAt(hwnd, s, GET_X_LPARAM(lParam) - area.left + s.scrollX, GET_Y_LPARAM(lParam) - area.top + s.scrollY);
}

// Handles a scroll bar request for one axis: 16 px per line and a view per page; SB_BOTTOM sets a
// large value that Refresh clamps to the end.
void Scroll(HWND hwnd, RichState& s, int bar, WPARAM wParam)
{
    const RECT area = TextArea(hwnd);
    const int page = bar == SB_VERT ? area.bottom - area.top : area.right - area.left;
    int& pos = bar == SB_VERT ? s.scrollY : s.scrollX;
    const int line = 16;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = INT_MAX / 2; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        ::GetScrollInfo(hwnd, bar, &info);
        // Both tracking and release take the thumb position from nTrackPos.
        pos = info.nTrackPos;
        break;
    }
    default: return;
    }
    pos = std::max(0, pos);
    Refresh(hwnd, s, false);
}

// ---------------------------------------------------------------------------------------------
// Text messages

std::string AllText(RichState& s)
{
    // The text as WM_GETTEXT gives it: paragraph marks as CR LF, in the code page.
    return Crlf(s.doc.Text(0, s.doc.Length()));
}

// Replaces everything, as RTF when the bytes look like RTF, else as plain text in the old first
// format; history is cleared and the text counts as unmodified.
void SetText(HWND hwnd, RichState& s, const char* text)
{
    const std::string bytes = text ? text : "";
    if (richtext::LooksLikeRtf(bytes)) {
        Document fragment = richtext::ReadRtf(bytes, s.doc.SharedFormats());
        s.doc.Clear();
        s.doc.Replace(0, 0, fragment);
    } else {
        // The first format is kept across Clear, so plain text keeps the font of the text it
        // replaces.
        const int format = s.doc.FormatAt(0);
        s.doc.Clear();
        std::vector<Paragraph> paras = {s.doc.At(0)};
        paras.front().runs.front().format = format;
        s.doc.ReplaceParagraphs(0, 1, std::move(paras));
        s.doc.InsertText(0, 0, codepage::ToUtf16(bytes, CP_GBK), format);
    }
    s.anchor = s.caret = 0;
    s.scrollX = s.scrollY = 0;
    s.undo.clear();
    s.redo.clear();
    s.pending.reset();
    s.modified = false;
    Refresh(hwnd, s, false);
}

// Keeps the handle for WM_GETFONT and, when the handle describes a font, applies its face, size,
// weight, italic and charset to all the text.
void SetDefaultFont(HWND hwnd, RichState& s, HFONT font)
{
    s.font = font;
    LOGFONT log{};
    if (!font || !::GetObject(font, sizeof log, &log))
        return;
    const int dpi = std::max(1, ::GetDeviceCaps(s.measureDc, LOGPIXELSY));
    // A negative lfHeight is the character height and a positive one a cell height, taken at 4/5:
    // at 96 dpi, -16 gives 240 twips and 20 gives 300 * 4 / 5 = 240.
    const int twips = log.lfHeight < 0 ? MulDiv(-log.lfHeight, 1440, dpi) : MulDiv(log.lfHeight, 1440, dpi) * 4 / 5;
    auto edit = [&](CharFormat& f) {
        f.face.assign(log.lfFaceName, strnlen(log.lfFaceName, sizeof log.lfFaceName));
        f.sizeTwips = std::clamp(twips, 20, 32760);
        f.bold = log.lfWeight >= FW_BOLD;
        f.italic = log.lfItalic;
        // A charset of 0 is replaced by kGbkCharset.
        f.charset = log.lfCharSet ? log.lfCharSet : richtext::kGbkCharset;
    };
    s.doc.EditCharacters(0, s.doc.Length(), edit);
    // An empty document has no characters to edit, so its empty run gets the format directly.
    if (s.doc.Length() == 0) {
        CharFormat f = s.doc.Formats().At(s.doc.At(0).runs.front().format);
        edit(f);
        std::vector<Paragraph> paras = {s.doc.At(0)};
        paras.front().runs.front().format = s.doc.Formats().Intern(f);
        s.doc.ReplaceParagraphs(0, 1, std::move(paras));
    }
    s.device->Forget();
    Refresh(hwnd, s, false);
}

// ---------------------------------------------------------------------------------------------
// The procedure

LRESULT RichCreate(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Window text given at creation becomes the content; the scroll bars are set even when there
    // is none.
    auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
    if (create && create->lpszName && *create->lpszName)
        SetText(hwnd, s, create->lpszName);
    UpdateScrollBars(hwnd, s);
    return 0;
}

// A multiline control takes all keys in a dialog except Enter (unless ES_WANTRETURN), Escape and
// Tab, which the dialog keeps.
LRESULT RichGetDlgCode(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (Style(hwnd) & ES_MULTILINE) {
        code |= DLGC_WANTALLKEYS;
        auto* msg = reinterpret_cast<MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN &&
            ((msg->wParam == VK_RETURN && !(Style(hwnd) & ES_WANTRETURN)) || msg->wParam == VK_ESCAPE ||
             msg->wParam == VK_TAB))
            code &= ~DLGC_WANTALLKEYS;
    }
    return code;
}

LRESULT RichImeChar(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A whole character from the input method: one or two code page 936 bytes.
    const char lead = static_cast<char>((wParam >> 8) & 0xFF);
    const char trail = static_cast<char>(wParam & 0xFF);
    const std::string bytes = lead ? std::string{lead, trail} : std::string(1, trail);
    // A half-received WM_CHAR pair is dropped when a whole character arrives.
    s.pendingLead = 0;
    TypeCharacter(hwnd, s, codepage::ToUtf16(bytes, CP_GBK));
    return 0;
}

// A click on a link goes to the parent first, and if the parent swallows it the caret stays.
// Otherwise the window takes focus and capture; a double click selects the word, and Shift extends
// the selection.
LRESULT RichButtonDown(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int pos = PointToPosition(hwnd, s, lParam);
    if (LinkNotify(hwnd, s, message, wParam, lParam, pos))
        return 0;
    ::SetFocus(hwnd);
    ::SetCapture(hwnd);
    s.tracking = true;
    if (message == WM_LBUTTONDBLCLK)
        SetSelection(hwnd, s, WordLeft(s, pos), WordRight(s, pos));
    else
        MoveTo(hwnd, s, pos, (wParam & MK_SHIFT) != 0);
    return 0;
}

// While dragging, the selection extends to the mouse; otherwise moves over links send EN_LINK.
LRESULT RichMouseMove(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int pos = PointToPosition(hwnd, s, lParam);
    if (s.tracking) {
        MoveTo(hwnd, s, pos, true);
        return 0;
    }
    LinkNotify(hwnd, s, message, wParam, lParam, pos);
    return 0;
}

LRESULT RichButtonUp(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (s.tracking) {
        s.tracking = false;
        ::ReleaseCapture();
    }
    LinkNotify(hwnd, s, message, wParam, lParam, PointToPosition(hwnd, s, lParam));
    return 0;
}

// Shows a hand over link text and the I-beam elsewhere, reading the cursor's current position;
// returning TRUE keeps the default cursor from being set.
LRESULT RichSetCursor(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(hwnd, &p);
    CHARRANGE range;
    const bool link = LinkAt(hwnd, s, PointToPosition(hwnd, s, MAKELPARAM(p.x, p.y)), range);
    ::SetCursor(::LoadCursor(nullptr, link ? IDC_HAND : IDC_IBEAM));
    return TRUE;
}

// Copies at most wParam - 1 bytes plus a terminator and returns the count without it.
LRESULT RichGetText(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!lParam || wParam == 0)
        return 0;
    const std::string text = AllText(s);
    size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
    // When the cut falls right after a lead byte, the text is walked by characters from the start;
    // if the last character crosses n, n drops to its start. A single byte then a pair with wParam
    // 3 (n 2) walks to 3, so n becomes 1.
    if (n > 0 && n < text.size() && IsGbkLeadByte(static_cast<unsigned char>(text[n - 1]))) {
        size_t at = 0;  // never cut a double-byte character in two
        while (at < n)
            at += IsGbkLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
        if (at > n)
            n = at - 2;
    }
    std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
    reinterpret_cast<char*>(lParam)[n] = 0;
    return static_cast<LRESULT>(n);
}

// Format 0 asks whether plain text or RTF is on the clipboard.
LRESULT RichCanPaste(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT format = static_cast<UINT>(wParam);
    if (s.readOnly)
        return FALSE;
    if (format)
        return ::IsClipboardFormatAvailable(format);
    return ::IsClipboardFormatAvailable(CF_TEXT) || ::IsClipboardFormatAvailable(RtfFormat());
}

// Writes the full positions through whichever pointers are given; the return value packs both in
// 16 bits each, capped at 0xFFFF.
LRESULT RichGetSel(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto from = static_cast<DWORD>(std::min(s.anchor, s.caret));
    const auto to = static_cast<DWORD>(std::max(s.anchor, s.caret));
    if (wParam)
        *reinterpret_cast<DWORD*>(wParam) = from;
    if (lParam)
        *reinterpret_cast<DWORD*>(lParam) = to;
    return static_cast<LRESULT>(MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF)));
}

LRESULT RichExGetSel(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) {
        range->cpMin = std::min(s.anchor, s.caret);
        range->cpMax = std::max(s.anchor, s.caret);
    }
    return 0;
}

// 0 to -1 selects everything, a from of -1 collapses the selection to its start, and any other
// negative to runs to the end. from becomes the anchor and to the caret, so from above to selects
// backwards.
LRESULT RichSetSel(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    int from = 0;
    int to = 0;
    if (message == EM_SETSEL) {
        from = static_cast<int>(wParam);
        to = static_cast<int>(lParam);
    } else if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) {
        from = static_cast<int>(range->cpMin);
        to = static_cast<int>(range->cpMax);
    }
    if (from == 0 && to == -1)
        to = s.doc.Length();
    else if (from == -1)
        from = to = std::min(s.anchor, s.caret);
    else if (to < 0)
        to = s.doc.Length();
    SetSelection(hwnd, s, from, to);
    return std::max(s.anchor, s.caret);
}

// A cpMax below 0 means the end, and a reversed range gives empty text; the buffer has to hold the
// text and its terminator.
LRESULT RichGetTextRange(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* range = reinterpret_cast<TEXTRANGEA*>(lParam);
    if (!range || !range->lpstrText)
        return 0;
    const int from = Clamp(s, range->chrg.cpMin);
    const int to = range->chrg.cpMax < 0 ? s.doc.Length() : Clamp(s, range->chrg.cpMax);
    const std::string text = codepage::FromUtf16(s.doc.Text(from, std::max(from, to)), CP_GBK);
    std::memcpy(range->lpstrText, text.c_str(), text.size() + 1);
    return static_cast<LRESULT>(text.size());
}

// Counts the visual lines of every paragraph before the position's, plus its line inside its own
// paragraph; a negative position means the caret. EM_EXLINEFROMCHAR takes the position in lParam.
LRESULT RichLineFromChar(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int pos = static_cast<int>(message == EM_EXLINEFROMCHAR ? lParam : wParam) < 0
                        ? s.caret
                        : Clamp(s, static_cast<int>(message == EM_EXLINEFROMCHAR ? lParam : wParam));
    const Place place = s.doc.Locate(pos);
    int lines = 0;
    for (int p = 0; p < place.para; ++p)
        lines += static_cast<int>(LayoutOf(hwnd, s, p).lines.size());
    return lines + LineOf(LayoutOf(hwnd, s, place.para), place.offset);
}

// Finds the start of visual line wParam by subtracting each paragraph's line count, and returns -1
// past the last line; a negative line means the caret's line, found by sending EM_LINEFROMCHAR
// with -1.
LRESULT RichLineIndex(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    int line = static_cast<int>(wParam);
    if (line < 0)
        return ::SendMessage(hwnd, EM_LINEINDEX, static_cast<WPARAM>(::SendMessage(hwnd, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)), 0);
    for (int p = 0; p < s.doc.ParagraphCount(); ++p) {
        const richtext::ParaLayout& layout = LayoutOf(hwnd, s, p);
        if (line < static_cast<int>(layout.lines.size()))
            return s.doc.Start(p) + layout.lines[static_cast<size_t>(line)].start;
        line -= static_cast<int>(layout.lines.size());
    }
    return -1;
}

// The first line whose bottom lies below scrollY; when scrolled past all of them, the last line.
LRESULT RichFirstVisibleLine(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    int y = 0;
    int lines = 0;
    for (int p = 0; p < s.doc.ParagraphCount(); ++p)
        for (const richtext::LineBox& box : LayoutOf(hwnd, s, p).lines) {
            if (y + box.height > s.scrollY)
                return lines;
            y += box.height;
            ++lines;
        }
    return std::max(0, lines - 1);
}

// A measuring call (wParam 0) keeps its range for EM_DISPLAYBAND; a rendering call or a null range
// drops it.
LRESULT RichFormatRange(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* range = reinterpret_cast<FORMATRANGE*>(lParam);
    s.band.reset();
    if (range && !wParam)
        s.band = *range;  // measured only: EM_DISPLAYBAND draws it
    return FormatRange(s, static_cast<BOOL>(wParam), range);
}

LRESULT RichDisplayBand(HWND hwnd, RichState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without an earlier measuring call there is nothing to draw.
    if (!s.band)
        return FALSE;
    FORMATRANGE band = *s.band;  // the band measured last; its rectangle is the one given then
    FormatRange(s, TRUE, &band);
    return TRUE;
}

// Makes the state and the measuring DC at WM_NCCREATE and frees them at WM_NCDESTROY; between
// these, the parent may filter mouse and key messages before any handler sees them.
LRESULT RichEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        RichState& s = g_states.Create(hwnd);
        // A memory DC compatible with the screen, so layout measures at the screen's dpi.
        s.measureDc = ::CreateCompatibleDC(nullptr);
        s.device = std::make_unique<richtext::Device>(s.measureDc, ::GetDeviceCaps(s.measureDc, LOGPIXELSX),
                                                      ::GetDeviceCaps(s.measureDc, LOGPIXELSY));
        s.device->SetDefaultFace(DefaultFace());
        s.readOnly = (Style(hwnd) & ES_READONLY) != 0;
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    RichState* state = g_states.Get(hwnd);
    if (!state)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    RichState& s = *state;
    if (message == WM_NCDESTROY) {
        // The device is released before the DC it measures on.
        s.device.reset();
        ::DeleteDC(s.measureDc);
        g_states.Erase(hwnd);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (Filtered(hwnd, s, message, wParam, lParam))
        return 0;
    switch (message) {
    case WM_CREATE:
        return RichCreate(hwnd, s, message, wParam, lParam);
    case WM_PAINT:
        return PaintOrPrint(hwnd, wParam, [&](HDC dc) { Paint(hwnd, s, dc); });
    case WM_PRINTCLIENT:
        Paint(hwnd, s, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SIZE:
        // On resize the caret is scrolled into view only while the window has focus.
        Refresh(hwnd, s, s.focused);
        return 0;
    case WM_GETDLGCODE:
        return RichGetDlgCode(hwnd, s, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return EditFocusChanged(hwnd, message, s.focused, FALSE, [&] { PlaceCaret(hwnd, s); });
    case WM_SETFONT:
        SetDefaultFont(hwnd, s, reinterpret_cast<HFONT>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_KEYDOWN:
        KeyDown(hwnd, s, wParam);
        return 0;
    case WM_CHAR:
        Character(hwnd, s, wParam);
        return 0;
    case WM_IME_CHAR:
        return RichImeChar(hwnd, s, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return RichButtonDown(hwnd, s, message, wParam, lParam);
    case WM_MOUSEMOVE:
        return RichMouseMove(hwnd, s, message, wParam, lParam);
    case WM_LBUTTONUP:
        return RichButtonUp(hwnd, s, message, wParam, lParam);
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (LinkNotify(hwnd, s, message, wParam, lParam, PointToPosition(hwnd, s, lParam)))
            return 0;
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETCURSOR:
        return RichSetCursor(hwnd, s, message, wParam, lParam);
    case WM_MOUSEWHEEL:
        // Each wheel notch of 120 scrolls 48 px.
        s.scrollY = std::max(0, s.scrollY - GET_WHEEL_DELTA_WPARAM(wParam) * 48 / 120);
        Refresh(hwnd, s, false);
        return 0;
    case WM_VSCROLL:
        Scroll(hwnd, s, SB_VERT, wParam);
        return 0;
    case WM_HSCROLL:
        Scroll(hwnd, s, SB_HORZ, wParam);
        return 0;
    case WM_SETTEXT:
        SetText(hwnd, s, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return RichGetText(hwnd, s, message, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(AllText(s).size());
    case WM_COPY:
        Copy(hwnd, s);
        return 0;
    case WM_CUT:
        if (!s.readOnly && Copy(hwnd, s))
            ReplaceSelectionText(hwnd, s, u"", true);
        return 0;
    case WM_PASTE:
        Paste(hwnd, s, 0);
        return 0;
    case EM_PASTESPECIAL:
        Paste(hwnd, s, static_cast<UINT>(wParam));
        return 0;
    case EM_CANPASTE:
        return RichCanPaste(hwnd, s, message, wParam, lParam);
    case WM_CLEAR:
        if (!s.readOnly && s.anchor != s.caret)
            ReplaceSelectionText(hwnd, s, u"", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return Undo(hwnd, s);
    case EM_REDO:
        return Redo(hwnd, s);
    case EM_CANUNDO:
        return !s.undo.empty() && !s.readOnly;
    case EM_CANREDO:
        return !s.redo.empty() && !s.readOnly;
    case EM_EMPTYUNDOBUFFER:
        s.undo.clear();
        s.redo.clear();
        return 0;
    case EM_GETSEL:
        return RichGetSel(hwnd, s, message, wParam, lParam);
    case EM_EXGETSEL:
        return RichExGetSel(hwnd, s, message, wParam, lParam);
    case EM_SETSEL:
    case EM_EXSETSEL:
        return RichSetSel(hwnd, s, message, wParam, lParam);
    case EM_GETSELTEXT: {
        const std::string text = Crlf(s.doc.Text(std::min(s.anchor, s.caret), std::max(s.anchor, s.caret)));
        if (lParam)
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return static_cast<LRESULT>(text.size());
    }
    case EM_GETTEXTRANGE:
        return RichGetTextRange(hwnd, s, message, wParam, lParam);
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lParam);
        ReplaceSelectionText(hwnd, s, codepage::ToUtf16(text ? text : "", CP_GBK), wParam != 0);
        return 0;
    }
    case EM_EXLIMITTEXT:
        // A limit of 0 or less resets to 65536; larger values are capped at 0x7FFFFFFE.
        s.limit = lParam > 0 ? static_cast<int>(std::min<LPARAM>(lParam, 0x7FFFFFFE)) : 65536;
        return 0;
    case EM_LIMITTEXT:
        s.limit = wParam > 0 ? static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 65536;
        return 0;
    case EM_GETLIMITTEXT:
        return s.limit;
    case EM_SETREADONLY:
        // The style bit follows the flag, so Style() agrees with readOnly.
        s.readOnly = wParam != 0;
        ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>(s.readOnly ? (Style(hwnd) | ES_READONLY) : (Style(hwnd) & ~ES_READONLY)));
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    case EM_GETMODIFY:
        return s.modified;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_SCROLLCARET:
        Refresh(hwnd, s, true);
        return 0;
    case EM_HIDESELECTION:
        s.hideSelection = wParam != 0;
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = s.background == CLR_INVALID ? ::GetSysColor(COLOR_WINDOW) : s.background;
        // Nonzero wParam goes back to the system window colour; the old colour is returned either
        // way.
        s.background = wParam ? CLR_INVALID : static_cast<COLORREF>(lParam);
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    case EM_GETLINECOUNT: {
        int lines = 0;
        for (int p = 0; p < s.doc.ParagraphCount(); ++p)
            lines += static_cast<int>(LayoutOf(hwnd, s, p).lines.size());
        return lines;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR:
        return RichLineFromChar(hwnd, s, message, wParam, lParam);
    case EM_LINEINDEX:
        return RichLineIndex(hwnd, s, message, wParam, lParam);
    case EM_GETFIRSTVISIBLELINE:
        return RichFirstVisibleLine(hwnd, s, message, wParam, lParam);
    case EM_LINESCROLL:
        // Scrolls 16 px per line and 8 px per character column.
        s.scrollY = std::max(0, s.scrollY + static_cast<int>(lParam) * 16);
        s.scrollX = std::max(0, s.scrollX + static_cast<int>(wParam) * 8);
        Refresh(hwnd, s, false);
        return TRUE;
    case EM_STREAMIN:
        return StreamIn(hwnd, s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_GETOMITTEDPICTURES:
        return s.omittedPictures;
    case EM_STREAMOUT:
        return StreamOut(s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_GETCHARFORMAT:
        return GetCharFormat(s, wParam, reinterpret_cast<CHARFORMATA*>(lParam));
    case EM_SETCHARFORMAT:
        return SetCharFormat(hwnd, s, wParam, reinterpret_cast<const CHARFORMATA*>(lParam));
    case EM_GETPARAFORMAT:
        return GetParaFormat(s, reinterpret_cast<PARAFORMAT*>(lParam));
    case EM_SETPARAFORMAT:
        return SetParaFormat(hwnd, s, reinterpret_cast<const PARAFORMAT*>(lParam));
    case EM_SETEVENTMASK: {
        const DWORD old = s.eventMask;
        s.eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(s.eventMask);
    case EM_AUTOURLDETECT:
        s.autoUrl = wParam != 0;
        // Cached layouts hold the detected URLs, so they are dropped when detection changes.
        ForgetLayout(s);
        Refresh(hwnd, s, false);
        return 0;
    case EM_GETAUTOURLDETECT:
        return s.autoUrl;
    case EM_FORMATRANGE:
        return RichFormatRange(hwnd, s, message, wParam, lParam);
    case EM_DISPLAYBAND:
        return RichDisplayBand(hwnd, s, message, wParam, lParam);
    case EM_SETTARGETDEVICE:
        return TRUE;
    case WM_ENABLE:
        ::InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    default:
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

} // namespace controls::detail

namespace controls {

// CS_DBLCLKS makes the window receive WM_LBUTTONDBLCLK, which selects a word.
void RegisterRichEdit()
{
    detail::RegisterControlClass(RICHEDIT_CLASS, &detail::RichEditProc, CS_DBLCLKS);
}

} // namespace controls
