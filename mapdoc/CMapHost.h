#pragma once
// What a map document needs of the window that shows it and of the main frame and side
// bars around it. The map view implements every call and installs itself; there are no
// default bodies, so a call added here that the view does not answer does not compile. A
// document without a view (one read or built away from any window) answers through
// CMapDocument's own view-less host.
#include "mapdoc/MapPicture.h"
#include "platform/base/CString.h"

#include <cstddef>
#include <string>

class CBasicNode;

class CMapHost {
public:
    virtual ~CMapHost() = default;

    // The map changed: repaint the whole view.
    virtual void Invalidate() = 0;
    // The map was set up afresh: the view resets its zoom and its own view words.
    virtual void OnMapReset() = 0;
    // A node is about to be destroyed: the view forgets it (hit-test maps, layout).
    virtual void OnNodeDestroyed(CBasicNode* node) = 0;
    // A map of about `count` nodes is about to be read: the view makes room to lay it out, so
    // that the memory its first layout fills is made ready while the map is read.
    virtual void NodesComing(std::size_t count) = 0;

    // Main frame: put the asterisk on the tab of this map (first change only).
    virtual void MarkTabModified() = 0;
    // Main frame: show a digest text (1 or 2) read from a map file in the digest pane.
    virtual void ShowDigestText(int which, const CString& text) = 0;

    // Left bar: the picture of palette symbol `index` encoded as an icon, empty when there
    // is none; and replacing a custom palette symbol with an icon read from a map file.
    virtual std::string GetSymbolIcon(int index) = 0;
    virtual bool SetCustomSymbolIcon(int index, const std::string& iconBytes) = 0;

    // The small picture that fills slot 0 of the picture pool.
    virtual MapPicture PlaceholderPicture() = 0;
    // Asks the user for a picture file with the given filter; empty when cancelled.
    virtual CString PickImageFile(const CString& filter) = 0;
    // A text that cannot be read from a file, shown by the framework's message box.
    virtual void ReportError(const CString& message) = 0;
};
