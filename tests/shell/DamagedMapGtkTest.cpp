// A stored map whose text a damaged page of the store has hit, opened from the library tree of
// the built program on a virtual X display with the GTK back end, edited and saved with the
// keys: the program says what it could not read, asks before the save replaces the stored text,
// and afterwards the store still holds every title it held before, in the saved map or in the
// stored text it kept as a map of its own.
#include "ProgramDrive.h"
#include "StoreDamage.h"
#include "platform/base/CodePage.h"
#include "store/CTextDataBaseCore.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using programdrive::ReadAll;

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

TEST(DamagedMapGtk, OpenedEditedAndSavedKeepsEveryTitleTheStoreHeld)
{
    constexpr int kBranches = 120;
    const std::filesystem::path dir = programdrive::FreshFolder("damaged-map-gtk");
    ASSERT_FALSE(dir.empty()) << "BRELLIX_TEST_OUT is not set";
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    std::string damaged;
    {
        ASSERT_EQ(CTextDataBaseCore::PrepareTables(), 0);
        Database db(store::kStoreFileName);
        Query q(db);
        const std::string text = MapText(kBranches);
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stag, sxml, stree, slist, sconcern) "
                              "values (5, 1, ?, '', ?, 9, 0, 0)",
                              {Gbk("大图"), text}));
        ASSERT_TRUE(q.execute("update zsid set zid = 10"));
    }
    ASSERT_GT(storedamage::DamagePageHolding(NameAttribute(Name(60))), 1);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        damaged = StoredText(q, "sid = 5");
    }
    std::filesystem::current_path(previous);
    ASSERT_EQ(damaged.find(NameAttribute(Name(60))), std::string::npos);

    const std::string script = programdrive::Start(dir) +
        "xdotool windowfocus --sync $wid\n"
        "idle\n"
        // The map is the third line of the library tree: selected with a click, opened with Enter.
        "xdotool mousemove 110 141 click 1\n"
        "idle\n"
        "xdotool key Return\n"
        "idle\n"
        "import -window root told.png\n"
        // The warning that not all of it could be read, closed with its button.
        "xdotool key Return\n"
        "idle\n"
        "import -window root opened.png\n"
        // An edit: a click selects the central topic (in the middle of the canvas), Insert adds a
        // child to it, typing titles it.
        "xdotool mousemove 781 426 click 1\n"
        "idle\n"
        "xdotool key --delay 150 Insert\n"
        "idle\n"
        "xdotool type --delay 80 'added'\n"
        "xdotool key --delay 150 Return\n"
        "idle\n"
        // The save asks first; its default is not to save. Shift+Tab goes to 是, space presses it.
        "xdotool key --delay 100 ctrl+s\n"
        "idle\n"
        "import -window root asked.png\n"
        "xdotool key --delay 150 shift+Tab space\n"
        "idle\n"
        "import -window root saved.png\n"
        + programdrive::End();
    const int rc = programdrive::Run(dir, script, 180);
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n");

    std::filesystem::current_path(dir);
    {
        Database db(store::kStoreFileName);
        Query q(db);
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
    }
    std::filesystem::current_path(previous);
}
