/*
 * Holds the resources registered in code and answers lookups by module, type and name. Registering
 * appends an Entry to a deque, whose elements never move, and points the (type, name) map at it.
 * Registering again therefore redirects later lookups while pointers already handed out stay
 * valid. Strings sit in their own map by id, and one mutex guards entries, strings and the asset
 * folder.
 */
#include "platform/base/Resources.h"

#include "platform/base/FileSystem.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

namespace resources {
namespace {

bool IsIntResource(LPCSTR name)
{
    // A pointer value below 0x10000 is a numeric id, as MAKEINTRESOURCE makes; anything higher
    // points to text.
    return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0;
}

struct Registry {
    std::mutex mutex;
    std::deque<Entry> entries;  // never shrinks: a replaced entry stays valid for its holders
    std::map<std::pair<Name, Name>, const Entry*> byKey;
    std::map<UINT, CString> strings;
    std::optional<std::string> assetFolder;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

void Add(Name type, Name name, std::vector<Source> sources, POINT hotSpot = {0, 0})
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Entry& entry = r.entries.emplace_back();
    entry.type = type;
    entry.name = name;
    entry.sources = std::move(sources);
    entry.hotSpot = hotSpot;
    // The older entry stays in the deque, so earlier Find results keep pointing at live data.
    r.byKey[{type, name}] = &entry;
}

std::string DefaultAssetFolder()
{
    std::error_code error;
    // Finds the executable through /proc/self/exe; if that fails, "resources" is taken relative to
    // the current directory.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "resources";
    return (exe.parent_path() / "resources").string();
}

// A relative path that stays inside its folder: no root, no "..", no empty name.
bool StaysInside(const std::string& relative)
{
    const std::filesystem::path path(relative);
    if (relative.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return false;
    // Any ".." part is refused, even one that stays inside: "a/../b" fails like "../x", while
    // "icons/a.png" passes.
    for (const auto& part : path) {
        if (part == "..")
            return false;
    }
    return true;
}

} // namespace

HINSTANCE ProgramModule()
{
    // Any fixed non-null value serves; this one is where executables were traditionally loaded.
    return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x00400000));
}

bool IsProgramModule(HINSTANCE module)
{
    return !module || module == ProgramModule();
}

Name::Name(LPCSTR idOrName)
{
    if (IsIntResource(idOrName)) {
        m_id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(idOrName));
        return;
    }
    std::string text(idOrName);
    // "#200" becomes id 200 only when all its digits parse and fit in 16 bits; "#70000" and "#12a"
    // stay text names.
    if (text.size() > 1 && text[0] == '#') {
        UINT id = 0;
        const char* end = text.data() + text.size();
        auto [ptr, error] = std::from_chars(text.data() + 1, end, id);
        if (error == std::errc() && ptr == end && id <= 0xFFFF) {
            m_id = id;
            return;
        }
    }
    // Fold ASCII letters only, stepping over double-byte characters whole: a trail byte may look
    // like a letter and must keep its value.
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (IsGbkLeadByte(byte) && i + 1 < text.size())
            ++i;
        else if (byte >= 'a' && byte <= 'z')
            text[i] = static_cast<char>(byte - 'a' + 'A');
    }
    // Stored upper-cased, so "Logo" and "LOGO" are one key.
    m_name = std::move(text);
}

bool Name::operator<(const Name& other) const
{
    // Ids sort before names, ids by number and names by bytes, giving std::map a strict order.
    if (IsId() != other.IsId())
        return IsId();
    return IsId() ? m_id < other.m_id : m_name < other.m_name;
}

Source Bytes(std::vector<BYTE> bytes)
{
    Source source;
    source.bytes = std::move(bytes);
    return source;
}

Source File(std::string relativePath)
{
    Source source;
    source.file = std::move(relativePath);
    return source;
}

Source Drawn(SIZE size, std::function<void(HDC, int, int)> draw)
{
    Source source;
    source.size = size;
    source.draw = std::move(draw);
    return source;
}

void RegisterIcon(Name name, std::vector<Source> sizes)
{
    Add(RT_GROUP_ICON, name, std::move(sizes));
}

void RegisterCursor(Name name, Source picture, POINT hotSpot)
{
    std::vector<Source> sources;
    sources.push_back(std::move(picture));
    Add(RT_GROUP_CURSOR, name, std::move(sources), hotSpot);
}

void RegisterBitmap(Name name, Source picture)
{
    std::vector<Source> sources;
    sources.push_back(std::move(picture));
    Add(RT_BITMAP, name, std::move(sources));
}

void RegisterPng(Name name, Source picture)
{
    RegisterData("PNG", name, std::move(picture));
}

void RegisterData(Name type, Name name, Source block)
{
    std::vector<Source> sources;
    sources.push_back(std::move(block));
    Add(type, name, std::move(sources));
}

void RegisterString(UINT id, CString text)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.strings[id] = std::move(text);
}

const Entry* Find(HINSTANCE module, Name type, Name name)
{
    // Only a null handle or ProgramModule finds anything; the pointer stays valid for the
    // program's life since entries are never freed.
    if (!IsProgramModule(module))
        return nullptr;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byKey.find({type, name});
    return it == r.byKey.end() ? nullptr : it->second;
}

std::optional<CString> FindString(HINSTANCE module, UINT id)
{
    if (!IsProgramModule(module))
        return std::nullopt;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.strings.find(id);
    if (it == r.strings.end())
        return std::nullopt;
    // Returns a copy, so the caller's text is unaffected when the id is registered again.
    return it->second;
}

void SetAssetFolder(std::string utf8Folder)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.assetFolder = std::move(utf8Folder);
}

std::string AssetFolder()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The default is worked out once and kept; SetAssetFolder replaces it at any time.
    if (!r.assetFolder)
        r.assetFolder = DefaultAssetFolder();
    return *r.assetFolder;
}

std::optional<std::vector<BYTE>> ReadBytes(const Source& source)
{
    if (source.file.empty()) {
        // A source with a draw function gives nothing; otherwise its bytes are returned as they
        // are, possibly empty.
        if (source.draw)
            return std::nullopt;
        return source.bytes;
    }
    // The path is checked before it is joined to the folder, so no registered path reaches files
    // outside it.
    if (!StaysInside(source.file))
        return std::nullopt;
    const auto content = files::ReadAll((std::filesystem::path(AssetFolder()) / source.file).string());
    if (!content)
        return std::nullopt;
    return std::vector<BYTE>(content->begin(), content->end());
}

} // namespace resources

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Emptied first, so every later return of 0 leaves a terminated buffer.
    buffer[0] = '\0';
    const auto text = resources::FindString(instance, id);
    if (!text)
        return 0;
    // Take whole characters only, so a cut never leaves half of a double-byte character.
    const std::size_t taken = GbkFitLength(text->GetString(), static_cast<std::size_t>(text->GetLength()),
                                           static_cast<std::size_t>(size - 1));
    // Example: with size 4 at most 3 bytes fit; if the third would begin a double-byte character,
    // 2 are taken.
    std::copy_n(text->GetString(), taken, buffer);
    buffer[taken] = '\0';
    return static_cast<int>(taken);
}

BOOL CString::LoadString(UINT id)
{
    // Looks only in the program's module; when the id is missing the string keeps its old content.
    const auto text = resources::FindString(resources::ProgramModule(), id);
    if (!text)
        return FALSE;
    *this = *text;
    return TRUE;
}
