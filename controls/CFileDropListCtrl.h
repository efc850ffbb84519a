#pragma once
// A list view that takes files and folders dropped from the desktop. A dropped symbolic link
// counts as what it points to. What is accepted (files, folders, one extension, the same path
// twice) is set by the drop mode; accepted paths become the first row, or go to a callback.
#include "platform/mfc/CListCtrl.h"

#include <functional>
#include <vector>

class CFileDropListCtrl;

// What a drop list accepts and where accepted paths go.
struct DropListMode {
    // Flags of `mode`.
    static constexpr DWORD kFiles = 0x1;
    static constexpr DWORD kFolders = 0x2;
    static constexpr DWORD kDuplicates = 0x4;
    static constexpr DWORD kFilter = 0x10;
    static constexpr DWORD kCallback = 0x20;
    // Path types handed to the callback.
    static constexpr UINT kFolder = 0x40;
    static constexpr UINT kFile = 0x80;
    using Callback = std::function<void(CFileDropListCtrl* list, const CString& path, UINT type)>;

    DWORD mode = kFiles | kFolders;
    CString filter;  // an extension with its dot, compared without case
    Callback callback;
};

class CFileDropListCtrl : public CListCtrl {
public:
    // False (nothing changes) for the callback flag without a callback.
    bool SetDropMode(const DropListMode& mode);
    const DropListMode& GetDropMode() const { return m_mode; }

    // Adds the path as the first row: its index, or -1 when it is listed already and
    // duplicates are not allowed.
    virtual int InsertPathname(const CString& path);
    // Takes dropped paths (code page 936) as a drop does: resolved, checked, then listed or
    // handed to the callback. How many were accepted.
    int TakePaths(const std::vector<CString>& paths);
    // The type a path would be accepted as (kFolder / kFile), or 0 when it is refused.
    UINT AcceptedType(const CString& path) const;

protected:
    int OnCreate(LPCREATESTRUCT create);
    LRESULT OnDropFiles(WPARAM drop, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    DropListMode m_mode;
};
