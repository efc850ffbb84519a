#pragma once
// A node's title: its text and the line-style string of that text.
#include "mapdoc/CTextElement.h"
#include "platform/base/CString.h"

class CTitleElement : public CTextElement {
public:
    CString Style;  // line-style string of Text
};
