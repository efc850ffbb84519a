/*
 * Keeps one map from toolbar id to ToolBarResource for the whole process, behind a mutex.
 * Registering an id replaces its entry, and a lookup copies the entry out, so callers never hold a
 * reference into the map.
 */
#include "platform/mfc/ToolBarResources.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<UINT, ToolBarResource> resources;
};

Registry& Resources()
{
    static Registry registry;
    return registry;
}

} // namespace

void RegisterToolBarResource(UINT id, ToolBarResource resource)
{
    Registry& r = Resources();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.resources[id] = std::move(resource);
}

bool FindToolBarResource(UINT id, ToolBarResource& resource)
{
    Registry& r = Resources();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.resources.find(id);
    if (it == r.resources.end())
        return false;
    resource = it->second;
    return true;
}
