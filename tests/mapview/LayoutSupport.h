#pragma once
// A pinned test font for layout numbers: every byte is 7 pixels wide and a line 16 pixels high
// at 11 points (110 tenths), both scaled with the point size, so positions come out exact
// whatever fonts the machine has.
#include "mapdoc/CMapDocument.h"
#include "mapview/CanvasText.h"

class FixedTestFont : public TextMeasurer {
public:
    SIZE MeasureLine(const char*, int length, const CString&, int tenths) override
    {
        return SIZE{7 * length * tenths / 110, 16 * tenths / 110};
    }
};

inline CTreeNode* Add(CMapDocument& doc, CTreeNode* parent, const char* title)
{
    return doc.AppendChild(parent, title, 0, true, false);
}

inline void NameCentre(CMapDocument& doc, const char* title)
{
    doc.RightRoot->Title.Text = title;
    doc.LeftRoot->Title.Text = title;
}
