#pragma once
// How a splitter is drawn; the bodies here draw nothing.
#include "platform/base/Geometry.h"

class CDC;

class SplitterCtrlDraw {
public:
    virtual ~SplitterCtrlDraw() = default;
    virtual void DrawBegin(CDC&) {}
    // `horizontal`: a divider between rows (it spans the width).
    virtual void DrawDivider(CDC&, bool horizontal, int index, const CRect&) {}
    virtual void DrawDragRect(CDC&, bool horizontal, bool firstTime, const CRect& rect, const CRect& old) {}
    virtual void DrawBorder(CDC&, const CRect& window) {}
    virtual void DrawEnd(CDC&) {}
};
