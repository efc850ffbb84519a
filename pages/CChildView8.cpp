#include "pages/CChildView8.h"

IMPLEMENT_DYNAMIC(CChildView8, CPageView)
