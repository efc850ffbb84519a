#pragma once
// The framework's wrapper around a drawing object handle. A wrapper owns its handle and deletes
// it when destroyed, unless it was detached or is a temporary one from FromHandle.
#include "platform/gdi/Gdi.h"

#include <memory>

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    BOOL CreateStockObject(int index);
    int GetObject(int size, LPVOID out) const { return ::GetObject(m_hObject, size, out); }
    UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }

    static CGdiObject* FromHandle(HGDIOBJ object) { return TempFromHandle<CGdiObject>(object); }
    // Temporary wrappers handed out by FromHandle live until this is called (at idle time).
    static void DeleteTempMap();

protected:
    template <class T>
    static T* TempFromHandle(HGDIOBJ object);

private:
    bool m_temporary = false;
    static CGdiObject* FindTemp(HGDIOBJ object);
    static void AddTemp(HGDIOBJ object, std::unique_ptr<CGdiObject> wrapper);
};

template <class T>
T* CGdiObject::TempFromHandle(HGDIOBJ object)
{
    if (!object)
        return nullptr;
    if (auto* existing = dynamic_cast<T*>(FindTemp(object)))
        return existing;
    auto wrapper = std::make_unique<T>();
    wrapper->m_hObject = object;
    wrapper->m_temporary = true;
    T* raw = wrapper.get();
    AddTemp(object, std::move(wrapper));
    return raw;
}
