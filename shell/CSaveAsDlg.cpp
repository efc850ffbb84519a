/*
 * Builds the shell's three dialogs from in-memory templates and gives the two entry dialogs their
 * shared OK handling. Each constructor only names a template id, whose layout RegisterShellDialogs
 * supplies.
 */
#include "shell/CSaveAsDlg.h"

#include "shell/ShellIds.h"
#include "shell/StartPassword.h"
#include "shell/TrayIds.h"

void CNameEntryDialog::OnOK()
{
    // The edit's text is read before CDialog::OnOK ends the dialog, since its controls go with it.
    GetDlgItemText(shell::IDC_NAME_EDIT, m_strText);
    CDialog::OnOK();
}

CSaveAsDlg::CSaveAsDlg(CWnd* parent) : CNameEntryDialog(shell::IDD_SAVE_AS, parent) {}

CPwdDlg::CPwdDlg(CWnd* parent) : CNameEntryDialog(shell::IDD_PASSWORD, parent) {}

CPwdDlg::~CPwdDlg() { shell::WipeText(m_strText); }

CAboutDlg::CAboutDlg(CWnd* parent) : CDialog(shell::IDD_ABOUT, parent) {}

namespace shell {

namespace {

constexpr const char* kMaker = "Tovrelde";

// Positions are in dialog units. The label sits at the left, the edit sits to its right on the
// same row, and the OK button sits under the edit with the same right edge (129 + 50 = 56 + 123 =
// 179). `editStyle` is added to the edit's style, for example ES_PASSWORD to mask what is typed.
DialogTemplate EntryTemplate(const char* title, const char* label, DWORD editStyle)
{
    DialogTemplate d;
    d.style |= DS_SETFONT;
    d.pointSize = 9;
    d.faceName = "新宋体";
    d.cx = 186;
    d.cy = 50;
    d.title = title;
    d.items = {
        {WS_VISIBLE | SS_LEFT, 0, 7, 9, 48, 10, static_cast<int>(IDC_STATIC), "STATIC", label},
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | editStyle, 0, 56, 7, 123, 14,
         static_cast<int>(IDC_NAME_EDIT), "EDIT", ""},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 129, 29, 50, 14, IDOK, "BUTTON", "确定"},
    };
    return d;
}

DialogTemplate AboutTemplate()
{
    DialogTemplate d;
    d.style |= DS_SETFONT;
    d.pointSize = 9;
    d.faceName = "新宋体";
    d.cx = 186;
    d.cy = 62;
    d.title = "关于";
    // The program's icon (the picture of the tray icon, resource 128, at the desktop's icon size),
    // the product and the maker whose folder the program keeps its data under.
    DialogItemTemplate icon{WS_VISIBLE | SS_ICON, 0, 10, 10, 20, 20, IDC_ABOUT_ICON, "STATIC", ""};
    // An icon control takes its picture from a resource ordinal rather than from title text.
    icon.titleOrdinal = static_cast<WORD>(IDI_TRAY);
    d.items = {
        icon,
        {WS_VISIBLE | SS_LEFT, 0, 40, 10, 120, 10, static_cast<int>(IDC_STATIC), "STATIC", "Quorvane.2"},
        {WS_VISIBLE | SS_LEFT, 0, 40, 24, 120, 10, IDC_ABOUT_MAKER, "STATIC", kMaker},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 129, 41, 50, 14, IDOK, "BUTTON", "确定"},
    };
    return d;
}

} // namespace

void RegisterShellDialogs()
{
    RegisterTrayResources();  // the about box shows the program's icon
    // The save-as and password dialogs share one layout and differ only in title, label and edit
    // style.
    RegisterDialogTemplate(IDD_SAVE_AS, EntryTemplate("另存为 ...", "新名称:", 0));
    RegisterDialogTemplate(IDD_PASSWORD, EntryTemplate("Quorvane.2", "请输入口令:", ES_PASSWORD));
    RegisterDialogTemplate(IDD_ABOUT, AboutTemplate());
}

} // namespace shell
