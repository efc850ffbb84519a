#include "pages/CChildView5.h"

IMPLEMENT_DYNAMIC(CChildView5, CPageView)
