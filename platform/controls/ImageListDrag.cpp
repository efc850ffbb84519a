// Drag images: the dragged image is shown in a small top-most pop-up window that follows the
// pointer, so it stays above every window of the program.
#include "platform/controls/ImageList.h"

#include "platform/gdi/Gdi.h"

namespace {

constexpr const char* kDragClass = "ImageListDragWindow";

// The one drag in progress, shared by every function below. ImageList_EndDrag resets it to
// defaults, so a null image means no drag has begun and a null window means nothing has been
// shown.
struct DragState {
    HIMAGELIST image = nullptr;  // a private copy of the dragged image
    // The point of the image that sits under the pointer; Place subtracts it from the position.
    POINT hotSpot;
    HWND lock = nullptr;
    HWND window = nullptr;
    POINT position;  // relative to the lock window
    bool shown = false;
};

DragState& State()
{
    static DragState state;
    return state;
}

// Answering HTTRANSPARENT to hit tests lets pointer input fall through to the window beneath, so
// the drag window, though top-most, never takes the mouse from the drop target.
LRESULT DragWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        ImageList_Draw(State().image, 0, dc, 0, 0, ILD_TRANSPARENT);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == WM_NCHITTEST)
        return HTTRANSPARENT;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Moves the window so that the hot spot lands on the position, and shows or hides it in the same
// call. Example: a child lock whose client origin is at screen (100, 50), position (10, 20) and
// hot spot (4, 4) put the window at (106, 66).
void Place()
{
    DragState& s = State();
    if (!s.window)
        return;
    // The position counts from the lock window's top-left corner on the screen.
    POINT origin{0, 0};
    // A child lock counts from its client area; a top-level one from its window corner; with no
    // lock the position is on the screen.
    if (s.lock && (GetWindowLongPtr(s.lock, GWL_STYLE) & WS_CHILD)) {
        ClientToScreen(s.lock, &origin);
    } else if (s.lock) {
        RECT r;
        GetWindowRect(s.lock, &r);
        origin = {r.left, r.top};
    }
    SetWindowPos(s.window, nullptr, origin.x + s.position.x - s.hotSpot.x, origin.y + s.position.y - s.hotSpot.y, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (s.shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

} // namespace

namespace controls {
// Non-null only while the drag image is visible.
HWND DragImageWindow() { return State().shown ? State().window : nullptr; }
} // namespace controls

BOOL ImageList_BeginDrag(HIMAGELIST list, int index, int hotX, int hotY)
{
    HIMAGELIST__* l = list;
    if (index < 0 || index >= ImageList_GetImageCount(list))
        return FALSE;
    // Any earlier drag is ended first, so its window and copy are freed before the state is
    // overwritten.
    ImageList_EndDrag();
    DragState& s = State();
    s.image = ImageList_Create(l->cx, l->cy, l->flags, 1, 0);
    // The copy holds one image taken as pixels (a blank image becomes transparent ones), so the
    // source list may change during the drag.
    s.image->images.push_back(controls::ImagePixels(*l, static_cast<std::size_t>(index)));
    s.hotSpot = {hotX, hotY};
    return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y)
{
    DragState& s = State();
    if (!s.image)
        return FALSE;
    // The window is made once per drag, sized to the image; later calls only move it and change
    // the lock.
    if (!s.window) {
        WNDCLASS wc;
        wc.lpfnWndProc = &DragWindowProc;
        wc.lpszClassName = kDragClass;
        if (!GetClassInfo(nullptr, kDragClass, nullptr))
            RegisterClass(&wc);
        s.window = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kDragClass, "", WS_POPUP, 0, 0, s.image->cx,
                                  s.image->cy, nullptr, nullptr, nullptr, nullptr);
    }
    s.lock = lock;
    s.position = {x, y};
    s.shown = true;
    Place();
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    DragState& s = State();
    if (!s.image)
        return FALSE;
    s.position = {x, y};
    Place();
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show)
{
    DragState& s = State();
    if (!s.window)
        return FALSE;
    s.shown = show != FALSE;
    Place();
    return TRUE;
}

// Leaving only hides the window; the window and the copy stay until ImageList_EndDrag.
BOOL ImageList_DragLeave(HWND) { return ImageList_DragShowNolock(FALSE); }

void ImageList_EndDrag()
{
    DragState& s = State();
    if (s.window && IsWindow(s.window))
        DestroyWindow(s.window);
    if (s.image)
        ImageList_Destroy(s.image);
    s = DragState{};
}
