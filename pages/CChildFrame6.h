#pragma once
// The frame of a rich-text document: its view with the rich edit, the library item it is (its
// stored text is RTF, plain text in documents kept before they were rich text), and the 14-point
// start of a new document.
#include "pages/CChildView6.h"
#include "pages/TextItemFrame.h"

class CChildFrame6 : public TextItemFrame {
    DECLARE_DYNCREATE(CChildFrame6)
public:
    CChildFrame6();

    CWnd& View() override { return m_view; }
    CChildView6& DocumentView() { return m_view; }
    bool IsModified() const override { return m_view.modified != 0; }
    void SetModified(bool modified) override { m_view.modified = modified ? 1 : 0; }
    // A document is typed straight into its rich edit: no editor holds text apart.
    void EndInPlaceEdit() override {}
    StoredTextReading SetContent(const CString& text) override;
    CString Content() override;

    CChildView6 m_view;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
};

namespace pages {
// What a document frame does once its view exists: 14-point typing, unmodified, and the main
// frame the view reports to.
void StartDocumentView(CChildView6& view, PageHost* host);
} // namespace pages
