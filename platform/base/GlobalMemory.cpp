/*
 * Movable global memory is modelled as a process-wide map, guarded by one mutex, from made-up
 * handle values to zero-filled byte vectors. Handles are numbers counted up from 0x10000 in steps
 * of 16. They are never reused and they are not addresses. GlobalLock returns the vector's data,
 * and a GlobalReAlloc that grows a vector can move it, so pointers from earlier locks should not
 * be used after a resize. Flags are ignored.
 */
#include "platform/base/GlobalMemory.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Blocks {
    std::mutex mutex;
    std::unordered_map<HGLOBAL, std::vector<BYTE>> live;
    std::uintptr_t next = 0x10000;
};

Blocks& AllBlocks()
{
    static Blocks blocks;
    return blocks;
}

} // namespace

HGLOBAL GlobalAlloc(UINT, std::size_t bytes)
{
    Blocks& blocks = AllBlocks();
    std::lock_guard lock(blocks.mutex);
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(blocks.next);
    // Handles advance even when the allocation fails, so a failed call leaves a gap in the
    // sequence.
    blocks.next += 16;
    try {
        blocks.live.emplace(handle, std::vector<BYTE>(bytes, 0));  // always zeroed
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, UINT)
{
    Blocks& blocks = AllBlocks();
    std::lock_guard lock(blocks.mutex);
    auto it = blocks.live.find(block);
    if (it == blocks.live.end())
        return nullptr;
    try {
        it->second.resize(bytes, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return block;
}

LPVOID GlobalLock(HGLOBAL block)
{
    Blocks& blocks = AllBlocks();
    std::lock_guard lock(blocks.mutex);
    auto it = blocks.live.find(block);
    // A zero-byte block has no data, so locking it gives null.
    if (it == blocks.live.end() || it->second.empty())
        return nullptr;
    return it->second.data();
}

BOOL GlobalUnlock(HGLOBAL)
{
    return FALSE;  // no lock count is kept; FALSE means "no longer locked"
}

std::size_t GlobalSize(HGLOBAL block)
{
    Blocks& blocks = AllBlocks();
    std::lock_guard lock(blocks.mutex);
    auto it = blocks.live.find(block);
    return it == blocks.live.end() ? 0 : it->second.size();
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    Blocks& blocks = AllBlocks();
    std::lock_guard lock(blocks.mutex);
    // On success this returns null; for an unknown handle it returns that handle unchanged.
    return blocks.live.erase(block) ? nullptr : block;
}

HGLOBAL GlobalHandle(LPCVOID memory)
{
    if (!memory)
        return nullptr;
    auto at = reinterpret_cast<std::uintptr_t>(memory);
    Blocks& blocks = AllBlocks();
    std::lock_guard lock(blocks.mutex);
    // A linear search over every live block: a pointer anywhere inside a block's bytes maps back
    // to its handle.
    for (const auto& [handle, bytes] : blocks.live) {
        auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
        if (!bytes.empty() && at >= begin && at < begin + bytes.size())
            return handle;
    }
    return nullptr;
}
