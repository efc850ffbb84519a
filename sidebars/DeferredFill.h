#pragma once
// A pane's fill from the store, left until the pane is first shown or its content first read: a
// start that shows another page does not wait for it. The pane runs it from its WM_SHOWWINDOW and
// from the accessors that read what it shows; a pane refilled some other way drops it.
#include "platform/mfc/CWnd.h"

#include <functional>
#include <utility>

class DeferredFill {
public:
    // A pane whose fill is given with each Defer.
    DeferredFill() = default;
    explicit DeferredFill(std::function<void()> fill) : m_fill(std::move(fill)) {}

    // Leaves the fill for later; a pane shown already is filled at once.
    void Defer(const CWnd& pane)
    {
        m_pending = true;
        if (pane.GetSafeHwnd() && (pane.GetStyle() & WS_VISIBLE))
            Run();
    }
    // Leaves `fill` for later in place of the fill given before.
    void Defer(const CWnd& pane, std::function<void()> fill)
    {
        m_fill = std::move(fill);
        Defer(pane);
    }
    // Runs the fill left for later, if any. It runs from a copy, so it may leave another fill
    // for later itself.
    void Run()
    {
        if (!m_pending)
            return;
        m_pending = false;
        if (const std::function<void()> fill = m_fill)
            fill();
    }
    // The pane was filled by other means: nothing is left to do.
    void Drop() { m_pending = false; }
    bool Pending() const { return m_pending; }

private:
    std::function<void()> m_fill;
    bool m_pending = false;
};
