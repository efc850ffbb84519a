#pragma once
// Fontconfig's answers for the faces the windows ask for, remembered in a small file beside the
// application profile, so that a later start opens those face files with FreeType directly and
// starts fontconfig (its configuration parsed, its caches mapped) only for a face not remembered.
// The file also names everything the answers depended on: fontconfig's configuration files and
// folders, its font and cache folders and the cache files in them, the face files themselves
// (each with its inode, size and times, or as absent) and the environment variables that steer
// fontconfig. When any of these differs the file is not used, so it is never stale: a font
// installed or removed, the configuration edited or the caches rebuilt all bring fontconfig back.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace gdi {

// A face file as fontconfig chose it for a family and style.
struct FaceFile {
    std::string path;
    int index = 0;
    bool bold = false;    // the file's own style
    bool italic = false;
    std::string family;
    bool operator<(const FaceFile& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
    bool operator==(const FaceFile& o) const
    {
        return std::tie(path, index, bold, italic, family) == std::tie(o.path, o.index, o.bold, o.italic, o.family);
    }
};

// A family and style asked for, and the face fontconfig answered with.
struct RememberedFace {
    std::string family;
    bool bold = false;
    bool italic = false;
    FaceFile face;
    bool operator==(const RememberedFace& o) const
    {
        return std::tie(family, bold, italic, face) == std::tie(o.family, o.bold, o.italic, o.face);
    }
};

class FontMatchCache {
public:
    // The file beside the application profile.
    static std::string DefaultPath();

    // The remembered faces, when the file is whole and nothing it names has changed.
    static std::optional<std::vector<RememberedFace>> Load(const std::string& path);

    // Writes `faces` with what they depend on: the files and folders in `inputs`, the face files
    // and the environment now. False (and nothing written) when it can't be written or a path
    // can't be kept in the file.
    static bool Save(const std::string& path, const std::vector<RememberedFace>& faces,
                     const std::vector<std::string>& inputs);

    // The files and folders fontconfig's answers depend on: its configuration files and folders
    // (the user's too, present or not), its font folders, its cache folders and every file in
    // them. Only once fontconfig has started.
    static std::vector<std::string> FontconfigInputs();
};

} // namespace gdi
