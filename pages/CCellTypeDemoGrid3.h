#pragma once
// The task list of the summary page: odd entries on light yellow, white headings and a white
// background everywhere.
#include "pages/TaskListGrid.h"

class CCellTypeDemoGrid3 : public TaskListGrid {
public:
    static constexpr COLORREF kOddEntry = 0xC8FFFF;
    COLORREF GetDefaultBackColor(int section) override;

protected:
    COLORREF OddEntryColor() const override { return kOddEntry; }
    void PrepareHeadings(int entries) override;
};
