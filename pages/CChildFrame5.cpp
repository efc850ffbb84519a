/*
 * Allows MFC to create this frame from its runtime class.
 */
#include "pages/CChildFrame5.h"

IMPLEMENT_DYNCREATE(CChildFrame5, CPageFrame)
