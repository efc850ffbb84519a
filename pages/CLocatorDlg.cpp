/*
 * Shows a name-and-description dialog whose template is built in memory once per IDD. The two
 * edits are subclassed when the dialog starts. On OK, a blank name is refused with a warning that
 * counts down, and the dialog stays open. Otherwise both texts are copied into m_strName and
 * m_strDesc before the dialog closes.
 */
#include "pages/CLocatorDlg.h"

#include "pages/PageHost.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Dialogs.h"


namespace {

// The look of the program's other refused names.
constexpr UINT kWarningStyle = 0x20000030;
constexpr int kWarningCountdown = 5;

} // namespace

CLocatorDlg::CLocatorDlg(CWnd* parent) : CDialog(IDD, parent)
{
    // This is called on every construction, but RegisterTemplate returns at once when the template
    // already exists.
    RegisterTemplate();
}

void CLocatorDlg::RegisterTemplate()
{
    if (FindDialogTemplate(IDD))
        return;
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    dialog.cx = 271;
    dialog.cy = 94;
    dialog.title = "保存 ...";
    // The edits carry kNameId and kDescriptionId, the ids OnInitDialog subclasses. The buttons
    // carry IDOK and IDCANCEL, so they reach OnOK and the base class's cancel.
    dialog.items.push_back({WS_VISIBLE | SS_LEFT, 0, 9, 10, 30, 10, -1, "STATIC", "名称:"});
    dialog.items.push_back(
        {WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 42, 8, 220, 14, kNameId, "EDIT", ""});
    dialog.items.push_back({WS_VISIBLE | SS_LEFT, 0, 9, 32, 30, 10, -1, "STATIC", "描述:"});
    dialog.items.push_back(
        {WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 42, 30, 220, 14, kDescriptionId, "EDIT", ""});
    dialog.items.push_back({WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 156, 72, 50, 14, IDOK, "BUTTON", "确定"});
    dialog.items.push_back({WS_VISIBLE | WS_TABSTOP, 0, 212, 72, 50, 14, IDCANCEL, "BUTTON", "取消"});
    RegisterDialogTemplate(IDD, std::move(dialog));
}

BOOL CLocatorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // This runs after the base OnInitDialog, once the template's controls exist.
    m_name.SubclassWindow(::GetDlgItem(m_hWnd, kNameId));
    m_description.SubclassWindow(::GetDlgItem(m_hWnd, kDescriptionId));
    m_name.SetFocus();
    return TRUE;
}

void CLocatorDlg::OnOK()
{
    CString name;
    m_name.GetWindowText(name);
    // A name such as "   " trims to empty and is refused here.
    if (IsBlankName(name)) {
        // A search is listed and replaced by its name: the dialog stays open for one.
        pages::AskUser(m_hWnd, Gbk("名称为空!"), Gbk("警告"), kWarningStyle, Gbk("取消"), kWarningCountdown);
        m_name.SetFocus();
        return;
    }
    // The result fields are written only on an accepted OK, so a cancelled dialog leaves them as
    // they were.
    m_strName = name;
    m_description.GetWindowText(m_strDesc);
    CDialog::OnOK();
}

bool CLocatorDlg::IsBlankName(const CString& name)
{
    CString trimmed = name;
    // Trim strips leading and trailing whitespace, so only a name with some other character
    // passes.
    trimmed.Trim();
    return trimmed.IsEmpty();
}
