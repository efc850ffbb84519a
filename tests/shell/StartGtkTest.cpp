// Start-up as a person meets it in the built program under GTK: a wrong start password is said
// and may be tried again, and a second program reaching the store through a symbolic link in
// another folder says that the store is in use and ends, while the first runs on.
#include "ProgramDriveTest.h"
#include "platform/base/CodePage.h"
#include "store/Query.h"
#include "store/StartPassword.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using StartGtk = ProgramDriveTest;

namespace {

// Waits until the program has handled what was sent to window `$1` and painted it.
const std::string kAwaitWindow = "'" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' \"$1\" " +
                                 std::to_string(programdrive::kStepLimitSeconds) + " || exit 3";

} // namespace

TEST_F(StartGtk, AWrongStartPasswordIsSaidAndTheRightOneThenStartsTheProgram)
{
    PrepareStore([](Query& q) {
        ASSERT_TRUE(q.execute("update ainit set apass = ?", {store::HashStartPassword("right")}));
    });
    const std::string script =
        "set -e\ncd '" + dir.string() + "'\n" + programdrive::Helpers() +
        "settled() { " + kAwaitWindow + "; }\n"
        "export XDG_DATA_HOME='" + (dir / "data").string() + "' XDG_CONFIG_HOME='" + (dir / "config").string() +
        "' XDG_RUNTIME_DIR='" + (dir / "runtime").string() + "'\n" + programdrive::Launch() +
        "dialog=$(shown '^Quorvane.2$')\n"
        "settled $dialog\n"
        "xdotool type --delay 80 'wrong'\n"
        "xdotool key --delay 100 Return\n"
        "question '提示'\n"
        "import -window root told.png\n"
        // 重试 is the default button; the box has the keys (there is no main window yet).
        "xdotool windowfocus $box\n"
        "reply Return\n"
        "dialog=$(shown '^Quorvane.2$')\n"
        "settled $dialog\n"
        "import -window root again.png\n"
        "xdotool type --delay 80 'right'\n"
        "xdotool key --delay 100 Return\n"
        "wid=$(shown '^Quorvane 2.1 - ')\n"
        "idle\n"
        "import -window root started.png\n" +
        programdrive::End();
    EXPECT_TRUE(Drive(script, 120));
}

TEST_F(StartGtk, ASecondProgramThroughALinkInAnotherFolderSaysTheStoreIsInUse)
{
    const std::string script =
        programdrive::Start(dir) +
        "idle\n"
        "mkdir other\n"
        "ln -s \"$PWD/Vidadara.mapx\" other/Vidadara.mapx\n"
        "first=$pid\n"
        "(cd other; s=0; ASAN_OPTIONS=detect_leaks=0 '" BRELLIX_APP "' > out.txt 2> err.txt || s=$?; echo \"exit=$s\" > ../second.txt) &\n"
        "pid=\n"
        "until [ -n \"$pid\" ]; do sleep 0.1; pid=$(pgrep -n -x -f '" BRELLIX_APP "' | grep -vx \"$first\" || true); done\n"
        "main=$wid\n"
        "wid=\n"
        "question '提示'\n"
        "import -window root in-use.png\n"
        "xdotool windowfocus $box\n"
        "reply Return\n"
        "await second.txt\n"
        "pid=$first\n"
        "wid=$main\n"
        "idle\n"
        "import -window root first-runs-on.png\n" +
        programdrive::End();
    EXPECT_TRUE(Drive(script, 120));
    EXPECT_EQ(Read("second.txt"), "exit=1\n");
}
