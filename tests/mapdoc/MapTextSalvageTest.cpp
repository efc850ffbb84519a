// Map texts that do not read whole (bytes changed by a damaged page of the store, a text cut
// short): what survives the damage is read, and only that is lost which the damage hit.
#include "MapFixtures.h"

#include "mapdoc/MapTextSalvage.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The map's titles, in pre-order over both sides (UTF-8).
std::multiset<std::string> Titles(const CMapDocument& doc)
{
    std::multiset<std::string> titles;
    for (CTreeNode* root : {doc.RightRoot, doc.LeftRoot})
        for (CTreeNode* n = root; n; n = CTreeNode::GetNextInSubtree(n, root))
            if (n != doc.LeftRoot)
                titles.insert(U8(n->Title.Text));
    return titles;
}

// A map of 60 branches under the central topic, each with two leaves, in the full form.
std::string BranchyMapText(std::multiset<std::string>* titles)
{
    FakeMapHost host;
    CMapDocument doc(&host);
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "枝%03d", i);
        CTreeNode* branch = doc.AppendChild(doc.RightRoot, Gbk(name), 0, true, false);
        for (const char* leaf : {"甲", "乙"})
            doc.AppendChild(branch, Gbk((std::string(name) + leaf).c_str()), 0, true, false);
    }
    *titles = Titles(doc);
    return doc.ExportMapXml().str();
}

// Bytes of a damaged page: what a changed byte of an enciphered page leaves of one block.
const std::string kGarbage("\x93\x01\xFF\x22\x3C\x80\x00\xC7\x3E\x1F\x80\xAA\x05\x22\x81\x0A", 16);

} // namespace

TEST(MapTextSalvage, AWholeTextReadsAsItIs)
{
    FakeMapHost host;
    CMapDocument doc(&host);
    BuildSampleMap(doc);
    const CString full = doc.ExportMapXml();
    const MapTextSalvage salvage(full.view());
    EXPECT_EQ(salvage.DamagedPlaces(), 0);
    CMapDocument again(&host);
    ASSERT_TRUE(again.LoadMapXmlText(CString(salvage.Text())));
    EXPECT_EQ(WithoutArchives(again.ExportMapXml().str()), WithoutArchives(full.str()));
}

// Each case damages the text at one place; every title outside the damage is read, and the
// nodes beneath a node whose tag was hit keep their place under an untitled node.
TEST(MapTextSalvage, ReadsEveryNodeTheDamageDidNotHit)
{
    std::multiset<std::string> titles;
    const std::string text = BranchyMapText(&titles);
    struct Case {
        const char* name;
        std::string damaged;
        std::set<std::string> lost;  // titles the damage takes
        int places;
    };
    auto replaceAt = [&](const std::string& marker, size_t offset, const std::string& bytes) {
        std::string t = text;
        const size_t at = t.find(marker);
        EXPECT_NE(at, std::string::npos) << marker;
        t.replace(at + offset, bytes.size(), bytes);
        return t;
    };
    const std::string branch = codepage::Utf8ToGbk("Name=\"枝020\"");
    const std::string leaf = codepage::Utf8ToGbk("Name=\"枝030甲\"");
    const Case cases[] = {
        {"a branch's start tag", replaceAt(branch, 2, kGarbage), {"枝020"}, 1},
        {"a leaf's start tag", replaceAt(leaf, 0, kGarbage), {"枝030甲"}, 1},
        {"the node set's start tag", replaceAt("<NodeSet>", 1, std::string("\x01\x02\x03", 3)), {}, 1},
        {"the map's start tag", replaceAt("<Map ", 1, std::string("\xFF\xFF", 2)), {}, 1},
        {"a zero byte between two nodes", std::string(text).insert(text.rfind('<', text.find(leaf)), 1, '\0'), {}, 1},
        {"two places", replaceAt(leaf, 0, kGarbage).replace(text.find(branch) + 2, 16, kGarbage), {"枝020", "枝030甲"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMapHost host;
        CMapDocument doc(&host);
        ASSERT_FALSE(doc.LoadMapXmlText(CString(c.damaged)));
        const MapTextSalvage salvage(c.damaged);
        EXPECT_EQ(salvage.DamagedPlaces(), c.places);
        EXPECT_LT(salvage.FirstDamage(), c.damaged.size());
        ASSERT_TRUE(doc.LoadMapXmlText(CString(salvage.Text())));
        ExpectConsistent(doc);
        std::multiset<std::string> expected;
        for (const std::string& t : titles)
            if (!c.lost.count(t))
                expected.insert(t);
        if (c.lost.count("枝020"))
            expected.insert("");  // its leaves hang under an untitled node in its place
        EXPECT_EQ(Titles(doc), expected);
        // The leaves of a damaged branch stay below it, not beside it.
        EXPECT_EQ(Children(doc.RightRoot).size(), 60u);
    }
}

TEST(MapTextSalvage, ATextCutShortKeepsWhatCameBeforeTheCut)
{
    std::multiset<std::string> titles;
    const std::string text = BranchyMapText(&titles);
    const std::string cut = text.substr(0, text.find(codepage::Utf8ToGbk("Name=\"枝040\"")));
    const MapTextSalvage salvage(cut);
    EXPECT_EQ(salvage.DamagedPlaces(), 1);
    FakeMapHost host;
    CMapDocument doc(&host);
    ASSERT_TRUE(doc.LoadMapXmlText(CString(salvage.Text())));
    const std::multiset<std::string> read = Titles(doc);
    EXPECT_EQ(read.size(), 1u + 40u * 3u);  // the central topic and the first 40 branches with their leaves
    EXPECT_EQ(read.count("枝039乙"), 1u);
    EXPECT_EQ(read.count("枝040"), 0u);
}


// A text cut where one tag ends and the next would begin reads as far as the cut, and the cut
// is damage all the same: the warning must not say the text was whole.
TEST(MapTextSalvage, ATextCutBetweenTwoTagsCountsTheCut)
{
    std::multiset<std::string> titles;
    const std::string text = BranchyMapText(&titles);
    const size_t half = text.find('\n', text.size() / 2) + 1;
    const struct {
        const char* name;
        size_t size;
    } cuts[] = {
        {"in half, at a line's end", half},
        {"in half, before the line's break", half - 1},
        {"after the node set", text.find("</NodeSet>") + std::string("</NodeSet>\n").size()},
        {"before the map's end tag", text.rfind("</Map>")},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        const std::string cut = text.substr(0, c.size);
        FakeMapHost host;
        CMapDocument doc(&host);
        ASSERT_FALSE(doc.LoadMapXmlText(CString(cut)));
        const MapTextSalvage salvage(cut);
        EXPECT_EQ(salvage.DamagedPlaces(), 1);
        EXPECT_EQ(salvage.FirstDamage(), cut.size());
        ASSERT_TRUE(doc.LoadMapXmlText(CString(salvage.Text())));
        EXPECT_GT(Titles(doc).size(), 1u);
    }
}
