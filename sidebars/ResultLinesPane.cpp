/*
 * Keeps m_lines and the list in step: every line goes through AddLine, which hands both to
 * CTextDataBase, and ClearLines empties both. Rebuilding after a removal therefore means clearing
 * and then adding the kept lines again. Lines that raise the line height call RaiseLineHeight
 * after they are added.
 */
#include "sidebars/ResultLinesPane.h"

#include "platform/base/CodePage.h"
#include "platform/mfc/CWinApp.h"
#include "sidebars/MapTreeItemData.h"
#include "store/Database.h"
#include "store/Query.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>

CString ResultLinesPane::DateText(std::int64_t sdate, int* hour, int* minute)
{
    const std::time_t when = static_cast<std::time_t>(sdate);
    std::tm local{};
    // Converts the stored seconds to local time; tm_year counts from 1900 and tm_mon from 0, hence
    // the offsets below.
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
    // Requests from the list go to RequestWindow(), read once here; SetFrameWindow points them at
    // the frame again if it is set later.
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

namespace {

// The ids among `sids` that have no row in the library any more.
std::set<int> GoneItems(const std::set<int>& sids)
{
    std::set<int> gone;
    // With no map lines or no store file, nothing is counted as gone.
    if (sids.empty() || !std::filesystem::exists(store::kStoreFileName))
        return gone;
    Database db(store::kStoreFileName);
    Query q(db);
    for (int sid : sids) {
        if (!q.get_result("select 1 from sinfo where sid = ?", {sid}))
            return {};  // the store can't tell: every line stays
        // A query that succeeds but yields no row means the sid has been deleted.
        if (!q.next_row())
            gone.insert(sid);
        q.release_result();
    }
    return gone;
}

} // namespace

void ResultLinesPane::DropLinesOfGoneItems()
{
    std::set<int> sids;
    for (const TagResultLine& line : m_lines)
        if (line.kind == TagResultLine::Map)
            sids.insert(line.sid);
    const std::set<int> gone = GoneItems(sids);
    if (gone.empty())
        return;
    std::vector<TagResultLine> kept;
    // For the lines Date, Map 1 (gone), Date, Map 2, the second date pops the first one, leaving
    // only the second date and Map 2.
    for (const TagResultLine& line : m_lines) {
        if (line.kind == TagResultLine::Map && gone.count(line.sid))
            continue;
        // A date line whose items all went goes with them.
        if (line.kind != TagResultLine::Map && !kept.empty() && kept.back().kind == TagResultLine::Date)
            kept.pop_back();
        kept.push_back(line);
    }
    // A date line left last has no map under it either, so it is dropped.
    if (!kept.empty() && kept.back().kind == TagResultLine::Date)
        kept.pop_back();
    const int top = m_list.GetSafeHwnd() ? m_list.GetTopIndex() : 0;
    ClearLines();
    for (const TagResultLine& line : kept)
        AddLine(line);
    if (m_list.GetSafeHwnd()) {
        // The old top line is clamped to the new count: a top of 10 with 6 lines left becomes 5,
        // and an empty list gets 0.
        m_list.SetTopIndex(std::min(top, std::max(0, m_list.GetCount() - 1)));
        m_list.Invalidate();
    }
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
    // A time of 0 means the map has none: no date line is added, and hour and minute stay as the
    // line was made.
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
    // Returns null when no frame is set and no main window exists.
    if (m_frame)
        return m_frame;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}
