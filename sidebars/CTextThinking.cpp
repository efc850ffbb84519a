#include "sidebars/CTextThinking.h"

#include "store/Database.h"
#include "store/Query.h"

#include <ctime>
#include <filesystem>
#include <string_view>

BEGIN_MESSAGE_MAP(CTextThinking, ResultLinesPane)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// The local day of a stored time as (year - 1900) * 10000 + month from 0 * 100 + day.
int DayKey(std::int64_t sdate)
{
    const std::time_t when = static_cast<std::time_t>(sdate);
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_year * 10000 + local.tm_mon * 100 + local.tm_mday;
}

// Whether `needle` starts at a character boundary of the code-page 936 text `hay`.
bool ContainsWhole(std::string_view hay, std::string_view needle)
{
    for (size_t i = 0; i + needle.size() <= hay.size();) {
        if (hay.compare(i, needle.size(), needle) == 0)
            return true;
        i += static_cast<unsigned char>(hay[i]) >= 0x81 && i + 1 < hay.size() ? 2 : 1;
    }
    return false;
}

} // namespace

BOOL CTextThinking::Create(CWnd* parent, const RECT& rect, UINT id)
{
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    return CWnd::CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id);
}

int CTextThinking::OnCreate(LPCREATESTRUCT)
{
    if (!CreateList(this, kListId, static_cast<int>(kRequestSearch)))
        return -1;
    if (m_fillOnCreate)
        ListWatched();
    return 0;
}

void CTextThinking::OnSize(UINT, int cx, int cy)
{
    if (m_list.GetSafeHwnd())
        m_list.MoveWindow(0, 0, cx, cy);
}

bool CTextThinking::SetWatch(int sid, int flag)
{
    Database db(store::kStoreFileName);
    Query q(db);
    return q.execute("update sinfo set sconcern = ? where sid = ?", {flag, sid});
}

void CTextThinking::OnShowWindow(BOOL show, UINT status)
{
    ResultLinesPane::OnShowWindow(show, status);
    if (show)
        FillNow();
}

void CTextThinking::ListWatched()
{
    m_fill.Drop();
    ClearLines();
    AddHeader("[...]");
    // Before the store is there (its holder opens it after making the panes) nothing is
    // watched, and opening it here would make an empty file in its place.
    if (!std::filesystem::exists(store::kStoreFileName))
        return;
    Database db(store::kStoreFileName);
    Query q(db);
    q.get_result("select sid, sdate, sname, scolor from sinfo where sconcern = 1 and stree = 9");
    int previous = DayKey(0);
    while (q.next_row()) {
        const auto sdate = static_cast<std::int64_t>(q.column_double(1));
        const int key = DayKey(sdate);
        AddMap(q.column_int(0), sdate, q.column_text(2), q.column_int(3), key != previous && sdate != 0);
        previous = key;
    }
    q.release_result();
    if (m_list.GetSafeHwnd())
        m_list.Invalidate();
}

void CTextThinking::SearchWatchedByTag(const CString& text)
{
    if (text.IsEmpty()) {
        ListWatched();
        return;
    }
    ClearLines();
    AddHeader("[" + text + "]");
    Database db(store::kStoreFileName);
    Query q(db);
    // The tag holds the text as a plain substring: no wildcards, matched on whole characters.
    q.get_result("select sid, sdate, sname, scolor, stag from sinfo where sconcern = 1 and stree = 9 and "
                 "instr(cast(stag as blob), cast(? as blob)) > 0 order by sdate",
                 {text});
    const std::string_view needle(text.GetString(), static_cast<size_t>(text.GetLength()));
    while (q.next_row()) {
        if (!ContainsWhole(q.column_view(4), needle))
            continue;
        AddMap(q.column_int(0), static_cast<std::int64_t>(q.column_double(1)), q.column_text(2), q.column_int(3), true);
    }
    q.release_result();
    if (m_list.GetSafeHwnd())
        m_list.Invalidate();
}
