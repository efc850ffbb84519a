#pragma once
// One of the three parts of a node (its symbol, its title or its attachment): what each of them
// has. The symbol is no more than this; the attachment and the title carry a text as well (see
// CTextElement and CTitleElement). No part is reached through a pointer to this base, so it has
// no virtual destructor: a node of a large map holds three parts, and each pointer to a table of
// virtual functions would be 8 bytes more per part.
#include "platform/base/Geometry.h"

class CElement {
public:
    int Id = 0;     // symbol: icon index; attachment: its kind (4, 8, 16, 32, 64); title: 0
    RECT Rect{};    // where layout last put the part
    int Shown = 0;  // 1 when the part is present and drawn
};
