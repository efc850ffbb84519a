#include "pages/CChildView2.h"

IMPLEMENT_DYNAMIC(CChildView2, CPageView)
