/*
 * Stands in for a desktop in tests: top-level windows are kept as memory surfaces, a mutex-guarded
 * virtual clock replaces real time, and scripted input becomes window-layer input that waits in
 * the queue until RunUntilIdle or AdvanceClock dispatches it. What the window layer tells the
 * desktop (shown, shape, colour key, opacity, keep-above, close box, cursor) is recorded per
 * window, and Compose reads those records to build the screen image that ScreenPixel and the PNG
 * writers use. The thread that constructs the object is the driver: its sleeps move the clock,
 * while other threads' sleeps wait for the clock to reach their deadline.
 */
#include "platform/backend/HeadlessBackend.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/window/SurfaceGlue.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowInput.h"

#include <algorithm>
#include <chrono>

namespace headless {

// The constructing thread is recorded as the driver; SleepMs on it advances the clock instead of
// blocking, since it would otherwise wait for a clock that only it moves.
HeadlessBackend::HeadlessBackend() : m_driver(std::this_thread::get_id())
{
    ticks::Install(this);
    window::InstallHost(this);
    gdi::SetScreenSize(m_screen.cx, m_screen.cy);
}

HeadlessBackend::~HeadlessBackend()
{
    window::InstallHost(nullptr);
    {
        // Workers asleep on this clock wake now (their time is up); Install waits for them
        // to leave before the clock goes away.
        std::lock_guard lock(m_mutex);
        // Setting m_closing releases every worker blocked in SleepMs, whatever its deadline.
        m_closing = true;
    }
    m_changed.notify_all();
    ticks::Install(nullptr);
}

void HeadlessBackend::SetScreen(SIZE size, RECT workArea)
{
    m_screen = size;
    m_workArea = workArea;
    gdi::SetScreenSize(size.cx, size.cy);
}

std::uint64_t HeadlessBackend::NowMs()
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void HeadlessBackend::SleepMs(std::uint64_t milliseconds)
{
    std::unique_lock lock(m_mutex);
    if (std::this_thread::get_id() == m_driver) {
        m_now += milliseconds;  // the driving thread's sleep is time passing
        m_changed.notify_all();
        return;
    }
    // Other threads wait until the driver or Wait moves m_now past their deadline: sleeping 100 at
    // m_now 40 returns once m_now reaches 140, or at once when the backend is closing.
    std::uint64_t until = m_now + milliseconds;
    m_changed.wait(lock, [&] { return m_now >= until || m_closing; });
}

void HeadlessBackend::SetWallClock(std::int64_t unixMs)
{
    std::lock_guard lock(m_mutex);
    m_wallPinned = true;
    // The offset is stored rather than the time, so WallMs moves in step with the virtual clock:
    // pinned to 10000 at m_now 4000, the offset is 6000, and after AdvanceClock(500) WallMs
    // returns 10500.
    m_wallAtZero = unixMs - static_cast<std::int64_t>(m_now);
}

std::int64_t HeadlessBackend::WallMs()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_wallPinned)
            return m_wallAtZero + static_cast<std::int64_t>(m_now);
    }
    // Unpinned, the base source's time is returned; the lock is already released before that call.
    return ticks::Source::WallMs();
}

void HeadlessBackend::AdvanceClock(std::uint64_t milliseconds)
{
    {
        std::lock_guard lock(m_mutex);
        m_now += milliseconds;
    }
    // Sleepers are woken before the queue is drained so workers whose deadline has passed can go
    // on; RunUntilIdle then dispatches whatever is queued.
    m_changed.notify_all();
    RunUntilIdle();
}

int HeadlessBackend::RunUntilIdle(int bound)
{
    int handled = 0;
    MSG msg;
    // The bound counts every message taken, WM_QUIT included, so a loop that keeps posting to
    // itself stops after `bound` messages rather than spinning forever.
    while (handled < bound && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++handled;
        // The quit ends the run without being dispatched; QuitSeen and QuitCode report it
        // afterwards, and later messages stay queued.
        if (msg.message == WM_QUIT) {
            m_quitSeen = true;
            m_quitCode = static_cast<int>(msg.wParam);
            break;
        }
        // A message the pre-translation consumed is neither translated nor dispatched, but still
        // counts towards the bound.
        if (window::PreTranslate(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return handled;
}

void HeadlessBackend::Modifiers(UINT modifiers, bool down)
{
    // Modifiers are pressed and released in the same order, Control, Shift, Alt, each only when
    // its flag is set.
    const std::pair<UINT, UINT> keys[] = {{kControl, VK_CONTROL}, {kShift, VK_SHIFT}, {kAlt, VK_MENU}};
    for (auto [flag, vk] : keys) {
        if (modifiers & flag)
            window::input::Key(vk, down);
    }
}

void HeadlessBackend::KeyDown(UINT virtualKey)
{
    window::input::Key(virtualKey, true);
}

void HeadlessBackend::KeyUp(UINT virtualKey)
{
    window::input::Key(virtualKey, false);
}

void HeadlessBackend::PressKey(UINT virtualKey, UINT modifiers)
{
    Modifiers(modifiers, true);
    window::input::Key(virtualKey, true);
    window::input::Key(virtualKey, false);
    Modifiers(modifiers, false);
}

void HeadlessBackend::TypeText(const std::string& utf8)
{
    window::input::Text(utf8);
}

HWND HeadlessBackend::TopAndPoint(HWND hwnd, POINT client, POINT& inTop) const
{
    // The point goes client to screen to top-level surface: a client point (10,5) whose client
    // origin lies at screen (110,205), in a top-level whose window rectangle starts at (100,200),
    // lands at (20,10).
    HWND top = GetAncestor(hwnd, GA_ROOT);
    POINT screen = client;
    ClientToScreen(hwnd, &screen);
    RECT topRect{};
    GetWindowRect(top, &topRect);
    inTop = POINT{screen.x - topRect.left, screen.y - topRect.top};
    return top;
}

void HeadlessBackend::MouseMove(HWND hwnd, POINT client)
{
    POINT p;
    HWND top = TopAndPoint(hwnd, client, p);
    if (m_move.top && IsWindow(m_move.top)) {
        // The desktop holds the pointer during a move: the window follows it, nothing else hears.
        POINT screen = client;
        ClientToScreen(hwnd, &screen);
        // The window keeps its offset from the pointer: begun at (50,50) with the rectangle
        // (0,0,200,100), a pointer at (70,40) puts the window at (20,-10,220,90).
        const LONG dx = screen.x - m_move.pointer.x, dy = screen.y - m_move.pointer.y;
        const RECT& r = m_move.start;
        window::input::TopLevelConfigured(m_move.top, RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
        return;
    }
    window::input::MouseMove(top, p);
}

void HeadlessBackend::MouseDown(HWND hwnd, POINT client, window::input::Button button)
{
    // During a move only the left button belongs to the desktop; its press just marks the button
    // held for async key state, and other buttons reach the window as usual.
    if (m_move.top && button == window::input::Button::Left) {
        window::input::SetAsyncKeyDown(VK_LBUTTON, true);
        return;  // the desktop's, while it moves a window
    }
    POINT p;
    HWND top = TopAndPoint(hwnd, client, p);
    // A move to the press point comes first, so the window sees the pointer where the button goes
    // down.
    window::input::MouseMove(top, p);
    window::input::MouseButton(top, p, button, true);
}

void HeadlessBackend::MouseUp(HWND hwnd, POINT client, window::input::Button button)
{
    if (m_move.top && button == window::input::Button::Left) {
        // The release ends the move; the desktop had the press, so the window hears of neither.
        m_move = Move{};
        window::input::SetAsyncKeyDown(VK_LBUTTON, false);
        return;
    }
    POINT p;
    HWND top = TopAndPoint(hwnd, client, p);
    window::input::MouseButton(top, p, button, false);
}

void HeadlessBackend::Click(HWND hwnd, POINT client, window::input::Button button, UINT modifiers)
{
    // Modifiers are held across both the press and the release, so the window sees them down for
    // the whole click.
    Modifiers(modifiers, true);
    MouseDown(hwnd, client, button);
    MouseUp(hwnd, client, button);
    Modifiers(modifiers, false);
}

void HeadlessBackend::Wheel(HWND hwnd, POINT client, int delta)
{
    POINT p;
    HWND top = TopAndPoint(hwnd, client, p);
    window::input::MouseWheel(top, p, delta);
}

void HeadlessBackend::PointerLeaves(HWND hwnd)
{
    window::input::MouseLeft(GetAncestor(hwnd, GA_ROOT));
}

BYTE HeadlessBackend::OpacityOf(HWND top) const
{
    auto it = m_opacity.find(top);
    return it == m_opacity.end() ? 255 : it->second;
}

bool HeadlessBackend::TopLevelColorKey(HWND top, bool enabled, COLORREF key)
{
    // Always reports success; disabling removes the key, so ColorKeyOf then returns nothing.
    if (enabled)
        m_colorKey[top] = key;
    else
        m_colorKey.erase(top);
    return true;
}

std::optional<COLORREF> HeadlessBackend::ColorKeyOf(HWND top) const
{
    auto it = m_colorKey.find(top);
    if (it == m_colorKey.end())
        return std::nullopt;
    return it->second;
}

bool HeadlessBackend::CloseBoxEnabled(HWND top) const
{
    auto it = m_closeBox.find(top);
    return it == m_closeBox.end() || it->second;
}

bool HeadlessBackend::KeptAbove(HWND top) const
{
    auto it = m_above.find(top);
    return it != m_above.end() && it->second;
}

void HeadlessBackend::Present(HWND, const RECT&)
{
    // Only counted; pixels are read from the surfaces when the screen is composed.
    ++m_presents;
}

void HeadlessBackend::Wait(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // A negative timeout waits for a Wake with no limit and leaves the virtual clock alone.
    if (timeoutMs < 0) {
        m_changed.wait(lock, [&] { return m_woken; });
    } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_woken; })) {
        // Nothing arrived from other threads: the loop is waiting for a timer, so let the
        // virtual time run on to it.
        m_now += static_cast<std::uint64_t>(timeoutMs);
        m_changed.notify_all();
    }
    // The flag is cleared in every case, so one Wake ends one Wait; when it arrived within the 20
    // real milliseconds, no virtual time passes.
    m_woken = false;
}

void HeadlessBackend::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

void HeadlessBackend::TopLevelShape(HWND top, const gdi::Region* shape)
{
    // The region is copied; a null shape removes it and the whole surface shows again.
    if (shape)
        m_shape[top] = *shape;
    else
        m_shape.erase(top);
}

// As a desktop does, the move runs until the left button is next released, whether or not it
// was down when the move was asked for.
void HeadlessBackend::TopLevelBeginMove(HWND top, POINT screenPoint)
{
    m_move.top = top;
    m_move.pointer = screenPoint;
    GetWindowRect(top, &m_move.start);
}

void HeadlessBackend::TopLevelShown(HWND top, bool visible)
{
    if (visible)
        m_shown.insert(top);
    else
        m_shown.erase(top);
}

void HeadlessBackend::TopLevelDestroyed(HWND top)
{
    // Every record of the window goes, and a move of it is dropped, so nothing of it outlasts the
    // window.
    m_shown.erase(top);
    if (m_move.top == top)
        m_move = Move{};
    m_shape.erase(top);
    m_colorKey.erase(top);
    m_opacity.erase(top);
    m_above.erase(top);
    m_closeBox.erase(top);
}

std::optional<gdi::Region> HeadlessBackend::ShapeOf(HWND top) const
{
    auto it = m_shape.find(top);
    if (it == m_shape.end())
        return std::nullopt;
    return it->second;
}

namespace {

constexpr std::uint32_t PixelOf(COLORREF c)
{
    // COLORREF keeps red in the low byte (0x00BBGGRR) while pixels are 0xAARRGGBB, so red and blue
    // swap and alpha is forced opaque: 0x00A56E3A becomes 0xFF3A6EA5.
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

std::uint32_t Blend(std::uint32_t below, std::uint32_t above, unsigned alpha)
{
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned b = (below >> shift) & 0xFFu;
        const unsigned a = (above >> shift) & 0xFFu;
        // Each channel mixes with rounding: above 255 over below 0 at alpha 128 gives (32640 +
        // 127) / 255 = 128. The result is always opaque.
        out |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

} // namespace

std::vector<std::uint32_t> HeadlessBackend::Compose(const RECT& area) const
{
    // A reversed or empty area gives an empty result rather than a negative size.
    const int width = std::max<int>(area.right - area.left, 0);
    const int height = std::max<int>(area.bottom - area.top, 0);
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                      PixelOf(kDesktopColour));
    std::vector<HWND> tops;  // topmost first
    // The z-order walk lists topmost first; painting from the back of the list puts the bottom
    // window down first, so each higher one overwrites it.
    for (HWND top = GetTopWindow(nullptr); top; top = GetWindow(top, GW_HWNDNEXT))
        tops.push_back(top);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        const HWND top = *it;
        const gdi::Surface* surface = window::TopLevelSurface(top);
        // Windows without a surface, never shown, or minimized leave what lies below them
        // untouched.
        if (!surface || !m_shown.contains(top) || IsIconic(top))
            continue;
        RECT r{};
        GetWindowRect(top, &r);
        const std::optional<gdi::Region> shape = ShapeOf(top);
        const std::optional<COLORREF> key = ColorKeyOf(top);
        const unsigned alpha = OpacityOf(top);
        const int left = std::max<int>(r.left, area.left), right = std::min<int>(r.right, area.right);
        const int topRow = std::max<int>(r.top, area.top), bottom = std::min<int>(r.bottom, area.bottom);
        for (int y = topRow; y < bottom; ++y) {
            const int sy = y - r.top;
            // Rows and columns are clipped to the surface as well, for a window rectangle larger
            // than its surface.
            if (sy >= surface->Height())
                break;
            for (int x = left; x < right; ++x) {
                const int sx = x - r.left;
                if (sx >= surface->Width())
                    break;
                if (shape && !shape->Contains(sx, sy))
                    continue;
                // The surface's alpha byte is forced opaque before the key comparison, so a key
                // matches on colour alone.
                const std::uint32_t pixel = surface->Pixel(sx, sy) | 0xFF000000u;
                if (key && pixel == PixelOf(*key))
                    continue;
                std::uint32_t& out = screen[static_cast<std::size_t>(y - area.top) * static_cast<std::size_t>(width) +
                                            static_cast<std::size_t>(x - area.left)];
                // Full opacity copies the pixel; anything less blends with what is already
                // composed at that point.
                out = alpha >= 255 ? pixel : Blend(out, pixel, alpha);
            }
        }
    }
    return screen;
}

COLORREF HeadlessBackend::ScreenPixel(POINT p) const
{
    // The 1x1 area always yields exactly one pixel, which is turned back from 0xAARRGGBB into
    // COLORREF order.
    const std::uint32_t pixel = Compose(RECT{p.x, p.y, p.x + 1, p.y + 1}).front();
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

bool HeadlessBackend::SaveScreenPng(const std::string& utf8Path, const RECT* screenPart) const
{
    // Without a part the whole screen is written; an empty part fails before anything is composed.
    const RECT area = screenPart ? *screenPart : RECT{0, 0, m_screen.cx, m_screen.cy};
    if (area.right <= area.left || area.bottom <= area.top)
        return false;
    const std::vector<std::uint32_t> pixels = Compose(area);
    gdi::Surface picture(area.right - area.left, area.bottom - area.top);
    for (int y = 0; y < picture.Height(); ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width(), picture.Width(), picture.Row(y));
    return window::glue::SavePng(picture, utf8Path, nullptr);
}

bool SaveWindowPng(HWND hwnd, const std::string& utf8Path)
{
    HWND top = GetAncestor(hwnd, GA_ROOT);
    gdi::Surface* surface = window::TopLevelSurface(top);
    if (!surface)
        return false;
    RECT part{};
    RECT topRect{};
    GetWindowRect(hwnd, &part);
    GetWindowRect(top, &topRect);
    auto* backend = dynamic_cast<HeadlessBackend*>(window::CurrentHost());
    // A shaped or colour-keyed window shows what lies beneath through its holes, so its part is
    // taken from the composed screen at its screen rectangle; this path needs the headless backend
    // to be the current host.
    if (backend && (backend->ShapeOf(top) || backend->ColorKeyOf(top)))
        return backend->SaveScreenPng(utf8Path, &part);
    // Otherwise the window rectangle is moved into top-level surface coordinates: a child at
    // screen (120,230,220,280) in a top-level at (100,200) is cut out at (20,30,120,80).
    part = RECT{part.left - topRect.left, part.top - topRect.top, part.right - topRect.left, part.bottom - topRect.top};
    return window::glue::SavePng(*surface, utf8Path, &part);
}

} // namespace headless
