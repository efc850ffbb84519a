#include "platform/controls/StringTable.h"

#include <map>
#include <mutex>

namespace controls {
namespace {

struct Table {
    std::mutex mutex;
    std::map<UINT, std::string> strings;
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
    std::lock_guard<std::mutex> lock(t.mutex);
    t.strings[id] = std::move(text);
}

bool FindString(UINT id, std::string& text)
{
    Table& t = Strings();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.strings.find(id);
    if (it == t.strings.end())
        return false;
    text = it->second;
    return true;
}

} // namespace controls
