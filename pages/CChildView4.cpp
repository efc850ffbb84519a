#include "pages/CChildView4.h"

#include "pages/TaskRow.h"
#include "platform/base/CodePage.h"
#include "platform/mfc/MessageMap.h"
#include "store/Database.h"
#include "store/Query.h"

#include <string>

using namespace pages;

IMPLEMENT_DYNAMIC(CChildView4, CPageView)

BEGIN_MESSAGE_MAP(CChildView4, CPageView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

// The summarised set: maps of the library marked for attention.
constexpr const char* kMarkedMaps = " where stree = 9 and slist = 0 and sconcern = 1";
constexpr int kPriorities = 4;
constexpr int kStates = 7;

// The number a filter label stands for, -1 for none (an empty or unknown label).
int ValueOfLabel(const CString& label, CString (*nameOf)(int), int count)
{
    if (label.IsEmpty())
        return -1;
    for (int value = 0; value < count; ++value) {
        if (nameOf(value) == label)
            return value;
    }
    return -1;
}

// The value a map counts and is listed under: the column's whole number, 0 for a map that has
// none (NULL, as rows written before the column was set hold). Counts and lists both use it,
// so a bar or slice lists exactly the maps it counts.
std::string ValueOf(const char* column)
{
    return std::string("cast(ifnull(") + column + ", 0) as integer)";
}

void CountInto(CNSChartCtrl& chart, const char* column, CString (*nameOf)(int), int count)
{
    Database db(store::kStoreFileName);
    Query q(db);
    const std::string value = ValueOf(column);
    const std::string sql = "select " + value + ", count(*) from sinfo" + kMarkedMaps + " group by " + value +
                            " order by 1";
    q.get_result(sql.c_str());
    while (q.next_row()) {
        const int value = static_cast<int>(q.column_double(0));
        if (value < 0 || value >= count)
            continue;
        chart.AddValue(q.column_double(1), nameOf(value), FALSE);
    }
    q.release_result();
    if (chart.GetSafeHwnd())
        chart.Invalidate();
}

} // namespace

int CChildView4::OnCreate(LPCREATESTRUCT cs)
{
    if (CPageView::OnCreate(cs) == -1)
        return -1;
    m_font.CreatePointFont(100, Gbk("新宋体"));
    RECT empty{0, 0, 0, 0};
    if (!m_priorityChart.Create(WS_CHILD | WS_VISIBLE, empty, this, kPriorityChartId) ||
        !m_stateChart.Create(WS_CHILD | WS_VISIBLE, empty, this, kStateChartId))
        return -1;
    m_priorityChart.SetPalette(1);
    m_stateChart.SetPalette(2);
    m_priorityChart.SetChartType(1);
    m_stateChart.SetChartType(2);
    m_priorityChart.SetWindowText("");
    m_stateChart.SetWindowText("");
    if (!m_grid.CreateGrid(WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, kGridId))
        return -1;
    CountTasks();
    return 0;
}

void CChildView4::OnSize(UINT, int cx, int cy)
{
    Default();
    if (m_priorityChart.GetSafeHwnd() && m_stateChart.GetSafeHwnd()) {
        m_priorityChart.MoveWindow(0, 0, cx / 2, kChartHeight);
        m_stateChart.MoveWindow(cx / 2, 0, cx / 2, kChartHeight);
    }
    if (m_grid.GetSafeHwnd())
        m_grid.MoveWindow(0, kGridTop, cx, std::max(0, cy - kGridTop));
}

void CChildView4::OnPaint()
{
    // The charts and the list cover what matters; the strip between them keeps the background.
    CPaintDC dc(this);
}

void CChildView4::CountTasks()
{
    m_priorityChart.Reset();
    m_stateChart.Reset();
    CountInto(m_priorityChart, "scolor", &PriorityName, kPriorities);
    CountInto(m_stateChart, "sstate", &StateName, kStates);
}

void CChildView4::FillTaskGrid()
{
    // The filters hold labels; each becomes the number it names and is bound, never spliced.
    std::string condition = kMarkedMaps;
    SqlParams params;
    const int priority = ValueOfLabel(m_priorityFilter, &PriorityName, kPriorities);
    if (priority >= 0) {
        condition += " and " + ValueOf("scolor") + " = ?";
        params.emplace_back(priority);
    }
    const int state = ValueOfLabel(m_stateFilter, &StateName, kStates);
    if (state >= 0) {
        condition += " and " + ValueOf("sstate") + " = ?";
        params.emplace_back(state);
    }
    Database db(store::kStoreFileName);
    Query q(db);
    const int count = static_cast<int>(q.get_double(("select count(*) from sinfo" + condition).c_str(), params));
    m_grid.SetupColumns(count);
    Query lookup(db);
    q.get_result((std::string(kTaskColumns) + condition).c_str(), params);
    for (int k = 0; k < count && q.next_row(); ++k)
        m_grid.AddRow(k, TaskRow::FromQuery(q, lookup));
    q.release_result();
    if (m_grid.GetSafeHwnd())
        m_grid.RedrawAll();
}

void CChildView4::OnChartClick(UINT chartId, int index, const CString& label)
{
    CString& filter = chartId == kPriorityChartId ? m_priorityFilter : m_stateFilter;
    filter = index < 0 ? CString() : label;
    UpdateData(FALSE);
    FillTaskGrid();
}

BOOL CChildView4::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == 1 &&
        (header->idFrom == kPriorityChartId || header->idFrom == kStateChartId) &&
        (header->hwndFrom == m_priorityChart.GetSafeHwnd() || header->hwndFrom == m_stateChart.GetSafeHwnd())) {
        const auto* notice = reinterpret_cast<const NSChartNotify*>(header);
        OnChartClick(static_cast<UINT>(header->idFrom), notice->iItem, CString(notice->sLabel));
        if (result)
            *result = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}
