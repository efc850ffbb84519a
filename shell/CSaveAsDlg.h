#pragma once
// The two one-line entry dialogs of the shell: the new name of "保存为 ..." (dialog 290) and
// the start-up password (dialog 233). Both take the edit's text into `m_strText` when "确定"
// is pressed; Escape and the close box cancel and leave it empty.
#include "platform/mfc/CDialog.h"

class CNameEntryDialog : public CDialog {
public:
    explicit CNameEntryDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    CString m_strText;

protected:
    void OnOK() override;
};

class CSaveAsDlg : public CNameEntryDialog {
public:
    explicit CSaveAsDlg(CWnd* parent = nullptr);
};

class CPwdDlg : public CNameEntryDialog {
public:
    explicit CPwdDlg(CWnd* parent = nullptr);
    ~CPwdDlg() override;  // the typed password does not outlive the dialog
};

class CAboutDlg : public CDialog {
public:
    explicit CAboutDlg(CWnd* parent = nullptr);
};

namespace shell {
// Registers the templates of the shell's dialogs (save-as, password, about).
void RegisterShellDialogs();
} // namespace shell
