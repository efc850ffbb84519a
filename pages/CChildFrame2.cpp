/*
 * Lets MFC create this frame from its runtime class alone.
 */
#include "pages/CChildFrame2.h"

IMPLEMENT_DYNCREATE(CChildFrame2, CPageFrame)
