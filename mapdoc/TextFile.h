#pragma once
// Reads or writes one whole text file in a single call.
#include "platform/base/CString.h"

#include <functional>

class CTextFile {
public:
    // Asks the user for a file name: (save, filter, default extension, in/out name) -> chosen.
    // The program's callers always pass a name (they ask with the file dialogs themselves) and
    // install none; without one, a read or write without a name counts as cancelled.
    using FileNameChooser = std::function<bool(bool save, const CString& filter, const CString& extension,
                                               CString& fileName)>;
    static void SetFileNameChooser(FileNameChooser chooser);

    explicit CTextFile(const CString& extension = CString(), const CString& lineSeparator = CString("\n"));
    virtual ~CTextFile() = default;

    // Reads the file line by line into `text`, each line followed by the line separator. A
    // file in UTF-8 (marked, or well-formed with multi-byte characters) comes in converted to
    // the code page; any other file comes in as it is.
    bool ReadTextFile(CString& fileName, CString& text);
    // Writes `text` unchanged: no byte-order mark, no conversion.
    bool WriteTextFile(CString& fileName, const CString& text);
    // Asks for a file name with the file dialog (an open or a save dialog).
    virtual bool GetFilename(bool save, CString& fileName);

    // The message of the last failure, empty after a success.
    const CString& GetErrorMessage() const { return m_error; }

private:
    void setError(const CString& fileName, int error);

    CString m_error;
    CString m_extension;
    CString m_lineSeparator;
};
