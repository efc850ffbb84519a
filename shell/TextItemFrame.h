#pragma once
// The document and table child frames: a document shows the rich-text document view and keeps
// its RTF text; a table, until its grid view exists, keeps its SpreadsheetML in a plain edit
// view. Either opens, changes and saves like any other item; the first change puts the "*" on
// its tab.
#include "pages/CChildView6.h"
#include "pages/PageHost.h"
#include "platform/mfc/CEdit.h"
#include "shell/ItemChildFrame.h"

class TextItemFrame : public ItemChildFrame {
    DECLARE_DYNAMIC(TextItemFrame)
public:
    // The stored text: put into the view when the item is opened, read back when it is saved.
    virtual void SetContent(const CString& text) = 0;
    virtual CString GetContent() = 0;
};

// A table until its grid exists: the stored SpreadsheetML in a plain edit view.
class PlainTextItemFrame : public TextItemFrame {
    DECLARE_DYNAMIC(PlainTextItemFrame)
public:
    CWnd* GetView() override { return &m_view; }
    bool IsModified() const override { return m_modified; }
    void SetModified(bool modified) override { m_modified = modified; }
    void SetContent(const CString& text) override;
    CString GetContent() override;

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

// A rich-text document: the document view of the pages, whose calls on the main frame this
// frame passes on. Its RTF text is the stored form.
class DocumentChildFrame : public TextItemFrame, public pages::PageHost {
    DECLARE_DYNCREATE(DocumentChildFrame)
public:
    shell::ItemKind Kind() const override { return shell::ItemKind::Document; }
    CWnd* GetView() override { return &m_view; }
    CChildView6& DocumentView() { return m_view; }
    bool IsModified() const override { return m_view.modified != 0; }
    void SetModified(bool modified) override { m_view.modified = modified ? 1 : 0; }
    void SetContent(const CString& text) override;
    CString GetContent() override;

    // pages::PageHost
    void SetViewBeingCreated(CWnd* view) override;
    void MarkTabModified(CWnd* view) override;
    void SaveItemAs(int kind) override;
    void HideSideBars() override;
    void RecalcMainLayout() override;
    void HideTabBarIfSingle() override {}  // the frame releases its tab when it goes
    void ActivateTab(CWnd* view) override;
    void RemoveTab(CWnd*) override {}
    void SetStatusText(const CString& text) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnClose();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CChildView6 m_view;
};

class TableChildFrame : public PlainTextItemFrame {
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
