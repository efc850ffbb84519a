// Fontconfig's answers remembered for the next start: a later start uses them only while
// everything they depended on is as it was, and then draws exactly what fontconfig's own answers
// draw, without starting fontconfig; anything changed brings fontconfig back.
#include "platform/base/CodePage.h"
#include "platform/gdi/FontFamilies.h"
#include "platform/gdi/FontMatchCache.h"
#include "platform/gdi/FontPreparation.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const std::string& name)
{
    const char* out = std::getenv("BRELLIX_TEST_OUT");
    const fs::path dir = fs::path(out && *out ? out : fs::temp_directory_path().string()) / "font-match-cache" /
                         (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Write(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An environment variable set for the life of the scope, then as it was.
class Variable {
public:
    Variable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~Variable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// A configuration of its own: the files and folders the answers depend on (one of them absent)
// and a face file, with the answers saved.
struct Remembered {
    fs::path dir;
    std::vector<std::string> inputs;
    std::vector<gdi::RememberedFace> faces;
    std::string file;

    explicit Remembered(const std::string& name) : dir(Scratch(name))
    {
        Write(dir / "fonts.conf", "<fontconfig/>");
        fs::create_directories(dir / "conf.d");
        Write(dir / "conf.d" / "10-a.conf", "<fontconfig/>");
        fs::create_directories(dir / "cache");
        Write(dir / "cache" / "a.cache-8", "cache");
        Write(dir / "face.ttc", "face");
        inputs = {(dir / "fonts.conf").string(), (dir / "conf.d").string(), (dir / "conf.d" / "10-a.conf").string(),
                  (dir / "cache").string(), (dir / "cache" / "a.cache-8").string(), (dir / "user.conf").string()};
        const std::string face = (dir / "face.ttc").string();
        faces = {{"AR PL UMing CN", false, false, {face, 0, false, false, "AR PL UMing CN"}},
                 {"DejaVu Sans", true, false, {face, 1, true, false, "DejaVu Sans"}},
                 {"Liberation Sans", false, true, {face, 2, false, true, "Liberation Sans"}}};
        file = (dir / "profile" / "fonts.cache").string();
    }
    bool Save() const { return gdi::FontMatchCache::Save(file, faces, inputs); }
};

// Replaces a file by a new one of the same bytes, as a tool that rebuilds it does (a new inode).
void ReplaceKeepingBytes(const fs::path& path)
{
    const std::string bytes = Read(path);
    Write(path.string() + ".new", bytes);
    fs::rename(path.string() + ".new", path);
}

} // namespace

TEST(FontMatchCache, RememberedFacesComeBackWhileNothingTheyDependOnChanged)
{
    const Remembered remembered("same");
    ASSERT_TRUE(remembered.Save());
    for (int i = 0; i < 2; ++i) {
        const auto faces = gdi::FontMatchCache::Load(remembered.file);
        ASSERT_TRUE(faces.has_value());
        EXPECT_EQ(*faces, remembered.faces);
    }
    // No file: nothing remembered.
    EXPECT_FALSE(gdi::FontMatchCache::Load((remembered.dir / "nowhere" / "fonts.cache").string()).has_value());
}

// Whatever fontconfig's answers depended on, changed in any way, leaves them unused.
TEST(FontMatchCache, AnyChangeOfWhatTheAnswersDependOnLeavesThemUnused)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const Case cases[] = {
        {"a configuration file edited", [](const fs::path& d) { Write(d / "fonts.conf", "<fontconfig></fontconfig>"); }},
        {"a configuration file touched",
         [](const fs::path& d) {
             const timespec times[2] = {{0, UTIME_OMIT}, {1234567, 0}};
             ::utimensat(AT_FDCWD, (d / "fonts.conf").c_str(), times, 0);
         }},
        {"a file added to a configuration folder", [](const fs::path& d) { Write(d / "conf.d" / "20-b.conf", "x"); }},
        {"a configuration file removed", [](const fs::path& d) { fs::remove(d / "conf.d" / "10-a.conf"); }},
        {"an absent configuration file created", [](const fs::path& d) { Write(d / "user.conf", "<fontconfig/>"); }},
        {"a cache file rebuilt with the same bytes", [](const fs::path& d) { ReplaceKeepingBytes(d / "cache" / "a.cache-8"); }},
        {"the face file replaced with the same bytes", [](const fs::path& d) { ReplaceKeepingBytes(d / "face.ttc"); }},
        {"the face file changed", [](const fs::path& d) { Write(d / "face.ttc", "another face"); }},
        {"the face file removed", [](const fs::path& d) { fs::remove(d / "face.ttc"); }},
    };
    for (const Case& c : cases) {
        const Remembered remembered(std::string("change-") + std::to_string(&c - cases));
        ASSERT_TRUE(remembered.Save()) << c.what;
        c.change(remembered.dir);
        EXPECT_FALSE(gdi::FontMatchCache::Load(remembered.file).has_value()) << c.what;
    }
    // The variables that steer fontconfig, set, changed or cleared after the answers were kept.
    const char* steering[][2] = {{"FONTCONFIG_FILE", "/etc/fonts/fonts.conf"}, {"LANG", "zh_CN.UTF-8"},
                                 {"XDG_CACHE_HOME", "/nonexistent-cache"}};
    for (const auto& [name, value] : steering) {
        const Remembered remembered(std::string("env-") + name);
        const Variable before(name, nullptr);
        ASSERT_TRUE(remembered.Save()) << name;
        const Variable after(name, value);
        EXPECT_FALSE(gdi::FontMatchCache::Load(remembered.file).has_value()) << name;
    }
}

TEST(FontMatchCache, DamagedFilesAndFacesThatCannotBeKeptAreNotUsed)
{
    const Remembered remembered("damaged");
    ASSERT_TRUE(remembered.Save());
    const std::string whole = Read(remembered.file);
    ASSERT_TRUE(gdi::FontMatchCache::Load(remembered.file).has_value());
    const std::string facePath = (remembered.dir / "face.ttc").string();
    const auto without = [&](const std::string& line) {
        std::string text = whole;
        const auto at = text.find(line);
        return at == std::string::npos ? std::string() : text.erase(at, line.size());
    };
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = whole;
        const auto at = text.find(from);
        return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
    };
    // The line that checks the face file.
    std::string pathLine;
    std::istringstream lines(whole);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("path\t", 0) == 0 && line.size() > facePath.size() &&
            line.compare(line.size() - facePath.size() - 1, std::string::npos, "\t" + facePath) == 0)
            pathLine = line + "\n";
    ASSERT_FALSE(pathLine.empty());
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"cut short", whole.substr(0, whole.size() - 4)},
        {"another header", replaced("brellix font matches 1", "brellix font matches 2")},
        {"a style that is no flag", replaced("\tAR PL UMing CN\t0\t0\t", "\tAR PL UMing CN\t2\t0\t")},
        {"a line of no known kind", replaced("end\n", "more\nend\n")},
        {"a face file that was not checked", without(pathLine)},
        {"a negative face index", replaced("\t0\t0\t0\t" + facePath, "\t-1\t0\t0\t" + facePath)},
    };
    for (const auto& d : damaged) {
        ASSERT_FALSE(d.text.empty()) << d.what;
        Write(remembered.file, d.text);
        EXPECT_FALSE(gdi::FontMatchCache::Load(remembered.file).has_value()) << d.what;
    }
    // Faces that cannot be kept are not written at all.
    Remembered absentFace("absent-face");
    fs::remove(absentFace.dir / "face.ttc");
    EXPECT_FALSE(absentFace.Save());
    EXPECT_FALSE(fs::exists(absentFace.file));
    Remembered tabbed("tabbed");
    tabbed.faces[0].family = "AR PL\tUMing";
    EXPECT_FALSE(tabbed.Save());
}

// What fontconfig read names its own configuration, its caches and the user's configuration
// (absent or not).
TEST(FontMatchCache, FontconfigsInputsNameItsConfigurationAndItsCaches)
{
    const Variable noFile("FONTCONFIG_FILE", nullptr);
    ASSERT_FALSE(fonts::InstalledFamilies().empty());  // fontconfig started
    const std::vector<std::string> inputs = gdi::FontMatchCache::FontconfigInputs();
    const auto has = [&](const std::function<bool(const std::string&)>& test) {
        return std::any_of(inputs.begin(), inputs.end(), test);
    };
    EXPECT_TRUE(has([](const std::string& p) { return p == "/etc/fonts/fonts.conf"; }));
    EXPECT_TRUE(has([](const std::string& p) { return p.find("/conf.d/") != std::string::npos; }));
    EXPECT_TRUE(has([](const std::string& p) { return p.find(".cache-") != std::string::npos; }));
    EXPECT_TRUE(has([](const std::string& p) { return p.find("/usr/share/fonts") == 0; }));
    const std::string userConfig = "/fontconfig/fonts.conf";
    EXPECT_TRUE(has([&](const std::string& p) {
        return p.size() > userConfig.size() && p.compare(p.size() - userConfig.size(), userConfig.size(), userConfig) == 0;
    }));
}

namespace {

// What a fresh process draws with the faces the windows use, and whether it started fontconfig.
struct Drawn {
    bool fontconfig = false;
    std::string pixels;
};

std::string DrawSample()
{
    gdi::Surface surface(360, 120);
    surface.Fill(0xFFFFFFFFu);
    HDC dc = gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 360, 120});
    SetBkMode(dc, TRANSPARENT);
    const struct {
        const char* face;
        LONG height;
        LONG weight;
    } faces[] = {{"新宋体", -12, FW_NORMAL}, {"新宋体", -12, FW_BOLD}, {"Tahoma", -13, FW_NORMAL},
                 {"Arial", -14, FW_BOLD}};
    int y = 2;
    for (const auto& f : faces) {
        LOGFONT lf{};
        lf.lfHeight = f.height;
        lf.lfWeight = f.weight;
        lf.lfCharSet = DEFAULT_CHARSET;
        const std::string name = codepage::Utf8ToGbk(f.face);
        std::strncpy(lf.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        HFONT font = CreateFontIndirect(&lf);
        const HGDIOBJ old = SelectObject(dc, font);
        const std::string text = codepage::Utf8ToGbk("思维导图 Mind map 123 ×");
        TextOut(dc, 2, y, text.c_str(), static_cast<int>(text.size()));
        SelectObject(dc, old);
        DeleteObject(font);
        y += 28;
    }
    DeleteDC(dc);
    std::string pixels;
    for (int row = 0; row < surface.Height(); ++row)
        pixels.append(reinterpret_cast<const char*>(surface.Row(row)), sizeof(uint32_t) * surface.Width());
    return pixels;
}

// Runs a start in a process of its own (a child of this one, which has drawn no text): `prepare`
// as the program's start does, or not, then the sample drawn.
Drawn StartAndDraw(const fs::path& dir, bool prepare, const std::function<void()>& before = {})
{
    const fs::path pixels = dir / "pixels";
    fs::remove(pixels);
    const pid_t child = ::fork();
    if (child == 0) {
        if (before)
            before();
        if (prepare)
            gdi::PrepareFonts();
        Write(pixels, DrawSample());
        std::_Exit(gdi::FontconfigStarted() ? 10 : 20);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Drawn out;
    EXPECT_TRUE(WIFEXITED(status));
    out.fontconfig = WIFEXITED(status) && WEXITSTATUS(status) == 10;
    out.pixels = Read(pixels);
    return out;
}

} // namespace

// A start after the first opens the faces the first one's fontconfig chose, without starting
// fontconfig, and draws the same pixels; with the answers no longer valid (fontconfig steered
// elsewhere, a remembered face file gone or changed) it asks fontconfig again and still draws the
// same. Each start is a process of its own.
TEST(FontMatchMemory, LaterStartsDrawAsTheFirstWithFontconfigOnlyWhenAnythingChanged)
{
    const fs::path dir = Scratch("memory");
    const Variable profile("BRELLIX_PROFILE", (dir / "profile" / "brellix.ini").c_str());
    const Variable noFile("FONTCONFIG_FILE", nullptr);
    const std::string file = (dir / "profile" / "fonts.cache").string();

    const Drawn first = StartAndDraw(dir, true);
    EXPECT_TRUE(first.fontconfig);
    ASSERT_FALSE(first.pixels.empty());
    ASSERT_TRUE(fs::exists(file));
    const std::string kept = Read(file);

    const Drawn second = StartAndDraw(dir, true);
    EXPECT_FALSE(second.fontconfig);
    EXPECT_TRUE(second.pixels == first.pixels);
    EXPECT_EQ(Read(file), kept) << "a start that asked fontconfig nothing leaves the file alone";

    const Drawn steered = StartAndDraw(dir, false, [] { ::setenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf", 1); });
    EXPECT_TRUE(steered.fontconfig);
    EXPECT_TRUE(steered.pixels == first.pixels);

    // The Song face remembered at a copy of its file: used while the copy is there, fontconfig
    // asked once it is gone or changed.
    const auto faces = gdi::FontMatchCache::Load(file);
    ASSERT_TRUE(faces.has_value());
    const auto song = std::find_if(faces->begin(), faces->end(), [](const gdi::RememberedFace& f) { return f.family == "AR PL UMing CN"; });
    ASSERT_NE(song, faces->end());
    const fs::path copy = dir / "song-copy.ttc";
    fs::copy_file(song->face.path, copy, fs::copy_options::overwrite_existing);
    const auto rememberCopy = [&] {
        // In a process of its own: reading fontconfig's inputs starts it.
        const pid_t child = ::fork();
        if (child == 0) {
            std::vector<gdi::RememberedFace> moved = *faces;
            for (gdi::RememberedFace& f : moved)
                if (f.face.path == song->face.path)
                    f.face.path = copy.string();
            std::_Exit(gdi::FontMatchCache::Save(file, moved, gdi::FontMatchCache::FontconfigInputs()) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    ASSERT_TRUE(rememberCopy());
    const Drawn fromCopy = StartAndDraw(dir, false);
    EXPECT_FALSE(fromCopy.fontconfig);
    EXPECT_TRUE(fromCopy.pixels == first.pixels);

    fs::remove(copy);
    const Drawn copyGone = StartAndDraw(dir, false);
    EXPECT_TRUE(copyGone.fontconfig);
    EXPECT_TRUE(copyGone.pixels == first.pixels);

    fs::copy_file(song->face.path, copy, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(rememberCopy());
    std::ofstream(copy, std::ios::binary | std::ios::app) << '\0';
    const Drawn copyChanged = StartAndDraw(dir, false);
    EXPECT_TRUE(copyChanged.fontconfig);
    EXPECT_TRUE(copyChanged.pixels == first.pixels);
}
