#pragma once
// A part of a node that carries a text: the attachment (its file name or address) and, with its
// line style, the title (CTitleElement).
#include "mapdoc/CElement.h"
#include "platform/base/CString.h"

class CTextElement : public CElement {
public:
    CString Text;  // the attachment's or the title's text
};
