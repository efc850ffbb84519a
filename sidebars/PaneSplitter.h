#pragma once
// The splitter of a side-bar pane: the controls in its cells report to the pane, so their
// command and notification messages are passed on to the splitter's parent.
#include "docking/SplitterCtrl.h"

class PaneSplitter : public SplitterCtrl {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if ((message == WM_COMMAND || message == WM_NOTIFY) && GetParent())
            return GetParent()->SendMessage(message, wParam, lParam);
        return SplitterCtrl::WindowProc(message, wParam, lParam);
    }
};
