/*
 * Builds a memo whose colour runs always use the memo's red.
 */
#include "mapdoc/CMemoNode.h"

#include "mapdoc/MapText.h"

CMemoNode::CMemoNode(const CString& text) : Text(text), Style(BuildLineStyleCodes(text, kTextColor)) {}
