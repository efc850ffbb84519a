/*
 * Passes the right bar's property edits to the map canvas, or writes them straight into the
 * selected float, image or relation line of the canvas's document. Each edit is then committed as
 * an undoable change. The kind of selection is decided in a fixed order: node, then free node,
 * then line, then picture. Every setter does nothing when there is no canvas.
 */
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
    // A SelectedLine of -1, or any index past the end of RelationLines, counts as no line
    // selected.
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
    // The checks run in this order, so with both a node and a line selected the bar shows the
    // node.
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
    Commit();
}

void MapCanvasPropertyView::SetNodeTextColor(COLORREF colour, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetNodeTextColor(colour, wholeBranch);
    Commit();
}

void MapCanvasPropertyView::SetNodeBorderColor(COLORREF colour, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetNodeBorderColor(colour, wholeBranch);
    Commit();
}

void MapCanvasPropertyView::SetNodeType(int type, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetNodeType(type, wholeBranch);
    Commit();
}

void MapCanvasPropertyView::SetFreeNodeTextColor(COLORREF colour)
{
    if (MapCanvas* canvas = Canvas())
        canvas->SetFreeNodeTextColor(colour);
    Commit();
}

void MapCanvasPropertyView::SetFrameColor(COLORREF colour)
{
    MapCanvas* canvas = Canvas();
    if (!canvas)
        return;
    CMapDocument& doc = canvas->Document();
    // The frame colour goes to the free node when one is selected, else to the picture; with
    // neither, nothing changes.
    if (doc.SelectedFloat)
        doc.SelectedFloat->Border = colour;
    else if (doc.SelectedImage)
        doc.SelectedImage->Border = colour;
    Commit();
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
    Commit();
}

void MapCanvasPropertyView::SetLineTextColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(Canvas()))
        line->Color = colour;
    Commit();
}

void MapCanvasPropertyView::SetLineColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(Canvas()))
        line->LineColor = colour;
    Commit();
}

void MapCanvasPropertyView::SetLineType(int type)
{
    if (CLinkLine* line = SelectedLine(Canvas()))
        line->LineType = type;
    Commit();
}

// An edit made in the bar is an edit of the map like one made on the canvas: an undo step, the
// tab's "*" and the autosave file, so that closing the map asks before it is lost.
void MapCanvasPropertyView::Commit()
{
    MapCanvas* canvas = Canvas();
    // Nothing is committed while nothing is selected, so a setter that found no target then adds
    // no undo step.
    if (canvas && Selected() != None)
        canvas->CommitChange();
}

void MapCanvasPropertyView::Repaint()
{
    if (MapCanvas* canvas = Canvas())
        canvas->Invalidate();
}
