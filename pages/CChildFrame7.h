#pragma once
// The frame of a table document: its view, the item's name and id, and the discard question
// when a changed table closes.
#include "pages/CChildView7.h"
#include "pages/CPageFrame.h"

class CChildFrame7 : public CPageFrame {
    DECLARE_DYNCREATE(CChildFrame7)
public:
    CWnd& View() override { return m_view; }

    CChildView7 m_view;
    CString m_strName;  // the item's name; empty while new
    CString m_strId;    // the item id as decimal text

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnClose();
    DECLARE_MESSAGE_MAP()
};
