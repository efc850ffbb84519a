#pragma once
// Settings of the list box control.
namespace controls {

// How many items a list box takes before LB_ADDSTRING answers LB_ERRSPACE (default 32767).
void SetListBoxCapacity(int items);

} // namespace controls
