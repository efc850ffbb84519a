#pragma once
// The right bar's view of an open map: the map canvas's selection and setters, and the map's
// properties record kept beside it.
#include "sidebars/PropertyBarView.h"

class MapCanvas;

class MapCanvasPropertyView : public PropertyBarView {
public:
    explicit MapCanvasPropertyView(MapCanvas& canvas) : m_canvas(canvas) {}

    MapPropertiesRecord& MapProperties() override { return m_record; }
    Selection Selected() const override;
    bool WholeBranch() const override { return m_wholeBranch; }
    void SetWholeBranch(bool on) { m_wholeBranch = on; }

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
    MapCanvas& m_canvas;
    MapPropertiesRecord m_record;
    bool m_wholeBranch = false;
};
