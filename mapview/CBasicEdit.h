#pragma once
// The small owner-drawn text editor the map view lays over a node, a free node, a relation
// line, a connection word or a memo to edit its text in place. Text is kept as lines of
// code-page bytes with, per line, its colour runs; every character is drawn in a fixed-width
// cell (a double-byte character in two). The editor grows with its content instead of
// scrolling, and tells its parent with WM_EDITOR_DONE (wParam 1 commit, 0 cancel) when the
// user ends the edit.
//
// Colour runs are written as the map's line-style strings: per line, 13-character runs
// "SSSEEE#RRGGBB" (first column, last column inclusive, colour), lines joined by "\n". Columns
// have three digits, so written columns never go beyond 999.
#include "platform/base/CString.h"
#include "controls/CAutoFont.h"
#include "platform/mfc/CWnd.h"

#include <string>
#include <vector>

// Sent (not posted) to the parent when the user commits (wParam 1) or cancels (wParam 0).
constexpr UINT WM_EDITOR_DONE = 0x8841;
// Notification codes in the high word of the WM_COMMAND the editor sends its parent.
constexpr UINT kEditorGotFocus = 0x100;
constexpr UINT kEditorLostFocus = 0x200;
constexpr UINT kEditorChanged = 0x300;

class CBasicEdit : public CWnd {
public:
    // A colour run of one line, both columns inclusive, in bytes.
    struct Run {
        int First = 0;
        int Last = -1;
        COLORREF Color = 0;
    };

    CBasicEdit(CWnd* parent, const RECT& rect, UINT id, int tabWidth, int fontSize, const CString& face, int flag);
    ~CBasicEdit() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id, int tabWidth, int fontSize, const CString& face, int flag);
    BOOL CreateWnd(DWORD style, CWnd* parent, const RECT& rect, UINT id, int fontSize, const CString& face);

    void UpdateFontMetrics();
    void WidenCharCell(int amount);

    void SetText(const CString& text);
    void SetLineStyles(const CString& styles);
    void PasteText(const CString& text);
    CString GetText() const;
    CString GetLineStyles() const;
    int GetLineLength(int line = -1) const;
    int GetLineCount() const { return static_cast<int>(Lines.size()); }
    void SetCaretPosition(int column, int line);
    void SetSelection(int startColumn, int startLine, int endColumn, int endLine);
    // Gives the selected characters (all of them when nothing is selected) the colour.
    void ColorSelection(COLORREF color);
    CString PadToTab(int column) const;

    // The line edits: each keeps LongestLine and, when asked, resizes the window.
    void InsertLine(int index, const std::string& text, bool resize);
    void ReplaceLine(int index, const std::string& text, bool resize);
    void RemoveLine(int index, bool resize);

    // The colour a column of a line is drawn in (outside every run: the default text colour).
    COLORREF ColorAt(int line, int column) const;
    const std::vector<Run>& RunsOf(int line) const { return LineStyles[static_cast<size_t>(line)]; }
    POINT Caret() const { return POINT{CaretColumn, CaretLine}; }
    POINT Anchor() const { return POINT{AnchorColumn, AnchorLine}; }
    bool Selected() const { return HasSelection != 0; }
    CString SelectedText() const;

    BOOL EnableWindow(BOOL enable = TRUE);

    // ---- fields ----------------------------------------------------------------------------
    int LongestLine = 0;
    int GrowBaseWidth = 0;
    std::vector<std::string> Lines{std::string()};
    std::vector<std::vector<Run>> LineStyles{std::vector<Run>()};
    int CharWidth = 10;
    int LineHeight = 10;
    int TabWidth = 4;
    HCURSOR Cursor = nullptr;
    CAutoFont Font;
    CRect WindowRect;
    int ScrollColumn = 0;
    int ScrollLine = 0;
    int AnchorColumn = 0;
    int AnchorLine = 0;
    int CaretColumn = 0;
    int CaretLine = 0;
    COLORREF Colors[5] = {0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0xFFFFFF, 0x800000};
    BYTE HasSelection = 0;
    BYTE Dragging = 0;
    BYTE CaretShown = 0;
    int ControlId = 0;
    BYTE ReadOnly = 0;
    int Flag = 0;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    UINT OnGetDlgCode();
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);

    DECLARE_MESSAGE_MAP()

private:
    bool IsLeadAt(int line, int column) const;
    int PrevCharColumn(int line, int column) const;
    int NextCharColumn(int line, int column) const;
    // Moves a column that falls inside a double-byte character behind it.
    int SnapColumn(int line, int column) const;
    void ClampPosition(int& column, int& line) const;
    void Ordered(int& c1, int& l1, int& c2, int& l2) const;
    void MoveCaret(int column, int line, bool extend);
    void DeleteSelection();
    void DeleteRange(int c1, int l1, int c2, int l2);
    void InsertBytes(const std::string& bytes);
    void SplitLine();
    void JoinWithNext(int line);
    void InsertTextAtCaret(const CString& text);
    void Changed();
    void ResizeToContent();
    void RecomputeLongest();
    void UpdateCaret();
    void CopyToClipboard() const;
    CString ClipboardText() const;
    POINT CellAt(CPoint point) const;
    void WordAt(int line, int column, int& first, int& last) const;
    int WordLeft(int line, int column) const;
    int WordRight(int line, int column) const;
    std::vector<Run> RunsForDisplay(int line) const;

    bool m_commitSent = false;
};
