#pragma once
// A connection word attached to a node, one slot of the map's connection-word pool.
#include "platform/base/CString.h"

class CBasicNode;

class CNodeArm {
public:
    CNodeArm() { InitDefaults(); }
    virtual ~CNodeArm() = default;

    void InitDefaults();

    CBasicNode* Target = nullptr;
    CString Text;
    CString Style;
    int InUse = 0;
    int Geometry[4] = {};
};
