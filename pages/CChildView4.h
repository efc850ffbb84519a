#pragma once
// The view of the summary page: the maps marked for attention counted by priority (bars, left)
// and by state (pie, right), and below them the task list of those maps. A click on a bar or a
// slice filters the list by its priority or state; a click beside the values drops that
// chart's filter. Both filters hold together.
#include "controls/CNSChartCtrl.h"
#include "pages/CCellTypeDemoGrid3.h"
#include "pages/CPageView.h"
#include "platform/gdi/CFont.h"

class CChildView4 : public CPageView {
    DECLARE_DYNAMIC(CChildView4)
public:
    static constexpr UINT kPriorityChartId = 1;
    static constexpr UINT kStateChartId = 2;
    static constexpr UINT kGridId = 2343;
    static constexpr int kChartHeight = 250;
    static constexpr int kGridTop = 270;

    // Fills both charts from the store.
    void CountTasks();
    // Fills the task list for the current filters.
    void FillTaskGrid();
    // A click on a chart: `index` of the value (negative beside the values) and its label.
    void OnChartClick(UINT chartId, int index, const CString& label);

    CNSChartCtrl& PriorityChart() { return m_priorityChart; }
    CNSChartCtrl& StateChart() { return m_stateChart; }
    CCellTypeDemoGrid3& Grid() { return m_grid; }

    CFont m_font;
    CNSChartCtrl m_priorityChart;
    CNSChartCtrl m_stateChart;
    CCellTypeDemoGrid3 m_grid;
    CString m_priorityFilter;
    CString m_stateFilter;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()
};
