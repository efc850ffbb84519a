#pragma once
// The modal "新增" dialog that asks for the name of a new map; callers read m_strText after
// DoModal returned IDOK.
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CEdit.h"

class CInsertDlg : public CDialog {
public:
    static constexpr UINT IDD = 303;
    static constexpr int kEditId = 1000;

    explicit CInsertDlg(CWnd* parent = nullptr);

    CString m_strText;
    CEdit m_edit;

    // The dialog's template (registered once, under IDD).
    static void RegisterTemplate();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
