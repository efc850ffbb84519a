#pragma once
// The base of the map frame: the item id as decimal text, the item's name, its view and its
// modified flag, which the main frame reads and writes (shell::ChildItem).
#include "platform/mfc/CMDIFrameWnd.h"
#include "shell/ShellIds.h"

class CMainFrame;

class ItemChildFrame : public CMDIChildWnd {
    DECLARE_DYNAMIC(ItemChildFrame)
public:
    CString m_strId;    // the item id, decimal
    CString m_strName;  // the item's name; empty for a new document or table

    virtual shell::ItemKind Kind() const = 0;
    virtual CWnd* GetView() = 0;
    virtual bool IsModified() const { return false; }
    virtual void SetModified(bool modified) {}

protected:
    // The main frame this child lives in (null before it is created, or in another frame).
    CMainFrame* MainFrame() const;
    // Tells the main frame this child's view is the one created last.
    void AnnounceView();
    // Only the active child shows: a child put behind another hides, and shows again (drawn
    // afresh) when it comes forward.
    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    DECLARE_MESSAGE_MAP()
};
