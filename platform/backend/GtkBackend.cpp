#include "platform/backend/GtkBackend.h"
#include "platform/backend/StatusNotifierTray.h"

#include "platform/backend/GtkFileDialogHost.h"
#include "platform/backend/GtkPrinterHost.h"
#include "platform/backend/XImageUpload.h"
#include "platform/base/CodePage.h"
#include "platform/base/DibTypes.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/controls/Menus.h"
#include "platform/gdi/Icons.h"
#include "platform/shell/DropFiles.h"
#include "platform/window/WinUser.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <gtk/gtk.h>
#include <vector>

namespace gtkbackend {
namespace {

using Frame = GtkBackend::Frame;

GtkBackend* g_backend = nullptr;

// The key as a virtual-key code, from the key's unshifted meaning on the current layout.
UINT VirtualKeyFor(const GdkEventKey* event)
{
    guint keyval = event->keyval;
    guint base = keyval;
    gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        event->hardware_keycode, static_cast<GdkModifierType>(0), event->group,
                                        &base, nullptr, nullptr, nullptr);
    if (base >= GDK_KEY_a && base <= GDK_KEY_z)
        return static_cast<UINT>('A' + (base - GDK_KEY_a));
    if (base >= GDK_KEY_0 && base <= GDK_KEY_9)
        return static_cast<UINT>('0' + (base - GDK_KEY_0));
    if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
        return VK_NUMPAD0 + (keyval - GDK_KEY_KP_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12)
        return VK_F1 + (keyval - GDK_KEY_F1);
    switch (base) {
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return VK_RETURN;
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Tab: case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return VK_INSERT;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_Shift_L: case GDK_KEY_Shift_R: return VK_SHIFT;
    case GDK_KEY_Control_L: case GDK_KEY_Control_R: return VK_CONTROL;
    case GDK_KEY_Alt_L: case GDK_KEY_Alt_R: case GDK_KEY_Meta_L: case GDK_KEY_Meta_R: return VK_MENU;
    case GDK_KEY_Caps_Lock: return VK_CAPITAL;
    case GDK_KEY_Num_Lock: return VK_NUMLOCK;
    case GDK_KEY_Pause: return VK_PAUSE;
    case GDK_KEY_Menu: return VK_APPS;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_KP_Decimal: return VK_DECIMAL;
    case GDK_KEY_semicolon: return VK_OEM_1;
    case GDK_KEY_equal: return VK_OEM_PLUS;
    case GDK_KEY_comma: return VK_OEM_COMMA;
    case GDK_KEY_minus: return VK_OEM_MINUS;
    case GDK_KEY_period: return VK_OEM_PERIOD;
    case GDK_KEY_slash: return VK_OEM_2;
    case GDK_KEY_grave: return VK_OEM_3;
    case GDK_KEY_bracketleft: return VK_OEM_4;
    case GDK_KEY_backslash: return VK_OEM_5;
    case GDK_KEY_bracketright: return VK_OEM_6;
    case GDK_KEY_apostrophe: return VK_OEM_7;
    default: return 0;
    }
}

const char* CursorName(HCURSOR cursor)
{
    switch (reinterpret_cast<UINT_PTR>(cursor)) {
    case 0: return "none";
    case 32513: return "text";
    case 32514: return "wait";
    case 32515: return "crosshair";
    case 32642: return "nwse-resize";
    case 32643: return "nesw-resize";
    case 32644: return "ew-resize";
    case 32645: return "ns-resize";
    case 32646: return "move";
    case 32648: return "not-allowed";
    case 32649: return "pointer";
    case 32650: return "progress";
    case 32651: return "help";
    default: return "default";
    }
}

// A cursor of the program's own (pixels and a hot spot) as a desktop cursor; null for a system
// cursor, which goes by name.
GdkCursor* ProgramCursor(HCURSOR cursor)
{
    const auto image = resources::ImageOf(cursor);
    if (!image || image->pixels.width <= 0 || image->pixels.height <= 0)
        return nullptr;
    const resources::Pixels& pixels = image->pixels;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, pixels.width, pixels.height);
    if (!pixbuf)
        return nullptr;
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < pixels.height; ++y) {
        guchar* out = rows + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t p = pixels.At(x, y);  // straight alpha, as the pixbuf wants it
            out[x * 4] = static_cast<guchar>(p >> 16);
            out[x * 4 + 1] = static_cast<guchar>(p >> 8);
            out[x * 4 + 2] = static_cast<guchar>(p);
            out[x * 4 + 3] = static_cast<guchar>(p >> 24);
        }
    }
    const int hotX = std::clamp<int>(image->hotSpot.x, 0, pixels.width - 1);
    const int hotY = std::clamp<int>(image->hotSpot.y, 0, pixels.height - 1);
    GdkCursor* result = gdk_cursor_new_from_pixbuf(gdk_display_get_default(), pixbuf, hotX, hotY);
    g_object_unref(pixbuf);
    return result;
}

// Draws `surface` on `cr`, its (0,0) at the origin of `cr`'s user space, inside `cr`'s clip.
void DrawSurface(cairo_t* cr, gdi::Surface& surface)
{
    if (PutSurfaceOnXDrawable(cr, surface))
        return;
    // BGRX rows top-down are cairo's RGB24 on a little-endian machine.
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(surface.Row(0)), CAIRO_FORMAT_RGB24, surface.Width(), surface.Height(),
        static_cast<int>(surface.StrideBytes()));
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(image);
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* frame = static_cast<Frame*>(data);
    gdi::Surface* surface = window::TopLevelSurface(frame->hwnd);
    if (!surface)
        return FALSE;
    DrawSurface(cr, *surface);
    return TRUE;
}

gboolean OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* frame = static_cast<Frame*>(data);
    // The event's position can be relative to a window manager's frame; ask for the root one.
    gint x = event->x;
    gint y = event->y;
    if (GdkWindow* w = gtk_widget_get_window(frame->window))
        gdk_window_get_origin(w, &x, &y);
    const HWND hwnd = frame->hwnd;
    window::input::TopLevelConfigured(hwnd, RECT{x, y, x + event->width, y + event->height});
    if (g_backend)
        g_backend->RaiseKeptAbove(hwnd);
    return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    window::input::TopLevelCloseRequest(static_cast<Frame*>(data)->hwnd);
    return TRUE;  // the window closes itself when its WM_CLOSE says so
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    auto state = event->new_window_state;
    window::input::TopLevelStateChanged(static_cast<Frame*>(data)->hwnd, (state & GDK_WINDOW_STATE_MAXIMIZED) != 0,
                                        (state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    return FALSE;
}

gboolean OnFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    g_backend->OnFocusIn(*static_cast<Frame*>(data));
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    g_backend->OnFocusOut(*static_cast<Frame*>(data));
    return FALSE;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    g_backend->OnKey(*static_cast<Frame*>(data), event, true);
    return TRUE;
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
{
    g_backend->OnKey(*static_cast<Frame*>(data), event, false);
    return TRUE;
}

bool ButtonOf(guint number, window::input::Button& button)
{
    switch (number) {
    case 1: button = window::input::Button::Left; return true;
    case 2: button = window::input::Button::Middle; return true;
    case 3: button = window::input::Button::Right; return true;
    default: return false;
    }
}

gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer data)
{
    // GDK's own double-click events are ignored: the window layer makes double clicks.
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE)
        return TRUE;
    window::input::Button button;
    if (!ButtonOf(event->button, button))
        return TRUE;
    POINT p{static_cast<LONG>(event->x), static_cast<LONG>(event->y)};
    if (button == window::input::Button::Left)
        g_backend->OnLeftButton(event->type == GDK_BUTTON_PRESS, event->time, event->x_root, event->y_root);
    window::input::MouseButton(static_cast<Frame*>(data)->hwnd, p, button, event->type == GDK_BUTTON_PRESS,
                               static_cast<DWORD>(event->time));
    return TRUE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    window::input::MouseMove(static_cast<Frame*>(data)->hwnd, POINT{static_cast<LONG>(event->x), static_cast<LONG>(event->y)});
    return TRUE;
}

gboolean OnLeave(GtkWidget*, GdkEventCrossing*, gpointer data)
{
    window::input::MouseLeft(static_cast<Frame*>(data)->hwnd);
    return FALSE;
}

gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    int delta = 0;
    if (event->direction == GDK_SCROLL_UP)
        delta = WHEEL_DELTA;
    else if (event->direction == GDK_SCROLL_DOWN)
        delta = -WHEEL_DELTA;
    else if (event->direction == GDK_SCROLL_SMOOTH)
        delta = static_cast<int>(-event->delta_y * WHEEL_DELTA);
    if (delta)
        window::input::MouseWheel(static_cast<Frame*>(data)->hwnd,
                                  POINT{static_cast<LONG>(event->x), static_cast<LONG>(event->y)}, delta);
    return TRUE;
}

void OnImCommit(GtkIMContext*, gchar* text, gpointer)
{
    g_backend->OnCommit(text);
}

void OnOwnerChange(GtkClipboard*, GdkEvent*, gpointer)
{
    // Someone else (or we) took the clipboard; ClipboardWrite sets the flag again after.
    g_backend->ownsClipboard = false;
}

// A 24- or 32-bit uncompressed DIB as a picture for the desktop clipboard; null for anything
// else or for a header that does not fit its bytes.
GdkPixbuf* PixbufFromDib(const std::vector<BYTE>& dib)
{
    BITMAPINFOHEADER header;
    if (dib.size() < sizeof header)
        return nullptr;
    std::memcpy(&header, dib.data(), sizeof header);
    bool bitfields = header.biCompression == BI_BITFIELDS && header.biBitCount == 32;
    if (header.biSize < sizeof header || (header.biCompression != BI_RGB && !bitfields) ||
        (header.biBitCount != 24 && header.biBitCount != 32) || header.biWidth <= 0 || header.biWidth > 32768 ||
        header.biHeight == 0 || header.biHeight > 32768 || header.biHeight < -32768)
        return nullptr;
    int width = header.biWidth;
    int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    std::size_t offset = header.biSize + (bitfields && header.biSize == sizeof header ? 12 : 0) +
                         static_cast<std::size_t>(header.biClrUsed) * 4;
    std::size_t stride = ((static_cast<std::size_t>(width) * header.biBitCount + 31) / 32) * 4;
    if (offset > dib.size() || stride * static_cast<std::size_t>(height) > dib.size() - offset)
        return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (!pixbuf)
        return nullptr;
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    int outStride = gdk_pixbuf_get_rowstride(pixbuf);
    int step = header.biBitCount / 8;
    for (int y = 0; y < height; ++y) {
        int sourceRow = header.biHeight > 0 ? height - 1 - y : y;
        const BYTE* in = dib.data() + offset + stride * static_cast<std::size_t>(sourceRow);
        guchar* row = out + static_cast<std::size_t>(outStride) * y;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = in[x * step + 2];
            row[x * 3 + 1] = in[x * step + 1];
            row[x * 3 + 2] = in[x * step + 0];
        }
    }
    return pixbuf;
}

// A desktop picture as a 24-bit bottom-up DIB.
std::vector<BYTE> DibFromPixbuf(GdkPixbuf* pixbuf)
{
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    int inStride = gdk_pixbuf_get_rowstride(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3 || width <= 0 || height <= 0)
        return {};
    const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::size_t stride = ((static_cast<std::size_t>(width) * 24 + 31) / 32) * 4;
    std::vector<BYTE> dib(sizeof header + stride * static_cast<std::size_t>(height), 0);
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < height; ++y) {
        const guchar* row = in + static_cast<std::size_t>(inStride) * y;
        BYTE* out = dib.data() + sizeof header + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            out[x * 3 + 0] = row[x * channels + 2];
            out[x * 3 + 1] = row[x * channels + 1];
            out[x * 3 + 2] = row[x * channels + 0];
        }
    }
    return dib;
}

constexpr guint kUriListInfo = 1;

// Dragging over a top-level window: the copy is offered only over a window that takes files.
gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    const bool accepts = g_backend->AcceptsDropAt(static_cast<Frame*>(data)->hwnd, POINT{x, y});
    gdk_drag_status(context, accepts ? GDK_ACTION_COPY : static_cast<GdkDragAction>(0), time);
    return TRUE;
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    if (!g_backend->AcceptsDropAt(static_cast<Frame*>(data)->hwnd, POINT{x, y}))
        return FALSE;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint x, gint y, GtkSelectionData* selection,
                        guint, guint time, gpointer data)
{
    bool delivered = false;
    const guchar* bytes = gtk_selection_data_get_data(selection);
    const gint length = gtk_selection_data_get_length(selection);
    if (bytes && length > 0) {
        const std::string uriList(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        delivered = g_backend->DropUriList(static_cast<Frame*>(data)->hwnd, POINT{x, y}, uriList);
    }
    gtk_drag_finish(context, delivered, FALSE, time);
}

gboolean OnProperty(GtkWidget*, GdkEventProperty* event, gpointer data)
{
    if (event->state != GDK_PROPERTY_NEW_VALUE || event->atom != gdk_atom_intern_static_string("_BRELLIX_PING"))
        return FALSE;
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* bytes = nullptr;
    if (!gdk_property_get(event->window, event->atom, GDK_NONE, 0, 64, FALSE, &type, &format, &length, &bytes))
        return FALSE;
    const std::string value(reinterpret_cast<const char*>(bytes), format == 8 && length > 0 ? length : 0);
    g_free(bytes);
    g_backend->OnIdlePing(*static_cast<Frame*>(data), value);
    return FALSE;
}

void OnAfterPaint(GdkFrameClock*, gpointer data)
{
    if (g_backend)
        g_backend->OnPaintEnded(static_cast<HWND>(data));
}

gboolean WakeTimeout(gpointer)
{
    return G_SOURCE_REMOVE;
}

} // namespace

std::unique_ptr<GtkBackend> GtkBackend::Start(std::string& error)
{
    // The tray reaches the session bus while GTK opens the display.
    std::unique_ptr<StatusNotifierTray> tray = StatusNotifierTray::Install();
    if (!gtk_init_check(nullptr, nullptr)) {
        error = "no display could be opened";
        return nullptr;
    }
    std::unique_ptr<GtkBackend> backend(new GtkBackend());
    g_backend = backend.get();
    window::InstallHost(backend.get());
    backend->m_tray = std::move(tray);
    auto finder = [raw = backend.get()](HWND hwnd) { return raw->GtkWindowOf(hwnd); };
    backend->m_fileDialogs = std::make_unique<GtkFileDialogHost>(finder);
    backend->m_printer = std::make_unique<GtkPrinterHost>(finder);
    shell::SetFileDialogHost(backend->m_fileDialogs.get());
    shell::SetPrinterHost(backend->m_printer.get());
    SIZE screen = backend->ScreenSize();
    gdi::SetScreenSize(screen.cx, screen.cy);
    return backend;
}

GtkBackend::GtkBackend()
{
    m_im = gtk_im_multicontext_new();
    gtk_im_context_set_use_preedit(m_im, FALSE);  // the input method shows its own composition window
    g_signal_connect(m_im, "commit", G_CALLBACK(OnImCommit), nullptr);
}

GtkBackend::~GtkBackend()
{
    if (m_fileDialogs)
        shell::SetFileDialogHost(nullptr);
    if (m_printer)
        shell::SetPrinterHost(nullptr);
    window::InstallHost(nullptr);
    for (auto& [hwnd, frame] : m_frames)
        gtk_widget_destroy(frame->window);
    m_frames.clear();
    g_object_unref(m_im);
    g_backend = nullptr;
}

GtkBackend::Frame* GtkBackend::FrameOf(HWND top)
{
    auto it = m_frames.find(top);
    return it == m_frames.end() ? nullptr : it->second.get();
}

void GtkBackend::TopLevelCreated(HWND top)
{
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(top, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(top, GWL_EXSTYLE));
    bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    // Menus, tooltips and drop-downs float above everything and never take the focus.
    bool floating = (style & WS_POPUP) && !captioned && (exStyle & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE));
    auto frame = std::make_unique<Frame>();
    frame->hwnd = top;
    frame->window = gtk_window_new(floating ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(frame->window), captioned);
    // A popup has no frame for the user to drag; it stays resizable so that the program's size
    // holds (GTK sizes a fixed-size window by its content, which asks for none).
    gtk_window_set_resizable(GTK_WINDOW(frame->window), captioned || (style & WS_THICKFRAME) || floating);
    if (exStyle & WS_EX_TOOLWINDOW)
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(frame->window), TRUE);
    if (exStyle & WS_EX_TOPMOST)
        gtk_window_set_keep_above(GTK_WINDOW(frame->window), TRUE);
    frame->area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(frame->area, TRUE);
    gtk_widget_add_events(frame->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                           GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                           GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(frame->window), frame->area);
    Frame* f = frame.get();
    g_signal_connect(frame->area, "draw", G_CALLBACK(OnDraw), f);
    g_signal_connect(frame->area, "button-press-event", G_CALLBACK(OnButton), f);
    g_signal_connect(frame->area, "button-release-event", G_CALLBACK(OnButton), f);
    g_signal_connect(frame->area, "motion-notify-event", G_CALLBACK(OnMotion), f);
    g_signal_connect(frame->area, "leave-notify-event", G_CALLBACK(OnLeave), f);
    g_signal_connect(frame->area, "scroll-event", G_CALLBACK(OnScroll), f);
    g_signal_connect(frame->window, "key-press-event", G_CALLBACK(OnKeyPress), f);
    g_signal_connect(frame->window, "key-release-event", G_CALLBACK(OnKeyRelease), f);
    g_signal_connect(frame->window, "focus-in-event", G_CALLBACK(gtkbackend::OnFocusIn), f);
    g_signal_connect(frame->window, "focus-out-event", G_CALLBACK(gtkbackend::OnFocusOut), f);
    g_signal_connect(frame->window, "configure-event", G_CALLBACK(OnConfigure), f);
    g_signal_connect(frame->window, "delete-event", G_CALLBACK(OnDelete), f);
    g_signal_connect(frame->window, "window-state-event", G_CALLBACK(OnWindowState), f);
    gtk_widget_add_events(frame->window, GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(frame->window, "property-notify-event", G_CALLBACK(OnProperty), f);
    // Every top-level window can be a drop site; whether a drop is taken depends on the
    // window under the pointer (DragAcceptFiles may come any time after creation).
    static const GtkTargetEntry uriList[] = {{const_cast<gchar*>("text/uri-list"), 0, kUriListInfo}};
    gtk_drag_dest_set(frame->area, static_cast<GtkDestDefaults>(0), uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(frame->area, "drag-motion", G_CALLBACK(OnDragMotion), f);
    g_signal_connect(frame->area, "drag-drop", G_CALLBACK(OnDragDrop), f);
    g_signal_connect(frame->area, "drag-data-received", G_CALLBACK(OnDragDataReceived), f);
    RECT r;
    GetWindowRect(top, &r);
    gtk_window_move(GTK_WINDOW(frame->window), r.left, r.top);
    frame->askedWidth = std::max<int>(r.right - r.left, 1);
    frame->askedHeight = std::max<int>(r.bottom - r.top, 1);
    gtk_window_set_default_size(GTK_WINDOW(frame->window), frame->askedWidth, frame->askedHeight);
    HoldFixedSize(*frame);
    // A window the program owns (a floating bar, a pop-up palette, a dialog) stays above its
    // owner's window and goes with it.
    if (!floating)
        if (HWND owner = GetWindow(top, GW_OWNER))
            if (GtkWindow* parent = GtkWindowOf(owner))
                gtk_window_set_transient_for(GTK_WINDOW(frame->window), parent);
    m_frames[top] = std::move(frame);
}

// GTK sizes a window that the user cannot resize by what its content asks for, and the
// drawing area asks for nothing (GTK then makes it 200 x 200): the area asks for the size
// the program gave the window.
void GtkBackend::HoldFixedSize(Frame& frame)
{
    if (!gtk_window_get_resizable(GTK_WINDOW(frame.window)))
        gtk_widget_set_size_request(frame.area, frame.askedWidth, frame.askedHeight);
}

GtkWindow* GtkBackend::GtkWindowOf(HWND hwnd)
{
    Frame* frame = hwnd ? FrameOf(GetAncestor(hwnd, GA_ROOT)) : nullptr;
    return frame ? GTK_WINDOW(frame->window) : nullptr;
}

namespace {

// The deepest window of `top` under a point of its surface, and the point in that window's
// client coordinates.
HWND WindowAt(HWND top, POINT surfacePoint, POINT& client)
{
    RECT r;
    if (!GetWindowRect(top, &r))
        return nullptr;
    const POINT screen{r.left + surfacePoint.x, r.top + surfacePoint.y};
    HWND hit = WindowFromPoint(screen);
    if (!hit || GetAncestor(hit, GA_ROOT) != top)
        hit = top;
    client = screen;
    ScreenToClient(hit, &client);
    return hit;
}

bool TakesFiles(HWND hwnd)
{
    for (; hwnd; hwnd = GetParent(hwnd)) {
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)
            return true;
        if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
            return false;
    }
    return false;
}

} // namespace

bool GtkBackend::AcceptsDropAt(HWND top, POINT surfacePoint)
{
    POINT client;
    return TakesFiles(WindowAt(top, surfacePoint, client));
}

bool GtkBackend::DropUriList(HWND top, POINT surfacePoint, const std::string& uriList)
{
    POINT client;
    HWND target = WindowAt(top, surfacePoint, client);
    const std::vector<std::string> paths = shell::PathsFromUriList(uriList);
    if (!target || paths.empty())
        return false;
    return shell::DeliverDrop(target, paths, client);
}

void GtkBackend::TopLevelDestroyed(HWND top)
{
    auto it = m_frames.find(top);
    if (it == m_frames.end())
        return;
    gtk_widget_destroy(it->second->window);
    m_frames.erase(it);
}

void GtkBackend::TopLevelShown(HWND top, bool visible)
{
    Frame* frame = FrameOf(top);
    if (!frame)
        return;
    if (!visible) {
        frame->showPainting = false;
        gtk_widget_hide(frame->window);
        return;
    }
    frame->showPainting = true;
    // A window the user cannot resize keeps the size the program gave it (a 42-pixel floating
    // window is smaller than the least size a resizable one accepts).
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(top, GWL_STYLE));
    if ((style & WS_CAPTION) != WS_CAPTION && !(style & WS_THICKFRAME)) {
        gtk_widget_show_all(frame->window);
        RaiseKeptAbove(top);
        return;
    }
    // The smallest size the window accepts, as it answers WM_GETMINMAXINFO.
    MINMAXINFO info{};
    info.ptMinTrackSize = POINT{112, 27};
    info.ptMaxTrackSize = POINT{32767, 32767};
    SendMessage(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    GdkGeometry geometry{};
    geometry.min_width = std::max<int>(info.ptMinTrackSize.x, 1);
    geometry.min_height = std::max<int>(info.ptMinTrackSize.y, 1);
    gtk_window_set_geometry_hints(GTK_WINDOW(frame->window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    gtk_widget_show_all(frame->window);
    RaiseKeptAbove(top);
}

void GtkBackend::PaintShownWindows()
{
    std::vector<HWND> shown;
    for (auto& [hwnd, frame] : m_frames) {
        if (frame->showPainting)
            shown.push_back(hwnd);
        frame->showPainting = false;
    }
    if (shown.empty())
        return;
    // A paint handler may make or end windows: each is looked up again before it is painted.
    for (HWND hwnd : shown)
        if (FrameOf(hwnd) && IsWindowVisible(hwnd))
            RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    window::PresentChanges();
}

// Windows kept above the others (WS_EX_TOPMOST) and the windows the raised one owns (a
// floating bar over its frame) go back on top of one just raised. A desktop that keeps them
// above by itself has them there already; one that doesn't (or no window manager at all)
// would otherwise let the raised window cover them.
void GtkBackend::RaiseKeptAbove(HWND raised)
{
    if (GetWindowLongPtr(raised, GWL_EXSTYLE) & WS_EX_TOPMOST)
        return;
    for (auto& [hwnd, frame] : m_frames) {
        const bool above = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) || GetWindow(hwnd, GW_OWNER) == raised;
        if (hwnd == raised || !above || !gtk_widget_get_visible(frame->window))
            continue;
        if (GdkWindow* window = gtk_widget_get_window(frame->window))
            gdk_window_raise(window);
    }
}

void GtkBackend::TopLevelMoved(HWND top, const RECT& r)
{
    Frame* frame = FrameOf(top);
    if (!frame)
        return;
    gtk_window_move(GTK_WINDOW(frame->window), r.left, r.top);
    // The program sizes its windows itself (a main window placed over the work area, a dialog
    // fitted to its template): the desktop window follows; a size it already has is left alone.
    const int width = std::max<int>(r.right - r.left, 1);
    const int height = std::max<int>(r.bottom - r.top, 1);
    // Before its first showing the window's size is the one last asked for here: asking GTK
    // would cost round trips to the X server while the first window is being placed.
    int current_width = frame->askedWidth;
    int current_height = frame->askedHeight;
    if (gtk_widget_get_realized(frame->window))
        gtk_window_get_size(GTK_WINDOW(frame->window), &current_width, &current_height);
    if (width != current_width || height != current_height) {
        gtk_window_resize(GTK_WINDOW(frame->window), width, height);
        frame->askedWidth = width;
        frame->askedHeight = height;
        HoldFixedSize(*frame);
    }
}

void GtkBackend::TopLevelTitleChanged(HWND top, const std::string& title)
{
    if (Frame* frame = FrameOf(top))
        gtk_window_set_title(GTK_WINDOW(frame->window), codepage::GbkToUtf8(title).c_str());
}

void GtkBackend::TopLevelMaximize(HWND top, bool maximize)
{
    Frame* frame = FrameOf(top);
    if (!frame)
        return;
    if (maximize)
        gtk_window_maximize(GTK_WINDOW(frame->window));
    else
        gtk_window_unmaximize(GTK_WINDOW(frame->window));
}

void GtkBackend::TopLevelMinimize(HWND top)
{
    if (Frame* frame = FrameOf(top))
        gtk_window_iconify(GTK_WINDOW(frame->window));
}

void GtkBackend::TopLevelActivate(HWND top)
{
    Frame* frame = FrameOf(top);
    if (frame && gtk_widget_get_visible(frame->window) && !gtk_window_is_active(GTK_WINDOW(frame->window))) {
        gtk_window_present(GTK_WINDOW(frame->window));
        RaiseKeptAbove(top);
    }
}

void GtkBackend::OnLeftButton(bool down, std::uint32_t time, double rootX, double rootY)
{
    m_leftPress.held = down;
    if (!down)
        return;
    m_leftPress.time = time;
    m_leftPress.rootX = static_cast<int>(rootX);
    m_leftPress.rootY = static_cast<int>(rootY);
}

namespace {

// Whether the X server has the left button down now (a round trip), not as far as the events
// read so far tell.
bool LeftButtonStillDown(GtkWidget* window)
{
    GdkWindow* surface = gtk_widget_get_window(window);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!surface || !pointer)
        return true;
    GdkModifierType state{};
    gdk_device_get_state(pointer, surface, nullptr, &state);
    return (state & GDK_BUTTON1_MASK) != 0;
}

} // namespace

// The move is handed the press it continues, with that press's time, so the desktop ends it at
// that press's release. Without a press still down there is nothing to continue: a move started
// then would follow the pointer until some later click. A busy program comes to the press late,
// when the X server may have had its release (and the next click) already: the release waits
// unread behind the move's start, and a move started then would hold the pointer and take the
// clicks that follow, a double click's second press among them. The server is asked.
void GtkBackend::TopLevelBeginMove(HWND top, POINT)
{
    Frame* frame = FrameOf(top);
    if (!frame || !m_leftPress.held)
        return;
    m_leftPress.held = false;
    if (!LeftButtonStillDown(frame->window))
        return;
    gtk_window_begin_move_drag(GTK_WINDOW(frame->window), 1, m_leftPress.rootX, m_leftPress.rootY,
                               m_leftPress.time);
    // The desktop has the press now; its release does not come to the program.
    window::input::SetAsyncKeyDown(VK_LBUTTON, false);
}

void GtkBackend::TopLevelKeepAbove(HWND top, bool above)
{
    if (Frame* frame = FrameOf(top))
        gtk_window_set_keep_above(GTK_WINDOW(frame->window), above ? TRUE : FALSE);
}

void GtkBackend::TopLevelCloseBox(HWND top, bool enabled)
{
    // The window manager greys or drops its close button; a close request that still comes
    // (from the window menu, say) is refused by the window's own WM_SYSCOMMAND handling.
    if (Frame* frame = FrameOf(top))
        gtk_window_set_deletable(GTK_WINDOW(frame->window), enabled ? TRUE : FALSE);
}

void GtkBackend::TopLevelOpacity(HWND top, BYTE alpha)
{
    // Without a compositing desktop GTK keeps the window opaque, which is the wanted fallback.
    if (Frame* frame = FrameOf(top))
        gtk_widget_set_opacity(frame->window, alpha / 255.0);
}

bool GtkBackend::TopLevelColorKey(HWND top, bool enabled, COLORREF key)
{
    Frame* frame = FrameOf(top);
    if (!frame)
        return false;
    // Keying works through the window's shape, which an X server without the shape extension
    // lacks: the window then stays as it is and the call fails.
    if (enabled && !gdk_display_supports_shapes(gdk_display_get_default()))
        return false;
    if (enabled)
        frame->key = key & 0xFFFFFF;
    else
        frame->key.reset();
    ApplyShape(*frame);
    return true;
}

void GtkBackend::TopLevelShape(HWND top, const gdi::Region* shape)
{
    Frame* frame = FrameOf(top);
    if (!frame)
        return;
    if (shape)
        frame->shape = *shape;
    else
        frame->shape.reset();
    ApplyShape(*frame);
}

namespace {

// The pixels of a surface that are not of the key colour, as a region.
gdi::Region UnkeyedPixels(const gdi::Surface& surface, COLORREF key)
{
    const std::uint32_t keyPixel = ((key & 0xFFu) << 16) | (key & 0xFF00u) | ((key >> 16) & 0xFFu);
    std::vector<gdi::SpanList> rows(static_cast<std::size_t>(surface.Height()));
    for (int y = 0; y < surface.Height(); ++y) {
        const std::uint32_t* row = surface.Row(y);
        gdi::SpanList& spans = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < surface.Width();) {
            while (x < surface.Width() && (row[x] & 0xFFFFFFu) == keyPixel)
                ++x;
            const int start = x;
            while (x < surface.Width() && (row[x] & 0xFFFFFFu) != keyPixel)
                ++x;
            if (x > start)
                spans.emplace_back(start, x);
        }
    }
    return gdi::Region::FromRows(0, rows);
}

} // namespace

void GtkBackend::ApplyShape(Frame& frame)
{
    std::optional<gdi::Region> visible = frame.shape;
    if (frame.key) {
        if (const gdi::Surface* surface = window::TopLevelSurface(frame.hwnd)) {
            gdi::Region unkeyed = UnkeyedPixels(*surface, *frame.key);
            visible = visible ? gdi::Region::Combine(*visible, unkeyed, RGN_AND) : std::move(unkeyed);
        }
    }
    if (!visible) {
        if (frame.applied) {
            gtk_widget_shape_combine_region(frame.window, nullptr);
            gtk_widget_input_shape_combine_region(frame.window, nullptr);
            frame.applied.reset();
        }
        return;
    }
    if (frame.applied && *frame.applied == *visible)
        return;  // a repaint that changed no keyed pixel leaves the shape alone
    cairo_region_t* region = cairo_region_create();
    for (const RECT& r : visible->Rects()) {
        const cairo_rectangle_int_t piece{r.left, r.top, r.right - r.left, r.bottom - r.top};
        cairo_region_union_rectangle(region, &piece);
    }
    gtk_widget_shape_combine_region(frame.window, region);
    gtk_widget_input_shape_combine_region(frame.window, region);
    cairo_region_destroy(region);
    frame.applied = std::move(visible);
}

void GtkBackend::Present(HWND top, const RECT& part)
{
    Frame* frame = FrameOf(top);
    if (!frame)
        return;
    // Keyed pixels are known only once painted: the shape follows every paint.
    if (frame->key)
        ApplyShape(*frame);
    if (m_idlePing)
        m_idlePing->workSince = true;
    // A change after a quiet spell (a typed key, a click) goes on the screen at once: GTK's next
    // frame would come up to a frame's time later. Changes that follow one another more quickly
    // (a drag, a running progress bar) keep to GTK's frames, one drawing a frame.
    const gint64 now = g_get_monotonic_time();
    if (now - frame->drawnAt >= kFrameMicroseconds && DrawPart(*frame, top, part)) {
        frame->drawnAt = now;
        gdk_display_flush(gtk_widget_get_display(frame->window));
        return;
    }
    gtk_widget_queue_draw_area(frame->area, part.left, part.top, part.right - part.left, part.bottom - part.top);
}

void GtkBackend::PresentNow(HWND top, const RECT& part)
{
    Frame* frame = FrameOf(top);
    if (!frame || !DrawPart(*frame, top, part)) {
        Present(top, part);
        return;
    }
    if (m_idlePing)
        m_idlePing->workSince = true;
    frame->drawnAt = g_get_monotonic_time();
    // Handled by the X server, not only sent: the caller may be busy for a while from here.
    gdk_display_sync(gtk_widget_get_display(frame->window));
}

bool GtkBackend::DrawPart(Frame& frame, HWND top, const RECT& part)
{
    gdi::Surface* surface = window::TopLevelSurface(top);
    // A keyed window's shape follows its pixels (Present); a window not on the screen yet is
    // drawn whole by GTK when it comes.
    GdkWindow* window =
        !frame.key && gtk_widget_get_mapped(frame.area) ? gtk_widget_get_window(frame.window) : nullptr;
    if (!window || !surface)
        return false;
    // The surface fills the drawing area; the area's place in the desktop window is added.
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(frame.area, frame.window, 0, 0, &x, &y);
    const cairo_rectangle_int_t box{part.left + x, part.top + y, part.right - part.left, part.bottom - part.top};
    cairo_region_t* region = cairo_region_create_rectangle(&box);
    GdkDrawingContext* context = gdk_window_begin_draw_frame(window, region);
    cairo_t* cr = gdk_drawing_context_get_cairo_context(context);
    cairo_translate(cr, x, y);
    DrawSurface(cr, *surface);
    gdk_window_end_draw_frame(window, context);
    cairo_region_destroy(region);
    return true;
}

void GtkBackend::CursorChanged(HCURSOR cursor)
{
    m_cursor = cursor;
    GdkCursor* gdkCursor = ProgramCursor(cursor);
    if (!gdkCursor)
        gdkCursor = gdk_cursor_new_from_name(gdk_display_get_default(), CursorName(cursor));
    for (auto& [hwnd, frame] : m_frames) {
        if (GdkWindow* w = gtk_widget_get_window(frame->area))
            gdk_window_set_cursor(w, gdkCursor);
    }
    if (gdkCursor)
        g_object_unref(gdkCursor);
}

void GtkBackend::CaretMoved(HWND, const RECT& caret)
{
    GdkRectangle area{caret.left, caret.top, caret.right - caret.left, caret.bottom - caret.top};
    gtk_im_context_set_cursor_location(m_im, &area);
}

RECT GtkBackend::WorkArea()
{
    // Every window made asks for it: the windows made between two turns of the event loop (all
    // of the main frame's at start-up) share one answer.
    if (m_workArea)
        return *m_workArea;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!monitor)
        monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    if (!monitor)
        return Host::WorkArea();
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    m_workArea = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
    return *m_workArea;
}

SIZE GtkBackend::ScreenSize()
{
    GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default());
    if (!monitor)
        monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
    if (!monitor)
        return Host::ScreenSize();
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return SIZE{area.width, area.height};
}

std::optional<window::ClipboardContent> GtkBackend::ClipboardRead()
{
    if (ownsClipboard)
        return std::nullopt;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    window::ClipboardContent content;
    if (gchar* text = gtk_clipboard_wait_for_text(clipboard)) {
        // Our own text coming back (the owner-change notice of our own write arrives late):
        // the layer's copy, with every format the program put there, stays.
        bool ours = m_lastWritten && *m_lastWritten == text;
        content.text = codepage::Utf8ToGbk(text);
        g_free(text);
        if (ours)
            return std::nullopt;
    }
    if (gtk_clipboard_wait_is_image_available(clipboard)) {
        if (GdkPixbuf* image = gtk_clipboard_wait_for_image(clipboard)) {
            std::vector<BYTE> dib = DibFromPixbuf(image);
            if (!dib.empty())
                content.dib = std::move(dib);
            g_object_unref(image);
        }
    }
    if (!content.text && !content.dib)
        return std::nullopt;
    return content;
}

void GtkBackend::ClipboardWrite(const window::ClipboardContent& content)
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // The owner changes matter only once the program has owned the clipboard: they are watched
    // from its first write on (watching asks the X server, which the first window need not wait for).
    if (!m_watchingOwner) {
        g_signal_connect(clipboard, "owner-change", G_CALLBACK(OnOwnerChange), nullptr);
        m_watchingOwner = true;
    }
    if (content.text) {
        std::string utf8 = codepage::GbkToUtf8(*content.text);
        gtk_clipboard_set_text(clipboard, utf8.c_str(), static_cast<gint>(utf8.size()));
        m_lastWritten = utf8;
    } else if (content.dib) {
        if (GdkPixbuf* image = PixbufFromDib(*content.dib)) {
            gtk_clipboard_set_image(clipboard, image);
            g_object_unref(image);
        }
    }
    ownsClipboard = true;
}

void GtkBackend::Wait(int timeoutMs)
{
    // A timer source bounds the wait; it is removed whether or not it fired.
    GSource* timer = nullptr;
    if (timeoutMs >= 0) {
        timer = g_timeout_source_new(static_cast<guint>(timeoutMs));
        g_source_set_callback(timer, WakeTimeout, nullptr, nullptr);
        g_source_attach(timer, nullptr);
    }
    m_workArea.reset();
    PaintShownWindows();
    SettleIdlePing(timeoutMs == 0);
    g_main_context_iteration(nullptr, TRUE);
    if (timer) {
        g_source_destroy(timer);
        g_source_unref(timer);
    }
}

void GtkBackend::OnIdlePing(Frame& frame, const std::string& value)
{
    m_idlePing = IdlePing{frame.hwnd, value, false, false};
}

void GtkBackend::OnPaintEnded(HWND top)
{
    if (Frame* frame = FrameOf(top))
        frame->awaitingPaint = false;
}

void GtkBackend::SettleIdlePing(bool timerDue)
{
    if (!m_idlePing)
        return;
    GdkDisplay* display = gdk_display_get_default();
    // What the X server made of our earlier requests (a window mapped, then exposed) is read in
    // before anything counts as done.
    gdk_display_sync(display);
    if (g_main_context_pending(nullptr)) {
        m_idlePing->workSince = true;
        return;
    }
    if (timerDue)
        return;
    for (const auto& [hwnd, frame] : m_frames) {
        if (frame->awaitingPaint && gtk_widget_get_mapped(frame->window))
            return;
    }
    if (m_idlePing->settling && !m_idlePing->workSince) {
        Frame* pinged = FrameOf(m_idlePing->window);
        GdkWindow* window = pinged ? gtk_widget_get_window(pinged->window) : nullptr;
        if (window) {
            const std::string& value = m_idlePing->value;
            gdk_property_change(window, gdk_atom_intern_static_string("_BRELLIX_IDLE"),
                                gdk_atom_intern_static_string("STRING"), 8, GDK_PROP_MODE_REPLACE,
                                reinterpret_cast<const guchar*>(value.data()), static_cast<gint>(value.size()));
            gdk_display_flush(display);
        }
        m_idlePing.reset();
        return;
    }
    // One paint cycle of every shown window: whatever was invalidated before it (by the program
    // or by the X server) is on the screen once it has ended.
    m_idlePing->settling = true;
    m_idlePing->workSince = false;
    for (auto& [hwnd, frame] : m_frames) {
        if (!gtk_widget_get_mapped(frame->window))
            continue;
        GdkFrameClock* clock = gtk_widget_get_frame_clock(frame->window);
        if (!clock)
            continue;
        if (frame->paintClock != clock) {
            g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), hwnd);
            frame->paintClock = clock;
        }
        frame->awaitingPaint = true;
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    }
}

void GtkBackend::Poll()
{
    m_workArea.reset();
    PaintShownWindows();
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

void GtkBackend::Wake()
{
    g_main_context_wakeup(nullptr);
}

void GtkBackend::OnFocusIn(Frame& frame)
{
    gtk_im_context_set_client_window(m_im, gtk_widget_get_window(frame.window));
    gtk_im_context_focus_in(m_im);
    window::input::TopLevelActivated(frame.hwnd, true);
}

void GtkBackend::OnFocusOut(Frame&)
{
    gtk_im_context_focus_out(m_im);
    // Whether the focus went to another of our windows is known only once GTK has handled
    // the focus-in that may follow; look when the main context is idle again.
    g_idle_add([](gpointer) -> gboolean {
        if (g_backend && !g_backend->AnyFrameActive())
            g_backend->OnApplicationDeactivated();
        return G_SOURCE_REMOVE;
    }, nullptr);
}

bool GtkBackend::AnyFrameActive() const
{
    for (const auto& [hwnd, frame] : m_frames) {
        if (gtk_window_is_active(GTK_WINDOW(frame->window)))
            return true;
    }
    return false;
}

void GtkBackend::OnApplicationDeactivated()
{
    // Another program took the focus: an open menu closes and a window that holds the mouse
    // captured (a drag, a drop-down list) lets go, as they would when clicked away from.
    EndMenu();
    if (HWND captured = GetCapture())
        SendMessage(captured, WM_CANCELMODE, 0, 0);
}

void GtkBackend::OnCommit(const char* utf8)
{
    if (m_filtering)
        m_commit += utf8;
    else
        window::input::Text(utf8);
}

void GtkBackend::OnKey(Frame&, void* rawEvent, bool press)
{
    auto* event = static_cast<GdkEventKey*>(rawEvent);
    m_filtering = true;
    m_commit.clear();
    bool taken = gtk_im_context_filter_keypress(m_im, event);
    m_filtering = false;
    UINT vk = VirtualKeyFor(event);
    if (!press) {
        if (vk)
            window::input::Key(vk, false);
        if (!m_commit.empty())
            window::input::Text(m_commit);
        return;
    }
    if (!taken) {
        if (vk)
            window::input::Key(vk, true);
        return;
    }
    // The input method took the key. A key that simply typed its character arrives as that
    // key followed by the character the desktop's layout made; anything else (composition)
    // arrives as VK_PROCESSKEY followed by the committed text.
    bool plain = !(event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK));
    if (vk && plain && m_commit.size() == 1 && m_commit[0] >= 0x20 && m_commit[0] < 0x7F) {
        window::input::Key(vk, true, true);
        window::input::Text(m_commit);
        return;
    }
    window::input::Key(VK_PROCESSKEY, true);
    window::input::Key(VK_PROCESSKEY, false);
    if (!m_commit.empty())
        window::input::Text(m_commit);
}

} // namespace gtkbackend
