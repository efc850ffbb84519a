// Launch measured from outside, as a person sees it: the time from starting the program (exec)
// until its main window (known by its title) is mapped on the X display, and until it is fully
// drawn (the last drawing into it the X server reports, with nothing more drawn for half a
// second after it), for the program cold (a fresh
// folder, profile and data folder: no store yet, so its tables are created) and warm (the same
// folder again), beside a bare GTK 3 window of the main window's size started the same way in
// the same run. Runs alternate between them, median of each. The program tells GTK not to load
// the OpenGL drivers (it draws every window itself), so a bare window told the same is shown
// beside it as a second reference. Needs a display (scripts/bench runs it under xvfb-run); the
// program's and the bare window's paths come from the build. BRELLIX_LAUNCH_OLD may name another
// build of the program (say, the one before a change), started cold and warm in the same runs.
#include "WindowTitle.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using shellbench::TitleOf;

constexpr int kRuns = 15;

constexpr double kGiveUpMs = 30000;  // a program that shows no main window by then has failed
using Clock = std::chrono::steady_clock;

struct Mapped {
    double ms = -1;
    double drawnMs = -1;  // the last drawing into the window before it stayed unchanged
    double cpuMs = 0;  // the process's user and system time, up to its end after the window was mapped
    int width = 0;
    int height = 0;
    std::vector<std::string> passedOver;  // titles of the windows mapped before the one waited for
};

// How long a window must stay undrawn after its last drawing to count as fully drawn.
constexpr double kQuietMs = 500;

// The damage extension's first event number, or -1 when the server lacks it.
int DamageEventBase(Display* display)
{
    static int base = -2;
    if (base == -2) {
        int error = 0;
        base = XDamageQueryExtension(display, &base, &error) ? base : -1;
    }
    return base;
}

// Starts `argv` in `folder` with `environment` and waits for a top-level window whose title
// begins with `titlePrefix` to be mapped (other windows mapped before it, such as a floating
// window or a dialog, are passed over), then for its drawing to stop; then ends the program.
// Every top-level window is watched for drawing from its creation on, so nothing drawn before
// the window is known by its title is missed.
Mapped LaunchOnce(Display* display, const std::vector<std::string>& argv, const std::string& folder,
                  const std::vector<std::string>& environment, const std::string& titlePrefix)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    const int damageBase = DamageEventBase(display);
    struct Watched {
        Window window;
        Damage damage;
        double lastDrawn;
    };
    std::vector<Watched> watched;
    Window target = 0;

    std::vector<char*> args, env;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const auto begin = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, args[0], nullptr, nullptr, args.data(), env.data());
    std::filesystem::current_path(before);
    Mapped mapped;
    if (spawned != 0)
        return mapped;

    auto now = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - begin).count(); };
    auto lastDrawnOf = [&](Window window) {
        for (const Watched& w : watched)
            if (w.window == window)
                return w.lastDrawn;
        return -1.0;
    };
    while (true) {
        if (mapped.ms >= 0) {
            // Mapped: done once the window stayed undrawn long enough (or without the extension).
            const double last = std::max(mapped.ms, lastDrawnOf(target));
            if (damageBase < 0 || now() - last >= kQuietMs) {
                mapped.drawnMs = damageBase < 0 ? -1 : last;
                break;
            }
        }
        if (!XPending(display)) {
            // Nothing yet: wait for the display, and give up on a program that ended unmapped.
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                return mapped;
            if (now() > kGiveUpMs)
                break;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, mapped.ms >= 0 ? 20 : 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (damageBase >= 0 && event.type == damageBase + XDamageNotify) {
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            for (Watched& w : watched)
                if (w.damage == notify.damage)
                    w.lastDrawn = now();
            XDamageSubtract(display, notify.damage, None, None);
            continue;
        }
        if (event.type == CreateNotify && damageBase >= 0 && !event.xcreatewindow.override_redirect) {
            watched.push_back({event.xcreatewindow.window,
                               XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty), -1});
            continue;
        }
        if (event.type != MapNotify || event.xmap.override_redirect || mapped.ms >= 0)
            continue;
        const double at = now();
        const std::string title = TitleOf(display, event.xmap.window);
        if (title.rfind(titlePrefix, 0) != 0) {
            mapped.passedOver.push_back(title);
            continue;
        }
        mapped.ms = at;
        target = event.xmap.window;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, event.xmap.window, &attributes)) {
            mapped.width = attributes.width;
            mapped.height = attributes.height;
        }
    }
    for (const Watched& w : watched)
        XDamageDestroy(display, w.damage);
    XSync(display, False);
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    mapped.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    XSelectInput(display, root, NoEventMask);
    XSync(display, True);
    return mapped;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The launches of one kind (the program cold, warm, a bare window, ...) over the runs: the time to
// the window mapped, the CPU time and the time to fully drawn of each.
struct Launches {
    std::vector<double> ms, cpuMs, drawnMs;

    void Add(const Mapped& launch)
    {
        ms.push_back(launch.ms);
        cpuMs.push_back(launch.cpuMs);
        drawnMs.push_back(launch.drawnMs);
    }
};

// The environment of a launch: this one's, with the profile and data folders under `home`.
std::vector<std::string> EnvironmentFor(const std::string& home)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("BRELLIX_BACKEND=", 0) == 0 ||
            entry.rfind("GDK_GL=", 0) == 0)
            continue;
        out.push_back(entry);
    }
    out.push_back("HOME=" + home);
    out.push_back("XDG_CONFIG_HOME=" + home + "/config");
    out.push_back("XDG_DATA_HOME=" + home + "/data");
    return out;
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "launch_bench: no X display (run it under xvfb-run)\n");
        return 1;
    }
    // Windows are watched as they are made, and some cannot be drawn into (input-only windows) or
    // are gone by the time the request arrives: the server's refusals are of no interest here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("brellix-launch-" + std::to_string(getpid()));
    const std::string program = BRELLIX_PROGRAM, bare = BRELLIX_BARE_WINDOW;
    // The main window's title begins with the product's name and version (the floating window's
    // begins with the name alone); the bare window is called "bare".
    const std::string mainTitle = "Quorvane 2.1", bareTitle = "bare";

    const char* oldSetting = std::getenv("BRELLIX_LAUNCH_OLD");
    const std::string old = oldSetting ? oldSetting : "";

    Launches cold, warm, reference, referenceNoGl, oldCold, oldWarm;
    Mapped window;
    for (int run = 0; run < kRuns; ++run) {
        const fs::path home = scratch / std::to_string(run);
        fs::create_directories(home / "work");
        const std::vector<std::string> env = EnvironmentFor(home.string());
        if (!old.empty()) {
            // The other build in a fresh folder of its own, so that it too starts without a store.
            const fs::path oldHome = scratch / ("old" + std::to_string(run));
            fs::create_directories(oldHome / "work");
            const std::vector<std::string> oldEnv = EnvironmentFor(oldHome.string());
            const Mapped oldFirst = LaunchOnce(display, {old}, (oldHome / "work").string(), oldEnv, mainTitle);
            const Mapped oldAgain = LaunchOnce(display, {old}, (oldHome / "work").string(), oldEnv, mainTitle);
            if (oldFirst.ms < 0 || oldAgain.ms < 0) {
                std::fprintf(stderr, "launch_bench: the program of BRELLIX_LAUNCH_OLD did not start\n");
                return 1;
            }
            oldCold.Add(oldFirst);
            oldWarm.Add(oldAgain);
        }
        const Mapped first = LaunchOnce(display, {program}, (home / "work").string(), env, mainTitle);
        const Mapped again = LaunchOnce(display, {program}, (home / "work").string(), env, mainTitle);
        if (first.ms < 0 || again.ms < 0) {
            std::fprintf(stderr, "launch_bench: the program did not start\n");
            return 1;
        }
        window = again;
        if (run == 0)
            for (const Mapped* launch : {&first, &again})
                for (const std::string& title : launch->passedOver)
                    std::printf("  (mapped before the main window: \"%s\")\n", title.c_str());
        const Mapped plain = LaunchOnce(display, {bare, std::to_string(window.width), std::to_string(window.height)},
                                        home.string(), env, bareTitle);
        std::vector<std::string> noGl = env;
        noGl.push_back("GDK_GL=disable");
        const Mapped plainNoGl = LaunchOnce(
            display, {bare, std::to_string(window.width), std::to_string(window.height)}, home.string(), noGl, bareTitle);
        cold.Add(first);
        warm.Add(again);
        reference.Add(plain);
        referenceNoGl.Add(plainNoGl);
    }
    fs::remove_all(scratch);
    XCloseDisplay(display);

    const double ref = Median(reference.ms);
    std::printf("launch from exec to the main window mapped (%d x %d), median of %d runs:\n", window.width,
                window.height, kRuns);
    std::printf("  cold (new store)     %7.1f ms  %.2fx the reference (goal <= 1.3x)\n", Median(cold.ms),
                Median(cold.ms) / ref);
    std::printf("  warm                 %7.1f ms  %.2fx the reference (goal <= 1.3x)\n", Median(warm.ms),
                Median(warm.ms) / ref);
    std::printf("  reference: a bare GTK 3 window of that size, same run: %7.1f ms\n", ref);
    const double refNoGl = Median(referenceNoGl.ms);
    std::printf("  the bare window without OpenGL drivers (GDK_GL=disable), same run: %7.1f ms "
                "(cold %.2fx, warm %.2fx)\n",
                refNoGl, Median(cold.ms) / refNoGl, Median(warm.ms) / refNoGl);
    // CPU time of each process (to its end just after the window was mapped), which depends less
    // on what else the machine runs than the time on the clock does.
    std::printf("  CPU time, median: cold %.1f ms, warm %.1f ms, bare window %.1f ms, without OpenGL %.1f ms\n",
                Median(cold.cpuMs), Median(warm.cpuMs), Median(reference.cpuMs), Median(referenceNoGl.cpuMs));
    if (!old.empty())
        std::printf("  %s, same run: cold %.1f ms (%.2fx), warm %.1f ms (%.2fx); CPU cold %.1f ms, warm %.1f ms\n",
                    old.c_str(), Median(oldCold.ms), Median(oldCold.ms) / ref, Median(oldWarm.ms),
                    Median(oldWarm.ms) / ref, Median(oldCold.cpuMs), Median(oldWarm.cpuMs));
    const double drawnRef = Median(reference.drawnMs);
    if (drawnRef < 0) {
        std::printf("launch to fully drawn: not measured (the X server lacks the damage extension)\n");
        return 0;
    }
    std::printf("launch from exec to the main window fully drawn (its last drawing), median of %d runs:\n", kRuns);
    std::printf("  cold (new store)     %7.1f ms  %.2fx the reference (goal <= 1.3x)\n", Median(cold.drawnMs),
                Median(cold.drawnMs) / drawnRef);
    std::printf("  warm                 %7.1f ms  %.2fx the reference (goal <= 1.3x)\n", Median(warm.drawnMs),
                Median(warm.drawnMs) / drawnRef);
    std::printf("  reference: the bare GTK 3 window fully drawn, same run: %7.1f ms (without OpenGL %.1f ms)\n",
                drawnRef, Median(referenceNoGl.drawnMs));
    if (!old.empty())
        std::printf("  %s, same run: cold %.1f ms (%.2fx), warm %.1f ms (%.2fx)\n", old.c_str(),
                    Median(oldCold.drawnMs), Median(oldCold.drawnMs) / drawnRef, Median(oldWarm.drawnMs),
                    Median(oldWarm.drawnMs) / drawnRef);
    return 0;
}
