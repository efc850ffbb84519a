#pragma once
// The framework's open and save dialogs over GetOpenFileName/GetSaveFileName. Filters are
// written "desc|patterns|desc|patterns||". The result buffer grows with the selection.
#include "platform/base/CString.h"
#include "platform/controls/ControlStyles.h"
#include "platform/mfc/CWnd.h"
#include "platform/shell/FileDialogs.h"

#include <cstring>
#include <string>
#include <vector>

struct POSITION__;
using POSITION = POSITION__*;

class CFileDialog {
public:
    explicit CFileDialog(BOOL open, LPCSTR defaultExt = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                         CWnd* parent = nullptr)
        : m_open(open != FALSE), m_file(26000, '\0')
    {
        if (defaultExt)
            m_defaultExt = defaultExt;
        if (fileName)
            std::strncpy(m_file.data(), fileName, m_file.size() - 1);
        if (filter) {
            for (const char* p = filter; *p; ++p)
                m_filter.push_back(*p == '|' ? '\0' : *p);
            m_filter.push_back('\0');
        }
        m_ofn.Flags = flags;
        m_ofn.hwndOwner = parent ? parent->GetSafeHwnd() : nullptr;
        m_ofn.nFilterIndex = 1;
    }
    virtual ~CFileDialog() = default;

    OPENFILENAME m_ofn;

    INT_PTR DoModal()
    {
        m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.data();
        m_ofn.lpstrFile = m_file.data();
        m_ofn.nMaxFile = static_cast<DWORD>(m_file.size());
        m_ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
        const BOOL ok = m_open ? GetOpenFileName(&m_ofn) : GetSaveFileName(&m_ofn);
        m_answeredAt = shell::LastFileDialogAnswerTime();
        return ok ? IDOK : IDCANCEL;
    }
    // When the user answered (GetTickCount64), which may be a while before DoModal returned.
    ULONGLONG AnsweredAt() const { return m_answeredAt; }

    // The first chosen file (the folder joined with the first name when several were chosen).
    CString GetPathName() const
    {
        POSITION pos = GetStartPosition();
        return pos ? GetNextPathName(pos) : CString();
    }
    CString GetFileName() const
    {
        const std::string path = GetPathName().GetString();
        const std::size_t slash = path.find_last_of("/\\");
        return CString(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
    }
    CString GetFileExt() const
    {
        const std::string name = GetFileName().GetString();
        const std::size_t dot = name.find_last_of('.');
        return CString(dot == std::string::npos ? "" : name.c_str() + dot + 1);
    }
    CString GetFileTitle() const
    {
        const std::string name = GetFileName().GetString();
        return CString(name.substr(0, name.find_last_of('.')).c_str());
    }

    // Walks the chosen files: the position is the offset of the next name in the buffer + 1.
    POSITION GetStartPosition() const { return m_file[0] ? Position(0) : nullptr; }
    CString GetNextPathName(POSITION& pos) const
    {
        const char* buffer = m_file.data();
        const std::size_t at = Offset(pos);
        const std::size_t folderEnd = std::strlen(buffer);
        if (buffer[folderEnd + 1] == '\0') {  // one file: the buffer holds its full path
            pos = nullptr;
            return CString(buffer);
        }
        const std::size_t name = at == 0 ? folderEnd + 1 : at;
        const std::size_t next = name + std::strlen(buffer + name) + 1;
        pos = buffer[next] ? Position(next) : nullptr;
        return CString((std::string(buffer) + "/" + (buffer + name)).c_str());
    }

private:
    static POSITION Position(std::size_t offset) { return reinterpret_cast<POSITION>(offset + 1); }
    static std::size_t Offset(POSITION pos) { return reinterpret_cast<std::size_t>(pos) - 1; }

    bool m_open;
    ULONGLONG m_answeredAt = 0;
    std::string m_defaultExt;
    std::vector<char> m_filter;
    std::vector<char> m_file;
};
