#pragma once
// The side panes' picture loaders run below the window's thread: when both want the processor
// the window gets it first, so it stays responsive while large pictures are decoded.
namespace sidebar {

// Lowers the calling thread's scheduling priority (a nice value of 10 for this thread alone).
void LowerCurrentThreadPriority();

} // namespace sidebar
