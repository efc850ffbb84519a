#pragma once
// Picks a folder with the desktop's folder chooser, offering the recently chosen folders (kept
// in the application profile, newest first, at most 50, only folders that still exist). On OK
// an empty choice or a folder that cannot be reached is refused with a message and the chooser
// is shown again; a good one is remembered at the top of the history.
#include "controls/CHistoryCombo.h"
#include "platform/mfc/CWnd.h"

#include <memory>

class CXFolderDialog {
public:
    static constexpr const char* kSection = "FolderHistory";
    static constexpr const char* kPrefix = "Folder";
    static constexpr int kMaxHistory = 50;
    static constexpr int kVisibleItems = 20;

    explicit CXFolderDialog(const char* initialFolder = nullptr, DWORD flags = 0, CWnd* parent = nullptr);
    ~CXFolderDialog();

    void SetTitle(const char* title) { m_title = title ? title : ""; }
    // IDOK when a folder was chosen (read it with GetPath), IDCANCEL otherwise.
    INT_PTR DoModal();
    CString GetPath() const { return m_path; }
    // The folders offered, newest first, as loaded for the last DoModal.
    const std::vector<CString>& History() const { return m_history; }

    // The check on OK: false (after telling the user) for an empty or unreachable folder.
    bool Accept(const CString& path) const;

private:
    CString m_initial;
    DWORD m_flags = 0;
    HWND m_owner = nullptr;
    CString m_title;
    CString m_path;
    std::vector<CString> m_history;
};
