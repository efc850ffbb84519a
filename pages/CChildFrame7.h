#pragma once
// The frame of a table document: its view and the library item it is (its stored text is
// SpreadsheetML).
#include "pages/CChildView7.h"
#include "pages/TextItemFrame.h"

class CChildFrame7 : public TextItemFrame {
    DECLARE_DYNCREATE(CChildFrame7)
public:
    CChildFrame7();

    CWnd& View() override { return m_view; }
    bool IsModified() const override { return m_view.modified != 0; }
    void SetModified(bool modified) override { m_view.modified = modified ? 1 : 0; }
    // A cell being edited takes what was typed into it.
    void EndInPlaceEdit() override { m_view.Grid().CommitOpenEdit(); }
    StoredTextReading SetContent(const CString& text) override;
    CString Content() override;

    CChildView7 m_view;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
};
