/*
 * Reads or writes a whole file through FileHandle. The installed chooser is asked for a name only
 * when the caller gives none. A read turns the bytes into the code page and each line end into the
 * separator. Each failure leaves a message in m_error.
 */
#include "mapdoc/TextFile.h"

#include "mapdoc/FileHandle.h"
#include "platform/base/CodePage.h"
#include "platform/base/Utf8Scan.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int kMaxErrorLength = 256;

CTextFile::FileNameChooser& chooser()
{
    // One chooser is shared by every CTextFile. It is empty until SetFileNameChooser runs, so
    // GetFilename fails until then.
    static CTextFile::FileNameChooser instance;
    return instance;
}

} // namespace

void CTextFile::SetFileNameChooser(FileNameChooser newChooser)
{
    chooser() = std::move(newChooser);
}

CTextFile::CTextFile(const CString& extension, const CString& lineSeparator)
    : m_extension(extension), m_lineSeparator(lineSeparator)
{
}

bool CTextFile::ReadTextFile(CString& fileName, CString& text)
{
    text.Empty();
    m_error.Empty();
    // With no name and no chooser the call fails with m_error left empty, like a cancelled dialog.
    if (fileName.IsEmpty() && !GetFilename(false, fileName))
        return false;

    FileHandle file;
    if (!file.OpenForReading(fileName.str())) {
        setError(fileName, file.LastError());
        return false;
    }
    std::string content;
    char buffer[16384];
    // The loop reads until Read returns 0. A negative count fails the call, and the text stays
    // empty.
    for (;;) {
        const std::ptrdiff_t n = file.Read(buffer, sizeof buffer);
        if (n < 0) {
            setError(fileName, file.LastError());
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }

    // Files of this desktop are UTF-8, the program's own in the code page.
    content = Utf8Scan::FileTextToGbk(content);
    // Lines end at LF; a CR before the LF belongs to the line end, as in text mode.
    std::string out;
    out.reserve(content.size() + content.size() / 16);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        const size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        size_t lineEnd = end;
        // Example: "a\r\nb" gives "a", separator, "b", separator. A CR is dropped only before an
        // LF, so a CR that ends the file stays.
        if (lineEnd > start && end != content.size() && content[lineEnd - 1] == '\r')
            --lineEnd;
        out.append(content, start, lineEnd - start);
        out += m_lineSeparator.str();
        start = next;
    }
    text = CString(std::move(out));
    return true;
}

bool CTextFile::WriteTextFile(CString& fileName, const CString& text)
{
    m_error.Empty();
    if (fileName.IsEmpty() && !GetFilename(true, fileName))
        return false;

    FileHandle file;
    if (!file.CreateReplacing(fileName.str())) {
        setError(fileName, file.LastError());
        return false;
    }
    // A failed Commit is reported the same way as a failed write.
    if (!file.Write(text.GetString(), static_cast<size_t>(text.GetLength())) || !file.Commit()) {
        setError(fileName, file.LastError());
        return false;
    }
    return true;
}

bool CTextFile::GetFilename(bool save, CString& fileName)
{
    // Example: the extension "txt" gives "txt-files (*.txt)|*.txt|All Files (*.*)|*.*||".
    const CString filter = m_extension + "-files (*." + m_extension + ")|*." + m_extension + "|All Files (*.*)|*.*||";
    if (!chooser())
        return false;
    // The chooser works on a copy, so a cancelled choice leaves fileName unchanged.
    CString chosen = fileName;
    if (!chooser()(save, filter, m_extension, chosen))
        return false;
    fileName = chosen;
    return true;
}

void CTextFile::setError(const CString& fileName, int error)
{
    CString message;
    message.Format("%s: %s", fileName.GetString(), codepage::Utf8ToGbk(std::strerror(error)).c_str());
    // The message is cut to its first 256 characters.
    m_error = message.Left(kMaxErrorLength);
}
