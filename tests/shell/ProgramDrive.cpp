/*
 * Builds the bash script that drives the built program on a virtual display and runs it under
 * xvfb-run with a time limit. Start puts the helpers and the launch first, a test adds its xdotool
 * steps, and End closes the program and writes status.txt, so the pieces must be joined in that
 * order. The helpers share the shell variables $pid, $wid and $box between calls. Run writes the
 * script to drive.sh in the run's folder, and Output and ReadAll let a test inspect what the run
 * left there.
 */
#include "ProgramDrive.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace programdrive {

std::filesystem::path FreshFolder(const std::string& name)
{
    const char* outRoot = std::getenv("BRELLIX_TEST_OUT");
    // With no output root set, the caller gets an empty path and must not run anything.
    if (!outRoot)
        return {};
    // The process id in the name keeps test processes running at the same time out of each other's
    // folders.
    const std::filesystem::path dir = std::filesystem::absolute(std::filesystem::path(outRoot) / "shell" /
                                                                (name + "-" + std::to_string(::getpid())));
    // Anything left by an earlier run with the same name and pid is cleared first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "runtime");
    // XDG_RUNTIME_DIR is expected to be a folder that only its owner can reach, mode 0700.
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    return dir;
}

std::string Helpers()
{
    // Each wait in the helpers gives up after this many seconds and names its own exit status.
    const std::string limit = std::to_string(kStepLimitSeconds);
    return "idle() { '" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' \"$wid\" " + limit + " || exit 3; }\n"
           "shown() {\n"
           "  local found\n"
           "  found=$(timeout " + limit + " xdotool search --sync --onlyvisible --name \"$1\" | head -1) || true\n"
           "  [ -n \"$found\" ] || { echo \"no window named '$1' within " + limit + " s\" >&2; exit 4; }\n"
           "  echo \"$found\"\n"
           "}\n"
           "await() {\n"
           "  local end=$((SECONDS + " + limit + "))\n"
           "  until [ -s \"$1\" ]; do\n"
           "    [ $SECONDS -lt $end ] || { echo \"no file '$1' within " + limit + " s\" >&2; exit 5; }\n"
           "    sleep 0.1\n"
           "  done\n"
           "}\n"
           // The box is held the moment it shows, before its countdown can run out however busy
           // the machine is. A click on its margin stops the countdown, as a person's click does;
           // let go, the program takes the click and draws the box, and is held again at rest.
           "question() {\n"
           "  local title=$1 pointer corner x y\n"
           "  box=$(shown \"^$title\\$\") || exit 4\n"
           "  kill -STOP $pid\n"
           "  box=$(xdotool search --onlyvisible --name \"^$title\\$\" | head -1) || true\n"
           "  [ -n \"$box\" ] || { echo \"the question '$title' ended by its countdown before it was held\" >&2; exit 4; }\n"
           "  pointer=$(xdotool getmouselocation | sed 's/^x:\\([0-9]*\\) y:\\([0-9]*\\).*/\\1 \\2/')\n"
           "  corner=$(xdotool getwindowgeometry $box | sed -n 's/.*Position: \\([0-9]*\\),\\([0-9]*\\).*/\\1 \\2/p')\n"
           "  read -r x y <<< \"$corner\"\n"
           "  xdotool mousemove $((x + 6)) $((y + 6)) click 1 mousemove $pointer\n"
           "  kill -CONT $pid\n"
           "  if [ -n \"${wid:-}\" ]; then\n"
           "    idle\n"
           "  else\n"
           "    '" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' \"$box\" " + limit + " || exit 3\n"
           "  fi\n"
           "  kill -STOP $pid\n"
           "  xdotool search --onlyvisible --name \"^$title\\$\" > /dev/null ||\n"
           "    { echo \"the question '$title' ended before its answer: the click did not stop its countdown\" >&2; exit 4; }\n"
           "}\n"
           "reply() {\n"
           "  xdotool key --delay 150 \"$@\"\n"
           "  kill -CONT $pid\n"
           "}\n"
           // A run that fails leaves the screen, the visible windows and the focused one behind
           // (failed.png, failed.txt), so that the cause can be seen afterwards.
           "failed() {\n"
           "  import -window root failed.png 2> /dev/null || true\n"
           "  for w in $(xdotool search --onlyvisible --name '' 2> /dev/null); do\n"
           "    echo \"visible $w $(xdotool getwindowname $w 2> /dev/null)\"\n"
           "  done > failed.txt\n"
           "  echo \"focus $(xdotool getwindowfocus 2> /dev/null)\" >> failed.txt\n"
           "}\n"
           "trap 'status=$?; [ $status -eq 0 ] || failed; [ -z \"${pid:-}\" ] || kill -CONT $pid 2>/dev/null || true' EXIT\n";
}

std::string Start(const std::filesystem::path& dir, const std::string& environment)
{
    std::ostringstream script;
    // Because of set -e, any step that fails ends the script. The cd comes first so that out.txt,
    // err.txt and the screenshots all land in the run's folder.
    script << "set -e\n"
              "cd '" << dir.string() << "'\n"
           << Helpers() <<
              "export XDG_DATA_HOME='" << (dir / "data").string() << "' XDG_CONFIG_HOME='" << (dir / "config").string()
           << "' XDG_RUNTIME_DIR='" << (dir / "runtime").string() << "'\n"
           << Launch(environment) << "wid=$(shown '^Quorvane 2.1 - ')\n";
    return script.str();
}

std::string Launch(const std::string& environment)
{
    // The settings prefix only the program's command; for example "LANGUAGE=C" yields "LANGUAGE=C
    // ASAN_OPTIONS=detect_leaks=0 '…' …". An empty environment adds no leading space.
    return environment + (environment.empty() ? "" : " ") +
           "ASAN_OPTIONS=detect_leaks=0 '" BRELLIX_APP "' > out.txt 2> err.txt &\n"
           "pid=$!\n";
}

std::string End(const std::string& answer)
{
    // tail checks every 0.1 s whether $pid is still alive; `|| true` stops a timeout from ending
    // the set -e script before the check that follows. A program still alive is killed and
    // recorded as still-running; otherwise wait supplies its exit code.
    return "xdotool key alt+F4\n" + answer +
           "timeout " + std::to_string(kStepLimitSeconds) + " tail --pid=$pid -s 0.1 -f /dev/null || true\n"
           "if kill -0 $pid 2>/dev/null; then kill $pid; echo still-running > status.txt; exit 1; fi\n"
           "wait $pid; echo \"exit=$?\" > status.txt\n";
}

std::string StartFocused(const std::filesystem::path& dir)
{
    return Start(dir) +
           "xdotool windowfocus --sync $wid\n"
           "idle\n";
}

std::string OpenFirstLibraryItem()
{
    // These are fixed screen coordinates, which hold only on the 1280x800 display that Run sets
    // up.
    return "xdotool mousemove 110 141 click 1\n"
           "idle\n"
           "xdotool key Return\n";
}

std::string OpenDamagedLibraryItem()
{
    return OpenFirstLibraryItem() +
           "question 警告\n"
           "import -window root told.png\n"
           "reply Return\n"
           "idle\n"
           "import -window root opened.png\n";
}

std::string AddChildToCentralTopic(const std::string& title)
{
    return "xdotool mousemove 781 426 click 1\n"
           "idle\n"
           "xdotool key --delay 150 Insert\n"
           "idle\n"
           "xdotool type --delay 80 '" + title + "'\n"
           "xdotool key --delay 150 Return\n"
           "idle\n";
}

std::string SaveOverDamagedText()
{
    return "xdotool key --delay 100 ctrl+s\n"
           "question 警告\n"
           "import -window root asked.png\n"
           "reply shift+Tab space\n"
           "idle\n"
           "import -window root saved.png\n";
}

int Run(const std::filesystem::path& dir, const std::string& script, int seconds)
{
    // The script must be on disk before the command below runs it.
    std::ofstream(dir / "drive.sh") << script;
    // The display repeats no key (-r): a key whose release the busy driver sends late must not
    // come twice, as a held key would.
    const std::string command = "timeout " + std::to_string(LimitUnderLoad(seconds)) +
                                " xvfb-run -a -s '-screen 0 1280x800x24 -r' bash '" + (dir / "drive.sh").string() +
                                "' > '" + (dir / "xvfb.log").string() + "' 2>&1";
    // The value is std::system's encoded status of the whole command; timeout's own exit status
    // shows up there when the overall limit was reached.
    return std::system(command.c_str());
}

int LimitUnderLoad(int seconds)
{
    double load = 0;
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // When the load average or the processor count can't be read, the factor falls back to 2.
    if (::getloadavg(&load, 1) != 1 || processors <= 0)
        return 2 * seconds;
    // For example, a load of 3.0 on 4 processors gives ceil(0.75) = 1 and a factor of 3, so 240
    // seconds becomes 720; a load of 9.0 on 4 gives 2 + 3 = 5.
    return (2 + static_cast<int>(std::ceil(load / static_cast<double>(processors)))) * seconds;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Output(const std::string& command)
{
    std::string out;
    // Standard error is merged into the captured text; if the pipe can't be opened, the result is
    // empty.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    size_t n = 0;
    // The output is read in 512-byte chunks until end of file, and the command's exit status is
    // discarded by pclose.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

} // namespace programdrive
