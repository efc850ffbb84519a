#pragma once
// Dialogs from template records written in code: modal (DoModal runs the dialog manager's
// loop with the owner disabled; dialogs nest) or modeless (Create). Enter presses the default
// button, Esc and the close box give IDCANCEL, Tab moves through the WS_TABSTOP controls.
#include "platform/controls/Dialogs.h"
#include "platform/mfc/CWnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    UINT m_nIDHelp = 0;

    virtual INT_PTR DoModal();
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
    BOOL InitModalIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr);
    void EndDialog(int result);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }
    DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID, 0, 0)); }
    void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    UINT m_nIDTemplate = 0;
    const DialogTemplate* m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;
    bool m_modal = false;
    const DialogTemplate* Template() const;
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    friend INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

INT_PTR AfxDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
