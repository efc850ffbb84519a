#pragma once
// The right bar's view of the active map frame: the frame's row properties (copied in when the
// map is shown, copied back after every edit in the bar) and its canvas's selection setters.
// The frame is found again by its window at every call, so a closed map is simply gone.
#include "platform/base/Handles.h"
#include "sidebars/PropertyBarView.h"

class MapCanvas;
class MapChildFrame;

namespace shell {

class MapFramePropertyView : public PropertyBarView {
public:
    // Shows `frame` (null: none) and takes its properties and name into the record.
    void Attach(MapChildFrame* frame);
    MapChildFrame* Frame() const;

    MapPropertiesRecord& MapProperties() override { return m_record; }
    // The record into the frame's row properties, the map marked changed.
    void MapPropertiesChanged() override;
    // The record into the frame's row properties, as read from the store (nothing changed);
    // false without a frame.
    bool TakeRecord();
    Selection Selected() const override;
    // The map frame's propagation switch (传播开关).
    bool WholeBranch() const override;
    void SetMapPassword(const CString& typed) override;
    void SetSelectionTitle(const CString& text) override;
    void SetNodeFont(const CString& face, bool wholeBranch) override;
    void SetNodeTextColor(COLORREF colour, bool wholeBranch) override;
    void SetNodeBorderColor(COLORREF colour, bool wholeBranch) override;
    void SetNodeType(int type, bool wholeBranch) override;
    void SetFreeNodeTextColor(COLORREF colour) override;
    void SetFrameColor(COLORREF colour) override;
    void SetFrameType(int type) override;
    void SetLineTextColor(COLORREF colour) override;
    void SetLineColor(COLORREF colour) override;
    void SetLineType(int type) override;
    void Repaint() override;

private:
    MapCanvas* Canvas() const;

    HWND m_frame = nullptr;
    MapPropertiesRecord m_record;
};

} // namespace shell
