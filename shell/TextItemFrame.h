#pragma once
// The document and table child frames as they stand until their own views exist: the stored
// text (RTF of a document, SpreadsheetML of a table) is kept in a plain edit view, so such an
// item opens, changes and saves like any other; the first change puts the "*" on its tab.
#include "platform/mfc/CEdit.h"
#include "shell/ItemChildFrame.h"

class TextItemFrame : public ItemChildFrame {
    DECLARE_DYNAMIC(TextItemFrame)
public:
    CWnd* GetView() override { return &m_view; }
    bool IsModified() const override { return m_modified; }
    void SetModified(bool modified) override { m_modified = modified; }
    // The stored text: put into the view when the item is opened, read back when it is saved.
    void SetContent(const CString& text);
    CString GetContent() const;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnViewChanged();
    void OnDestroy();
    void OnSave();
    void OnSaveAs();
    virtual int SaveKind() const = 0;  // 1 document, 2 table
    DECLARE_MESSAGE_MAP()

private:
    CEdit m_view;
    bool m_modified = false;
    bool m_loading = false;
};

class DocumentChildFrame : public TextItemFrame {
    DECLARE_DYNCREATE(DocumentChildFrame)
public:
    shell::ItemKind Kind() const override { return shell::ItemKind::Document; }

protected:
    int SaveKind() const override { return 1; }
};

class TableChildFrame : public TextItemFrame {
    DECLARE_DYNCREATE(TableChildFrame)
public:
    shell::ItemKind Kind() const override { return shell::ItemKind::Table; }

protected:
    int SaveKind() const override { return 2; }
};

// A single-instance tool page (shortcut keys, calendar, summary, locate, recent, options)
// until its page exists: an empty page under its tab.
class ToolPageFrame : public ItemChildFrame {
    DECLARE_DYNCREATE(ToolPageFrame)
public:
    shell::ItemKind Kind() const override { return shell::ItemKind::ToolPage; }
    CWnd* GetView() override { return &m_view; }

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;

    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CWnd m_view;
};
