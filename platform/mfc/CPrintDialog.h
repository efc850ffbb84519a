#pragma once
// The framework's print dialog over PrintDlg. With PD_RETURNDC the printer DC it returns
// belongs to the caller (GetPrinterDC), who deletes it with DeleteDC.
#include "platform/controls/ControlStyles.h"
#include "platform/mfc/CWnd.h"
#include "platform/shell/Printing.h"

class CPrintDialog {
public:
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_NOSELECTION,
                          CWnd* parent = nullptr)
    {
        m_pd.Flags = flags | (printSetupOnly ? 0 : PD_RETURNDC);
        m_pd.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
    }
    virtual ~CPrintDialog() = default;

    PRINTDLG m_pd;

    INT_PTR DoModal() { return PrintDlg(&m_pd) ? IDOK : IDCANCEL; }
    HDC GetPrinterDC() const { return m_pd.hDC; }
    int GetCopies() const { return m_pd.nCopies; }
    BOOL PrintAll() const { return (m_pd.Flags & (PD_SELECTION | PD_PAGENUMS)) == 0; }
};
