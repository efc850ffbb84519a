/*
 * Keeps the process-wide map from window handles to their records and the z-ordered list of
 * top-level windows. A handle packs a slot index with that slot's generation: Add reuses a freed
 * slot and raises its generation, Remove raises it again, so any handle kept past Remove fails
 * Find. Every public member takes the one mutex; IsTopmost runs only under a lock its caller
 * already holds. The top-level list keeps windows marked WS_EX_TOPMOST in front of the rest.
 */
#include "platform/window/WindowTable.h"

#include <algorithm>

namespace window {
namespace {

// Handle value: generation in the high 32 bits, slot + 1 in the low ones. Generations start
// at 1, so no handle collides with NULL or with the small HWND_* constants.
HWND Encode(std::uint32_t slot, std::uint32_t generation)
{
    return reinterpret_cast<HWND>((static_cast<std::uintptr_t>(generation) << 32) | (slot + 1));
}

bool Decode(HWND hwnd, std::uint32_t& slot, std::uint32_t& generation)
{
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    // A low half of zero is rejected, so a null handle or a value with no slot never decodes.
    std::uint32_t low = static_cast<std::uint32_t>(value & 0xffffffffu);
    generation = static_cast<std::uint32_t>(value >> 32);
    if (low == 0 || generation == 0)
        return false;
    // Undoes the +1 from Encode: a low half of 1 is slot 0.
    slot = low - 1;
    return true;
}

} // namespace

WindowRecord::~WindowRecord() = default;

WindowTable& WindowTable::Instance()
{
    // Built on first use; C++ makes that first construction happen once even if several threads
    // call at the same moment.
    static WindowTable table;
    return table;
}

WindowPtr WindowTable::Find(HWND hwnd) const
{
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    if (!Decode(hwnd, slot, generation))
        return nullptr;
    std::lock_guard lock(m_mutex);
    // A stale handle has an older generation than its slot now holds, so it finds nothing even
    // after the slot is reused.
    if (slot >= m_slots.size() || m_slots[slot].generation != generation)
        return nullptr;
    return m_slots[slot].record;
}

HWND WindowTable::Add(WindowPtr record)
{
    std::lock_guard lock(m_mutex);
    std::uint32_t slot = 0;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        // A new slot starts at generation 0 and is raised to 1 below, so its first handle is
        // already non-zero in the high half.
        slot = static_cast<std::uint32_t>(m_slots.size());
        m_slots.push_back({});
    }
    Slot& s = m_slots[slot];
    s.generation += 1;
    // On wrap-around the generation skips 0, which Decode would reject.
    if (s.generation == 0)
        s.generation = 1;
    s.record = std::move(record);
    HWND hwnd = Encode(slot, s.generation);
    // The record learns its own handle here, before any message reaches it.
    s.record->hwnd = hwnd;
    return hwnd;
}

void WindowTable::Remove(HWND hwnd)
{
    WindowPtr dying;  // released outside the lock
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    if (!Decode(hwnd, slot, generation))
        return;
    std::lock_guard lock(m_mutex);
    if (slot >= m_slots.size() || m_slots[slot].generation != generation || !m_slots[slot].record)
        return;
    dying = std::move(m_slots[slot].record);
    m_slots[slot].generation += 1;  // the old handle stops working at once
    m_free.push_back(slot);
    // A removed window also leaves the z-order list, so TopLevels never yields a dead handle from
    // this path.
    m_topLevels.erase(std::remove(m_topLevels.begin(), m_topLevels.end(), hwnd), m_topLevels.end());
}

std::vector<HWND> WindowTable::TopLevels() const
{
    std::lock_guard lock(m_mutex);
    return m_topLevels;
}

bool WindowTable::IsTopmost(HWND hwnd) const
{
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    // Reads the slots without locking because RaiseTopLevel calls it while holding the mutex, and
    // locking the non-recursive std::mutex again would deadlock.
    if (!Decode(hwnd, slot, generation) || slot >= m_slots.size() || !m_slots[slot].record)
        return false;
    return (m_slots[slot].record->exStyle & WS_EX_TOPMOST) != 0;
}

void WindowTable::AddTopLevel(HWND hwnd)
{
    {
        std::lock_guard lock(m_mutex);
        m_topLevels.push_back(hwnd);
    }
    // Runs after the lock is released, since RaiseTopLevel takes the mutex itself.
    RaiseTopLevel(hwnd);
}

void WindowTable::RemoveTopLevel(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    m_topLevels.erase(std::remove(m_topLevels.begin(), m_topLevels.end(), hwnd), m_topLevels.end());
}

void WindowTable::RaiseTopLevel(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_topLevels.begin(), m_topLevels.end(), hwnd);
    if (it == m_topLevels.end())
        return;
    m_topLevels.erase(it);
    auto place = m_topLevels.begin();
    if (!IsTopmost(hwnd))
        place = std::find_if(m_topLevels.begin(), m_topLevels.end(), [&](HWND h) { return !IsTopmost(h); });
    m_topLevels.insert(place, hwnd);
}

void WindowTable::LowerTopLevel(HWND hwnd)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_topLevels.begin(), m_topLevels.end(), hwnd);
    if (it == m_topLevels.end())
        return;
    m_topLevels.erase(it);
    // The window is moved to the end of the list, the bottom of the whole z-order.
    m_topLevels.push_back(hwnd);
}

} // namespace window
