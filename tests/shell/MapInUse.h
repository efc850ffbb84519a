#pragma once
// A fixture of a map in real use: the program started on a 1280 × 800 screen, a new map made
// with File > New and its view focused, and the parts of the map the tests reach.
#include "ShellTestSupport.h"

class CChildView;
class CMapDocument;
class MapCanvas;

namespace shelltest {

class MapInUse : public ShellTest {
protected:
    void SetUp() override;
    // Called once the program has started, before the map is made (the bars it is to show).
    virtual void BeforeTheMap() {}

    // The active map frame (null once it is closed), its map, its view and the view's canvas.
    MapChildFrame* Map();
    CMapDocument& Doc();
    CChildView& View();
    MapCanvas& Canvas();
};

} // namespace shelltest
