#pragma once
// What every view of a document or tool page does alike: a sunken client edge instead of a
// border, its children kept out of its own painting, a window class that redraws on resizing
// and takes double clicks, registration with
// the main frame while its window is created (so the opener's tab shows it), selecting its tab
// when activated and removing the tab when it goes.
#include "platform/mfc/CWnd.h"

namespace pages {
class PageHost;
}

class CPageView : public CWnd {
    DECLARE_DYNAMIC(CPageView)
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    pages::PageHost* Host() const;
    int OnCreate(LPCREATESTRUCT cs);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    pages::PageHost* m_host = nullptr;  // found while the window is created, for when the parents go
};

