#pragma once
// The small rules of a node's pages in the bottom bar, kept apart from the window so they can
// be checked alone: the node key under which a node's rows are stored, the size and date
// texts of an attached file, and the name an exported file takes inside the chosen folder.
#include "platform/base/CString.h"

#include <cstdint>
#include <optional>

namespace nodepages {

// The store key of a node: the map's row id and the node code's number ("N123" -> 123).
struct NodeKey {
    std::int64_t sid = 0;
    std::int64_t nodeid = 0;
};

// Both parts must be plain decimal numbers (an optional '-' and digits, nothing else); a map
// id or node code that is not gives no key, and nothing is read or written for it.
std::optional<NodeKey> ParseNodeKey(const CString& mapId, const CString& nodeCode);

// "1,023 字节 (1,023 字节)", "2 KB (2,048 字节)", "3 MB (3,145,728 字节)" with the locale's
// thousands separator (code page 936).
CString SizeText(std::uint64_t bytes);

// A file's last-write time as the file page shows it, relative to `now` (both seconds since
// 1970, shown in local time): "今天, " / "昨天, " / the weekday, then "一月 14, 2011, " and
// "9:05:03". Empty for a zero time.
CString DateText(std::int64_t writeTime, std::int64_t now);

// The name a stored file is exported under: the last part of the stored path after '/' or
// '\' (walked by whole code page 936 characters, whose trail bytes may look like '\'). Empty
// when nothing usable is left ("", ".", ".."), so nothing is written outside the folder.
CString ExportName(const CString& storedName);

} // namespace nodepages
