#pragma once
// One of the three parts of a node: its symbol, its title or its attachment.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"

class CElement {
public:
    virtual ~CElement() = default;

    int Id = 0;       // symbol: icon index; attachment: its kind (4, 8, 16, 32, 64); title: 0
    RECT Rect{};      // where layout last put the part
    int Shown = 0;    // 1 when the part is present and drawn
    CString Text;     // title or attachment text; empty for the symbol
    CString Style;    // line-style string of Text
};
