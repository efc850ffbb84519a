#include "platform/controls/StringTable.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace controls {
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

void RegisterString(UINT id, std::string text)
{
    Table& t = Strings();
    std::lock_guard lock(t.mutex);
    t.strings[id] = std::move(text);
}

bool FindString(UINT id, std::string& text)
{
    Table& t = Strings();
    std::lock_guard lock(t.mutex);
    auto it = t.strings.find(id);
    if (it == t.strings.end())
        return false;
    text = it->second;
    return true;
}

} // namespace controls

void RegisterStringResource(UINT id, const std::string& utf8)
{
    controls::RegisterString(id, codepage::Utf8ToGbk(utf8));
}

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    std::string text;
    if (!controls::FindString(id, text)) {
        buffer[0] = '\0';
        return 0;
    }
    const int n = std::min(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}
