#pragma once
// Every live window, by handle. A handle encodes a slot and that slot's generation, so a
// handle kept after its window died never finds the window that reuses the slot.
// Thread-safe: posting threads look windows up while the user-interface thread changes them.
#include "platform/window/WindowRecord.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace window {

class WindowTable {
public:
    static WindowTable& Instance();

    WindowPtr Find(HWND hwnd) const;
    HWND Add(WindowPtr record);
    void Remove(HWND hwnd);

    // Top-level windows in z-order, topmost first.
    std::vector<HWND> TopLevels() const;
    void AddTopLevel(HWND hwnd);       // at the top of its band
    void RemoveTopLevel(HWND hwnd);
    void RaiseTopLevel(HWND hwnd);     // to the top of its band (topmost windows stay above)
    void LowerTopLevel(HWND hwnd);

private:
    struct Slot {
        WindowPtr record;
        std::uint32_t generation = 0;
    };
    bool IsTopmost(HWND hwnd) const;

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
    std::vector<HWND> m_topLevels;
};

} // namespace window
