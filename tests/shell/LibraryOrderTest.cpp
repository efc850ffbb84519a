// The built program's shared libraries as the dynamic loader lists them (ldd, in load order),
// its direct libraries (readelf) and the dynamic symbols each library defines (nm). The program
// names some of its direct libraries first so that the loader's symbol look-ups at start end
// early. Direct libraries load before all others in any order of them, so only a definition in
// another direct library could be passed over by the new order: none of the libraries named
// first may define a symbol that a direct library loaded after it defines, but for the C
// library's maths helpers, which the maths library also has and which it keeps first.
#include "ProgramDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using programdrive::Output;

namespace {

struct LoadedLibrary {
    std::string name;  // as the program asks for it: "libglib-2.0.so.0"
    std::string path;
};

// The libraries the loader maps for the program, in its search order.
std::vector<LoadedLibrary> LoadOrder(const std::string& program)
{
    std::vector<LoadedLibrary> out;
    std::istringstream lines(Output("ldd '" + program + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        LoadedLibrary library;
        std::string arrow;
        if (words >> library.name >> arrow >> library.path && arrow == "=>" && library.path.front() == '/')
            out.push_back(library);
    }
    return out;
}

// The names of the symbols `path` defines for other objects, without their versions. The
// markers every linker puts at the ends of a library's data are left out.
std::set<std::string> DefinedSymbols(const std::string& path)
{
    static const std::set<std::string> markers = {"_end", "_edata", "__bss_start", "_init", "_fini"};
    std::set<std::string> out;
    std::istringstream lines(Output("nm -D --defined-only '" + path + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string address, type, name;
        if (!(words >> address >> type >> name) || type == "A")  // "A": a version's own name
            continue;
        name = name.substr(0, name.find('@'));
        if (!markers.count(name))
            out.insert(name);
    }
    return out;
}

// The libraries the program names itself (its own dynamic section's list).
std::set<std::string> DirectLibraries(const std::string& program)
{
    std::set<std::string> out;
    std::istringstream lines(Output("readelf -d '" + program + "'"));
    for (std::string line; std::getline(lines, line);) {
        const size_t open = line.find("(NEEDED)");
        const size_t from = line.find('[', open), to = line.find(']', from);
        if (open != std::string::npos && from != std::string::npos && to != std::string::npos)
            out.insert(line.substr(from + 1, to - from - 1));
    }
    return out;
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

} // namespace

TEST(ProgramLibraries, TheLibrariesNamedFirstLoadFirstAndShareNoSymbolWithALaterDirectOne)
{
    const std::vector<std::string> first = Words(BRELLIX_FIRST_LIBRARIES);
    ASSERT_FALSE(first.empty());
    const std::vector<LoadedLibrary> loaded = LoadOrder(BRELLIX_APP);
    ASSERT_GT(loaded.size(), first.size()) << Output("ldd '" BRELLIX_APP "'");

    // Each in the order given, ahead of every other library but the sanitizers' run-times (which
    // a sanitizer build puts before all others).
    std::vector<std::string> front;
    for (const LoadedLibrary& library : loaded) {
        if (library.name.rfind("libasan", 0) == 0 || library.name.rfind("libubsan", 0) == 0)
            continue;
        if (front.size() == first.size())
            break;
        front.push_back(library.name);
    }
    EXPECT_EQ(front, first);

    const std::set<std::string> direct = DirectLibraries(BRELLIX_APP);
    for (const std::string& name : first)
        EXPECT_TRUE(direct.count(name)) << name;
    std::map<std::string, std::set<std::string>> symbols;
    for (const LoadedLibrary& library : loaded)
        if (direct.count(library.name))
            symbols[library.path] = DefinedSymbols(library.path);
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (std::find(first.begin(), first.end(), loaded[i].name) == first.end())
            continue;
        const std::set<std::string>& own = symbols[loaded[i].path];
        EXPECT_FALSE(own.empty()) << loaded[i].path;
        for (size_t j = i + 1; j < loaded.size(); ++j) {
            const bool mathsBeforeC = loaded[i].name == "libm.so.6" && loaded[j].name == "libc.so.6";
            if (!direct.count(loaded[j].name) || mathsBeforeC)
                continue;
            std::vector<std::string> shared;
            const std::set<std::string>& later = symbols[loaded[j].path];
            std::set_intersection(own.begin(), own.end(), later.begin(), later.end(), std::back_inserter(shared));
            EXPECT_TRUE(shared.empty()) << loaded[i].name << " and " << loaded[j].name << " both define "
                                        << shared.front() << " (" << shared.size() << " in all)";
        }
    }
}

// The functions that set up each source file's statics run before main, one after the other.
// An optimising compiler puts them in .text.startup (and the seldom-run parts of functions in
// .text.unlikely); the program keeps those sections apart from the rest of its text, so that the
// start-up functions take a few pages together instead of a page each spread over the whole text
// (a page fault each before main). The test build's unoptimised code leaves its start-up
// functions in place, but the sections are kept apart all the same.
TEST(ProgramLayout, TheStartUpAndSeldomRunCodeIsKeptApartFromTheRestOfTheText)
{
    std::set<std::string> names;
    std::istringstream sections(Output("readelf -SW '" BRELLIX_APP "'"));
    for (std::string line; std::getline(sections, line);) {
        const auto bracket = line.find(']');
        if (bracket == std::string::npos)
            continue;
        std::istringstream words(line.substr(bracket + 1));
        std::string name;
        if (words >> name)
            names.insert(name);
    }
    ASSERT_TRUE(names.count(".text")) << Output("readelf -SW '" BRELLIX_APP "'");
    EXPECT_TRUE(names.count(".text.startup"));
}
