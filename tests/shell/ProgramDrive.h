#pragma once
// Drives the built program on a virtual X display with the GTK back end: each run gets a fresh
// folder under the tests' output folder (the program's current folder and its data, config and
// runtime folders), a shell script of xdotool steps between the program's start and its end by
// Alt+F4, and xvfb-run around it. The script leaves "exit=N" in status.txt when the program
// ended by itself, "still-running" when it had to be killed.
#include <filesystem>
#include <string>

namespace programdrive {

// A new empty folder <test output>/shell/<name>-<pid> with its runtime folder; empty when the
// tests' output folder is not set.
std::filesystem::path FreshFolder(const std::string& name);

// How long the script waits for one event (a window shown, the program at rest, the program
// ended) before it gives up: far beyond any step of a run on a machine loaded several times
// over with the sanitizers on, so that only a program that hangs reaches it.
constexpr int kStepLimitSeconds = 300;

// Shell functions for the script, once $wid is the program's main window:
//   idle              waits until the program has handled every key and click sent before it and
//                     painted the result (tests/platform/await-idle on $wid); after the step
//                     limit it ends the script with status 3
//   shown <pattern>   waits until a visible window's title matches and prints its id; after the
//                     step limit it ends the script with status 4
//   await <file>      waits until the file exists and is not empty; after the step limit it
//                     ends the script with status 5
//   question <title>  waits for the program's message box titled so and holds the program still
//                     (SIGSTOP) the moment it shows; $box is the box's window. A question counts
//                     down to its default answer, and on a busy machine the steps between its
//                     showing and its answer can take longer than the countdown: a click on the
//                     box's margin stops the countdown (as a person's click does), then the
//                     program, let go, takes the click and comes to rest with the box drawn
//                     (asked through $wid, or through the box while the program has no main
//                     window: $wid empty) and is held again. A box the countdown answered before
//                     it was held, or one the click did not keep, ends the script with status 4.
//   reply <keys...>   types the keys for the held program and lets it go on (SIGCONT): it reads
//                     them first, in order, as keys typed ahead.
// The program is let go on whatever ends the script, so that no held program is left behind.
std::string Helpers();

// The script's start: into the folder, the helpers, the program started in the background with
// its output in out.txt and err.txt (`environment` holds extra NAME='value' settings for it),
// and $wid set to its main window once that shows.
std::string Start(const std::filesystem::path& dir, const std::string& environment = "");

// The program started (again) in the background with its output in out.txt and err.txt, its
// process id in $pid; `environment` as for Start.
std::string Launch(const std::string& environment = "");

// The script's end: Alt+F4, the steps of `answer` (for a question the program asks before it
// ends), then the program's end, for up to the step limit.
std::string End(const std::string& answer = "");

// Start, then the keys to the main window and the program at rest.
std::string StartFocused(const std::filesystem::path& dir);

// Steps that open the first item of the library tree (its third line, below 所有 and 未分类): a
// click selects it, Enter opens it.
std::string OpenFirstLibraryItem();
// The same for an item whose stored text did not read whole: the program's warning is recorded
// in told.png and closed with its button, the item in opened.png.
std::string OpenDamagedLibraryItem();
// Steps that select the central topic of the open map (in the middle of the canvas) with a
// click, add a child to it with Insert and title it `title`.
std::string AddChildToCentralTopic(const std::string& title);
// Ctrl+S on an item whose stored text did not read whole: the program asks first (recorded in
// asked.png), and the answer is 是 (Shift+Tab from the default 否, then space); saved.png shows
// the result.
std::string SaveOverDamagedText();

// Writes `script` as drive.sh in the folder and runs it on a 1280x800 virtual display; the
// display's log goes to xvfb.log. Returns the exit status of the run. `seconds` is the run's
// limit on a machine with a processor to spare; a loaded machine slows every step of the run,
// so the limit grows with the load (see LimitUnderLoad).
int Run(const std::filesystem::path& dir, const std::string& script, int seconds);

// `seconds` times a factor of the load: 2 on a machine with a processor to spare, and one more
// for every runnable task per processor or part of one in the last minute's load average.
int LimitUnderLoad(int seconds);

// The whole text of a file, empty when it can't be read.
std::string ReadAll(const std::filesystem::path& path);

// What a command prints on its standard output and error.
std::string Output(const std::string& command);

} // namespace programdrive
