#pragma once
// The file in the data folder that holds a map's last committed state, so that a crash
// leaves it on disk. Named "\f<number>.txx"; the number starts from the time in seconds
// and moves on until no other file or map of this process uses it. The folder is made
// private (0700), the file is private (0600) and every write replaces it whole. While the map
// has its file, it holds the file's lock (AutosaveLock): no other program recovers or deletes a
// file whose map is open.
//
// The file is claimed at once, but its contents are written by a thread of its own, so a
// commit or an undo of a large map does not wait for the disk. Texts handed over faster
// than they can be written are coalesced: the newest one is what the file ends with. A text is
// handed over as the pieces it is held in (ChunkedText), which the writer reads where they lie and
// turns into the file's form a part at a time, so a map of many megabytes needs no second copy of
// itself.
#include "mapdoc/AutosaveLock.h"
#include "mapdoc/ChunkedText.h"
#include "platform/base/CString.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Pieces written into an autosave file, in order, `at` bytes into the text they go with (at its
// end when `at` lies beyond it).
struct AutosaveInset {
    size_t at = std::string::npos;
    std::vector<std::shared_ptr<const std::string>> pieces;
};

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

    using Inset = AutosaveInset;

    // Hands the text over to be written with "\n" as CR LF; the writer keeps its pieces until
    // they are written. False, with nothing written, when there is no folder or the file cannot
    // be made.
    bool Write(ChunkedText text, Inset inset = {});
    // The file is there to be written: a folder is set and the file claimed (claimed now when it
    // is not yet). Once it is, texts may be handed over from another thread while this one
    // leaves the file alone.
    bool Ready();
    // Deletes the file when this map wrote one; nothing handed over before is written.
    void Delete();

    // Removes from `folder` the private files of writes that never ended (a program killed while
    // it wrote): those of maps whose lock nobody holds. A running map's write is left alone.
    static void RemoveUnfinishedWrites(const CString& folder);

private:
    struct Job {
        std::string path;
        ChunkedText text;
        Inset inset;
    };

    bool Claim();
    // Deletes the spare once no write uses it.
    void RemoveSpare();
    void Hand(Job job);
    void WriterLoop();

    CString m_folder;
    CString m_name;
    long long m_number = 0;
    bool m_claimed = false;
    AutosaveLock m_hold;

    std::mutex m_lock;
    std::condition_variable m_wake;   // a job or the end is there
    std::condition_variable m_idle;   // no job is being written
    std::optional<Job> m_job;
    std::string m_bytes;  // the writer's CR LF form of a piece of a job, kept for its memory
    // The file written before the last one, under its private name, which the next write goes
    // over (see ReplaceFile); taken by the writer while it writes.
    std::string m_spare;
    bool m_writing = false;
    bool m_stop = false;
    std::thread m_writer;  // started by the first write
};
