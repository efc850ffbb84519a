#include "pages/CChildView3.h"

IMPLEMENT_DYNAMIC(CChildView3, CPageView)
