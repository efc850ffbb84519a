#pragma once
// A node's memo: its text, the colour runs of that text and whether it is shown.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CMemoNode {
public:
    explicit CMemoNode(const CString& text);
    virtual ~CMemoNode() = default;

    CString GetText() const { return Text; }
    CString GetDisplayText() const { return Style; }

    CString Text;
    CString Style;
    BYTE Show = 1;
};
