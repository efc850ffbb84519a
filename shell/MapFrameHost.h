#pragma once
// What the map frame asks of the main frame that holds it: what every page window asks
// (pages::PageHost), and the side bars that go with the active map. The main frame implements
// every call; there are no default bodies.
#include "pages/PageHost.h"

class CWnd;

namespace shell {

class SideBarHost;
class SideBars;

class MapFrameHost : public pages::PageHost {
public:
    // The side bars the map's commands go to.
    virtual SideBarHost& Bars() = 0;
    // The docked bars, whose left one holds the symbol palettes (null before they are made).
    virtual SideBars* DockedBars() const = 0;
    virtual void HideSideBarsIfNoMap() = 0;
    // Whether the bottom bar (the right bar) is kept shown with the maps.
    virtual bool BottomBarShown() const = 0;
    virtual bool RightBarShown() const = 0;
    // A close of `frame` asked for while a save writes it: true when the close is held back and
    // comes again once the save is over (the save still reads the frame).
    virtual bool HoldCloseWhileSaving(CWnd& frame) = 0;
};

} // namespace shell
