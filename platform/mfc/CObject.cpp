/*
 * Gives CObject its own record, with no creator and no base, and answers IsDerivedFrom by walking
 * the chain of base records.
 */
#include "platform/mfc/CObject.h"

const CRuntimeClass CObject::classCObject{"CObject", static_cast<int>(sizeof(CObject)), nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Records are compared by address, so a class counts as derived from itself.
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass) {
        if (cls == base)
            return true;
    }
    return false;
}
