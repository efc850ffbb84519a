#pragma once
// The frame of a library item stored as one text: a document (RTF, CChildFrame6) or a table
// (SpreadsheetML, CChildFrame7). The main frame puts the stored text into the item when it opens
// it and reads it back when it saves it; a changed item asks before it closes. A map's save has
// more parts and goes through its own document.
#include "pages/CPageFrame.h"
#include "pages/ItemFrame.h"
#include "pages/StoredTextReading.h"

class TextItemFrame : public CPageFrame, public pages::ItemFrame {
    DECLARE_DYNAMIC(TextItemFrame)
public:
    CWnd& View() override = 0;
    int SaveKind() const override { return m_saveKind; }
    CString NewItemName() const override;

    // Puts the stored text into the view: all of it, or what can be read of it when it is not
    // whole (the caller tells the user).
    virtual StoredTextReading SetContent(const CString& text) = 0;
    // The text to store.
    virtual CString Content() = 0;

protected:
    // `newItemName` in UTF-8.
    TextItemFrame(int saveKind, const char* newItemName) : m_saveKind(saveKind), m_newItemName(newItemName) {}
    // A changed item closes only when the user lets its changes go; an open editor's text counts.
    void OnClose();
    // An item put behind another tab ends its open editor.
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    DECLARE_MESSAGE_MAP()

private:
    int m_saveKind;
    const char* m_newItemName;
};
