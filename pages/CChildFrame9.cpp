/*
 * Lets MFC build this frame from its runtime class alone.
 */
#include "pages/CChildFrame9.h"

IMPLEMENT_DYNCREATE(CChildFrame9, CPageFrame)
