#pragma once
// A long step of work (a big map's texts taken for its save, its row written, a map file read)
// run on a thread of its own while the window thread keeps the program on the screen: it paints
// every window that asks to be painted, runs the calls the step hands over to it, and calls a
// tick about every 50 ms (a progress window's bar moves there). Input stays queued until the
// step is over, so nothing the user does changes what the step works on meanwhile; the windows
// of one frame (the one whose map the step reads or builds) are not painted either until then,
// and are painted once it is over. While a handed call runs, the step waits for it and input
// reaches the windows (the call may ask the user). A thread that cannot be started leaves the
// step to the window thread.
#include "platform/base/WinTypes.h"
#include "platform/window/WinUser.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class WorkerWait {
public:
    // `heldFrame`: the frame whose windows wait for the step before they are painted (none: null).
    explicit WorkerWait(HWND heldFrame = nullptr);
    WorkerWait(const WorkerWait&) = delete;
    WorkerWait& operator=(const WorkerWait&) = delete;

    // Runs `step` and returns once it has ended; an exception it threw is thrown here.
    void Run(const std::function<void()>& step, const std::function<void()>& tick = {});
    // Runs `call` on the window thread and returns once it has: from the step's thread it waits
    // for the window thread to take it, on the window thread it is run at once.
    void CallHere(const std::function<void()>& call);

private:
    // A call handed over by the step, with how it ended.
    struct HandedCall {
        const std::function<void()>* call = nullptr;
        bool done = false;
        std::exception_ptr failure;
    };
    void RunHandedCalls();
    void PaintAllButHeld();
    void PaintHeldAgain();

    const HWND m_heldFrame;
    const std::thread::id m_windowThread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stepEnded = false;
    std::deque<HandedCall*> m_calls;
    std::vector<HWND> m_heldBack;  // windows of the held frame that asked to be painted
};

} // namespace shell
