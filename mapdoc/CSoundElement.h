#pragma once
// A sound, one slot of the map's sound pool; the slot index is its number in map files.
#include "platform/base/CString.h"

class CSoundElement {
public:
    virtual ~CSoundElement() = default;

    int InUse = 0;
    CString Text1;
    CString Text2;
    CString Data;  // the sound as stored
};
