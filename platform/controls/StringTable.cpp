#include "platform/controls/StringTable.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct Table {
    std::mutex mutex;
    std::map<UINT, std::string> strings;  // code page 936
};

Table& Strings()
{
    static Table table;
    return table;
}

} // namespace

void RegisterStringResource(UINT id, const std::string& utf8)
{
    Table& table = Strings();
    std::lock_guard lock(table.mutex);
    table.strings[id] = codepage::Utf8ToGbk(utf8);
}

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    Table& table = Strings();
    std::lock_guard lock(table.mutex);
    auto it = table.strings.find(id);
    if (it == table.strings.end()) {
        buffer[0] = '\0';
        return 0;
    }
    int n = std::min(static_cast<int>(it->second.size()), size - 1);
    std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}
