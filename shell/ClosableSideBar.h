#pragma once
// A side bar of the main frame whose close button, besides hiding the bar, tells its owner
// first: the main frame keeps whether the bar is wanted, and a bar closed by its cross must
// stay closed when the frame shows its bars again (a tab switch, a new map). A pane inside the
// bar with a close cross of its own asks for the same close (sidebar::WM_CLOSE_BAR).
#include "docking/CSizingControlBarG.h"

#include <functional>

class ClosableSideBar : public CSizingControlBarG {
public:
    // Called when a release on the close button of the docked bar is about to hide it.
    std::function<void()> OnCloseButton;

protected:
    LRESULT OnNcLButtonUpClose(WPARAM hit, LPARAM lParam);
    LRESULT OnCloseBar(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
