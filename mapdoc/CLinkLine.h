#pragma once
// A relation line between two nodes, one slot of the map's relation-line pool.
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CBasicNode;

class CLinkLine {
public:
    CLinkLine() { InitDefaults(); }
    virtual ~CLinkLine() = default;

    // Frees the slot and gives every field its default.
    void InitDefaults();
    CString GetText() const { return Text; }

    CBasicNode* Start = nullptr;
    CBasicNode* End = nullptr;
    int Geometry[4] = {};
    int SSht = 0;
    int SGap = 0;
    int ESht = 0;
    int EGap = 0;
    int InUse = 0;
    int LineType = 1;
    int Type = 0;
    CString Font;
    int Size = 100;
    COLORREF LineColor = 0xC0C0C0;
    COLORREF Color = 0xC0C0C0;
    CString Text;
    CString Style;
};
