#pragma once
// The corner button where the two headings meet: draws cell (-1, -1), sizes the heading height
// and width from its right and bottom edges, and forwards clicks.
#include "grid/CUGHeading.h"

class CUGCnrBtn : public CUGHeading {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();

    int m_sizingHeight = 0;
    int m_sizingWidth = 0;
};
