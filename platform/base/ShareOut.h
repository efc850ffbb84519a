#pragma once
// Work cut into numbered pieces, done by several threads side by side.
#include <cstddef>
#include <functional>

// Calls job(0) .. job(count - 1), each once, on up to `threads` threads, the calling one among
// them, each thread taking the next piece no thread has taken yet; returns when every call has
// returned. A thread that cannot be started leaves its share to the others. `job` must not
// throw: a piece that fails keeps its failure for the caller to find afterwards.
void ShareOut(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job);

// For a pool of helper threads kept until the process ends: starts threads that run `serve`
// (which waits for the pool's work and never returns), detached, until as many run as `most`
// allows, fewer than the processor's cores but one at least. `started` are running already.
// Returns how many run: a thread that cannot be started ends the starting there, and the pool
// makes do with fewer (or none).
unsigned StartHelperThreads(unsigned started, unsigned most, const std::function<void()>& serve);
