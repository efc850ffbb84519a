// The own map reader against the general XML library in code-page mode: on every text
// both take, they must see the same elements with the same attribute values, and a
// text one refuses the other refuses too. Map texts of every kind, hand-edited forms,
// malformed ones and random damage to a written map.
#include "MapFixtures.h"

#include "mapdoc/MapXmlReader.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <random>
#include <string>

namespace {

void Dump(const TiXmlElement* e, std::string& out)
{
    for (; e; e = e->NextSiblingElement()) {
        out.append("<").append(e->Value());
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            out.append(" ").append(a->Name()).append("=[").append(a->Value()).append("]");
        out += ">";
        Dump(e->FirstChildElement(), out);
        out += "</>";
    }
}

void Dump(const MapXmlReader::Element* e, std::string& out)
{
    for (; e; e = e->NextSiblingElement()) {
        out.append("<").append(e->Name());
        MapXmlReader::Attributes attributes(*e);
        for (std::string_view name, value; attributes.Next(name, value);)
            out.append(" ").append(name).append("=[").append(value).append("]");
        out += ">";
        Dump(e->FirstChildElement(), out);
        out += "</>";
    }
}

// What the library makes of the text (its elements), or nullopt when it refuses it.
std::optional<std::string> LibraryView(const std::string& text)
{
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error())
        return std::nullopt;
    std::string out;
    Dump(doc.FirstChildElement(), out);
    return out;
}

std::optional<std::string> ReaderView(const std::string& text)
{
    MapXmlReader reader;
    if (!reader.Parse(text))
        return std::nullopt;
    std::string out;
    Dump(reader.FirstChildElement(), out);
    return out;
}

// Where two views part, with a little of each around it.
std::string Parting(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const size_t from = at > 60 ? at - 60 : 0;
    return "reader: ..." + a.substr(from, 120) + "\nlibrary: ..." + b.substr(from, 120);
}

void ExpectSameView(const std::string& text, const std::string& what)
{
    const auto library = LibraryView(text);
    const auto reader = ReaderView(text);
    ASSERT_EQ(library.has_value(), reader.has_value()) << what << "\n" << text;
    if (library && !library->empty()) {
        EXPECT_TRUE(*reader == *library) << what << "\n" << Parting(*reader, *library);
    }
}

} // namespace

TEST(MapXmlReader, MapTextsOfEveryKindReadAsTheLibraryReadsThem)
{
    CMapDocument doc;
    BuildSampleMap(doc);
    std::string tricky = "&#x41; <a href=\"x\">'q'</a> & more " + Gbk("中文").str();
    for (char c = 1; c < 32; ++c)
        tricky += c;
    doc.AppendChild(doc.LeftRoot, CString(tricky), 0, true, false)->Memo = std::make_unique<CMemoNode>("it's");
    doc.MMemo = CString(tricky);
    ExpectSameView(doc.ExportMapXml().str(), "full form");
    ExpectSameView(doc.MapToSnapshotXml().str(), "light form");
    ASSERT_TRUE(doc.BranchToXml(doc.RightRoot->FirstChild));
    ExpectSameView(doc.CopyBuffer.str(), "branch copy");
}

TEST(MapXmlReader, HandEditedAndMalformedTextsAgreeWithTheLibrary)
{
    const std::string cases[] = {
        // Forms a person or another program may write.
        "<Map a='single' b = \"spaced\"\tc=\"tab\"/>",
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<!DOCTYPE Map>\n<!-- note --><Map><?pi x?><a/></Map>",
        "<Map a=unquoted b=\"2\"><a c=x/></Map>",
        "<Map><a>text &amp; more<![CDATA[ <b> ]]> tail</a><!-- c --></Map>",
        "<Map a=\"&#65;&#x42;&#x4E2D;&#x;&#;&unknown;&amp;&lt;&gt;&quot;&apos;&\"/>",
        "<Map a=\"&#x00;cut\" b=\"x&#10;y\" c=\"<inside>\"/>",
        "<Map a=\"&#x0x;&#x4x41;&#x&#x42;&#12#65;\" b=\"x&#\"/>",
        "<Map a=\"&#x\" b=\"x41;\"/>",
        // A reference that reaches past a quote of its value's kind: the value ends at the next one.
        "<Map a=\"&#x\"zzx41;\" b='&#x'x42;' c=\"plain\" d=unquoted/>",
        "<Map a=\"lone & and &amp-;\"/>",
        "<Map a=\"line\r\nbreak\"\r\n b=\"2\"\r\n></Map\r\n>",
        "<Map/>trailing text <b/>",
        "<Map></Map><Other x=\"1\"/>",
        "<Map><a/></Map><!-- open comment",
        "<_x-y.z:w a=\"1\"/>",
        "<Map \xB5\xD8=\"\xCD\xBC\"><\xB5\xD8/></Map>",
        "\xEF\xBB\xBF<Map/>",
        "  \n<Map/>",
        "",
        "no markup at all",
        "<Map a=\"1\"b=\"2\"/>",
        "<Map><a></a ></Map>",
        // Malformed: refused by both.
        "<Map>",
        "<Map><a></b></Map>",
        "<Map><a></ab></Map>",
        "<Map a=\"1\" a=\"2\"/>",
        "<Map a/>",
        "<Map a=\"1/>",
        "<Map a=b\"c/>",
        "<Map a=\"&#x4G;\"/>",
        "<Map a=\"&#12a;\"/>",
        "<Map>&#xZZ;</Map>",
        "<Map a=\"&#x41\"/>",
        "<Map a=\"&#x41 ;\"/>",
        "<?xml version=\"1>0\"?><Map/>",
        "<?xml version<\"1.0\" encoding=\"GBK\" ?><Map/>",
        "<Map><?xml version=1\"?></Map>",
        "<Map/ >",
        "<Map><!-- open</Map>",
        "<Map><![CDATA[ open</Map>",
        "<Map><a b=\"1\"></Map>",
        "<Map>text",
        "<Map 1=\"x\"/>",
    };
    for (const std::string& text : cases)
        ExpectSameView(text, "case");
}

TEST(MapXmlReader, NestingPastTheLimitIsRefusedWithoutRecursion)
{
    auto nested = [](int levels, const std::string& before = "") {
        std::string text = before;
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text;
    };
    // The reader's elements point into the text it read: each text is held while it is read.
    auto parses = [](const std::string& text, size_t maxBytes = kMaxXmlBytes) {
        MapXmlReader reader;
        return reader.Parse(text, maxBytes, kMaxXmlDepth);
    };
    EXPECT_TRUE(parses(nested(kMaxXmlDepth)));
    EXPECT_FALSE(parses(nested(kMaxXmlDepth + 1)));
    EXPECT_TRUE(parses(nested(kMaxXmlDepth).insert(kMaxXmlDepth * 3, "<leaf/>")));
    std::string endTagsFirst;
    for (int i = 0; i < 60000; ++i)
        endTagsFirst += "</a>";
    EXPECT_FALSE(parses(nested(60000, endTagsFirst)));
    EXPECT_FALSE(parses(nested(3), 10));  // larger than allowed
}

// Random damage to a written map: whenever both take the text, they see the same.
TEST(MapXmlReader, DamagedTextsReadAsTheLibraryReadsThem)
{
    CMapDocument doc;
    BuildSampleMap(doc);
    const std::string original = doc.MapToSnapshotXml().str();
    const std::string alphabet = "<>/=\"'&#x;! ?-[]Aa0\n";
    std::mt19937 rng(11);
    int agreed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < edits; ++i) {
            const size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + rng() % 8); break;
            default: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            }
        }
        const auto library = LibraryView(text);
        const auto reader = ReaderView(text);
        EXPECT_EQ(library.has_value(), reader.has_value()) << Parting(text, original);
        if (library && reader && !library->empty()) {
            EXPECT_TRUE(*reader == *library) << Parting(*reader, *library);
            ++agreed;
        }
    }
    EXPECT_GT(agreed, 300);
}
