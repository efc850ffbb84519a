#include "pages/CChildView9.h"

IMPLEMENT_DYNAMIC(CChildView9, CPageView)
