/*
 * Lets MFC create this frame at run time from its class.
 */
#include "pages/CChildFrame8.h"

IMPLEMENT_DYNCREATE(CChildFrame8, CPageFrame)
