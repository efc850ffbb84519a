#pragma once
// The frame of a table document: its view, the library item it is (its stored text is
// SpreadsheetML), and the discard question when a changed table closes.
#include "pages/CChildView7.h"
#include "pages/CPageFrame.h"
#include "pages/TextItemFrame.h"

class CChildFrame7 : public CPageFrame, public pages::TextItemFrame {
    DECLARE_DYNCREATE(CChildFrame7)
public:
    CWnd& View() override { return m_view; }

    // ---- the library item (pages::TextItemFrame) ----
    int SaveKind() const override;
    CString NewItemName() const override;
    bool IsModified() const override { return m_view.modified != 0; }
    void SetModified(bool modified) override { m_view.modified = modified ? 1 : 0; }
    void SetContent(const CString& text) override;
    CString Content() override;

    CChildView7 m_view;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnClose();
    DECLARE_MESSAGE_MAP()
};
