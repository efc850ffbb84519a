#include "shell/WorkerWait.h"

#include "platform/window/WindowInput.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

namespace shell {

namespace {

// How often the tick comes while the step runs.
constexpr auto kTickInterval = std::chrono::milliseconds(50);
// Paints taken in one round between ticks: a window that asks to be painted again from its own
// paint does not keep the tick and the handed calls waiting.
constexpr int kMostPaintsARound = 256;

// Input held for as long as it lives.
class InputHeld {
public:
    InputHeld() { window::input::HoldInput(true); }
    ~InputHeld() { window::input::HoldInput(false); }
    InputHeld(const InputHeld&) = delete;
    InputHeld& operator=(const InputHeld&) = delete;
};

} // namespace

WorkerWait::WorkerWait(HWND heldFrame) : m_heldFrame(heldFrame), m_windowThread(std::this_thread::get_id()) {}

void WorkerWait::Run(const std::function<void()>& step, const std::function<void()>& tick)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stepEnded = false;
    }
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stepEnded = true;
            m_changed.notify_all();
        });
    } catch (const std::system_error&) {
        step();
        return;
    }
    {
        const InputHeld held;
        for (;;) {
            if (tick)
                tick();
            RunHandedCalls();
            PaintAllButHeld();
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, kTickInterval, [this] { return m_stepEnded || !m_calls.empty(); });
            if (m_stepEnded && m_calls.empty())
                break;
        }
        worker.join();
        PaintHeldAgain();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void WorkerWait::CallHere(const std::function<void()>& call)
{
    if (std::this_thread::get_id() == m_windowThread) {
        call();
        return;
    }
    HandedCall handed;
    handed.call = &call;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_calls.push_back(&handed);
        m_changed.notify_all();
        m_changed.wait(lock, [&handed] { return handed.done; });
    }
    if (handed.failure)
        std::rethrow_exception(handed.failure);
}

void WorkerWait::RunHandedCalls()
{
    for (;;) {
        HandedCall* next = nullptr;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_calls.empty())
                return;
            next = m_calls.front();
            m_calls.pop_front();
        }
        // The step waits for the call, which may ask the user (a message box): input reaches the
        // windows while it runs.
        window::input::HoldInput(false);
        try {
            (*next->call)();
        } catch (...) {
            next->failure = std::current_exception();
        }
        window::input::HoldInput(true);
        const std::lock_guard<std::mutex> lock(m_mutex);
        next->done = true;
        m_changed.notify_all();
    }
}

void WorkerWait::PaintAllButHeld()
{
    MSG msg;
    for (int n = 0; n < kMostPaintsARound && ::PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n) {
        // The held frame's windows draw the map the step works on: they wait, drawn as they were.
        if (m_heldFrame && (msg.hwnd == m_heldFrame || ::IsChild(m_heldFrame, msg.hwnd))) {
            ::ValidateRect(msg.hwnd, nullptr);
            if (std::find(m_heldBack.begin(), m_heldBack.end(), msg.hwnd) == m_heldBack.end())
                m_heldBack.push_back(msg.hwnd);
            continue;
        }
        ::DispatchMessage(&msg);
    }
}

void WorkerWait::PaintHeldAgain()
{
    for (const HWND hwnd : std::exchange(m_heldBack, {}))
        if (::IsWindow(hwnd))
            ::InvalidateRect(hwnd, nullptr, TRUE);
}

} // namespace shell
