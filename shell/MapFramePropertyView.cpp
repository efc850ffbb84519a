#include "shell/MapFramePropertyView.h"

#include "shell/MapChildFrame.h"
#include "shell/StartPassword.h"

namespace shell {

MapFramePropertyView::MapFramePropertyView()
{
    SetPasswordHasher(&HashStartPassword);
}

void MapFramePropertyView::Attach(MapChildFrame* frame)
{
    m_frame = frame ? frame->GetSafeHwnd() : nullptr;
    MapPropertiesRecord& record = MapProperties();
    record = MapPropertiesRecord{};
    if (!frame)
        return;
    const MapRowProperties& p = frame->m_properties;
    record.sname = frame->m_strName;
    record.stxt = p.stxt;
    record.scolor = p.scolor;
    record.sstate = p.sstate;
    record.spass = p.spass;
    record.sdate1 = p.sdate1;
    record.sdate2 = p.sdate2;
    record.spercent = p.spercent;
    record.sresource = p.sresource;
    record.sshape = p.sshape;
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
    const MapPropertiesRecord& record = MapProperties();
    MapRowProperties& p = frame->m_properties;
    p.stxt = record.stxt;
    p.scolor = record.scolor;
    p.sstate = record.sstate;
    p.spass = record.spass;
    p.sdate1 = record.sdate1;
    p.sdate2 = record.sdate2;
    p.spercent = record.spercent;
    p.sresource = record.sresource;
    return true;
}

} // namespace shell
