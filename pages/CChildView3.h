#pragma once
// The view of the calendar page. The page's own controls come with the page; until then the
// view is an empty page that registers with the main frame and keeps its tab like every page.
#include "pages/CPageView.h"

class CChildView3 : public CPageView {
    DECLARE_DYNAMIC(CChildView3)
};
