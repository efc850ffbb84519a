/*
 * Ties the right bar's record to one map frame, which it finds again by its window handle at every
 * call. Attach copies the frame's row properties and name in, TakeRecord copies the record back,
 * and the canvas and propagation switch come from the frame while it exists.
 */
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
    // Cleared first, so a null frame leaves an empty record, not the last map's values.
    record = MapPropertiesRecord{};
    if (!frame)
        return;
    record = frame->m_properties;
    record.sname = frame->Name();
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
    // Without a frame nothing is copied and no map is marked modified.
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
    frame->m_properties = MapProperties();
    return true;
}

} // namespace shell
