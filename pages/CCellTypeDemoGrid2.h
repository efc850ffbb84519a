#pragma once
// The list of the recent-items page: odd entries on light grey.
#include "pages/TaskListGrid.h"

class CCellTypeDemoGrid2 : public TaskListGrid {
protected:
    COLORREF OddEntryColor() const override { return RGB(0xF0, 0xF0, 0xF0); }
};
