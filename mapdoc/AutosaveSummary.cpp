#include "mapdoc/AutosaveSummary.h"

#include "mapdoc/MapXmlReader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

// The end of an autosave file holds the library and the item, after its pictures' bytes: well
// within this much.
constexpr std::streamoff kTailBytes = 64 * 1024;
// The central topic's start tag lies after the Map element's own attributes (its memo may be
// long); beyond this the file is not looked at for it.
constexpr size_t kMostHeadBytes = 4 << 20;
constexpr size_t kHeadBlock = 64 * 1024;

// The start tag at `at` in `text` (up to its '>' outside quoted values), made an empty element
// so that it reads on its own; empty when it does not end within `text`.
std::string StartTagAt(std::string_view text, size_t at)
{
    bool quoted = false;
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        if (text[i] != '>' || quoted)
            continue;
        std::string tag(text.substr(at, i + 1 - at));
        if (tag.size() < 2 || tag[tag.size() - 2] != '/')
            tag.insert(tag.size() - 1, "/");
        return tag;
    }
    return std::string();
}

// The values of the attributes `names` of the start tag `tag`, decoded as the map reader reads them.
template <size_t N> std::array<std::string, N> Attributes(const std::string& tag, const std::array<const char*, N>& names)
{
    std::array<std::string, N> values;
    MapXmlReader reader;
    const MapXmlReader::Element* element = !tag.empty() && reader.Parse(tag) ? reader.FirstChildElement() : nullptr;
    if (!element)
        return values;
    for (size_t i = 0; i < N; ++i)
        values[i] = std::string(element->Attribute(names[i]).value_or(""));
    return values;
}

std::string TailOf(std::ifstream& file)
{
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 0)
        return std::string();
    const std::streamoff from = std::max<std::streamoff>(0, size - kTailBytes);
    std::string tail(static_cast<size_t>(size - from), '\0');
    file.seekg(from);
    file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    tail.resize(static_cast<size_t>(std::max<std::streamsize>(0, file.gcount())));
    file.clear();
    return tail;
}

// The central topic's start tag: the first Node element's.
std::string FirstNodeTag(std::ifstream& file)
{
    file.seekg(0);
    std::string head;
    while (head.size() < kMostHeadBytes) {
        const size_t had = head.size();
        head.resize(had + kHeadBlock);
        file.read(head.data() + had, static_cast<std::streamsize>(kHeadBlock));
        head.resize(had + static_cast<size_t>(std::max<std::streamsize>(0, file.gcount())));
        const size_t at = head.find("<Node ");
        if (at != std::string::npos) {
            std::string tag = StartTagAt(head, at);
            if (!tag.empty())
                return tag;
        }
        if (head.size() == had)
            break;
    }
    return std::string();
}

} // namespace

AutosaveSummary AutosaveSummary::Read(const std::string& nativePath)
{
    AutosaveSummary summary;
    std::ifstream file(nativePath, std::ios::binary);
    if (!file)
        return summary;
    const std::string tail = TailOf(file);
    if (const size_t at = tail.rfind("<Library "); at != std::string::npos) {
        const auto [id, path] = Attributes(StartTagAt(tail, at), std::array<const char*, 2>{"Id", "Path"});
        summary.library = LibraryName{CString(id), CString(path)};
    }
    if (const size_t at = tail.rfind("<Item "); at != std::string::npos) {
        const auto [sid, name] = Attributes(StartTagAt(tail, at), std::array<const char*, 2>{"Sid", "Name"});
        summary.itemId = std::max(0, std::atoi(sid.c_str()));
        summary.itemName = CString(name);
    }
    summary.topic = CString(Attributes(FirstNodeTag(file), std::array<const char*, 1>{"Name"})[0]);
    return summary;
}
