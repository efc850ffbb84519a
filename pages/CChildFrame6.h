#pragma once
// The frame of a rich-text document: its view with the rich edit, the item's name and id, the
// 14-point start of a new document, and the discard question when a changed document closes.
#include "pages/CChildView6.h"
#include "pages/CPageFrame.h"

class CChildFrame6 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame6)
public:
    CWnd& View() override { return m_view; }
    CChildView6& DocumentView() { return m_view; }

    CChildView6 m_view;
    CString m_strName;  // the item's name; empty while new
    CString m_strId;    // the item id as decimal text

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnClose();
    DECLARE_MESSAGE_MAP()
};

namespace pages {
// What a document frame does once its view exists: 14-point typing, unmodified, and the main
// frame the view reports to.
void StartDocumentView(CChildView6& view, PageHost* host);
} // namespace pages
