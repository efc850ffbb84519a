/*
 * Keeps the names of variables the process set for itself and strips those entries from the
 * environment copy given to child programs; one mutex guards the name list and both calls.
 */
#include "platform/base/OwnEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace ownenv {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_names;  // set here, not given by the user

bool IsOwn(const char* entry)
{
    for (const std::string& name : g_names) {
        // The name must be followed by '=', so "FOO" does not also match "FOOBAR=1".
        if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
            return true;
    }
    return false;
}

} // namespace

bool SetUnlessSet(const char* name, const char* value)
{
    std::lock_guard lock(g_mutex);
    if (std::getenv(name) || setenv(name, value, 0) != 0)
        return false;
    g_names.emplace_back(name);
    return true;
}

std::vector<std::string> ForChildren()
{
    std::lock_guard lock(g_mutex);
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!IsOwn(*entry))
            out.emplace_back(*entry);
    }
    return out;
}

} // namespace ownenv
