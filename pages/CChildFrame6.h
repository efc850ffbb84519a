#pragma once
// The frame of a rich-text document: its view with the rich edit, the library item it is (its
// stored text is RTF), the 14-point start of a new document, and the discard question when a
// changed document closes.
#include "pages/CChildView6.h"
#include "pages/CPageFrame.h"
#include "pages/TextItemFrame.h"

class CChildFrame6 : public CPageFrame, public pages::TextItemFrame {
    DECLARE_DYNCREATE(CChildFrame6)
public:
    CWnd& View() override { return m_view; }
    CChildView6& DocumentView() { return m_view; }

    // ---- the library item (pages::TextItemFrame) ----
    int SaveKind() const override;
    CString NewItemName() const override;
    bool IsModified() const override { return m_view.modified != 0; }
    void SetModified(bool modified) override { m_view.modified = modified ? 1 : 0; }
    void SetContent(const CString& text) override;
    CString Content() override;

    CChildView6 m_view;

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
