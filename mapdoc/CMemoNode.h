#pragma once
// A node's memo: its text, the colour runs of that text and whether it is shown.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CMemoNode {
public:
    // A memo's words are red: the map keeps only a memo's text, so the words are always drawn
    // (and typed) in this colour, after an undo and in a map opened again as well.
    static constexpr COLORREF kTextColor = 0x0000FF;

    explicit CMemoNode(const CString& text);
    virtual ~CMemoNode() = default;

    CString GetText() const { return Text; }
    CString GetDisplayText() const { return Style; }

    CString Text;
    CString Style;
    BYTE Show = 1;
};
