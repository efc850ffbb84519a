/*
 * Each class that uses the DYNAMIC macros gets one static CRuntimeClass, linked to its base's
 * record, and overrides GetRuntimeClass to return it. IsKindOf walks that chain by address. The
 * DYNCREATE macros also store a factory, which CreateObject calls.
 */
#pragma once
// The root of the framework's classes and their run-time class records, which let a frame
// create its view or a child frame from a class record.
#include "platform/base/WinTypes.h"

class CObject;

// Identity is the record's address, so each class needs a single record, defined through
// IMPLEMENT_DYNAMIC or IMPLEMENT_DYNCREATE.
struct CRuntimeClass {
    const char* m_lpszClassName = nullptr;
    int m_nObjectSize = 0;
    CObject* (*m_pfnCreateObject)() = nullptr;  // null for classes that cannot be created by record
    const CRuntimeClass* m_pBaseClass = nullptr;

    // Returns a new object made with new, or null when the record has no factory.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    static const CRuntimeClass classCObject;
};

// Names the static record class##theClass, e.g. RUNTIME_CLASS(CReBar) is &CReBar::classCReBar.
#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

#define DECLARE_DYNAMIC(theClass)                 \
public:                                           \
    static const CRuntimeClass class##theClass;   \
    const CRuntimeClass* GetRuntimeClass() const override;

// Adds a static CreateObject, which IMPLEMENT_DYNCREATE defines as new theClass, so the class
// needs a default constructor.
#define DECLARE_DYNCREATE(theClass) \
    DECLARE_DYNAMIC(theClass)       \
    static CObject* CreateObject();

// Pairs with DECLARE_DYNAMIC in the class. baseClass must have a record of its own, since
// RUNTIME_CLASS(baseClass) is taken.
#define IMPLEMENT_DYNAMIC(theClass, baseClass)                                                            \
    const CRuntimeClass theClass::class##theClass{#theClass, static_cast<int>(sizeof(theClass)), nullptr, \
                                                  RUNTIME_CLASS(baseClass)};                              \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                   \
    CObject* theClass::CreateObject() { return new theClass; }                                     \
    const CRuntimeClass theClass::class##theClass{#theClass, static_cast<int>(sizeof(theClass)), \
                                                  &theClass::CreateObject, RUNTIME_CLASS(baseClass)}; \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }
