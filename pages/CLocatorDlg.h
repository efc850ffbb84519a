#pragma once
// The modal "保存 ..." dialog of the locate page: the name and the description under which
// the current conditions are saved. Callers read m_strName and m_strDesc after IDOK; OK with
// an empty or blank name is refused with a warning and the dialog stays open.
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CEdit.h"

class CLocatorDlg : public CDialog {
public:
    static constexpr UINT IDD = 270;
    static constexpr int kNameId = 1000;
    static constexpr int kDescriptionId = 1019;

    explicit CLocatorDlg(CWnd* parent = nullptr);

    CEdit m_name;
    CEdit m_description;
    CString m_strName;
    CString m_strDesc;

    static void RegisterTemplate();
    // An empty name, or one of blanks only: no search can be saved under it.
    static bool IsBlankName(const CString& name);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
