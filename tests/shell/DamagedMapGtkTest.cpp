// A stored map whose text a damaged page of the store has hit, opened from the library tree of
// the built program on a virtual X display with the GTK back end, edited and saved with the
// keys: the program says what it could not read, asks before the save replaces the stored text,
// and afterwards the store still holds every title it held before, in the saved map or in the
// stored text it kept as a map of its own.
#include "ProgramDriveTest.h"
#include "StoreDamage.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Name(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "枝%03d", i);
    return name;
}

std::string NameAttribute(const std::string& utf8) { return codepage::Utf8ToGbk("Name=\"" + utf8 + "\""); }

// A stored map text as the program writes it: the central topic with `branches` branches.
std::string MapText(int branches)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\n<Map State=\"1\" MTime=\"\" MAddr=\"\" MMemo=\"\">\n"
                       "\t<NodeSet>\n\t\t<Node Name=\"大图\" Code=\"R\" Open=\"1\" Direct=\"1\">\n";
    for (int i = 0; i < branches; ++i)
        text += "\t\t\t<Node Name=\"" + Name(i) + "\" Code=\"C" + std::to_string(i) +
                "\" Hgap=\"0\" Vshift=\"0\" Type=\"0\" Color=\"#FFFFFF\" Edge=\"#000000\" Border=\"#000000\" "
                "Open=\"1\" Conn=\"1\" Round=\"0\" Size=\"100\" Password=\"0\" Blink=\"0\" Font=\"宋体\" "
                "Direct=\"1\" Unit=\"0\" />\n";
    text += "\t\t</Node>\n\t\t<Node Name=\"大图\" Code=\"L\" Direct=\"0\" />\n\t</NodeSet>\n\t<LinkSet />\n\t<CurvSet />\n"
            "\t<FloatSet />\n\t<ImageSet />\n\t<Digest1 />\n\t<Digest2 />\n\t<SoundSet />\n</Map>\n";
    return codepage::Utf8ToGbk(text);
}

std::string StoredText(Query& q, const char* where)
{
    std::string text;
    if (q.get_result((std::string("select sxml from sinfo where ") + where).c_str()) && q.next_row())
        text = std::string(q.column_view(0));
    q.release_result();
    return text;
}

} // namespace

using DamagedMapGtk = ProgramDriveTest;

TEST_F(DamagedMapGtk, OpenedEditedAndSavedKeepsEveryTitleTheStoreHeld)
{
    constexpr int kBranches = 120;
    ASSERT_NO_FATAL_FAILURE(PrepareStore([&](Query& q) {
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stag, sxml, stree, slist, sconcern) "
                              "values (5, 1, ?, '', ?, 9, 0, 0)",
                              {Gbk("大图"), MapText(kBranches)}));
        ASSERT_TRUE(q.execute("update zsid set zid = 10"));
    }));
    int damagedPage = 0;
    InFolder([&] { damagedPage = storedamage::DamagePageHolding(NameAttribute(Name(60))); });
    ASSERT_GT(damagedPage, 1);
    std::string damaged;
    OnStore([&](Query& q) { damaged = StoredText(q, "sid = 5"); });
    ASSERT_EQ(damaged.find(NameAttribute(Name(60))), std::string::npos);

    // The program says that not all of the map could be read; an edit; the save asks first.
    const std::string script = programdrive::StartFocused(dir) + programdrive::OpenDamagedLibraryItem() +
                               programdrive::AddChildToCentralTopic("added") + programdrive::SaveOverDamagedText() +
                               programdrive::End();
    EXPECT_TRUE(Drive(script, 180));

    OnStore([&](Query& q) {
        const std::string saved = StoredText(q, "sid = 5");
        const std::string kept = StoredText(q, ("sname = '" + codepage::Utf8ToGbk("大图(原稿)") + "'").c_str());
        EXPECT_TRUE(kept == damaged) << kept.size() << " bytes kept of " << damaged.size();
        EXPECT_NE(saved.find("Name=\"added\""), std::string::npos) << saved.substr(0, 600);
        int readable = 0;
        for (int i = 0; i < kBranches; ++i) {
            if (damaged.find(NameAttribute(Name(i))) == std::string::npos)
                continue;
            ++readable;
            EXPECT_NE(saved.find(NameAttribute(Name(i))), std::string::npos) << Name(i);
        }
        EXPECT_GE(readable, kBranches - 2);
        // One search row per node: the central topic, the branches read and the one added.
        EXPECT_EQ(q.get_int("select count(*) from snode where sid = 5"), readable + 2);
    });
}
