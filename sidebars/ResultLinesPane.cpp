#include "sidebars/ResultLinesPane.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/MapTreeItemData.h"

#include <ctime>

CString ResultLinesPane::DateText(std::int64_t sdate, int* hour, int* minute)
{
    const std::time_t when = static_cast<std::time_t>(sdate);
    std::tm local{};
    localtime_r(&when, &local);
    *hour = local.tm_hour;
    *minute = local.tm_min;
    CString text;
    text.Format("%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

BOOL ResultLinesPane::CreateList(CWnd* parent, UINT id, int searchCode)
{
    // Child, visible, vertical bar, notify, owner-drawn fixed lines with their strings.
    if (!m_list.Create(0x50200151, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    m_searchCode = searchCode;
    m_list.SetTimeColumn(5, 0x505050, 0xF5F5F5);
    m_list.SetRequestTarget(RequestWindow(), searchCode);
    m_font.CreatePointFont(100, Gbk("新宋体").GetString());
    m_list.SetFont(&m_font);
    return TRUE;
}

void ResultLinesPane::SetFrameWindow(HWND frame)
{
    m_frame = frame;
    if (m_list.GetSafeHwnd())
        m_list.SetRequestTarget(RequestWindow(), m_searchCode);
}

void ResultLinesPane::ClearLines()
{
    m_lines.clear();
    if (m_list.GetSafeHwnd())
        m_list.ResetList();
}

void ResultLinesPane::AddLine(const TagResultLine& line) { CTextDataBase::AppendResultLine(m_list, m_lines, line); }

void ResultLinesPane::AddHeader(const CString& text)
{
    TagResultLine header;
    header.text = text;
    header.color = 9;
    header.kind = TagResultLine::Header;
    AddLine(header);
    RaiseLineHeight();
}

void ResultLinesPane::AddMap(int sid, std::int64_t sdate, const char* name, int colour, bool dateLine)
{
    TagResultLine line;
    line.text = name ? name : "";
    line.color = colour;
    line.sid = sid;
    line.kind = TagResultLine::Map;
    if (sdate != 0) {
        const CString date = DateText(sdate, &line.hour, &line.minute);
        if (dateLine) {
            TagResultLine dateRow;
            dateRow.text = date;
            dateRow.color = 3;
            dateRow.kind = TagResultLine::Date;
            AddLine(dateRow);
            RaiseLineHeight();
        }
    }
    AddLine(line);
}

void ResultLinesPane::RaiseLineHeight() { m_lineHeight = CTextDataBase::RaiseResultLineHeight(m_list, m_lineHeight); }

HWND ResultLinesPane::RequestWindow() const
{
    if (m_frame)
        return m_frame;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}
