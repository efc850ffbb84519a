#pragma once
// The document and table child frames: a document shows the rich-text document view and keeps
// its RTF text; a table shows the table grid and keeps its SpreadsheetML. Either opens,
// changes and saves like any other item; the first change puts the "*" on its tab.
#include "pages/CChildView6.h"
#include "pages/CChildView7.h"
#include "pages/PageHost.h"
#include "shell/ItemChildFrame.h"

class TextItemFrame : public ItemChildFrame {
    DECLARE_DYNAMIC(TextItemFrame)
public:
    // The stored text: put into the view when the item is opened, read back when it is saved.
    virtual void SetContent(const CString& text) = 0;
    virtual CString GetContent() = 0;
};

// A document or table whose view belongs to the pages: the view's calls on the main frame
// (through pages::PageHost) are passed on to the main frame.
class PageItemFrame : public TextItemFrame, public pages::PageHost {
    DECLARE_DYNAMIC(PageItemFrame)
public:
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
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// A rich-text document: the document view of the pages, whose calls on the main frame this
// frame passes on. Its RTF text is the stored form.
class DocumentChildFrame : public PageItemFrame {
    DECLARE_DYNCREATE(DocumentChildFrame)
public:
    shell::ItemKind Kind() const override { return shell::ItemKind::Document; }
    CWnd* GetView() override { return &m_view; }
    CChildView6& DocumentView() { return m_view; }
    bool IsModified() const override { return m_view.modified != 0; }
    void SetModified(bool modified) override { m_view.modified = modified ? 1 : 0; }
    void SetContent(const CString& text) override;
    CString GetContent() override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    CChildView6 m_view;
};

// A table: the table document view of the pages. Its SpreadsheetML text is the stored form;
// a stored text that cannot be read is said so and kept as it was.
class TableChildFrame : public PageItemFrame {
    DECLARE_DYNCREATE(TableChildFrame)
public:
    shell::ItemKind Kind() const override { return shell::ItemKind::Table; }
    CWnd* GetView() override { return &m_view; }
    CChildView7& TableView() { return m_view; }
    bool IsModified() const override { return m_view.modified != 0; }
    void SetModified(bool modified) override { m_view.modified = modified ? 1 : 0; }
    void SetContent(const CString& text) override;
    CString GetContent() override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    CChildView7 m_view;
};
