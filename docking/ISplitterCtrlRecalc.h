#pragma once
// What a splitter asks for its metrics. Each operation gets the splitter's built-in answers
// (dividers 4 pixels, border 1) to build on.
class ISplitterCtrlRecalc {
public:
    virtual ~ISplitterCtrlRecalc() = default;
    virtual int GetDividerWidth(const ISplitterCtrlRecalc& builtIn) const = 0;
    virtual int GetDividerHeight(const ISplitterCtrlRecalc& builtIn) const = 0;
    virtual int GetBorderWidth(const ISplitterCtrlRecalc& builtIn) const = 0;
};
