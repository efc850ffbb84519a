#pragma once
// The right bar's view of the active map frame: the frame's row properties (copied in when the
// map is shown, copied back after every edit in the bar) and its canvas's selection setters.
// The frame is found again by its window at every call, so a closed map is simply gone.
#include "platform/base/Handles.h"
#include "sidebars/MapCanvasPropertyView.h"

class MapCanvas;
class MapChildFrame;

namespace shell {

class MapFramePropertyView : public MapCanvasPropertyView {
public:
    // The map's password is kept as a salted hash, like the start-up password.
    MapFramePropertyView();

    // Shows `frame` (null: none) and takes its properties and name into the record.
    void Attach(MapChildFrame* frame);
    MapChildFrame* Frame() const;

    // The record into the frame's row properties, the map marked changed.
    void MapPropertiesChanged() override;
    // The record into the frame's row properties, as read from the store (nothing changed);
    // false without a frame.
    bool TakeRecord();
    // The map frame's propagation switch (传播开关).
    bool WholeBranch() const override;

protected:
    MapCanvas* Canvas() const override;

private:
    HWND m_frame = nullptr;
};

} // namespace shell
