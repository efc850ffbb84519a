/*
 * A generation is a snapshot of one process-wide counter; Advance makes every earlier snapshot
 * stale.
 */
#include "store/StoreGeneration.h"

namespace store {

namespace {
unsigned long g_generation = 0;
}

StoreGeneration StoreGeneration::Current() { return StoreGeneration(g_generation); }

void StoreGeneration::Advance() { ++g_generation; }

bool StoreGeneration::IsCurrent() const { return m_value == g_generation; }

} // namespace store
