#pragma once
// The file in the data folder that holds a map's last committed state, so that a crash
// leaves it on disk. Named "\f<number>.txx"; the number starts from the time in seconds
// and moves on until no other file or map of this process uses it. The folder is made
// private (0700), the file is private (0600) and every write replaces it whole.
#include "platform/base/CString.h"

class AutosaveFile {
public:
    AutosaveFile();
    ~AutosaveFile();
    AutosaveFile(const AutosaveFile&) = delete;
    AutosaveFile& operator=(const AutosaveFile&) = delete;

    // "\f<number>.txx", backslash included.
    const CString& Name() const { return m_name; }
    // A map moved to another folder leaves no file behind in the old one.
    void SetFolder(const CString& folder);
    const CString& Folder() const { return m_folder; }
    // The full path (folder and name), empty without a folder.
    CString Path() const;

    // Writes the text with "\n" as CR LF. False, with nothing written, when there is
    // no folder or the file cannot be written.
    bool Write(const CString& text);
    // Deletes the file when this map wrote one.
    void Delete();

private:
    bool Claim();

    CString m_folder;
    CString m_name;
    long long m_number = 0;
    bool m_claimed = false;
};
