#include "sidebars/MapCanvasPropertyView.h"

#include "mapview/MapCanvas.h"

namespace {

// The selected relation line of the canvas's map, or null (also without a canvas).
CLinkLine* SelectedLine(MapCanvas* canvas)
{
    if (!canvas)
        return nullptr;
    CMapDocument& doc = canvas->Document();
    const int i = doc.SelectedLine;
    if (i < 0 || i >= static_cast<int>(doc.RelationLines.size()))
        return nullptr;
    return &doc.RelationLines[static_cast<size_t>(i)];
}

} // namespace

PropertyBarView::Selection MapCanvasPropertyView::Selected() const
{
    MapCanvas* canvas = Canvas();
    if (!canvas)
        return None;
    CMapDocument& doc = canvas->Document();
    if (doc.SelectedNode)
        return Node;
    if (doc.SelectedFloat)
        return FreeNode;
    if (SelectedLine(canvas))
        return Line;
    if (doc.SelectedImage)
        return Picture;
    return None;
}

void MapCanvasPropertyView::SetSelectionTitle(const CString& text)
{
    if (MapCanvas* canvas = Canvas())
        canvas->RetitleSelection(text);
}

void MapCanvasPropertyView::SetNodeFont(const CString& face, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetNodeFont(face, wholeBranch);
}

void MapCanvasPropertyView::SetNodeTextColor(COLORREF colour, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetNodeTextColor(colour, wholeBranch);
}

void MapCanvasPropertyView::SetNodeBorderColor(COLORREF colour, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetNodeBorderColor(colour, wholeBranch);
}

void MapCanvasPropertyView::SetNodeType(int type, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetNodeType(type, wholeBranch);
}

void MapCanvasPropertyView::SetFreeNodeTextColor(COLORREF colour)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetFreeNodeTextColor(colour);
}

void MapCanvasPropertyView::SetFrameColor(COLORREF colour)
{
    MapCanvas* canvas = Canvas();
    if (!canvas)
        return;
    CMapDocument& doc = canvas->Document();
    if (doc.SelectedFloat)
        doc.SelectedFloat->Border = colour;
    else if (doc.SelectedImage)
        doc.SelectedImage->Border = colour;
}

void MapCanvasPropertyView::SetFrameType(int type)
{
    MapCanvas* canvas = Canvas();
    if (!canvas)
        return;
    CMapDocument& doc = canvas->Document();
    if (doc.SelectedFloat)
        doc.SelectedFloat->BorderType = type;
    else if (doc.SelectedImage)
        doc.SelectedImage->BorderType = type;
}

void MapCanvasPropertyView::SetLineTextColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(Canvas()))
        line->Color = colour;
}

void MapCanvasPropertyView::SetLineColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(Canvas()))
        line->LineColor = colour;
}

void MapCanvasPropertyView::SetLineType(int type)
{
    if (CLinkLine* line = SelectedLine(Canvas()))
        line->LineType = type;
}

void MapCanvasPropertyView::Repaint()
{
    if (MapCanvas* canvas = Canvas())
        canvas->Invalidate();
}
