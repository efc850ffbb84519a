// One key script typed into a new map twice: through the headless back end in this process,
// and with xdotool into the built program on a virtual X display with the GTK back end. Both
// save the map; the trees read back from the two stores must be the same, so real key events
// reach the canvas and its editor exactly as the scripted ones do.
#include "ProgramDriveTest.h"
#include "ShellTestSupport.h"

#include "mapdoc/CMapDocument.h"
#include "mapdoc/CTreeNode.h"
#include "platform/base/CodePage.h"
#include "shell/ShellIds.h"
#include "store/Database.h"
#include "store/Query.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace shelltest;
using namespace shell;
using programdrive::ReadAll;

namespace {

// A step: a key (its xdotool name, its virtual key and modifiers) or a text typed.
struct Step {
    const char* xkey;
    UINT vk;
    UINT modifiers;
    const char* text;
};

constexpr UINT kCtrl = headless::kControl;
constexpr UINT kShift = headless::kShift;

const Step kScript[] = {
    {"Insert", VK_INSERT, 0, nullptr},  {nullptr, 0, 0, "alpha"},           {"Return", VK_RETURN, 0, nullptr},
    {"Return", VK_RETURN, 0, nullptr},  {nullptr, 0, 0, "beta two"},        {"Return", VK_RETURN, 0, nullptr},
    {"Insert", VK_INSERT, 0, nullptr},  {nullptr, 0, 0, "gamma"},           {"Return", VK_RETURN, 0, nullptr},
    {"Return", VK_RETURN, 0, nullptr},  {nullptr, 0, 0, "delta"},           {"Escape", VK_ESCAPE, 0, nullptr},
    {"shift+Insert", VK_INSERT, kShift, nullptr}, {nullptr, 0, 0, "epsilon"}, {"Return", VK_RETURN, 0, nullptr},
    {"Delete", VK_DELETE, 0, nullptr},  {"ctrl+z", 'Z', kCtrl, nullptr},    {"Insert", VK_INSERT, 0, nullptr},
    {nullptr, 0, 0, "zeta"},            {"Return", VK_RETURN, 0, nullptr},
};

void Walk(const CTreeNode* node, int depth, std::string& out)
{
    for (; node; node = node->GetNextSibling()) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + U(CTreeNode::GetText(node)) + "\n";
        Walk(node->GetFirstChild(), depth + 1, out);
    }
}

// The outline of the one map stored in the store of `folder`: titles indented by depth, the
// right tree then the left one.
std::string StoredOutline(const std::filesystem::path& folder)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::string sxml;
    {
        Database db(store::kStoreFileName);
        Query q(db);
        sxml = q.get_text("select sxml from sinfo where stree = 9 order by sid desc limit 1");
    }
    std::filesystem::current_path(previous);
    CMapDocument doc;
    if (sxml.empty() || !doc.LoadMapXmlText(CString(sxml.c_str())))
        return "(no map)";
    std::string out = "right:\n";
    Walk(doc.RightRoot, 1, out);
    out += "left:\n";
    Walk(doc.LeftRoot, 1, out);
    return out;
}

class TypedMapTest : public ShellTest {};

TEST_F(TypedMapTest, KeysTypedWithXdotoolUnderGtkGiveTheSameTreeAsTheHeadlessRun)
{
    // The headless run.
    ASSERT_TRUE(Start());
    Command(ID_FILE_NEW);
    Settle();
    for (const Step& step : kScript) {
        if (step.text)
            backend.TypeText(step.text);
        else
            backend.PressKey(step.vk, step.modifiers);
        Settle();
    }
    Command(ID_ITEM_SAVE);
    Settle();
    const std::string headless = StoredOutline(folder);
    EXPECT_NE(headless.find("    gamma\n"), std::string::npos) << headless;
    EXPECT_NE(headless.find("  beta two\n"), std::string::npos) << headless;

    // The same keys into the real program.
    const std::filesystem::path dir = std::filesystem::absolute(folder / "gtk");
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    std::ostringstream script;
    script << programdrive::Start(dir) <<
              "idle\n"
              "xdotool key --delay 100 ctrl+n\n"
              "idle\n";
    for (const Step& step : kScript) {
        if (step.text)
            script << "xdotool type --delay 60 '" << step.text << "'\n";
        else
            script << "xdotool key --delay 120 " << step.xkey << "\n";
        script << "idle\n";
    }
    script << "import -window root typed.png\n"
              "xdotool key --delay 100 ctrl+s\n"
              "idle\n"
           << programdrive::End();
    const int rc = programdrive::Run(dir, script.str(), 150);
    ASSERT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n");
    EXPECT_EQ(StoredOutline(dir), headless);
}

} // namespace

namespace {

using TypedMapGtk = ProgramDriveTest;

TEST_F(TypedMapGtk, KeysTypedAtFullSpeedAllArriveWhereTheFocusIsWhenEachIsHandled)
{
    // Bursts typed with no pause into the built program: the first character opens the node's
    // editor, and the keys behind it, already waiting, go to that editor rather than to the
    // canvas (where "-", "." and "," fold and zoom). The two Chinese characters are put on keys of
    // their own first, so the burst is plain key presses: xdotool's own way of typing a character
    // the keyboard lacks changes the keyboard map for each one and loses characters to any
    // program that reads its keys a little later.
    const std::string script = programdrive::Start(dir) +
        "xmodmap -e 'keycode 200 = U9884' -e 'keycode 201 = U7B97'\n"
        "idle\n"
        "xdotool key --delay 100 ctrl+n\n"
        "idle\n"
        "xdotool key --delay 1 Insert a minus b period c space d comma e Return\n"
        "xdotool key --delay 1 Return; xdotool type --delay 1 'Quick brown fox'; xdotool key --delay 1 Return\n"
        "xdotool key --delay 1 Return U9884 U7B97 U9884 U7B97 Return\n"
        "xdotool key --delay 1 Return; xdotool type --delay 1 '3.5-2 预算'; xdotool key --delay 1 Return\n"
        "idle\n"
        "import -window root typed-fast.png\n"
        "xdotool key --delay 100 ctrl+s\n"
        "idle\n" +
        programdrive::End();
    ASSERT_TRUE(RanToTheEnd(programdrive::Run(dir, script, 120)));
    EXPECT_TRUE(EndedByItself());
    const std::string outline = StoredOutline(dir);
    for (const char* line : {"  a-b.c d,e\n", "  Quick brown fox\n", "  预算预算\n", "  3.5-2 预算\n"})
        EXPECT_NE(outline.find(line), std::string::npos) << "missing: " << line << "in\n" << outline;
}

} // namespace
