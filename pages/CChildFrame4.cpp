/*
 * Lets MFC create this frame at run time from its class.
 */
#include "pages/CChildFrame4.h"

IMPLEMENT_DYNCREATE(CChildFrame4, CPageFrame)
