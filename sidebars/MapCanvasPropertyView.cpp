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
}

void MapCanvasPropertyView::SetNodeTextColor(COLORREF colour, bool wholeBranch)
{
    m_canvas.SetNodeTextColor(colour, wholeBranch);
}

void MapCanvasPropertyView::SetNodeBorderColor(COLORREF colour, bool wholeBranch)
{
    m_canvas.SetNodeBorderColor(colour, wholeBranch);
}

void MapCanvasPropertyView::SetNodeType(int type, bool wholeBranch)
{
    m_canvas.SetNodeType(type, wholeBranch);
}

void MapCanvasPropertyView::SetFreeNodeTextColor(COLORREF colour)
{
    m_canvas.SetFreeNodeTextColor(colour);
}

void MapCanvasPropertyView::SetFrameColor(COLORREF colour)
{
    CMapDocument& doc = m_canvas.Document();
    if (doc.SelectedFloat)
        doc.SelectedFloat->Border = colour;
    else if (doc.SelectedImage)
        doc.SelectedImage->Border = colour;
}

void MapCanvasPropertyView::SetFrameType(int type)
{
    CMapDocument& doc = m_canvas.Document();
    if (doc.SelectedFloat)
        doc.SelectedFloat->BorderType = type;
    else if (doc.SelectedImage)
        doc.SelectedImage->BorderType = type;
}

void MapCanvasPropertyView::SetLineTextColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(m_canvas.Document()))
        line->Color = colour;
}

void MapCanvasPropertyView::SetLineColor(COLORREF colour)
{
    if (CLinkLine* line = SelectedLine(m_canvas.Document()))
        line->LineColor = colour;
}

void MapCanvasPropertyView::SetLineType(int type)
{
    if (CLinkLine* line = SelectedLine(m_canvas.Document()))
        line->LineType = type;
}

void MapCanvasPropertyView::Repaint()
{
    m_canvas.Invalidate();
}
