/*
 * Registers the window classes of the tree view, list view, progress bar, tooltip, animation,
 * toolbar and rebar controls by calling each one's registration function.
 */
#include "platform/controls/CommCtrl.h"

namespace controls {
void RegisterTreeView();
void RegisterListView();
void RegisterProgress();
void RegisterTooltip();
void RegisterAnimation();
void RegisterToolbar();
void RegisterReBar();
} // namespace controls

void InitCommonControls()
{
    controls::RegisterTreeView();
    controls::RegisterListView();
    controls::RegisterProgress();
    controls::RegisterTooltip();
    controls::RegisterAnimation();
    controls::RegisterToolbar();
    controls::RegisterReBar();
}
