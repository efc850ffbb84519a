/*
 * Lets MFC build this frame at run time from its class.
 */
#include "pages/CChildFrame3.h"

IMPLEMENT_DYNCREATE(CChildFrame3, CPageFrame)
