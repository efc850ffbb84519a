#include "shell/MapFramePropertyView.h"

#include "shell/MapChildFrame.h"
#include "shell/StartPassword.h"
#include "sidebars/MapCanvasPropertyView.h"

namespace shell {

void MapFramePropertyView::Attach(MapChildFrame* frame)
{
    m_frame = frame ? frame->GetSafeHwnd() : nullptr;
    m_record = MapPropertiesRecord{};
    if (!frame)
        return;
    const MapRowProperties& p = frame->m_properties;
    m_record.sname = frame->m_strName;
    m_record.stxt = p.stxt;
    m_record.scolor = p.scolor;
    m_record.sstate = p.sstate;
    m_record.spass = p.spass;
    m_record.sdate1 = p.sdate1;
    m_record.sdate2 = p.sdate2;
    m_record.spercent = p.spercent;
    m_record.sresource = p.sresource;
    m_record.sshape = p.sshape;
}

MapChildFrame* MapFramePropertyView::Frame() const
{
    return m_frame ? dynamic_cast<MapChildFrame*>(CWnd::FromHandlePermanent(m_frame)) : nullptr;
}

MapCanvas* MapFramePropertyView::Canvas() const
{
    MapChildFrame* frame = Frame();
    return frame ? &frame->View().Canvas() : nullptr;
}

bool MapFramePropertyView::WholeBranch() const
{
    MapChildFrame* frame = Frame();
    return frame && frame->PropagateFormat != 0;
}

void MapFramePropertyView::MapPropertiesChanged()
{
    if (!TakeRecord())
        return;
    // The row is saved with the map: a changed property is a change of the map, and closing it
    // asks first.
    Frame()->Document().MarkModified();
}

bool MapFramePropertyView::TakeRecord()
{
    MapChildFrame* frame = Frame();
    if (!frame)
        return false;
    MapRowProperties& p = frame->m_properties;
    p.stxt = m_record.stxt;
    p.scolor = m_record.scolor;
    p.sstate = m_record.sstate;
    p.spass = m_record.spass;
    p.sdate1 = m_record.sdate1;
    p.sdate2 = m_record.sdate2;
    p.spercent = m_record.spercent;
    p.sresource = m_record.sresource;
    return true;
}

void MapFramePropertyView::SetMapPassword(const CString& typed)
{
    // The map's password is kept as a salted hash, like the start-up password.
    m_record.spass = HashStartPassword(typed);
}

PropertyBarView::Selection MapFramePropertyView::Selected() const
{
    MapCanvas* canvas = Canvas();
    return canvas ? MapCanvasPropertyView(*canvas).Selected() : None;
}

void MapFramePropertyView::SetSelectionTitle(const CString& text)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetSelectionTitle(text);
}

void MapFramePropertyView::SetNodeFont(const CString& face, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetNodeFont(face, wholeBranch);
}

void MapFramePropertyView::SetNodeTextColor(COLORREF colour, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetNodeTextColor(colour, wholeBranch);
}

void MapFramePropertyView::SetNodeBorderColor(COLORREF colour, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetNodeBorderColor(colour, wholeBranch);
}

void MapFramePropertyView::SetNodeType(int type, bool wholeBranch)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetNodeType(type, wholeBranch);
}

void MapFramePropertyView::SetFreeNodeTextColor(COLORREF colour)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetFreeNodeTextColor(colour);
}

void MapFramePropertyView::SetFrameColor(COLORREF colour)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetFrameColor(colour);
}

void MapFramePropertyView::SetFrameType(int type)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetFrameType(type);
}

void MapFramePropertyView::SetLineTextColor(COLORREF colour)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetLineTextColor(colour);
}

void MapFramePropertyView::SetLineColor(COLORREF colour)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetLineColor(colour);
}

void MapFramePropertyView::SetLineType(int type)
{
    if (MapCanvas* canvas = Canvas())
        MapCanvasPropertyView(*canvas).SetLineType(type);
}

void MapFramePropertyView::Repaint()
{
    if (MapCanvas* canvas = Canvas())
        canvas->Invalidate();
}

} // namespace shell
