/*
 * Reads and writes the tab-separated file of remembered fontconfig answers: a header line, one env
 * line per steering variable, path lines pairing a stat signature with a path, face lines, and a
 * closing end line. Load rejects the whole file on an unknown or malformed line, a variable or
 * signature that differs from now, a missing end line, or a face whose file had no present,
 * unchanged path line. Save writes the same layout from the current environment. FontconfigInputs
 * gathers the paths to sign and runs only after fontconfig has started.
 */
#include "platform/gdi/FontMatchCache.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"
#include "platform/gdi/FontconfigScope.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace gdi {

namespace {

constexpr const char* kHeader = "brellix font matches 1";

// The variables that change which configuration fontconfig reads, where it looks for fonts and
// caches, and the language its default substitution adds to a request.
constexpr const char* kSteering[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                                     "LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE", "HOME", "XDG_CONFIG_HOME",
                                     "XDG_CACHE_HOME", "XDG_DATA_HOME"};

// How a path is now: its inode, size and both times, or absent.
std::string Signature(const std::string& path)
{
    struct stat st {};
    // A path that cannot be stat'ed signs as "none", so a path absent at save must still be absent
    // at load.
    if (::stat(path.c_str(), &st) != 0)
        return "none";
    std::ostringstream out;
    // Device and inode make a replaced file differ even with the same size and times, and
    // nanoseconds catch two edits within one second.
    out << st.st_dev << ':' << st.st_ino << ':' << st.st_size << ':' << st.st_mtim.tv_sec << '.'
        << st.st_mtim.tv_nsec << ':' << st.st_ctim.tv_sec << '.' << st.st_ctim.tv_nsec;
    return out.str();
}

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // The leading "=" keeps a set but empty variable apart from an unset one, which gives "-".
    return value ? std::string("=") + value : std::string("-");
}

// A field the file can hold: no tab and no line end.
bool Storable(const std::string& text)
{
    return text.find_first_of("\t\n\r") == std::string::npos;
}

std::vector<std::string> Fields(const std::string& line)
{
    // There is always at least one field, so f[0] in Load is always valid. An empty line gives
    // {""}, and "a\t" gives {"a", ""}, so the exact counts Load checks reject stray tabs.
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return out;
        start = tab + 1;
    }
}

bool Flag(const std::string& field, bool& out)
{
    if (field != "0" && field != "1")
        return false;
    out = field == "1";
    return true;
}

void AddStrings(FcStrList* list, std::set<std::string>& out)
{
    if (!list)
        return;
    while (FcChar8* item = FcStrListNext(list))
        out.insert(reinterpret_cast<const char*>(item));
    FcStrListDone(list);
}

} // namespace

std::string FontMatchCache::DefaultPath()
{
    const std::filesystem::path profile = files::NativePath(profile::AppProfilePath().GetString());
    return (profile.parent_path() / "fonts.cache").string();
}

std::optional<std::vector<RememberedFace>> FontMatchCache::Load(const std::string& path)
{
    const std::optional<std::string> text = files::ReadAll(path);
    if (!text)
        return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return std::nullopt;
    std::vector<RememberedFace> faces;
    std::set<std::string> present;  // the paths checked and found unchanged
    bool ended = false;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "end" && f.size() == 1) {
            ended = true;
            break;
        }
        if (f[0] == "env" && f.size() == 3) {
            if (Variable(f[1].c_str()) != f[2])
                return std::nullopt;
        } else if (f[0] == "path" && f.size() == 3) {
            if (Signature(f[2]) != f[1])
                return std::nullopt;
            // Only a path present at save is recorded as present, so a face whose file signed
            // "none" fails the check after the loop.
            if (f[1] != "none")
                present.insert(f[2]);
        } else if (f[0] == "face" && f.size() == 9) {
            RememberedFace face;
            char* end = nullptr;
            const long index = std::strtol(f[4].c_str(), &end, 10);
            // strtol must consume the whole field and stay in 0..0xFFFF. For "3x", *end points at
            // 'x' and the file is rejected. Each flag must be exactly "0" or "1".
            if (f[4].empty() || *end || index < 0 || index > 0xFFFF || !Flag(f[2], face.bold) ||
                !Flag(f[3], face.italic) || !Flag(f[5], face.face.bold) || !Flag(f[6], face.face.italic))
                return std::nullopt;
            face.family = f[1];
            face.face.index = static_cast<int>(index);
            face.face.path = f[7];
            face.face.family = f[8];
            faces.push_back(std::move(face));
        } else {
            return std::nullopt;
        }
    }
    // A file cut short (a full disk) lacks its last line.
    if (!ended)
        return std::nullopt;
    // Every face file was checked with the rest.
    for (const RememberedFace& face : faces)
        if (!present.count(face.face.path))
            return std::nullopt;
    return faces;
}

bool FontMatchCache::Save(const std::string& path, const std::vector<RememberedFace>& faces,
                          const std::vector<std::string>& inputs)
{
    // The set gives a face path that is also an input a single path line.
    std::set<std::string> paths(inputs.begin(), inputs.end());
    for (const RememberedFace& face : faces)
        if (!face.face.path.empty())
            paths.insert(face.face.path);
    std::ostringstream out;
    out << kHeader << '\n';
    for (const char* name : kSteering) {
        const std::string value = Variable(name);
        // A tab or line end would split the line, so the whole save is abandoned.
        if (!Storable(value))
            return false;
        out << "env\t" << name << '\t' << value << '\n';
    }
    for (const std::string& p : paths) {
        if (!Storable(p))
            return false;
        out << "path\t" << Signature(p) << '\t' << p << '\n';
    }
    for (const RememberedFace& face : faces) {
        if (!Storable(face.family) || !Storable(face.face.path) || !Storable(face.face.family))
            return false;
        // Only a face file that is there: a later start opens it without asking anyone.
        if (Signature(face.face.path) == "none")
            return false;
        out << "face\t" << face.family << '\t' << face.bold << '\t' << face.italic << '\t' << face.face.index << '\t'
            << face.face.bold << '\t' << face.face.italic << '\t' << face.face.path << '\t' << face.face.family << '\n';
    }
    out << "end\n";
    const std::filesystem::path target(path);
    // The profile folder may not exist yet. If it cannot be made, nothing is written.
    if (target.has_parent_path() && !files::MakeFolders(target.parent_path().string(), 0700))
        return false;
    return files::WriteAtomically(path, out.str(), 0600);
}

std::vector<std::string> FontMatchCache::FontconfigInputs()
{
    std::set<std::string> out;
    FcConfig* config = FontconfigScope::Untracked([] { return FcConfigGetCurrent(); });
    AddStrings(FcConfigGetConfigFiles(config), out);
    AddStrings(FcConfigGetConfigDirs(config), out);
    AddStrings(FcConfigGetFontDirs(config), out);
    std::set<std::string> cacheFolders;
    AddStrings(FcConfigGetCacheDirs(config), cacheFolders);
    // Listing every entry in a cache folder means a rebuilt cache file changes a signature. The
    // error_code overload makes a missing or unreadable folder add nothing instead of throwing.
    for (const std::string& folder : cacheFolders) {
        out.insert(folder);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            out.insert(entry.path().string());
    }
    // The user's own configuration and fonts, which a later start would read once they exist.
    const std::string configHome = files::ConfigHome();
    const std::string dataHome = files::DataHome();
    const char* home = std::getenv("HOME");
    // These are added whether or not they exist. One signed "none" that is created later changes
    // its signature and invalidates the file.
    for (const std::string& p : {configHome + "/fontconfig", configHome + "/fontconfig/fonts.conf",
                                 configHome + "/fontconfig/conf.d", dataHome + "/fonts"})
        out.insert(p);
    // With HOME unset or empty these would name paths at the root, so they are skipped.
    if (home && *home)
        for (const char* name : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts"})
            out.insert(std::string(home) + name);
    return std::vector<std::string>(out.begin(), out.end());
}

} // namespace gdi
