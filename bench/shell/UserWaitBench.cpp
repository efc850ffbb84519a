// What a user waits for, timed from outside in fresh processes of the built program with its GTK
// back end on an X display (scripts/bench runs it under xvfb-run): from a key sent through the
// X server (XTest), as a keyboard sends it, to the last drawing into the main window (the damage
// extension) before the program says it is at rest (its idle signal: a value set as the main
// window's _BRELLIX_PING comes back as _BRELLIX_IDLE once every event sent before it is handled
// and every window has painted). Nothing is left out: the map's commit and autosave after an
// edit, the save's progress window with its one-second wait, GTK's file dialog.
//
// Each round starts the program three times, each time in a copy of a folder whose store holds a
// generated map, saved once by the program as a user's map is (and a FreeMind file of the same
// map beside it):
//  1. Enter on the map's row in the library tree -> the open's progress window mapped, and -> the
//     map drawn (the first open of the process), and the CPU the program goes on using after that, whose end the memory with the
//     map open is read at; Insert and a typed title, then Return -> drawn (the edit with its commit and
//     autosave); Ctrl+S -> drawn (the save; its fixed wait is also given apart); five more such
//     edits and a second Ctrl+S, then the most memory the process held so far (its peak resident
//     set) beside what it held with the map open; Ctrl+F4 closes the tab, and the memory the
//     process holds is read beside the figure at its start;
//  2. Ctrl+N, the file menu's FreeMind import, the file's name typed into GTK's dialog, then
//     Return in the dialog -> the import's progress window mapped, and -> the imported map drawn
//     (after the dialog has gone); then Ctrl+S ->
//     drawn (the first save of a map: every node row is new);
//  3. the map opened again, Insert and a typed title, then Return, and Insert sent as soon as
//     the Return's edit is drawn -> drawn (a key typed right after an edit: it waits for
//     nothing the edit before it left to do); then Insert, a, b, c, Return, Insert, d, e, f,
//     Return sent at once -> the last drawing (quick typing ahead of the program).
// The reference is the same rounds on a map of 1,000 nodes, in the same run: the path's own cost
// (X server, GTK, dialogs, the progress window's wait), so each ratio shows what the map's size
// adds. Each figure is given as the minimum and the median of the rounds, with the range of the
// one-minute load average at the moments its values were taken.
// Beside each time, what the program itself used from the key until it came to rest: its CPU
// time in user and system mode (all its threads, also those that ended meanwhile), its page
// faults (those served from memory and those that read the disk), how long its threads waited
// for a core while ready to run (those living at the step's end, summed: threads that ran side
// by side wait side by side), and how long one of them was seen waiting for the disk (an
// fsync, a read). On a busy machine the CPU and the faults hold far better than the time, which
// waits for other work: two builds whose counts agree do the same work, whatever their times
// say; the two waits tell where the rest of the time went. Beside each edit,
// the CPU time the program went on using after the edit was drawn, until it used none for a
// while (its commit and autosave threads included).
// Arguments: "--nodes=N" (500,000 by default), "--rounds=N" (3), "--reference-nodes=N" (1,000),
// "--program=PATH" (another build of the program, e.g. an older one, driven the same way; this
// build's by default), "--compare=PATH" (a second build driven on the same big map in the same
// run, its rounds alternating with the first's, each figure of the two given side by side),
// "--prepare=DIR" (only makes the folder of the big map in DIR, to be tried by hand: the program
// started in DIR/work with HOME=DIR finds the map in its library). A smaller or busier machine:
// "--cores=LIST" (the program runs only on these cores, e.g. 0,1 for a machine of two, as
// `taskset -c 0,1` would start it), "--busy=N" (N threads that only compute) and
// "--disk-writer=1" (a thread that writes 4 MB blocks and syncs each), both on those cores too:
// with either, each round runs every build once on the idle machine and once beside that load,
// and each figure gives the idle and the busy values side by side. Arguments meant for other
// benchmark programs are ignored.
#include "BenchArguments.h"
#include "MachineLoad.h"
#include "WindowTitle.h"
#include "bench/mapview/BenchMap.h"
#include "mapdoc/CMapDocument.h"
#include "mapdoc/FreeMindFormat.h"
#include "platform/base/CodePage.h"
#include "store/Database.h"
#include "store/Query.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using shellbench::Argument;
using shellbench::CoreList;
using shellbench::CoresLimit;
using shellbench::MachineLoad;
using shellbench::LoadAverage;
using shellbench::TextArgument;
using shellbench::TitleOf;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMapId = 500;
// The main window's title begins so (the floating window's title lacks the version).
constexpr const char* kMainTitle = "Quorvane 2.1 - ";
// A program that shows no main window, or does not come to rest, within this long has failed.
constexpr int kGiveUpMs = 300000;
// How often the program's threads are looked at for a wait on the disk while a step is timed.
constexpr int kSampleMs = 5;
// A point inside the library tree's rows, from the main window's corner, and the
// library tree's page in the left bar.
constexpr struct {
    int x;
    int y;
} kLibraryTree{60, 200};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "user_wait_bench: %s\n", what.c_str());
    std::exit(1);
}

double MsSince(Clock::time_point begin) { return std::chrono::duration<double, std::milli>(Clock::now() - begin).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The environment of a start: this one's, with the home, profile and data folders under `home`
// and the GTK back end.
std::vector<std::string> EnvironmentFor(const fs::path& home)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            entry.rfind("BRELLIX_BACKEND=", 0) == 0)
            continue;
        out.push_back(entry);
    }
    out.push_back("HOME=" + home.string());
    out.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    out.push_back("XDG_DATA_HOME=" + (home / "data").string());
    out.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
    return out;
}

struct Point {
    int x = 0;
    int y = 0;
};

// What a process has used so far, or between two readings: its CPU time, its page faults (the
// minor ones are memory first touched or given back and touched again; the major ones wait for
// the disk), the time its threads waited for a core while ready to run (living threads only: a
// thread that ended takes its share with it), and the time one of its threads was seen waiting
// for the disk (fsync, reads), sampled every few milliseconds while a timed step runs.
struct Usage {
    double userMs = 0;
    double systemMs = 0;
    double minorFaults = 0;
    double majorFaults = 0;
    double runQueueMs = 0;
    double diskWaitMs = 0;
    // By thread id: the milliseconds each living thread has waited on a run queue so far.
    std::map<long, double> runQueueByThread;

    // Between two readings, the run-queue wait is what the threads living at the later one
    // waited since the earlier one (since they started, for threads started meanwhile).
    Usage operator-(const Usage& earlier) const
    {
        double waited = 0;
        for (const auto& [thread, ms] : runQueueByThread) {
            const auto before = earlier.runQueueByThread.find(thread);
            waited += ms - (before == earlier.runQueueByThread.end() ? 0.0 : before->second);
        }
        return {userMs - earlier.userMs,           systemMs - earlier.systemMs,
                minorFaults - earlier.minorFaults, majorFaults - earlier.majorFaults,
                waited,                            diskWaitMs - earlier.diskWaitMs,
                {}};
    }
};

// The fields of a /proc stat line after the name (which is in parentheses and may hold spaces),
// indexed by the field's number (the state is the 3rd); empty when it cannot be read.
std::vector<std::string> StatFields(const std::string& path, size_t last)
{
    std::ifstream file(path);
    std::string stat;
    std::getline(file, stat);
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(nameEnd + 1));
    // 0 is unused, 1 and 2 (the pid and the name) are not read.
    std::vector<std::string> field(3);
    for (std::string value; field.size() <= last && fields >> value;)
        field.push_back(value);
    return field.size() > last ? field : std::vector<std::string>{};
}

// The milliseconds each living thread of `pid` waited on a run queue (schedstat's second field).
std::map<long, double> RunQueueMsOf(pid_t pid)
{
    std::map<long, double> waited;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double running = 0, waitingNs = 0;
        if (schedstat >> running >> waitingNs)
            waited[std::atol(task.path().filename().c_str())] = waitingNs / 1e6;
    }
    return waited;
}

// Whether one of the threads of `pid` waits for the disk now (state D).
bool WaitsForDisk(pid_t pid)
{
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        const std::vector<std::string> field = StatFields((task.path() / "stat").string(), 3);
        if (!field.empty() && field[3] == "D")
            return true;
    }
    return false;
}

// The usage of process `pid` from its /proc/<pid>/stat: the whole process, the threads that
// ended included (but for the wait on a run queue). Zero when it cannot be read; no disk wait.
Usage UsageOf(pid_t pid)
{
    // The minor faults are the 10th field, the major ones the 12th, user and system time the
    // 14th and 15th.
    const std::vector<std::string> field = StatFields("/proc/" + std::to_string(pid) + "/stat", 15);
    if (field.empty())
        return {};
    const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return {std::atof(field[14].c_str()) * msPerTick,
            std::atof(field[15].c_str()) * msPerTick,
            std::atof(field[10].c_str()),
            std::atof(field[12].c_str()),
            0,
            0,
            RunQueueMsOf(pid)};
}

// How the program is started: which build, and on which cores (every core when none are named).
struct Launch {
    std::string path;
    std::vector<int> cores;
};

// One run of the program, driven through the X server.
class Program {
public:
    Program(Display* display, const fs::path& home, const Launch& launch) : m_display(display)
    {
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureNotifyMask);
        XSync(display, True);
        const std::vector<std::string> environment = EnvironmentFor(home);
        std::vector<char*> args{const_cast<char*>(launch.path.c_str()), nullptr}, env;
        for (const std::string& e : environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        const fs::path before = fs::current_path();
        fs::current_path(home / "work");
        int spawned = 0;
        {
            // The program inherits the limit from its first instruction on, with every thread it starts.
            const CoresLimit limit(launch.cores);
            spawned = posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), env.data());
        }
        fs::current_path(before);
        if (spawned != 0)
            Fail("the program could not be started");
        FindMainWindow();
        XSelectInput(display, root, NoEventMask);
        XSelectInput(display, m_window, PropertyChangeMask);
        int error = 0;
        if (!XDamageQueryExtension(display, &m_damageBase, &error))
            Fail("the X server lacks the damage extension");
        m_damage = XDamageCreate(display, m_window, XDamageReportNonEmpty);
        XSync(display, False);
        AwaitRest();
        // No window manager gives the new window the keyboard: it is given it here.
        XSetInputFocus(display, m_window, RevertToParent, CurrentTime);
        AwaitRest();
    }

    ~Program()
    {
        if (m_damage)
            XDamageDestroy(m_display, m_damage);
        XSync(m_display, True);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Presses the keys of a chord ("Control_L+s", "Return", "a") and lets them go.
    void Key(const std::string& chord)
    {
        std::vector<KeyCode> codes;
        size_t start = 0;
        while (start <= chord.size()) {
            size_t plus = chord.find('+', start);
            if (plus == start)  // a "+" of its own
                plus = chord.find('+', start + 1);
            const std::string name = chord.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            const KeySym symbol = XStringToKeysym(name.c_str());
            const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(m_display, symbol);
            if (!code)
                Fail("no key for \"" + name + "\"");
            codes.push_back(code);
            if (plus == std::string::npos)
                break;
            start = plus + 1;
        }
        for (const KeyCode code : codes)
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            XTestFakeKeyEvent(m_display, *code, False, CurrentTime);
        XFlush(m_display);
    }

    // Each key in turn, the program at rest after each.
    void Keys(const std::vector<std::string>& chords)
    {
        for (const std::string& chord : chords) {
            Key(chord);
            AwaitRest();
        }
    }

    void Click(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
        AwaitRest();
    }

    // The milliseconds from the chord to the last drawing into the main window before the
    // program came to rest (to its rest when it drew nothing); what the program used meanwhile,
    // up to its rest, is kept for Used(). A chord given to a dialog whose
    // title is `dialog` waits for that window to go first: GTK's file dialog checks the chosen
    // file with work of its own while the program is at rest. With `shown`, the first top-level
    // window mapped meanwhile whose title begins so is timed too (ShownMs).
    double Timed(const std::string& chord, const std::string& dialog = "", const std::string& shown = "")
    {
        const Window gone = dialog.empty() ? 0 : ShownWindow(dialog);
        if (!dialog.empty() && !gone)
            Fail("no window \"" + dialog + "\" to answer");
        if (gone)
            XSelectInput(m_display, gone, StructureNotifyMask);
        m_shownTitle = shown;
        m_shownMs = -1;
        if (!shown.empty())
            XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        Drain();
        const Usage before = Reading();
        m_usedAtDrawing = before;
        const auto begin = Clock::now();
        m_lastDrawnMs = -1;
        Key(chord);
        if (gone)
            AwaitEvent(begin, [&](const XEvent& event) {
                return (event.type == UnmapNotify && event.xunmap.window == gone) ||
                       (event.type == DestroyNotify && event.xdestroywindow.window == gone);
            });
        const double rest = AwaitRest(begin, false);
        m_used = Reading() - before;
        if (!shown.empty())
            XSelectInput(m_display, DefaultRootWindow(m_display), NoEventMask);
        m_shownTitle.clear();
        return m_lastDrawnMs >= 0 ? m_lastDrawnMs : rest;
    }

    // The milliseconds from the last Timed() chord to the window it watched for being mapped
    // (negative when none was).
    double ShownMs() const { return m_shownMs; }

    // The chords sent at once, as quick typing sends them ahead of the program; the milliseconds
    // from them to the last drawing into the main window before the program came to rest.
    double TimedAtOnce(const std::vector<std::string>& chords)
    {
        Drain();
        const Usage before = Reading();
        m_usedAtDrawing = before;
        const auto begin = Clock::now();
        m_lastDrawnMs = -1;
        for (const std::string& chord : chords)
            Key(chord);
        const double rest = AwaitRest(begin, false);
        m_used = Reading() - before;
        return m_lastDrawnMs >= 0 ? m_lastDrawnMs : rest;
    }

    // `first`, then `next` as soon as the main window shows the first drawing after it (the
    // edit `first` made, on the screen): the milliseconds from `next` to the last drawing before
    // the program came to rest. A key typed right after the last one was seen to take effect.
    double TimedRightAfter(const std::string& first, const std::string& next)
    {
        Drain();
        const auto sent = Clock::now();
        Key(first);
        while (true) {
            const XEvent event = NextEvent(sent, false, "the program drew nothing after a key");
            if (event.type != m_damageBase + XDamageNotify)
                continue;
            XDamageSubtract(m_display, reinterpret_cast<const XDamageNotifyEvent&>(event).damage, None, None);
            break;
        }
        const Usage before = Reading();
        m_usedAtDrawing = before;
        const auto begin = Clock::now();
        m_lastDrawnMs = -1;
        Key(next);
        const double rest = AwaitRest(begin, false);
        m_used = Reading() - before;
        return m_lastDrawnMs >= 0 ? m_lastDrawnMs : rest;
    }

    // What the program used during the last Timed().
    Usage Used() const { return m_used; }

    // The CPU milliseconds the program goes on using after the last drawing of the last Timed()
    // (its threads' work left after the edit is on the screen): read once it has used none for
    // a while, or after 20 s.
    double CpuAfterDrawing()
    {
        const auto begin = Clock::now();
        Usage last = Reading();
        while (MsSince(begin) < 20000) {
            usleep(250000);
            const Usage now = Reading();
            const bool quiet = now.userMs + now.systemMs - last.userMs - last.systemMs < 15;
            last = now;
            if (quiet)
                break;
        }
        const Usage after = last - m_usedAtDrawing;
        return after.userMs + after.systemMs;
    }

    // What the program has used so far, with the disk wait sampled so far.
    Usage Reading() const
    {
        Usage usage = UsageOf(m_pid);
        usage.diskWaitMs = m_diskWaitMs;
        return usage;
    }

    // Waits until the program answers the idle signal; returns the milliseconds from `begin`.
    // Drawings into the main window are noted meanwhile (m_lastDrawnMs, from `begin`).
    double AwaitRest(Clock::time_point begin = Clock::now(), bool fresh = true)
    {
        const std::string value = std::to_string(++m_pings);
        const Atom ping = XInternAtom(m_display, "_BRELLIX_PING", False);
        const Atom idle = XInternAtom(m_display, "_BRELLIX_IDLE", False);
        XChangeProperty(m_display, m_window, ping, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
        XFlush(m_display);
        if (fresh)
            m_lastDrawnMs = -1;
        return AwaitEvent(begin, [&](const XEvent& event) {
            return event.type == PropertyNotify && event.xproperty.atom == idle && PropertyText(idle) == value;
        });
    }

    // The display's next event, waited for; fails with `what` once kGiveUpMs have passed since
    // `begin` (or, with `untilExit`, once the program has ended).
    XEvent NextEvent(Clock::time_point begin, bool untilExit, const char* what)
    {
        SampleDiskWait();
        while (!XPending(m_display)) {
            if (MsSince(begin) > kGiveUpMs || (untilExit && waitpid(m_pid, nullptr, WNOHANG) == m_pid))
                Fail(what);
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            poll(&connection, 1, kSampleMs);
            SampleDiskWait();
        }
        XEvent event;
        XNextEvent(m_display, &event);
        return event;
    }

    // Reads events until `done` takes one; returns the milliseconds from `begin`. Drawings into
    // the main window are noted meanwhile.
    template <class Done> double AwaitEvent(Clock::time_point begin, Done done)
    {
        while (true) {
            const XEvent event = NextEvent(begin, false, "the program did not come to rest, or a window did not go");
            if (event.type == m_damageBase + XDamageNotify) {
                m_lastDrawnMs = MsSince(begin);
                m_usedAtDrawing = Reading();
                XDamageSubtract(m_display, reinterpret_cast<const XDamageNotifyEvent&>(event).damage, None, None);
                continue;
            }
            if (event.type == MapNotify && m_shownMs < 0 && !m_shownTitle.empty() &&
                TitleOf(m_display, event.xmap.window).rfind(m_shownTitle, 0) == 0)
                m_shownMs = MsSince(begin);
            if (done(event))
                return MsSince(begin);
        }
    }

    // A shown top-level window whose title is `title`, or none.
    Window ShownWindow(const std::string& title) const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable &&
                TitleOf(m_display, children[i]) == title)
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }

    // The process's resident memory in MB, now and at its peak so far.
    double ResidentMb() const { return StatusMb("VmRSS:"); }
    double PeakResidentMb() const { return StatusMb("VmHWM:"); }

    // The window's place on the screen, for clicks into it.
    Point Origin() const
    {
        Point at;
        Window child = 0;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), 0, 0, &at.x, &at.y, &child);
        return at;
    }

    // The map's row selected in the library tree, which has the focus: a click on the tree,
    // then its first row ("所有"), the row below ("未分类", the map's folder) and the map's.
    void SelectLibraryRow()
    {
        const Point at = Origin();
        Click(at.x + kLibraryTree.x, at.y + kLibraryTree.y);
        Keys({"Home", "Down", "Down"});
    }

    // Alt+F4, then the program's end (a question it asks is not answered: it is ended).
    void Quit()
    {
        Key("Alt_L+F4");
        const auto begin = Clock::now();
        while (MsSince(begin) < 10000) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = 0;
                return;
            }
            usleep(20000);
        }
    }

private:
    void FindMainWindow()
    {
        const auto begin = Clock::now();
        while (!m_window) {
            const XEvent event = NextEvent(begin, true, "the program showed no main window");
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                TitleOf(m_display, event.xmap.window).rfind(kMainTitle, 0) == 0)
                m_window = event.xmap.window;
        }
    }

    // Once kSampleMs have passed since the last look: whether a thread of the program waits for
    // the disk, which counts the time since then (at most three intervals) as disk wait.
    void SampleDiskWait()
    {
        const auto now = Clock::now();
        const double since = std::chrono::duration<double, std::milli>(now - m_lastSample).count();
        if (since < kSampleMs)
            return;
        if (WaitsForDisk(m_pid))
            m_diskWaitMs += std::min(since, 3.0 * kSampleMs);
        m_lastSample = now;
    }

    // Events that came before a timed key (a late drawing of an earlier step) are read first.
    void Drain()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_damageBase + XDamageNotify)
                XDamageSubtract(m_display, reinterpret_cast<const XDamageNotifyEvent&>(event).damage, None, None);
        }
    }

    double StatusMb(const std::string& field) const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0)
                return std::atof(line.c_str() + field.size()) / 1024.0;
        return -1;
    }

    std::string PropertyText(Atom property) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::string text;
        if (XGetWindowProperty(m_display, m_window, property, 0, 64, False, AnyPropertyType, &type, &format, &count,
                               &remaining, &data) == Success &&
            data) {
            text.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return text;
    }

    Display* m_display;
    pid_t m_pid = 0;
    Window m_window = 0;
    int m_damageBase = 0;
    Damage m_damage = 0;
    int m_pings = 0;
    double m_lastDrawnMs = -1;
    std::string m_shownTitle;
    double m_shownMs = -1;
    Usage m_used;
    Usage m_usedAtDrawing;
    double m_diskWaitMs = 0;
    Clock::time_point m_lastSample;
};

// The values of one figure, a value per round, each with the one-minute load average at the
// moment it was taken.
struct Series {
    std::vector<double> values;
    std::vector<double> loads;

    void Add(double value)
    {
        values.push_back(value);
        loads.push_back(std::atof(LoadAverage().c_str()));
    }
};

// The figures of one map size and one build of the program.
struct Figures {
    Series open, openShown, openCpuAfter, edit, editCpuAfter, save, secondSave, import, importShown, importSave, startMb, openMb, peakMb, closedMb,
        rightAfter, rightAfterCpuAfter, atOnce, atOnceCpuAfter;
    std::vector<Usage> openUsed, editUsed, saveUsed, secondSaveUsed, importUsed, importSaveUsed, rightAfterUsed,
        atOnceUsed;
};

// A folder with the program's store holding a map of about `nodes` nodes in the library (and
// the same map as a FreeMind file), made by a first start of the program; a second start opens
// the map, adds a node and saves it.
void Prepare(Display* display, const fs::path& home, int nodes, const std::string& path)
{
    fs::create_directories(home / "work");
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    {
        Program first(display, home, Launch{path, {}});
        first.Quit();
    }
    CMapDocument map;
    // Two sides of 10 branches of 10 children, the leaves spread evenly below them.
    BuildBenchMap(map, std::max(1, (nodes - 222) / 200));
    if (!FreeMindFormat(map).ExportFreeMind(CString((home / "work" / "big.mm").c_str())))
        Fail("the FreeMind file could not be written");
    const fs::path before = fs::current_path();
    fs::current_path(home / "work");
    {
        Database db(store::kStoreFileName);
        Query q(db);
        if (!q.execute("insert into sinfo(sid, spid, sname, sxml, stree, slist) values (?, 1, ?, ?, 9, 0)",
                       {kMapId, Gbk("大图"), map.ExportMapXml()}))
            Fail("the map could not be stored");
    }
    fs::current_path(before);
    // Saved once by the program, the map is stored as a user's saved map is: its node rows,
    // its plain text and its texts laid out for saves after small changes.
    Program saver(display, home, Launch{path, {}});
    saver.SelectLibraryRow();
    saver.Keys({"Return", "Insert", "p"});
    saver.Timed("Return");
    saver.Timed("Control_L+s");
    saver.Keys({"Control_L+F4"});
    saver.Quit();
}

// A fresh copy of the prepared folder for one start.
fs::path Copy(const fs::path& prepared, const fs::path& to)
{
    fs::remove_all(to);
    fs::copy(prepared, to, fs::copy_options::recursive);
    return to;
}

// Start 1: the map opened from the library, edited, saved and closed.
void OpenEditSaveClose(Display* display, const fs::path& home, const Launch& launch, Figures& figures)
{
    Program program(display, home, launch);
    figures.startMb.Add(program.ResidentMb());
    program.SelectLibraryRow();
    figures.open.Add(program.Timed("Return", "", "打开"));
    figures.openUsed.push_back(program.Used());
    // The progress window, where the open lasted long enough to show one.
    if (program.ShownMs() >= 0)
        figures.openShown.Add(program.ShownMs());
    // What the open leaves to do once the map is drawn (its threads' work) is done before the
    // memory with the map open is read.
    figures.openCpuAfter.Add(program.CpuAfterDrawing());
    figures.openMb.Add(program.ResidentMb());
    program.Keys({"Insert", "a", "b", "c"});
    figures.edit.Add(program.Timed("Return"));
    figures.editUsed.push_back(program.Used());
    figures.editCpuAfter.Add(program.CpuAfterDrawing());
    figures.save.Add(program.Timed("Control_L+s"));
    figures.saveUsed.push_back(program.Used());
    // Five more edits, each drawn and its work done before the next, and a second save.
    for (const char* title : {"d", "e", "f", "g", "h"}) {
        program.Keys({"Insert", title});
        program.Timed("Return");
        figures.editCpuAfter.Add(program.CpuAfterDrawing());
    }
    figures.secondSave.Add(program.Timed("Control_L+s"));
    figures.secondSaveUsed.push_back(program.Used());
    figures.peakMb.Add(program.PeakResidentMb());
    program.Keys({"Control_L+F4"});
    figures.closedMb.Add(program.ResidentMb());
    program.Quit();
}

// Start 3: the map opened from the library, then keys typed quickly, as a user goes on typing
// while the edits before are still being committed: an Insert sent as soon as the Return before
// it is drawn, and a run of two titled nodes sent at once.
void QuickKeys(Display* display, const fs::path& home, const Launch& launch, Figures& figures)
{
    Program program(display, home, launch);
    program.SelectLibraryRow();
    program.Keys({"Return", "Insert", "a", "b", "c"});
    figures.rightAfter.Add(program.TimedRightAfter("Return", "Insert"));
    figures.rightAfterUsed.push_back(program.Used());
    figures.rightAfterCpuAfter.Add(program.CpuAfterDrawing());
    program.Keys({"x", "Return"});
    program.CpuAfterDrawing();
    figures.atOnce.Add(program.TimedAtOnce({"Insert", "a", "b", "c", "Return", "Insert", "d", "e", "f", "Return"}));
    figures.atOnceUsed.push_back(program.Used());
    figures.atOnceCpuAfter.Add(program.CpuAfterDrawing());
    // Ended unsaved when the program goes out of scope.
}

// Start 2: a new map, and the FreeMind file imported into it through GTK's dialog.
void Import(Display* display, const fs::path& home, const Launch& launch, Figures& figures)
{
    Program program(display, home, launch);
    program.Keys({"Control_L+n"});
    // The file menu, its import entry (the third below the first), and that one's FreeMind
    // entry (the third).
    program.Keys({"Alt_L+f", "Down", "Down", "Down", "Right", "Down", "Down", "Return"});
    // The name goes into the dialog's location line (Ctrl+L), in the folder the dialog opens in
    // (the program's): typed into the file list, it would start a search whose results come
    // while the program is at rest, and Return before them would open nothing.
    program.Keys({"Control_L+l", "b", "i", "g", "period", "m", "m"});
    figures.import.Add(program.Timed("Return", "打开", "导入"));
    figures.importUsed.push_back(program.Used());
    // The progress window, where the import lasted long enough to show one.
    if (program.ShownMs() >= 0)
        figures.importShown.Add(program.ShownMs());
    program.CpuAfterDrawing();
    figures.importSave.Add(program.Timed("Control_L+s"));
    figures.importSaveUsed.push_back(program.Used());
}

double Minimum(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// "min / median unit (load lo-hi)" of a series.
std::string Summary(const Series& series, const char* unit)
{
    char text[160];
    const auto [low, high] = series.loads.empty() ? std::pair{0.0, 0.0}
                                                  : std::pair{Minimum(series.loads),
                                                              *std::max_element(series.loads.begin(), series.loads.end())};
    std::snprintf(text, sizeof text, "%8.1f / %8.1f %s (load %4.1f-%4.1f)", Minimum(series.values),
                  Median(series.values), unit, low, high);
    return text;
}

// One line of the report: the figures of one build on one map, on the idle machine and, when
// the run had one, beside the load (null otherwise).
struct Row {
    const char* label;
    const Figures* idle;
    const Figures* busy;
};

// One figure, a line per row with its idle and its busy values side by side.
template <class Describe> void Report(const char* what, const std::vector<Row>& rows, Describe describe)
{
    std::printf("  %s\n", what);
    for (const Row& row : rows) {
        std::printf("      %-10s idle: %s", row.label, describe(*row.idle).c_str());
        if (row.busy)
            std::printf("   busy: %s", describe(*row.busy).c_str());
        std::printf("\n");
    }
}

// A series less the fixed wait each value holds.
Series Less(const Series& series, double ms)
{
    Series out = series;
    for (double& value : out.values)
        value -= ms;
    return out;
}

// The medians of what the program used for one figure.
std::string UsedSummary(const std::vector<Usage>& used)
{
    std::vector<double> user, system, minor, major, runQueue, disk;
    for (const Usage& u : used) {
        user.push_back(u.userMs);
        system.push_back(u.systemMs);
        minor.push_back(u.minorFaults);
        major.push_back(u.majorFaults);
        runQueue.push_back(u.runQueueMs);
        disk.push_back(u.diskWaitMs);
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "CPU %5.0f user + %5.0f system ms, %6.0f + %3.0f disk faults, waited %5.0f ms for a core, "
                  "%4.0f ms for the disk",
                  Median(user), Median(system), Median(minor), Median(major), Median(runQueue), Median(disk));
    return text;
}

// Every figure of the rows.
void ReportAll(const std::vector<Row>& rows)
{
    const auto report = [&](const char* what, Series Figures::*series, const char* unit) {
        Report(what, rows, [&](const Figures& f) { return Summary(f.*series, unit); });
    };
    const auto used = [&](std::vector<Usage> Figures::*usage) {
        Report("    the program used (medians)", rows, [&](const Figures& f) { return UsedSummary(f.*usage); });
    };
    const auto beyondWait = [&](const char* what, Series Figures::*series) {
        Report(what, rows, [&](const Figures& f) { return Summary(Less(f.*series, 1000), "ms"); });
    };
    report("open from the library, Enter -> progress window mapped (none: 0)", &Figures::openShown, "ms");
    report("open from the library, Enter -> drawn", &Figures::open, "ms");
    used(&Figures::openUsed);
    report("  CPU after it was drawn", &Figures::openCpuAfter, "ms");
    report("title typed, Return -> drawn", &Figures::edit, "ms");
    used(&Figures::editUsed);
    report("CPU after each drawn edit (6 edits a round)", &Figures::editCpuAfter, "ms");
    report("Ctrl+S after one node added -> drawn", &Figures::save, "ms");
    used(&Figures::saveUsed);
    beyondWait("  of which beyond the fixed 1000 ms wait", &Figures::save);
    report("Ctrl+S after five more nodes -> drawn", &Figures::secondSave, "ms");
    used(&Figures::secondSaveUsed);
    beyondWait("  of which beyond the fixed 1000 ms wait", &Figures::secondSave);
    report("Insert right after a Return was drawn -> drawn", &Figures::rightAfter, "ms");
    used(&Figures::rightAfterUsed);
    report("  CPU after it was drawn", &Figures::rightAfterCpuAfter, "ms");
    report("two nodes' keys sent at once -> drawn", &Figures::atOnce, "ms");
    used(&Figures::atOnceUsed);
    report("  CPU after they were drawn", &Figures::atOnceCpuAfter, "ms");
    report("import, Return in the dialog -> progress window mapped (none: 0)", &Figures::importShown, "ms");
    report("import, Return in the dialog -> drawn", &Figures::import, "ms");
    used(&Figures::importUsed);
    report("Ctrl+S of the imported map -> drawn", &Figures::importSave, "ms");
    used(&Figures::importSaveUsed);
    beyondWait("  of which beyond the fixed 1000 ms wait", &Figures::importSave);
    report("memory at the start", &Figures::startMb, "MB");
    report("memory with the map open", &Figures::openMb, "MB");
    report("peak memory after six edits and two saves", &Figures::peakMb, "MB");
    report("memory after closing the map", &Figures::closedMb, "MB");
    Report("peak / open (goal <= 1.5); after closing less at the start (goal <= 50 MB)", rows, [](const Figures& f) {
        char text[80];
        std::snprintf(text, sizeof text, "%.2f; %.1f MB",
                      Median(f.peakMb.values) / std::max(1.0, Median(f.openMb.values)),
                      Median(f.closedMb.values) - Median(f.startMb.values));
        return std::string(text);
    });
}

// The three starts of one round.
void RunRound(Display* display, const fs::path& scratch, const char* prepared, const Launch& launch, Figures& figures)
{
    OpenEditSaveClose(display, Copy(scratch / prepared, scratch / "run"), launch, figures);
    Import(display, Copy(scratch / prepared, scratch / "run"), launch, figures);
    QuickKeys(display, Copy(scratch / prepared, scratch / "run"), launch, figures);
}

// What the machine is like while the program runs, as the arguments ask.
struct Machine {
    std::vector<int> cores;
    int busyThreads = 0;
    bool diskWriter = false;

    bool Loaded() const { return busyThreads > 0 || diskWriter; }

    std::string Described() const
    {
        std::string text = cores.empty() ? "every core" : "cores";
        for (size_t i = 0; i < cores.size(); ++i)
            text += (i ? "," : " ") + std::to_string(cores[i]);
        if (!Loaded())
            return text;
        text += "; busy: beside " + std::to_string(busyThreads) + " busy thread(s)";
        if (diskWriter)
            text += " and a disk writer (4 MB written and synced at a time)";
        return text + (cores.empty() ? "" : " on the same cores");
    }
};

} // namespace

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        Fail("no X display (run it under xvfb-run)");
    // Windows come and go while they are watched: the server's refusals are of no interest here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int nodes = std::max(1000, Argument(argc, argv, "--nodes", 500000));
    const int referenceNodes = std::max(300, Argument(argc, argv, "--reference-nodes", 1000));
    const int rounds = std::max(1, Argument(argc, argv, "--rounds", 3));
    const std::string program = TextArgument(argc, argv, "--program", BRELLIX_PROGRAM);
    const std::string compared = TextArgument(argc, argv, "--compare", "");
    const std::string prepareOnly = TextArgument(argc, argv, "--prepare", "");
    Machine machine;
    bool coresValid = true;
    machine.cores = CoreList(TextArgument(argc, argv, "--cores", ""), coresValid);
    if (!coresValid)
        Fail("--cores takes a list of cores such as 0,1 or 0-3");
    machine.busyThreads = std::max(0, Argument(argc, argv, "--busy", 0));
    machine.diskWriter = Argument(argc, argv, "--disk-writer", 0) != 0;
    if (!prepareOnly.empty()) {
        Prepare(display, fs::absolute(prepareOnly), nodes, program);
        XCloseDisplay(display);
        return 0;
    }
    const fs::path scratch = fs::temp_directory_path() / ("brellix-user-wait-" + std::to_string(getpid()));
    Prepare(display, scratch / "big", nodes, program);
    Prepare(display, scratch / "small", referenceNodes, program);

    const std::string loadBefore = LoadAverage();
    // [0] this build, [1] the compared one; each on the idle machine and beside the load.
    Figures idle[2], busy[2], small;
    const Launch launches[2] = {{program, machine.cores}, {compared, machine.cores}};
    const int builds = compared.empty() ? 1 : 2;
    for (int round = 0; round < rounds; ++round) {
        // The compared build goes first every other round, and the loaded machine comes first
        // every other pair of rounds, so that no run always follows the same one.
        const auto eachBuild = [&](Figures (&figures)[2]) {
            for (int i = 0; i < builds; ++i) {
                const int build = (i + round) % builds;
                RunRound(display, scratch, "big", launches[build], figures[build]);
            }
        };
        const auto loaded = [&] {
            const MachineLoad load(machine.cores, machine.busyThreads, machine.diskWriter, scratch);
            eachBuild(busy);
        };
        const bool loadFirst = machine.Loaded() && round / 2 % 2 == 1;
        if (loadFirst)
            loaded();
        eachBuild(idle);
        if (machine.Loaded() && !loadFirst)
            loaded();
        RunRound(display, scratch, "small", launches[0], small);
    }
    fs::remove_all(scratch);
    XCloseDisplay(display);

    std::printf("%s: a map of about %d nodes in a fresh process of the program (GTK, X damage), key to last drawing, "
                "minimum / median of %d rounds with the one-minute load while they were taken; reference: a map of "
                "about %d nodes, same run; load average %s before, %s after\n",
                program.c_str(), nodes, rounds, referenceNodes, loadBefore.c_str(), LoadAverage().c_str());
    std::printf("the program runs on %s\n", machine.Described().c_str());
    if (!compared.empty())
        std::printf("compared: %s on the same map, its rounds alternating with those above\n", compared.c_str());
    std::vector<Row> rows{{"this", &idle[0], machine.Loaded() ? &busy[0] : nullptr}};
    if (!compared.empty())
        rows.push_back({"compared", &idle[1], machine.Loaded() ? &busy[1] : nullptr});
    rows.push_back({"reference", &small, nullptr});
    ReportAll(rows);
    return 0;
}
