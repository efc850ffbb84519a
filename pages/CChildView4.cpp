#include "pages/CChildView4.h"

IMPLEMENT_DYNAMIC(CChildView4, CPageView)
