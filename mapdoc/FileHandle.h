#pragma once
// An open file of the map document's readers and writers. Files opened for writing are
// written to a temporary file in the target's folder and renamed over the target only by
// Commit(), so a failed or abandoned write never destroys the old file.
#include <cstddef>
#include <cstdint>
#include <string>

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // `path` is a code-page path with either separator.
    bool OpenForReading(const std::string& path);
    bool CreateReplacing(const std::string& path);

    bool IsOpen() const { return m_fd >= 0; }
    int LastError() const { return m_error; }  // errno of the last failure

    // Number of bytes read (0 at the end), -1 on failure.
    std::ptrdiff_t Read(void* buffer, std::size_t size);
    // Writes all bytes or fails.
    bool Write(const void* bytes, std::size_t size);
    // Absolute position; false on failure.
    bool SeekTo(std::uint64_t position);
    bool SeekToEnd();
    std::int64_t Tell() const;

    // Writing: makes the written file the target. Reading: closes.
    bool Commit();
    // Closes; a file being written is thrown away.
    void Close();

private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_target;     // native path of the file being replaced
    std::string m_temporary;  // native path of the file being written
};
