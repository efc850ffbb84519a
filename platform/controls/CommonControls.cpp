#include "platform/controls/CommCtrl.h"

namespace controls {
void RegisterTreeView();
void RegisterListView();
void RegisterProgress();
} // namespace controls

void InitCommonControls()
{
    controls::RegisterTreeView();
    controls::RegisterListView();
}
