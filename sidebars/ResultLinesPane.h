#pragma once
// The base of the left bar's panes that list maps: the coloured result list with the library
// pane's line record (map lines, "[...]" header lines, date lines), its font, time column and
// line height. A double click on a map line asks the main frame to open it (the list sends
// WM_FRAME_REQUEST code 1); a text typed on the header line goes with the pane's search code.
#include "platform/gdi/CFont.h"
#include "platform/mfc/CWnd.h"
#include "sidebars/CTextDataBase.h"

#include <cstdint>
#include <vector>

class ResultLinesPane : public CWnd {
public:
    // The local date "yyyymmdd" of a stored time (month counted from 1), and its hour and minute.
    static CString DateText(std::int64_t sdate, int* hour, int* minute);

    const std::vector<TagResultLine>& ResultLines() const { return m_lines; }
    CXListBox& ResultList() { return m_list; }
    void SetFrameWindow(HWND frame);
    // Takes out the lines of items the store no longer holds (deleted from the library), with a
    // date line left with no item under it; the other lines stay as they are.
    void DropLinesOfGoneItems();

protected:
    // `searchCode`: the request code of a search typed on the header line.
    BOOL CreateList(CWnd* parent, UINT id, int searchCode);
    void ClearLines();
    void AddLine(const TagResultLine& line);
    void AddHeader(const CString& text);
    // A date line before a map line (when the map has a time) and the map line.
    void AddMap(int sid, std::int64_t sdate, const char* name, int colour, bool dateLine);
    void RaiseLineHeight();
    // Where requests go: the frame window when set, else the application's main window.
    HWND RequestWindow() const;

    CXListBox m_list;
    std::vector<TagResultLine> m_lines;
    CFont m_font;
    int m_lineHeight = 0;
    HWND m_frame = nullptr;
    int m_searchCode = 0;
};
