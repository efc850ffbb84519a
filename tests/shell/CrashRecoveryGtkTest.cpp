// A stored map with a picture, opened from the library tree of the built program on a virtual X
// display with the GTK back end and edited; the program is killed (kill -9). At the next start
// the user answers 是 to the recovery question and saves with Ctrl+S: the picture is on the
// screen, and the map's own row holds the edit and the picture's bytes; no second map is stored.
#include "ProgramDriveTest.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/MapText.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// A stored map text as the program writes it: the central topic, one branch and a picture.
std::string MapText(const std::string& picture)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"GBK\" ?>\n<Map State=\"1\" MTime=\"\" MAddr=\"\" MMemo=\"\">\n"
        "\t<NodeSet>\n\t\t<Node Name=\"相册\" Code=\"R\" Open=\"1\" Direct=\"1\">\n"
        "\t\t\t<Node Name=\"第一张\" Code=\"C1\" Hgap=\"0\" Vshift=\"0\" Type=\"0\" Color=\"#000000\" "
        "Edge=\"#000000\" Border=\"#000000\" Open=\"1\" Conn=\"1\" Round=\"0\" Size=\"100\" Password=\"0\" "
        "Blink=\"0\" Font=\"宋体\" Direct=\"1\" Unit=\"0\" />\n"
        "\t\t</Node>\n\t\t<Node Name=\"相册\" Code=\"L\" Direct=\"0\" />\n\t</NodeSet>\n\t<LinkSet />\n"
        "\t<CurvSet />\n\t<FloatSet />\n\t<ImageSet>\n\t\t<Image Type=\"PNG\" XRef=\"-330\" YRef=\"-190\" "
        "BorderColor=\"#000000\" BorderType=\"1\" XBin=\"" +
        BytesToHexText(picture) +
        "\" />\n\t</ImageSet>\n\t<Digest1 />\n\t<Digest2 />\n\t<SoundSet />\n</Map>\n";
    return codepage::Utf8ToGbk(text);
}

} // namespace

using CrashRecoveryGtk = ProgramDriveTest;

TEST_F(CrashRecoveryGtk, AKilledProgramsMapComesBackWithItsPictureAndSavesIntoItsRow)
{
    const std::string make = "convert -size 200x120 gradient:'#d02020'-'#2040d0' -fill white -draw "
                             "'circle 100,60 100,20' '" + (dir / "picture.png").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string picture = Read("picture.png");
    ASSERT_GT(picture.size(), 100u);
    ASSERT_NO_FATAL_FAILURE(PrepareStore([&](Query& q) {
        ASSERT_TRUE(q.execute("insert into sinfo(sid, spid, sname, stag, sxml, stree, slist, sconcern, sdate) "
                              "values (5, 1, ?, '', ?, 9, 0, 0, 1700000000)",
                              {Gbk("相册"), MapText(picture)}));
        ASSERT_TRUE(q.execute("update zsid set zid = 10"));
    }));

    const std::string script = programdrive::StartFocused(dir) + programdrive::OpenFirstLibraryItem() + "idle\n" +
        programdrive::AddChildToCentralTopic("added") +
        "import -window root edited.png\n"
        // The autosave file is written on a thread of its own: once it holds the edit, the
        // program is killed.
        "end=$((SECONDS + " + std::to_string(programdrive::kStepLimitSeconds) + "))\n"
        "until grep -rlq --include='*.txx' added data; do [ $SECONDS -lt $end ] || exit 5; sleep 0.1; done\n"
        "kill -9 $pid\n"
        "wait $pid || true\n"
        "wid=\n"
        // Started again: the recovery question comes before the main window, which has the
        // keys once shown. Its default keeps the files for later; Shift+Tab twice goes to 是,
        // space presses it.
        + programdrive::Launch() +
        "question 提示\n"
        "import -window root asked.png\n"
        "xdotool windowfocus --sync $box\n"
        "reply shift+Tab shift+Tab space\n"
        "wid=$(shown '^Quorvane 2.1 - ')\n"
        "idle\n"
        "import -window root recovered.png\n"
        "xdotool key --delay 100 ctrl+s\n"
        "idle\n"
        "import -window root saved.png\n"
        + programdrive::End();
    EXPECT_TRUE(Drive(script, 240));

    OnStore([&](Query& q) {
        EXPECT_EQ(q.get_int("select count(*) from sinfo where stree = 9"), 1);
        std::string saved;
        if (q.get_result("select sxml from sinfo where sid = 5") && q.next_row())
            saved = std::string(q.column_view(0));
        q.release_result();
        CMapDocument map;
        ASSERT_TRUE(map.LoadMapXmlText(CString(saved))) << saved.substr(0, 600);
        ASSERT_EQ(map.ImageNodes.size(), 1u);
        EXPECT_TRUE(static_cast<const CImageNode*>(map.ImageNodes.begin()->Node)->Image.Bytes == picture);
        EXPECT_NE(saved.find("Name=\"added\""), std::string::npos);
    });
}
