#pragma once
// A list box of coloured lines. Every line starts with two colour characters (text colour
// index + 1, back colour index + 1, into a fixed table of sixteen colours) followed by its
// text. Lines may carry a record of their pane (a time, a kind and an item id): such lines
// show a time or marker column first, and a double click on them asks the request window to
// open the item or opens a one-line editor over a marker line. The list can copy, select all
// and clear from its context menu, and append every line to a log file.
#include "controls/CEditHelper.h"
#include "platform/mfc/CListBox.h"

#include <memory>
#include <unordered_map>

// The record a pane attaches to a line. Words 0-2 are not used by the panes.
struct XListLineRecord {
    enum Kind { Timed = 0, Marker = 1, Plain = 2 };
    int reserved[3] = {};
    int hour = 0;
    int minute = 0;
    int kind = Timed;
    int itemId = 0;
};

class CXListBox : public CListBox {
public:
    static constexpr int kColorCount = 16;
    // The request message (WM_FRAME_REQUEST of the main frame): wParam the code, lParam the
    // item id (code 1) or the edited text.
    static constexpr UINT kRequestMessage = 0x5B1;
    static constexpr UINT kCopy = 0xE122;
    static constexpr UINT kSelectAll = 0xE12A;
    static constexpr UINT kClear = 0xE120;
    static COLORREF ColorOf(int index);

    CXListBox();
    ~CXListBox() override;

    // Adds a line at the end; its index, or -1 (no window, or no room even after dropping the
    // oldest lines). A text colour index of 16 or more is 0; CR and LF become blanks.
    int AddLine(int textColor, int backColor, const char* text);
    // Attaches a pane's record to a line (the list owns a copy); false for a bad index.
    bool SetLineRecord(int index, const XListLineRecord& record);
    // The line's record, or null.
    const XListLineRecord* LineRecord(int index) const;
    // The line's text without its colour characters.
    CString GetLineText(int index) const;
    // Empties the list, its width measure and its horizontal extent.
    void ResetList();

    void SetColorCodes(bool on) { m_colorCodes = on; }
    void SetLogFile(const char* path) { m_logFile = path ? path : ""; }
    void SetContextMenuId(int id) { m_contextMenu = id; }
    // Where double clicks and edited marker lines are reported, and the code of the latter.
    void SetRequestTarget(HWND window, int code)
    {
        m_requestWindow = window;
        m_requestCode = code;
    }
    // The time column: its left margin and its text and back colours.
    void SetTimeColumn(int margin, COLORREF text, COLORREF back)
    {
        m_timeMargin = margin;
        m_timeText = text;
        m_timeBack = back;
    }
    int EditedLine() const { return m_editIndex; }
    CEditHelper& LineEditor() { return m_editor; }

    // The selected lines' texts as placed on the clipboard by Copy.
    CString SelectedText() const;
    void CopySelection();
    void SelectAll();
    // Opens the line editor over the focused line.
    bool BeginLineEdit(int index);

    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnContextMenu(CWnd* window, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnDestroy();
    LRESULT OnEndLineEdit(WPARAM commit, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void OnFontChanged();
    void AppendToLog(const CString& text) const;
    void FreeRecord(int index);
    void FreeAllRecords();
    int DropOldestLines();
    int TimeColumnWidth(CDC& dc) const;

    bool m_colorCodes = true;
    int m_widestLine = 0;
    int m_extent = 0;
    int m_tabSize = 8;
    int m_digitWidth = 7;
    int m_tabStops[100] = {};
    COLORREF m_selectionBack = 0xC8FFFF;
    int m_timeMargin = 5;
    COLORREF m_timeBack = 0xF5F5F5;
    COLORREF m_timeText = 0x505050;
    int m_contextMenu = -1;
    CString m_logFile;
    CEditHelper m_editor;
    int m_editIndex = -1;
    int m_requestCode = 0;
    HWND m_requestWindow = nullptr;
    std::unordered_map<const XListLineRecord*, std::unique_ptr<XListLineRecord>> m_records;
};
