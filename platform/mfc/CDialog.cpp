/*
 * Runs dialogs built from in-code templates, either modal through DoModal's dialog loop or
 * modeless through Create and CreateIndirect. Both paths hook the CDialog just before creating the
 * window and clear the hook right after, whether or not creation succeeded. AfxDlgProc then routes
 * only WM_INITDIALOG to OnInitDialog, which loads the members into the controls. OK and Cancel
 * reach OnOK and OnCancel through the message map, and EndDialog ends a modal dialog or hides a
 * modeless one.
 */
#include "platform/mfc/CDialog.h"

#include "platform/mfc/CWinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOKCommand)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
END_MESSAGE_MAP()

INT_PTR AfxDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM)
{
    // Every other message returns FALSE, leaving it to the dialog manager's default handling.
    if (message != WM_INITDIALOG)
        return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    // Without a CDialog for the handle, TRUE lets the system give the first control the focus.
    return dialog ? dialog->OnInitDialog() : TRUE;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

const DialogTemplate* CDialog::Template() const
{
    // A template given directly takes precedence over the one looked up by id.
    return m_lpDialogTemplate ? m_lpDialogTemplate : FindDialogTemplate(m_nIDTemplate);
}

BOOL CDialog::InitModalIndirect(const DialogTemplate* dialog, CWnd* parent)
{
    m_lpDialogTemplate = dialog;
    m_pParentWnd = parent;
    return dialog != nullptr;
}

INT_PTR CDialog::DoModal()
{
    const DialogTemplate* dialog = Template();
    if (!dialog)
        return -1;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // The owner is the top-level ancestor of the parent, or of the main window when no parent was
    // given; with neither, the dialog has no owner.
    HWND owner = parent && parent->m_hWnd ? ::GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
    // Set before creation, so an EndDialog from OnInitDialog, such as after a failed UpdateData,
    // already goes to the modal loop.
    m_modal = true;
    AfxHookCreate(this);
    HWND hwnd = ::CreateDialogIndirectParam(nullptr, dialog, owner, &AfxDlgProc, 0);
    window::HookNextCreate(nullptr);
    if (!hwnd) {
        m_modal = false;
        return -1;
    }
    INT_PTR result = ::RunModalDialogLoop(hwnd, owner);
    // The window is destroyed here unless it is already gone when the loop returns.
    if (m_hWnd)
        DestroyWindow();
    m_modal = false;
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    return CreateIndirect(FindDialogTemplate(templateId), parent);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* dialog, CWnd* parent)
{
    if (!dialog)
        return FALSE;
    m_lpDialogTemplate = dialog;
    m_pParentWnd = parent;
    AfxHookCreate(this);
    HWND hwnd = ::CreateDialogIndirectParam(nullptr, dialog, parent ? parent->m_hWnd : nullptr, &AfxDlgProc, 0);
    window::HookNextCreate(nullptr);
    return hwnd != nullptr;
}

void CDialog::EndDialog(int result)
{
    if (m_modal)
        ::EndDialog(m_hWnd, result);
    else
        ShowWindow(SW_HIDE);  // a modeless dialog is hidden; its owner destroys it
}

void CDialog::NextDlgCtrl() const
{
    HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE);
    if (next)
        ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const
{
    HWND previous = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE);
    if (previous)
        ::SetFocus(previous);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control)
        ::SetFocus(control->m_hWnd);
}

BOOL CDialog::OnInitDialog()
{
    // The members' values go into the controls; a dialog whose data cannot be shown ends at once.
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;  // a refused value: the dialog stays open with the focus on that field
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // The modal loop asks the dialog manager itself; a modeless dialog asks it here.
    if (m_modal || !m_hWnd)
        return FALSE;
    // Only keyboard messages go to IsDialogMessage, which gives a modeless dialog its Tab, Enter
    // and Esc handling.
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    return ::IsDialogMessage(m_hWnd, msg);
}
