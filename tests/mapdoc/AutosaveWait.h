#pragma once
// Waiting for a map's autosave file as its writer leaves it. The writer replaces the file whole,
// renaming a finished write over it, so each rename into the folder is a moment to look at the
// file again: the wait sleeps on the folder's notices (inotify), not on time.
#include "mapdoc/CMapDocument.h"
#include "platform/base/FileSystem.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

// The bytes of the file at `path` once `done` accepts them; nothing when no write it accepts came
// for a long time (a writer that is stuck or wrote something else).
inline std::optional<std::string> WaitForFile(const std::string& path, const std::function<bool(const std::string&)>& done)
{
    const int notices = ::inotify_init1(IN_CLOEXEC);
    if (notices < 0)
        return std::nullopt;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // Watched before the first look: a rename right after it is not missed.
    ::inotify_add_watch(notices, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    std::optional<std::string> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (;;) {
        std::optional<std::string> bytes = files::ReadAll(path);
        if (bytes && done(*bytes)) {
            found = std::move(bytes);
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{notices, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            break;
        char events[4096];
        if (::read(notices, events, sizeof events) < 0)
            break;
    }
    ::close(notices);
    return found;
}

// The autosave file's form of `text`: lines ended with CR LF, the text's end kept after what the
// file puts in before the map's end (connection words, digests, pictures, the library item).
inline bool IsAutosaveOf(const std::string& file, std::string_view text)
{
    size_t at = 0;
    const size_t end = text.rfind("</Map>");
    const std::string_view head = text.substr(0, end);
    for (char c : head) {
        if (c == '\n') {
            if (file.compare(at, 2, "\r\n") != 0)
                return false;
            at += 2;
        } else if (at >= file.size() || file[at++] != c) {
            return false;
        }
    }
    return end == std::string_view::npos ? at == file.size() : file.ends_with("</Map>\r\n");
}

// The path of `doc`'s autosave file.
inline std::string AutosavePathOf(const CMapDocument& doc) { return files::NativePath((doc.DataFolder + doc.AutosaveName).view()); }

// The bytes of `doc`'s autosave file once it holds `text` (the text last handed to it).
inline std::optional<std::string> WaitForAutosave(const CMapDocument& doc, std::string_view text)
{
    return WaitForFile(AutosavePathOf(doc), [&](const std::string& file) { return IsAutosaveOf(file, text); });
}

// The same once it holds the newest undo step: the state the map's last commit, undo or redo
// left (any commit printed apart settled first).
inline std::optional<std::string> WaitForAutosave(CMapDocument& doc)
{
    doc.SettleCommit();
    const CString text = doc.UndoList.empty() ? CString() : doc.UndoList.front().Joined();
    return WaitForAutosave(doc, text.view());
}
