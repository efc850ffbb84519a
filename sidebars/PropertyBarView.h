#pragma once
// What the right property bar needs of the open map view: the map's properties record (filled
// from the map's sinfo row, saved with the map by the main frame) and the setters that change
// what is selected on the canvas. MapCanvasPropertyView implements it over a map canvas.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

struct MapPropertiesRecord {
    int srcid = 0;
    int desid = 0;
    CString sdate;
    CString schange;
    CString sname;
    CString stxt;
    int scolor = 0;
    int sstate = 0;
    // The map password as stored: a salted hash, never shown; the bar replaces it only through
    // PropertyBarView::SetMapPassword.
    CString spass;
    int sdate1 = 0;
    int sdate2 = 0;
    int spercent = 0;
    CString sresource;
    int sshape = 0;
};

class PropertyBarView {
public:
    // What is selected: a thinking point (also the central topic), a free point, a relation
    // line, a picture, or nothing.
    enum Selection { None = -1, Node = 0, FreeNode = 1, Line = 2, Picture = 3 };

    virtual ~PropertyBarView() = default;
    virtual MapPropertiesRecord& MapProperties() = 0;
    virtual Selection Selected() const = 0;
    // The view's choice of applying node changes to the whole branch.
    virtual bool WholeBranch() const = 0;
    // A new map password typed in the bar: the view keeps its hash in the record, never the
    // text itself.
    virtual void SetMapPassword(const CString& typed) = 0;
    // Told after the bar changed the record (the owner of the map's properties takes them).
    virtual void MapPropertiesChanged() = 0;

    // Thinking points (and, for the font, a free point or a relation line as well).
    virtual void SetNodeFont(const CString& face, bool wholeBranch) = 0;
    virtual void SetNodeTextColor(COLORREF colour, bool wholeBranch) = 0;
    virtual void SetNodeBorderColor(COLORREF colour, bool wholeBranch) = 0;
    virtual void SetNodeType(int type, bool wholeBranch) = 0;
    virtual void SetFreeNodeTextColor(COLORREF colour) = 0;
    // A free point's or a picture's frame.
    virtual void SetFrameColor(COLORREF colour) = 0;
    virtual void SetFrameType(int type) = 0;
    // A relation line.
    virtual void SetLineTextColor(COLORREF colour) = 0;
    virtual void SetLineColor(COLORREF colour) = 0;
    virtual void SetLineType(int type) = 0;
    virtual void Repaint() = 0;
};
