#include "platform/backend/GtkFileDialogHost.h"
#include "platform/backend/DesktopTheme.h"

#include "platform/backend/GtkModalLoop.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"
#include "platform/window/WinUser.h"

#include <algorithm>
#include <cctype>
#include <gtk/gtk.h>
#include <sys/stat.h>

namespace gtkbackend {
namespace {

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

const char* DefaultTitle(shell::FileDialogKind kind)
{
    switch (kind) {
    case shell::FileDialogKind::Open: return "打开";
    case shell::FileDialogKind::Save: return "另存为";
    case shell::FileDialogKind::Folder: return "选择文件夹";
    }
    return "";
}

GtkFileChooserAction ActionOf(shell::FileDialogKind kind)
{
    switch (kind) {
    case shell::FileDialogKind::Save: return GTK_FILE_CHOOSER_ACTION_SAVE;
    case shell::FileDialogKind::Folder: return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case shell::FileDialogKind::Open: break;
    }
    return GTK_FILE_CHOOSER_ACTION_OPEN;
}

const char* AcceptLabel(shell::FileDialogKind kind)
{
    switch (kind) {
    case shell::FileDialogKind::Save: return "保存(_S)";
    case shell::FileDialogKind::Folder: return "选择(_E)";
    case shell::FileDialogKind::Open: break;
    }
    return "打开(_O)";
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::size_t NameStart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool HasExtension(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string::npos && dot >= NameStart(path);
}

// The filters in the chooser, in the request's order; the request's index chosen.
void AddFilters(GtkFileChooser* chooser, const shell::FileDialogRequest& request)
{
    for (std::size_t i = 0; i < request.filters.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, codepage::GbkToUtf8(request.filters[i].description).c_str());
        for (const std::string& glob : FilterGlobs(request.filters[i].patterns))
            gtk_file_filter_add_pattern(filter, glob.c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
        if (static_cast<int>(i) + 1 == request.filterIndex)
            gtk_file_chooser_set_filter(chooser, filter);
    }
}

int ChosenFilterIndex(GtkFileChooser* chooser)
{
    GtkFileFilter* current = gtk_file_chooser_get_filter(chooser);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    int index = 0;
    int position = 1;
    for (GSList* item = filters; item; item = item->next, ++position) {
        if (item->data == current)
            index = position;
    }
    g_slist_free(filters);
    return index;
}

// The folder to start in and, for a save, the name to offer. A default name that carries a
// folder starts there; without any folder the chooser starts in the current folder.
void PlaceStart(GtkFileChooser* chooser, const shell::FileDialogRequest& request)
{
    std::string name = request.defaultName;
    for (char& c : name) {
        if (c == '\\')
            c = '/';
    }
    std::string folder = request.initialFolder;
    const std::size_t cut = NameStart(name);
    if (cut > 0) {
        if (folder.empty() && IsFolder(name.substr(0, cut)))
            folder = name.substr(0, cut);
        if (request.kind == shell::FileDialogKind::Open && !IsFolder(name) && Exists(name)) {
            gtk_file_chooser_select_filename(chooser, name.c_str());
            return;
        }
        name = name.substr(cut);
    }
    if (!IsFolder(folder)) {
        gchar* here = g_get_current_dir();
        folder = here;
        g_free(here);
    }
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    if (request.kind == shell::FileDialogKind::Save && !name.empty())
        gtk_file_chooser_set_current_name(chooser, name.c_str());
}

std::vector<std::string> ChosenPaths(GtkFileChooser* chooser)
{
    std::vector<std::string> paths;
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = names; item; item = item->next) {
        paths.emplace_back(static_cast<const char*>(item->data));
        g_free(item->data);
    }
    g_slist_free(names);
    return paths;
}

// Asks whether an existing file may be replaced.
bool ConfirmReplace(GtkWindow* chooser, const std::string& path)
{
    const std::string name = path.substr(NameStart(path));
    GtkWidget* box = gtk_message_dialog_new(chooser, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE,
                                            "%s 已存在。\n要替换它吗?", name.c_str());
    gtk_window_set_title(GTK_WINDOW(box), "确认另存为");
    gtk_dialog_add_buttons(GTK_DIALOG(box), "是(_Y)", GTK_RESPONSE_YES, "否(_N)", GTK_RESPONSE_NO, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
    const int response = RunModalDialog(GTK_DIALOG(box), chooser, nullptr);
    gtk_widget_destroy(box);
    return response == GTK_RESPONSE_YES;
}

// The result of a multiple choice names one folder and then the files in it, so every file
// must come from that folder (the chooser's recent and search views can mix folders).
bool InOneFolder(const std::vector<std::string>& paths)
{
    const std::string folder = paths[0].substr(0, NameStart(paths[0]));
    return std::all_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return path.substr(0, NameStart(path)) == folder; });
}

void Tell(GtkWindow* chooser, const char* text)
{
    GtkWidget* box = gtk_message_dialog_new(chooser, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", text);
    gtk_dialog_add_button(GTK_DIALOG(box), "确定(_O)", GTK_RESPONSE_OK);
    RunModalDialog(GTK_DIALOG(box), chooser, nullptr);
    gtk_widget_destroy(box);
}

// When the user last did what answers the chooser: Return (or Enter) pressed in it, or its accept
// button clicked. The chooser may take a while after that before it answers (it looks up the
// name typed first), and a wait that follows the answer counts from the user's act.
struct AnswerStamp {
    ULONGLONG at = 0;
};

// An event's age is only trusted this far: beyond it the server's clock is not the one this
// program reads (another machine's), and the event counts from when it was handled.
constexpr guint32 kLongestEventAgeMs = 5000;

// When an event happened, on the program's clock. The X server stamps its events in
// milliseconds of the machine's monotonic clock (wrapping at 32 bits); the event may have been
// handled a good while after that, the chooser being busy.
ULONGLONG WhenHappened(guint32 serverTime)
{
    const ULONGLONG now = ::GetTickCount64();
    if (serverTime == GDK_CURRENT_TIME)
        return now;
    const auto serverNow = static_cast<guint32>(g_get_monotonic_time() / 1000);
    const guint32 age = serverNow - serverTime;
    return age > kLongestEventAgeMs || age > now ? now : now - age;
}

gboolean StampAnsweringKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter)
        static_cast<AnswerStamp*>(data)->at = WhenHappened(event->time);
    return FALSE;
}

// A click without an event behind it is the chooser's own: having looked up a typed name, it
// activates its accept button again. The user's act is the Return or click before it.
void StampAcceptClick(GtkButton*, gpointer data)
{
    const guint32 time = gtk_get_current_event_time();
    if (time != GDK_CURRENT_TIME)
        static_cast<AnswerStamp*>(data)->at = WhenHappened(time);
}

// GTK holds a button the keyboard activates pressed for a quarter of a second before the click
// counts, to show the press; letting the key go ends the hold sooner. The chooser's accept
// button is activated so when Return is pressed and again, with no key to let go, once the
// chooser has looked a typed name up: half a second before the dialog answers. The hold is
// ended at once instead, as a key let go ends it, and the click counts when it is asked for.
void ClickAtOnce(GtkButton* button, gpointer)
{
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(button));
    if (!window)
        return;
    GdkEvent* release = gdk_event_new(GDK_KEY_RELEASE);
    release->key.window = GDK_WINDOW(g_object_ref(window));
    release->key.send_event = TRUE;
    release->key.time = gtk_get_current_event_time();
    release->key.keyval = GDK_KEY_Return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    if (GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr)
        gdk_event_set_device(release, keyboard);
    gtk_widget_event(GTK_WIDGET(button), release);
    gdk_event_free(release);
}

// Room left in the work area for the title bar and frame the window manager adds around it.
constexpr int kTitleAllowance = 40;
constexpr int kFrameAllowance = 16;

// The chooser sizes itself by its font (many lines of files) or by the size it had last time,
// which on a small screen can be taller than the screen: its buttons would be out of reach. It
// is kept within the work area of the monitor it opens on.
void FitToWorkArea(GtkWindow* dialog, GtkWindow* parent)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(dialog));
    GdkMonitor* monitor = nullptr;
    if (GdkWindow* over = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr)
        monitor = gdk_display_get_monitor_at_window(display, over);
    if (!monitor)
        monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    GdkGeometry hints{};
    hints.max_width = std::max(320, area.width - kFrameAllowance);
    hints.max_height = std::max(240, area.height - kTitleAllowance);
    gtk_window_set_geometry_hints(dialog, nullptr, &hints, GDK_HINT_MAX_SIZE);
    gtk_window_set_position(dialog, GTK_WIN_POS_CENTER_ON_PARENT);
}

} // namespace

std::string FilterGlob(const std::string& pattern)
{
    if (pattern == "*.*" || pattern == "*")
        return "*";
    std::string glob;
    for (char c : pattern) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte) && byte < 0x80) {
            glob += '[';
            glob += static_cast<char>(std::tolower(byte));
            glob += static_cast<char>(std::toupper(byte));
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

std::vector<std::string> FilterGlobs(const std::string& patterns)
{
    std::vector<std::string> globs;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        const std::string one = Trimmed(patterns.substr(start, end - start));
        if (!one.empty())
            globs.push_back(FilterGlob(one));
        start = end + 1;
    }
    return globs;
}

shell::FileDialogAnswer GtkFileDialogHost::Ask(const shell::FileDialogRequest& request)
{
    HWND owner = request.owner ? GetAncestor(request.owner, GA_ROOT) : GetActiveWindow();
    DesktopTheme::Apply();
    GtkWindow* parent = owner ? m_finder(owner) : nullptr;
    const std::string title = request.title.empty() ? DefaultTitle(request.kind) : codepage::GbkToUtf8(request.title);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, ActionOf(request.kind), "取消(_C)",
                                                    GTK_RESPONSE_CANCEL, AcceptLabel(request.kind),
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.kind == shell::FileDialogKind::Open && request.multiple);
    // The replace question comes after the default extension is added, so it asks about the
    // file that would really be written.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    for (const std::string& folder : request.shortcuts) {
        if (IsFolder(folder))
            gtk_file_chooser_add_shortcut_folder(chooser, folder.c_str(), nullptr);
    }
    AddFilters(chooser, request);
    PlaceStart(chooser, request);
    FitToWorkArea(GTK_WINDOW(dialog), parent);

    AnswerStamp stamp;
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(StampAnsweringKey), &stamp);
    if (GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT)) {
        g_signal_connect(accept, "clicked", G_CALLBACK(StampAcceptClick), &stamp);
        g_signal_connect(accept, "activate", G_CALLBACK(ClickAtOnce), nullptr);
    }
    shell::FileDialogAnswer answer;
    // The chooser may answer with nothing chosen yet and answer again once it has looked the name
    // up: the user's act is the one before the first answer.
    for (;;) {
        const int response = RunModalDialog(GTK_DIALOG(dialog), parent, owner);
        answer.answeredAt = stamp.at ? stamp.at : ::GetTickCount64();
        if (response != GTK_RESPONSE_ACCEPT)
            break;
        std::vector<std::string> paths = ChosenPaths(chooser);
        if (paths.empty())
            continue;
        if (paths.size() > 1 && !InOneFolder(paths)) {
            Tell(GTK_WINDOW(dialog), "请在同一个文件夹中选择这些文件。");
            continue;
        }
        if (request.kind == shell::FileDialogKind::Save) {
            paths.resize(1);
            if (!request.defaultExtension.empty() && !HasExtension(paths[0]))
                paths[0] += "." + request.defaultExtension;
            if (request.overwritePrompt && Exists(paths[0]) && !ConfirmReplace(GTK_WINDOW(dialog), paths[0]))
                continue;
        }
        answer.ok = true;
        answer.paths = std::move(paths);
        answer.filterIndex = ChosenFilterIndex(chooser);
        break;
    }
    gtk_widget_destroy(dialog);
    return answer;
}

} // namespace gtkbackend
