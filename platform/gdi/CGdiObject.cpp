/*
 * Holds CGdiObject's ownership steps and the table of temporary wrappers that FromHandle hands
 * out, keyed by handle and owning each wrapper until DeleteTempMap clears it. The destructor
 * deletes only handles the wrapper owns; temporaries merely borrow theirs.
 */
#include "platform/gdi/CGdiObject.h"

#include <unordered_map>

namespace {

std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>>& TempMap()
{
    // One table per thread, so DeleteTempMap only frees wrappers made on the calling thread.
    thread_local std::unordered_map<HGDIOBJ, std::unique_ptr<CGdiObject>> map;
    return map;
}

} // namespace

CGdiObject::~CGdiObject()
{
    if (!m_temporary)
        DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index)
{
    return Attach(GetStockObject(index));
}

CGdiObject* CGdiObject::FindTemp(HGDIOBJ object)
{
    auto& map = TempMap();
    auto it = map.find(object);
    return it == map.end() ? nullptr : it->second.get();
}

void CGdiObject::AddTemp(HGDIOBJ object, std::unique_ptr<CGdiObject> wrapper)
{
    TempMap()[object] = std::move(wrapper);
}

void CGdiObject::DeleteTempMap()
{
    TempMap().clear();
}
