#include "sidebars/MapTreeItemData.h"

#include <cstdint>

LPARAM MapTreeItemData::Pack(int sid, int kind)
{
    // The kind is kept one above its value so that no record ever packs to 0.
    const std::uint64_t high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(kind + 1)) << 32;
    return static_cast<LPARAM>(high | static_cast<std::uint32_t>(sid));
}

MapTreeItemData MapTreeItemData::Unpack(LPARAM data)
{
    MapTreeItemData item;
    if (data == 0) return item;
    const auto bits = static_cast<std::uint64_t>(data);
    item.sid = static_cast<int>(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    item.kind = static_cast<int>(static_cast<std::uint32_t>(bits >> 32)) - 1;
    item.present = true;
    return item;
}
