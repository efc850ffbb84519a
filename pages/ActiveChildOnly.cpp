/*
 * Hides a child when another window becomes active, keeps it shown when none does, and fully
 * repaints a child that becomes active.
 */
#include "pages/ActiveChildOnly.h"

namespace pages {

void ShowOnlyWhileActive(CMDIChildWnd& child, BOOL activate, CWnd* activated)
{
    if (!activate) {
        if (activated && activated != &child)
            child.ShowWindow(SW_HIDE);
        return;
    }
    child.ShowWindow(SW_SHOW);
    child.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

} // namespace pages
