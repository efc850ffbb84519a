/*
 * Reads and rewrites ini files. Each call rereads the whole file into lines that keep their text
 * and are tagged with section and key. A lookup takes the first matching key, and a write rebuilds
 * the file from those lines and replaces it atomically. Sections and keys compare without regard
 * to case, and one mutex serialises every read and write.
 */
#include "platform/base/Profile.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

namespace {

std::mutex g_profileMutex;

struct IniLine {
    std::string section;  // the section the line belongs to
    std::string key;      // empty for section headers, comments and blank lines
    std::string text;     // the whole line as read
};

// Strips spaces, tabs and carriage returns, so CRLF files parse like LF ones; blank input gives an
// empty string.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool same(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

// A missing file gives no lines, so lookups keep their defaults and a store starts a fresh file.
// Lines before the first header belong to the empty section.
std::vector<IniLine> readIni(const std::string& nativePath)
{
    std::vector<IniLine> lines;
    auto data = files::ReadAll(nativePath);
    if (!data)
        return lines;
    std::string section;
    size_t pos = 0;
    while (pos < data->size()) {
        size_t end = data->find('\n', pos);
        if (end == std::string::npos)
            end = data->size();
        std::string line = data->substr(pos, end - pos);
        pos = end + 1;
        std::string t = trim(line);
        IniLine entry{section, {}, line};
        // A header such as "[ Main ]" opens section "Main"; comments and lines without '=' stay
        // keyless and are only copied through.
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            section = trim(t.substr(1, t.size() - 2));
            entry.section = section;
        } else if (!t.empty() && t[0] != ';' && t.find('=') != std::string::npos) {
            entry.key = trim(t.substr(0, t.find('=')));
        }
        lines.push_back(std::move(entry));
    }
    return lines;
}

bool lookup(const std::string& nativePath, const char* section, const char* key, std::string& value)
{
    for (const IniLine& line : readIni(nativePath)) {
        if (!line.key.empty() && same(line.section, section) && same(line.key, key)) {
            std::string t = trim(line.text);
            // The value is everything after the first '=', trimmed: "Size = 10=2" gives "10=2".
            value = trim(t.substr(t.find('=') + 1));
            return true;
        }
    }
    return false;
}

// The first matching line is replaced and later duplicates are dropped. A null value deletes the
// key, and a null key deletes the whole section, header included. A new key goes after the
// section's last non-blank line, or under a new header at the end.
bool store(const std::string& nativePath, const char* section, const char* key, const char* value)
{
    std::vector<IniLine> lines = readIni(nativePath);
    std::vector<IniLine> out;
    bool sectionSeen = false;
    bool written = false;
    size_t insertAt = std::string::npos;
    for (const IniLine& line : lines) {
        bool inSection = same(line.section, section);
        if (inSection)
            sectionSeen = true;
        if (inSection && key && !line.key.empty() && same(line.key, key)) {
            if (value && !written)
                out.push_back({line.section, line.key, std::string(key) + "=" + value});
            written = true;
            continue;
        }
        if (!key && inSection)
            continue;  // a null key removes the whole section
        out.push_back(line);
        if (inSection && !trim(line.text).empty())
            insertAt = out.size();
    }
    if (key && value && !written) {
        IniLine entry{section, key, std::string(key) + "=" + value};
        if (sectionSeen && insertAt != std::string::npos) {
            // Example: "[A]", "x=1", "", "[B]" with a new key y in A gives insertAt 2, so "y=..."
            // lands before the blank line.
            out.insert(out.begin() + static_cast<long>(insertAt), entry);
        } else {
            out.push_back({section, {}, std::string("[") + section + "]"});
            out.push_back(entry);
        }
    }
    std::string text;
    for (const IniLine& line : out)
        text += line.text + "\n";
    size_t slash = nativePath.rfind('/');
    if (slash != std::string::npos && slash > 0)
        files::MakeFolders(nativePath.substr(0, slash), 0700);
    return files::WriteAtomically(nativePath, text, 0600);
}

} // namespace

DWORD GetPrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR out, DWORD size,
                              LPCTSTR fileName)
{
    if (!out || size == 0)
        return 0;
    std::string value = defaultValue ? defaultValue : "";
    if (section && key && fileName) {
        std::lock_guard lock(g_profileMutex);
        lookup(files::NativePath(fileName), section, key, value);
    }
    // Example: a 10-byte value and size 4 copy 3 bytes and the terminator, returning 3.
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT GetPrivateProfileInt(LPCTSTR section, LPCTSTR key, int defaultValue, LPCTSTR fileName)
{
    std::string value;
    if (!section || !key || !fileName)
        return static_cast<UINT>(defaultValue);
    std::lock_guard lock(g_profileMutex);
    if (!lookup(files::NativePath(fileName), section, key, value))
        return static_cast<UINT>(defaultValue);
    // A value that does not start with a number gives 0, not the default; "12abc" gives 12.
    return static_cast<UINT>(std::strtol(value.c_str(), nullptr, 10));
}

// Without a section or file name nothing is written and FALSE returns; see store for a null key or
// value.
BOOL WritePrivateProfileString(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR fileName)
{
    if (!section || !fileName)
        return FALSE;
    std::lock_guard lock(g_profileMutex);
    return store(files::NativePath(fileName), section, key, value) ? TRUE : FALSE;
}

namespace profile {

CString AppProfilePath()
{
    const char* over = std::getenv("BRELLIX_PROFILE");
    // A set, non-empty BRELLIX_PROFILE wins; the native path is converted back for callers that
    // take code-page strings.
    std::string path = over && *over ? std::string(over) : files::ConfigHome() + "/brellix/brellix.ini";
    return CString(files::FromNativePath(path));
}

// Unlike GetPrivateProfileString, this returns the value whole, with no buffer to cut it.
CString GetString(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue)
{
    std::string value = defaultValue ? defaultValue : "";
    std::lock_guard lock(g_profileMutex);
    lookup(files::NativePath(AppProfilePath().GetString()), section, key, value);
    return CString(value);
}

int GetInt(LPCTSTR section, LPCTSTR key, int defaultValue)
{
    return static_cast<int>(GetPrivateProfileInt(section, key, defaultValue, AppProfilePath()));
}

bool WriteString(LPCTSTR section, LPCTSTR key, LPCTSTR value)
{
    return WritePrivateProfileString(section, key, value, AppProfilePath()) != FALSE;
}

bool WriteInt(LPCTSTR section, LPCTSTR key, int value)
{
    return WriteString(section, key, std::to_string(value).c_str());
}

} // namespace profile
