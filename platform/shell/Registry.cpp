/*
 * Emulates registry keys and values on an ini file through the profile functions. An opened key is
 * a number from a counter, mapped under a mutex to its full path; that path is also its ini
 * section. The three root handles resolve straight to their names and are never stored. Values are
 * read and written with GetPrivateProfileString and WritePrivateProfileString on the file
 * RegistryPath names, each prefixed with its type, and the default value uses the name "@". Keys
 * have no existence of their own: opening any path succeeds.
 */
#include "platform/shell/Registry.h"

#include "platform/base/CodePage.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LastError.h"
#include "platform/base/Profile.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex g_keysMutex;
std::map<std::uintptr_t, std::string> g_openKeys;  // handle -> full key path
// Handles count up from here and are never reused, so a closed handle is not handed out again.
std::uintptr_t g_nextKey = 0x1000;

const char* RootName(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// Root handles resolve without the lock. Any other handle must be open, or false is returned and
// callers answer ERROR_INVALID_HANDLE.
bool KeyPath(HKEY key, std::string& path)
{
    if (const char* root = RootName(key)) {
        path = root;
        return true;
    }
    std::lock_guard lock(g_keysMutex);
    auto it = g_openKeys.find(reinterpret_cast<std::uintptr_t>(key));
    if (it == g_openKeys.end())
        return false;
    path = it->second;
    return true;
}

// Sub-key names are joined with '\'; '/' is taken as '\' too, and empty parts are dropped.
std::string Join(const std::string& parent, LPCSTR subKey)
{
    // For example, parent HKEY_CURRENT_USER and sub-key "Software//App/" give
    // HKEY_CURRENT_USER\Software\App. A null sub-key gives the parent path.
    std::string path = parent;
    std::string part;
    auto flush = [&] {
        if (!part.empty())
            path += "\\" + part;
        part.clear();
    };
    for (const char* p = subKey ? subKey : ""; *p; ++p) {
        if (*p == '\\' || *p == '/')
            flush();
        else
            part += *p;
    }
    flush();
    return path;
}

HKEY OpenPath(const std::string& path)
{
    std::lock_guard lock(g_keysMutex);
    // Each open gets a fresh handle, even for a path already open, so every handle needs its own
    // RegCloseKey.
    const std::uintptr_t id = g_nextKey++;
    g_openKeys[id] = path;
    return reinterpret_cast<HKEY>(id);
}

CString RegistryFile() { return CString(files::FromNativePath(shell::RegistryPath())); }

// Asks for a sentinel as the default, so a missing value can be told apart from an empty one. At
// most 65536 bytes are read, and the text is kept up to its first NUL.
bool ReadRaw(const std::string& section, LPCSTR name, std::string& raw)
{
    static const char kMissing[] = "\x01missing";
    std::string buffer(65536, '\0');
    GetPrivateProfileString(section.c_str(), name && *name ? name : "@", kMissing, buffer.data(),
                            static_cast<DWORD>(buffer.size()), RegistryFile());
    raw = buffer.c_str();
    return raw != kMissing;
}

} // namespace

namespace shell {

std::string RegistryPath()
{
    // A non-empty environment setting replaces the default file under the config home.
    const char* over = std::getenv("BRELLIX_REGISTRY");
    return over && *over ? std::string(over) : files::ConfigHome() + "/brellix/registry.ini";
}

} // namespace shell

// Never checks that the key exists in the file; value reads report absence instead.
LSTATUS RegOpenKeyEx(HKEY parent, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    std::string path;
    if (!result || !KeyPath(parent, path))
        return ERROR_INVALID_HANDLE;
    *result = OpenPath(Join(path, subKey));
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyEx(HKEY parent, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                       DWORD* disposition)
{
    // Opens exactly as RegOpenKeyEx does. The disposition is always REG_OPENED_EXISTING_KEY, as
    // nothing is ever created.
    const LSTATUS status = RegOpenKeyEx(parent, subKey, 0, KEY_ALL_ACCESS, result);
    if (status == ERROR_SUCCESS && disposition)
        *disposition = REG_OPENED_EXISTING_KEY;
    return status;
}

// Closing a root handle does nothing. An unknown or already-closed handle gives
// ERROR_INVALID_HANDLE.
LSTATUS RegCloseKey(HKEY key)
{
    if (RootName(key))
        return ERROR_SUCCESS;
    std::lock_guard lock(g_keysMutex);
    return g_openKeys.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    std::string path, raw;
    if (!KeyPath(key, path))
        return ERROR_INVALID_HANDLE;
    if (!ReadRaw(path, name, raw))
        return ERROR_FILE_NOT_FOUND;
    std::string bytes;
    DWORD kind = REG_SZ;
    // "dword:N" is parsed as decimal into four bytes. A "sz:" line, or an untyped one, is a string
    // with a terminator added: "sz:abc" gives 4 bytes.
    if (raw.rfind("dword:", 0) == 0) {
        kind = REG_DWORD;
        const DWORD value = static_cast<DWORD>(std::strtoul(raw.c_str() + 6, nullptr, 10));
        bytes.assign(reinterpret_cast<const char*>(&value), sizeof value);
    } else {
        bytes = raw.rfind("sz:", 0) == 0 ? raw.substr(3) : raw;
        bytes.push_back('\0');
    }
    if (type)
        *type = kind;
    // Without size, only a type query succeeds; data without size is refused.
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const DWORD room = *size;
    *size = static_cast<DWORD>(bytes.size());
    // A null data pointer only reports the needed size in *size.
    if (!data)
        return ERROR_SUCCESS;
    // A buffer that is too small still gets the needed size back in *size, with nothing copied.
    if (room < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    std::string path;
    if (!KeyPath(key, path))
        return ERROR_INVALID_HANDLE;
    std::string raw;
    if (type == REG_DWORD) {
        if (!data || size < sizeof(DWORD))
            return ERROR_INVALID_PARAMETER;
        DWORD value;
        std::memcpy(&value, data, sizeof value);
        // Stored as decimal text, so 7 becomes dword:7.
        raw = "dword:" + std::to_string(value);
    } else if (type == REG_SZ) {
        const char* text = reinterpret_cast<const char*>(data);
        // Line breaks would end the ini line early and are not kept.
        std::string value = text ? std::string(text, strnlen(text, size)) : std::string();
        for (char& c : value)
            if (c == '\r' || c == '\n')
                c = ' ';
        raw = "sz:" + value;
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    // A null or empty name is the default value, stored under "@".
    return WritePrivateProfileString(path.c_str(), name && *name ? name : "@", raw.c_str(), RegistryFile())
               ? ERROR_SUCCESS
               : ERROR_ACCESS_DENIED;
}

LSTATUS RegDeleteValue(HKEY key, LPCSTR name)
{
    std::string path, raw;
    if (!KeyPath(key, path))
        return ERROR_INVALID_HANDLE;
    if (!ReadRaw(path, name, raw))
        return ERROR_FILE_NOT_FOUND;
    // Writing a null value removes the line. The read just before turns a missing value into
    // ERROR_FILE_NOT_FOUND.
    WritePrivateProfileString(path.c_str(), name && *name ? name : "@", nullptr, RegistryFile());
    return ERROR_SUCCESS;
}
