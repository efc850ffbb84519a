#pragma once
// The program's resources: icons, cursors, bitmaps, PNG pictures, other data blocks and
// strings, registered in code at start-up under a numeric id or a name and found again through
// the program's module handle (FindResource, LoadIcon, LoadString, ... by module and id).
// There are no resource files: a picture is PNG bytes, a PNG file under the asset
// folder, or code that draws it at the size asked for (platform/gdi turns them into pixels).
//
// A null module handle means the program's own module, as FindResource does; any other module
// has no resources here.
#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Handles.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Resource types by number; a name such as "PNG" or "AVI" is a type too.
inline const LPCSTR RT_CURSOR = reinterpret_cast<LPCSTR>(1);
inline const LPCSTR RT_BITMAP = reinterpret_cast<LPCSTR>(2);
inline const LPCSTR RT_ICON = reinterpret_cast<LPCSTR>(3);
inline const LPCSTR RT_MENU = reinterpret_cast<LPCSTR>(4);
inline const LPCSTR RT_DIALOG = reinterpret_cast<LPCSTR>(5);
inline const LPCSTR RT_STRING = reinterpret_cast<LPCSTR>(6);
inline const LPCSTR RT_ACCELERATOR = reinterpret_cast<LPCSTR>(9);
inline const LPCSTR RT_RCDATA = reinterpret_cast<LPCSTR>(10);
inline const LPCSTR RT_GROUP_CURSOR = reinterpret_cast<LPCSTR>(12);
inline const LPCSTR RT_GROUP_ICON = reinterpret_cast<LPCSTR>(14);

// Copies string `id` (code page 936) into `buffer`, cut to size - 1 bytes at a character
// boundary and terminated. Returns the bytes copied, 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);

namespace resources {

// The handle of the program's own module (AfxGetInstanceHandle answers it).
HINSTANCE ProgramModule();
// True for a null handle and for the program's module.
bool IsProgramModule(HINSTANCE module);

// A resource id (MAKEINTRESOURCE) or a name. Names compare without regard to case, and "#123"
// names id 123.
class Name {
public:
    Name(UINT id) : m_id(id) {}  // NOLINT: ids are written as plain numbers
    Name(LPCSTR idOrName);       // NOLINT
    bool IsId() const { return m_name.empty(); }
    UINT Id() const { return m_id; }
    const std::string& Text() const { return m_name; }  // upper case
    bool operator<(const Name& other) const;
    bool operator==(const Name& other) const { return m_id == other.m_id && m_name == other.m_name; }

private:
    UINT m_id = 0;
    std::string m_name;
};

// Where a resource's content comes from.
struct Source {
    std::vector<BYTE> bytes;  // PNG data for pictures, the block itself for other data
    std::string file;         // or a file under the asset folder (a path relative to it, UTF-8)
    // or code that draws the picture into `dc` at width x height; what it leaves untouched is
    // transparent.
    std::function<void(HDC dc, int width, int height)> draw;
    SIZE size{0, 0};  // the natural size of a drawn picture
};

Source Bytes(std::vector<BYTE> bytes);
Source File(std::string relativePath);
Source Drawn(SIZE size, std::function<void(HDC dc, int width, int height)> draw);

// What one registered resource holds.
struct Entry {
    Name type = 0u;
    Name name = 0u;
    std::vector<Source> sources;  // an icon has one picture per size; everything else has one
    POINT hotSpot{0, 0};          // a cursor's hot spot, in pixels of its natural size
};

// Registering again under the same type and name replaces the resource for later loads;
// handles already found keep what they found.
void RegisterIcon(Name name, std::vector<Source> sizes);
void RegisterCursor(Name name, Source picture, POINT hotSpot);
void RegisterBitmap(Name name, Source picture);
void RegisterPng(Name name, Source picture);  // type "PNG"
void RegisterData(Name type, Name name, Source block);
void RegisterString(UINT id, CString text);  // code page 936

// The resource of that type and name in `module`, or null. Entries live as long as the program.
const Entry* Find(HINSTANCE module, Name type, Name name);
std::optional<CString> FindString(HINSTANCE module, UINT id);

// The folder that file sources are relative to: "resources" beside the executable unless set.
void SetAssetFolder(std::string utf8Folder);
std::string AssetFolder();
// The bytes of a byte or file source. A file path that is absolute or climbs out of the asset
// folder is refused, as is a missing file or a drawn source.
std::optional<std::vector<BYTE>> ReadBytes(const Source& source);

} // namespace resources
