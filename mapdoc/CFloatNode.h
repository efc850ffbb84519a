#pragma once
// A free-standing point placed anywhere on the map.
#include "mapdoc/CBasicNode.h"

class CFloatNode : public CBasicNode {
public:
    CFloatNode(int x, int y) : XRef(x), YRef(y) { Kind = kFloatNode; Type = 2; }

    int XRef = 0;
    int YRef = 0;
    int BorderType = 1;
};
