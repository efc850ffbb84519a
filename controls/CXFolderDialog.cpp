/*
 * Shows the folder chooser with a hidden CHistoryCombo as the store of recent folders. DoModal
 * builds the combo on a hidden popup, loads the history, hands it and a start folder to
 * shell::ChooseFolder with Accept as the check every choice must pass, and after a choice puts it
 * into the combo and saves the history. Both windows are destroyed before it returns.
 */
#include "controls/CXFolderDialog.h"

#include "controls/XMessageBox.h"
#include "platform/base/FileSystem.h"
#include "platform/shell/FileDialogs.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsFolder(const CString& path)
{
    std::error_code error;
    // The error_code overload gives false instead of throwing for a missing or unreadable path.
    return std::filesystem::is_directory(files::NativePath(path.GetString()), error);
}

} // namespace

CXFolderDialog::CXFolderDialog(const char* initialFolder, DWORD flags, CWnd* parent)
    : m_initial(initialFolder ? initialFolder : ""), m_flags(flags | OFN_HIDEREADONLY),
      m_owner(parent ? parent->GetSafeHwnd() : nullptr)
{
}

CXFolderDialog::~CXFolderDialog() = default;

bool CXFolderDialog::Accept(const CString& path) const
{
    if (path.IsEmpty()) {
        XMessageBox(m_owner, "Please select a folder.", nullptr, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!IsFolder(path)) {
        CString text;
        text.Format("The folder '%s' isn't accessible.", path.GetString());
        XMessageBox(m_owner, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

INT_PTR CXFolderDialog::DoModal()
{
    // The history lives in a combo box, as in the dialog's own strip; here it is a hidden one
    // that loads the history before the chooser opens and saves it after a good choice.
    CWnd holder;
    // If either window cannot be made, nothing is shown and the result is IDCANCEL.
    if (!holder.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) return IDCANCEL;
    CHistoryCombo combo;
    if (!combo.Create(WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, CRect(0, 0, 300, 200), &holder, 1002)) {
        holder.DestroyWindow();
        return IDCANCEL;
    }
    combo.SetMaxHistoryItems(kMaxHistory);
    combo.SetOnlyExistingPaths(true);
    combo.SetVisibleItems(kVisibleItems);
    combo.LoadHistory(kSection, kPrefix, true, nullptr);
    if (combo.GetCount() > 0) combo.SetCurSel(0);
    m_history = combo.Items();

    std::vector<std::string> offered;
    for (const CString& folder : m_history) offered.emplace_back(folder.GetString());
    // Without an initial folder the chooser opens where the last folder was chosen.
    const CString start = !m_initial.IsEmpty() ? m_initial : m_history.empty() ? CString() : m_history.front();
    const CString title = m_title.IsEmpty() ? CString("Select Folder") : m_title;

    HWND focus = ::GetFocus();
    // Only an owner enabled now is disabled for the chooser and enabled again after; one already
    // disabled stays so.
    const bool disabled = m_owner && ::IsWindowEnabled(m_owner);
    if (disabled) ::EnableWindow(m_owner, FALSE);
    std::string chosen;
    const bool ok = shell::ChooseFolder(m_owner, title.GetString(), start.GetString(), offered, chosen,
                                        [this](const std::string& path) { return Accept(CString(path.c_str())); });
    if (disabled) ::EnableWindow(m_owner, TRUE);
    // The focus goes back to its window only if that window still exists.
    if (focus && ::IsWindow(focus)) ::SetFocus(focus);

    // Only a chosen folder saves the history; a cancel leaves the profile as it was loaded.
    if (ok) {
        m_path = chosen.c_str();
        combo.SetWindowText(m_path);
        combo.SaveHistory(true);
    }
    combo.DestroyWindow();
    holder.DestroyWindow();
    return ok ? IDOK : IDCANCEL;
}
