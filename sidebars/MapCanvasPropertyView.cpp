#include "sidebars/MapCanvasPropertyView.h"

#include "mapview/MapCanvas.h"

namespace {

CLinkLine* SelectedLine(CMapDocument& doc)
{
    const int i = doc.SelectedLine;
    if (i < 0 || i >= static_cast<int>(doc.RelationLines.size()))
        return nullptr;
    return &doc.RelationLines[static_cast<size_t>(i)];
}

} // namespace

PropertyBarView::Selection MapCanvasPropertyView::Selected() const
{
    CMapDocument& doc = m_canvas.Document();
    if (doc.SelectedNode)
        return Node;
    if (doc.SelectedFloat)
        return FreeNode;
    if (SelectedLine(doc))
        return Line;
    if (doc.SelectedImage)
        return Picture;
    return None;
}

void MapCanvasPropertyView::SetSelectionTitle(const CString& text)
{
    m_canvas.RetitleSelection(text);
}

void MapCanvasPropertyView::SetNodeFont(const CString& face, bool wholeBranch)
{
    m_canvas.SetNodeFont(face, wholeBranch);
    Commit();
}

void MapCanvasPropertyView::SetNodeTextColor(COLORREF colour, bool wholeBranch)
{
    m_canvas.SetNodeTextColor(colour, wholeBranch);
    Commit();
}

void MapCanvasPropertyView::SetNodeBorderColor(COLORREF colour, bool wholeBranch)
{
    m_canvas.SetNodeBorderColor(colour, wholeBranch);
    Commit();
}

void MapCanvasPropertyView::SetNodeType(int type, bool wholeBranch)
{
    m_canvas.SetNodeType(type, wholeBranch);
    Commit();
}

void MapCanvasPropertyView::SetFreeNodeTextColor(COLORREF colour)
{
    m_canvas.SetFreeNodeTextColor(colour);
    Commit();
}

void MapCanvasPropertyView::SetFrameColor(COLORREF colour)
{
    CMapDocument& doc = m_canvas.Document();
    if (doc.SelectedFloat)
        doc.SelectedFloat->Border = colour;
    else if (doc.SelectedImage)
        doc.SelectedImage->Border = colour;
    Commit();
}

void MapCanvasPropertyView::SetFrameType(int type)
{
    CMapDocument& doc = m_canvas.Document();
    if (doc.SelectedFloat)
        doc.SelectedFloat->BorderType = type;
    else if (doc.SelectedImage)
        doc.SelectedImage->BorderType = type;
    Commit();
}

void MapCanvasPropertyView::SetLineTextColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(m_canvas.Document()))
        line->Color = colour;
    Commit();
}

void MapCanvasPropertyView::SetLineColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(m_canvas.Document()))
        line->LineColor = colour;
    Commit();
}

void MapCanvasPropertyView::SetLineType(int type)
{
    if (CLinkLine* line = SelectedLine(m_canvas.Document()))
        line->LineType = type;
    Commit();
}

// An edit made in the bar is an edit of the map like one made on the canvas: an undo step, the
// tab's "*" and the autosave file, so that closing the map asks before it is lost.
void MapCanvasPropertyView::Commit()
{
    if (Selected() != None)
        m_canvas.CommitChange();
}

void MapCanvasPropertyView::Repaint()
{
    m_canvas.Invalidate();
}
