// The built program as a person uses it, on a virtual X display with the GTK back end: it
// starts over a new store in its folder, Ctrl+N makes a map, the edit menu puts a node on it,
// Insert and typing put a titled node on the canvas, Ctrl+S saves it, the file menu's
// "保存为 ..." saves it again under a typed name, and Alt+F4 ends the program. The store, read
// through Query afterwards, holds both maps.
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(GtkRun, NewMapEditedAndSavedWithKeysLandsInTheStore)
{
    const char* outRoot = std::getenv("BRELLIX_TEST_OUT");
    ASSERT_NE(outRoot, nullptr);
    const std::filesystem::path dir =
        std::filesystem::absolute(std::filesystem::path(outRoot) / "shell" / ("gtk-run-" + std::to_string(::getpid())));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);

    std::ofstream script(dir / "drive.sh");
    script << "set -e\n"
              "cd '" << dir.string() << "'\n"
              "export XDG_DATA_HOME='" << (dir / "data").string() << "' XDG_CONFIG_HOME='" << (dir / "config").string()
           << "' XDG_RUNTIME_DIR='" << (dir / "runtime").string() << "'\n"
              "ASAN_OPTIONS=detect_leaks=0 '" BRELLIX_APP "' > out.txt 2> err.txt &\n"
              "pid=$!\n"
              "wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quorvane 2.1 - ' | head -1)\n"
              "xdotool getwindowname $wid > title.txt\n"
              "sleep 1\n"
              "xdotool key --delay 100 ctrl+n\n"
              "sleep 0.5\n"
              // The edit menu opens on its first enabled item: undo and redo are greyed on a new
              // map, so that is "insert a child node".
              "xdotool key --delay 150 alt+e Return\n"
              "sleep 0.5\n"
              // On the canvas: Insert adds a child of the new node, typing titles it.
              "xdotool key --delay 150 Insert\n"
              "sleep 0.3\n"
              "xdotool type --delay 80 'Idea one'\n"
              "xdotool key --delay 150 Return\n"
              "sleep 0.5\n"
              "import -window root edited.png\n"
              "xdotool key --delay 100 ctrl+s\n"
              "sleep 2\n"
              // The file menu from the top: past the three "新" items and "保存" to "保存为 ...".
              "xdotool key --delay 150 alt+f Down Down Down Down Return\n"
              "sleep 1\n"
              "xdotool type --delay 80 'Plan A'\n"
              "xdotool key --delay 100 Return\n"
              "sleep 2\n"
              "import -window root saved.png\n"
              "xdotool key alt+F4\n"
              "for i in $(seq 1 80); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "if kill -0 $pid 2>/dev/null; then kill $pid; echo still-running > status.txt; exit 1; fi\n"
              "wait $pid; echo \"exit=$?\" > status.txt\n";
    script.close();
    const std::string command = "timeout 120 xvfb-run -a -s '-screen 0 1280x800x24' bash '" +
                                (dir / "drive.sh").string() + "' > '" + (dir / "xvfb.log").string() + "' 2>&1";
    const int rc = std::system(command.c_str());
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "title.txt"), "Quorvane 2.1 - 让思想自由奔跑.\n");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n");

    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    {
        Database db(store::kStoreFileName);
        Query q(db);
        EXPECT_EQ(q.get_int("select count(*) from sinfo where stree = 9"), 2);
        const std::string topic = codepage::GbkToUtf8(q.get_text("select sxml from sinfo where sname = ?",
                                                                 {Gbk("中心主题")}));
        EXPECT_NE(topic.find("新思考点"), std::string::npos) << topic.substr(0, 400);
        EXPECT_NE(topic.find("Idea one"), std::string::npos) << topic.substr(0, 600);
        EXPECT_EQ(q.get_int("select count(*) from sinfo where sname = 'Plan A' and stree = 9"), 1);
        EXPECT_GE(q.get_int("select count(*) from snode where pname = 'Plan A'"), 2);
    }
    std::filesystem::current_path(previous);
    // The map's autosave file went with its window.
    const auto autosaves = dir / "data" / "Tovrelde" / "Quorvane.2" / "2011";
    EXPECT_TRUE(std::filesystem::is_empty(autosaves));
}
