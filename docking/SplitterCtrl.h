#pragma once
// The splitter as the side-bar panes use it: 6-pixel dividers filled with the window colour,
// shadow lines where cells meet a divider, a one-pixel shadow frame, XOR tracker lines.
#include "docking/SplitterCtrlBase.h"

class SplitterCtrl : public SplitterCtrlBase, public ISplitterCtrlRecalc, public SplitterCtrlDraw {
public:
    SplitterCtrl();
    ~SplitterCtrl() override;

    int GetDividerWidth(const ISplitterCtrlRecalc& builtIn) const override { return builtIn.GetDividerWidth(builtIn) + 2; }
    int GetDividerHeight(const ISplitterCtrlRecalc& builtIn) const override { return builtIn.GetDividerHeight(builtIn) + 2; }
    int GetBorderWidth(const ISplitterCtrlRecalc& builtIn) const override { return builtIn.GetBorderWidth(builtIn); }
    virtual COLORREF GetBackgroundColor() const;
    virtual COLORREF GetLineColor() const;
    virtual COLORREF GetBorderColor() const;

    void DrawDivider(CDC& dc, bool horizontal, int index, const CRect& rect) override;
    void DrawDragRect(CDC& dc, bool horizontal, bool firstTime, const CRect& rect, const CRect& old) override;
    void DrawBorder(CDC& dc, const CRect& window) override;
    void DrawEnd(CDC& dc) override;
};
