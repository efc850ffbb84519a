#include "shell/ProgressAfterWait.h"

#include "controls/CProgressWnd.h"
#include "platform/base/Clock.h"
#include "platform/window/WindowInput.h"
#include "platform/window/WinUser.h"
#include "shell/WorkerWait.h"

#include <utility>

namespace shell {

ProgressAfterWait::ProgressAfterWait(CString caption, CString text)
    : ProgressAfterWait(std::move(caption), std::move(text), ::GetTickCount64())
{
}

ProgressAfterWait::ProgressAfterWait(CString caption, CString text, ULONGLONG since)
    : m_caption(std::move(caption)), m_text(std::move(text)), m_start(since)
{
}

ProgressAfterWait::~ProgressAfterWait() { Close(); }

void ProgressAfterWait::RunApart(HWND heldFrame, const std::function<void(WorkerWait&)>& step, int endsAt)
{
    // A wait already due to be told (the user answered a dialog a while ago) shows its window
    // before the step starts: made and painted beside the step, it would wait for a core the
    // step holds.
    ShowWhenDue();
    WorkerWait wait(heldFrame);
    const int from = m_at;
    const ULONGLONG stepStart = ::GetTickCount64();
    wait.Run([&] { step(wait); },
             [&] {
                 if (ShowWhenDue())
                     m_window->CreepThrough(from, endsAt, ::GetTickCount64() - stepStart);
             });
    m_at = std::max(m_at, endsAt);
}

void ProgressAfterWait::Reached(int at)
{
    m_at = std::max(m_at, at);
    if (!ShowWhenDue())
        return;
    if (m_window->GetPos() < m_at)
        m_window->SetPos(m_at);
    PaintNow();
}

bool ProgressAfterWait::ShowWhenDue()
{
    if (m_window)
        return true;
    if (::GetTickCount64() < m_start + kUntoldMs)
        return false;
    auto window = std::make_unique<CProgressWnd>();
    if (!window->Create(nullptr, m_caption.GetString()))
        return false;
    window->SetRange(0, kBarEnd, 1);
    window->SetText("%s", m_text.GetString());
    window->SetPos(m_at);
    m_window = std::move(window);
    PaintNow();
    return true;
}

void ProgressAfterWait::PaintNow()
{
    const HWND hwnd = m_window->GetSafeHwnd();
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The desktop shows the window it was just asked to: a look into the queue lets the back end
    // take in what the desktop did meanwhile (the window mapped and exposed). Input that came
    // meanwhile waits for the step after this one, as it does while a step runs apart.
    window::input::HoldInput(true);
    MSG msg;
    while (::PeekMessage(&msg, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE))
        ::DispatchMessage(&msg);
    window::input::HoldInput(false);
    window::PresentChangesNow();
}

void ProgressAfterWait::Close()
{
    if (m_window)
        m_window->DestroyWindow();
    m_window.reset();
}

bool ProgressAfterWait::Shown() const { return m_window != nullptr; }

} // namespace shell
