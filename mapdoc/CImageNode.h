#pragma once
// A picture point placed on the map; its picture usually also sits in a pool slot.
#include "mapdoc/CBasicNode.h"
#include "mapdoc/MapPicture.h"

class CImageNode : public CBasicNode {
public:
    CImageNode(int x, int y) : XRef(x), YRef(y) { Kind = kImageNode; }

    int PoolSlot = -1;
    MapPicture Image;
    CString ImageType;
    int XRef = 0;
    int YRef = 0;
    int BorderType = 1;
};
