#include "platform/backend/StatusNotifierTray.h"

#include "platform/backend/SessionBus.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Icons.h"
#include "platform/window/WinUser.h"

#include <cerrno>
#include <gio/gio.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace gtkbackend {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* ItemInterface()
{
    // Parsed once and kept for the life of the process.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    return node ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

std::string ApplicationId()
{
    return program_invocation_short_name;
}

// The session bus's address; empty when there is none. Without an address set or a bus socket
// in the runtime folder, finding one runs a helper program (the process forks).
std::string SessionBusAddress()
{
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    std::string out = address ? address : "";
    g_free(address);
    return out;
}

// A private connection to the session bus at `address`: closing it takes its names off the bus,
// and the bus going away does not end the program (as it would with the shared connection).
GDBusConnection* ConnectTo(const std::string& address)
{
    if (address.empty())
        return nullptr;
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    if (connection)
        g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

StatusNotifierTray::Connection ConnectToSessionBus()
{
    StatusNotifierTray::Connection out;
    out.address = SessionBusAddress();
    out.bus = ConnectTo(out.address);
    return out;
}

// Asks the bus itself, which answers at once: nothing here waits for the program's own main loop.
GVariant* CallBus(GDBusConnection* connection, const char* method, GVariant* parameters, const char* replyType)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, parameters,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                  &error);
    g_clear_error(&error);
    return reply;
}

void DropReply(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error))
        g_variant_unref(reply);
    g_clear_error(&error);
}

GVariant* EmptyPixmaps()
{
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

const char* BalloonIconName(DWORD flags)
{
    switch (flags & 0xF) {
    case NIIF_INFO: return "dialog-information";
    case NIIF_WARNING: return "dialog-warning";
    case NIIF_ERROR: return "dialog-error";
    default: return "";
    }
}

} // namespace

// One indicator. The bus calls into it on the user-interface thread; the lock keeps it sound
// should the program change its icon from another thread.
struct StatusNotifierTray::Item {
    ~Item()
    {
        if (connection)
            g_object_unref(connection);
    }

    void Take(const shell::TrayIconState& state)
    {
        std::lock_guard lock(mutex);
        hwnd = state.hwnd;
        id = state.id;
        callbackMessage = state.callbackMessage;
        title = codepage::GbkToUtf8(state.tip);
        icon = state.icon;
        const std::optional<resources::IconImage> image = resources::ImageOf(state.icon);
        iconSize = image ? SIZE{image->pixels.width, image->pixels.height} : SIZE{0, 0};
        iconBytes.clear();
        if (!image)
            return;
        iconBytes.reserve(image->pixels.argb.size() * 4);
        for (std::uint32_t pixel : image->pixels.argb) {  // ARGB32 in network byte order
            iconBytes.push_back(static_cast<guint8>(pixel >> 24));
            iconBytes.push_back(static_cast<guint8>(pixel >> 16));
            iconBytes.push_back(static_cast<guint8>(pixel >> 8));
            iconBytes.push_back(static_cast<guint8>(pixel));
        }
    }

    GVariant* Pixmaps()
    {
        if (iconBytes.empty())
            return EmptyPixmaps();
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, iconBytes.data(), iconBytes.size(), 1);
        GVariant* pixmap = g_variant_new("(ii@ay)", static_cast<gint32>(iconSize.cx), static_cast<gint32>(iconSize.cy),
                                         bytes);
        return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
    }

    GVariant* Property(const std::string& name)
    {
        std::lock_guard lock(mutex);
        if (name == "Category")
            return g_variant_new_string("ApplicationStatus");
        if (name == "Id")
            return g_variant_new_string(ApplicationId().c_str());
        if (name == "Title")
            return g_variant_new_string(title.c_str());
        if (name == "Status")
            return g_variant_new_string("Active");
        if (name == "WindowId")
            return g_variant_new_int32(0);
        if (name == "IconPixmap")
            return Pixmaps();
        if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
            return EmptyPixmaps();
        if (name == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "", EmptyPixmaps(), title.c_str(), "");
        if (name == "ItemIsMenu")
            return g_variant_new_boolean(FALSE);
        return g_variant_new_string("");  // the icon, overlay, attention and movie names
    }

    // The desktop's clicks, as the mouse messages the icon's window expects of its callback. The
    // window shows its menu at the cursor, so the cursor is where the desktop says it clicked
    // (when it says: some desktops give 0, 0).
    void Clicked(const std::string& method, GVariant* parameters)
    {
        std::lock_guard lock(mutex);
        if (!callbackMessage || !hwnd)
            return;
        if (method != "Scroll") {
            gint32 x = 0;
            gint32 y = 0;
            g_variant_get(parameters, "(ii)", &x, &y);
            if (x || y)
                SetCursorPos(x, y);
        }
        auto post = [&](UINT mouse) { PostMessage(hwnd, callbackMessage, id, mouse); };
        if (method == "Activate") {
            // The desktop has already made its clicks into "activate", the icon's default action,
            // which the program takes from a double click.
            post(WM_LBUTTONUP);
            post(WM_LBUTTONDBLCLK);
        } else if (method == "ContextMenu") {
            post(WM_RBUTTONUP);
        } else if (method == "SecondaryActivate") {
            post(WM_MBUTTONUP);
        }
    }

    std::mutex mutex;
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    std::string title;  // UTF-8
    HICON icon = nullptr;
    SIZE iconSize{};
    std::vector<guint8> iconBytes;
    GDBusConnection* connection = nullptr;
    std::string busName;
    unsigned registration = 0;
    guint32 notification = 0;     // the balloon on display, once the server has said its id
    unsigned balloonSerial = 0;   // counts the balloons asked for
    bool balloonPending = false;  // the latest one's id has not come back yet
    bool closeWhenShown = false;  // it was taken down before its id came back
};

namespace {

using ItemRef = std::shared_ptr<StatusNotifierTray::Item>;

void OnItemMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    (*static_cast<ItemRef*>(data))->Clicked(method, parameters);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* OnItemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                         gpointer data)
{
    return (*static_cast<ItemRef*>(data))->Property(property);
}

void FreeItemRef(gpointer data)
{
    delete static_cast<ItemRef*>(data);
}

const GDBusInterfaceVTable kItemVTable = {OnItemMethod, OnItemProperty, nullptr, {}};

void EmitItemSignal(const StatusNotifierTray::Item& item, const char* name)
{
    g_dbus_connection_emit_signal(item.connection, nullptr, kItemPath, kItemInterface, name, nullptr, nullptr);
}

void CloseNotification(GDBusConnection* bus, guint32 id)
{
    g_dbus_connection_call(bus, kNotifications, kNotificationsPath, kNotifications, "CloseNotification",
                           g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &DropReply, nullptr);
}

struct PendingBalloon {
    std::weak_ptr<StatusNotifierTray::Item> item;
    unsigned serial = 0;
};

// The notification server's id for the latest balloon, kept so the next one replaces it, or
// used at once to take it down when that was asked for meanwhile. Ids of balloons that a later
// one superseded are not kept.
void OnNotified(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingBalloon> pending(static_cast<PendingBalloon*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    g_clear_error(&error);
    guint32 id = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
    }
    ItemRef item = pending->item.lock();
    if (!item) {
        if (id)
            CloseNotification(G_DBUS_CONNECTION(source), id);  // its icon has gone
        return;
    }
    std::lock_guard lock(item->mutex);
    if (pending->serial != item->balloonSerial)
        return;
    item->balloonPending = false;
    if (item->closeWhenShown) {
        item->closeWhenShown = false;
        if (id)
            CloseNotification(G_DBUS_CONNECTION(source), id);
        return;
    }
    item->notification = id;
}

} // namespace

// Finding and connecting to the session bus may start a helper program (when no address is
// set), so it runs beside the program's start-up; the first use of the bus waits for it. When
// no bus can be found (no address, no runtime socket, no helper) nothing is started to look.
StatusNotifierTray::StatusNotifierTray()
{
    // With no bus to be found there is nothing to wait for: no thread either.
    if (SessionBus::Find().Reachable())
        m_connecting = std::async(std::launch::async, &ConnectToSessionBus);
}

GDBusConnection* StatusNotifierTray::Bus()
{
    if (!m_connecting.valid())
        return m_bus;
    Connection connection = m_connecting.get();
    m_bus = connection.bus;
    m_address = std::move(connection.address);
    if (m_bus)
        m_watch = g_bus_watch_name_on_connection(m_bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 &OnWatcherAppeared, &OnWatcherVanished, this, nullptr);
    return m_bus;
}

StatusNotifierTray::~StatusNotifierTray()
{
    if (m_installed)
        shell::SetTrayHost(nullptr);
    if (m_connecting.valid()) {  // never used: nothing was shown through it
        m_bus = m_connecting.get().bus;
    } else if (m_watch) {
        g_bus_unwatch_name(m_watch);
    }
    RemoveAll();
    if (m_bus) {
        g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);  // balloons taken down on the way out
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }
}

std::unique_ptr<StatusNotifierTray> StatusNotifierTray::Install()
{
    auto tray = std::make_unique<StatusNotifierTray>();
    shell::SetTrayHost(tray.get());
    tray->m_installed = true;
    return tray;
}

bool StatusNotifierTray::Available()
{
    bool present = false;
    if (GDBusConnection* bus = Bus()) {
        if (GVariant* reply = CallBus(bus, "NameHasOwner", g_variant_new("(s)", kWatcherName), "(b)")) {
            gboolean owned = FALSE;
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
            present = owned != FALSE;
        }
    }
    if (!present)
        m_missed = true;
    return present;
}

void StatusNotifierTray::Show(const shell::TrayEvent& event)
{
    const auto key = std::make_pair(event.icon.hwnd, event.icon.id);
    auto it = m_items.find(key);
    switch (event.message) {
    case NIM_ADD:
        if (it == m_items.end())
            Add(event);
        break;
    case NIM_MODIFY:
        if (it != m_items.end()) {
            Modify(*it->second, event);
            ShowBalloon(it->second, event);
        }
        break;
    case NIM_DELETE:
        if (it != m_items.end()) {
            Remove(it->second);
            m_items.erase(it);
        }
        break;
    default: break;
    }
}

std::string StatusNotifierTray::BusNameOf(HWND hwnd, UINT id) const
{
    auto it = m_items.find(std::make_pair(hwnd, id));
    return it == m_items.end() ? std::string() : it->second->busName;
}

unsigned StatusNotifierTray::BalloonOf(HWND hwnd, UINT id) const
{
    auto it = m_items.find(std::make_pair(hwnd, id));
    if (it == m_items.end())
        return 0;
    std::lock_guard lock(it->second->mutex);
    return it->second->notification;
}

void StatusNotifierTray::Add(const shell::TrayEvent& event)
{
    GDBusInterfaceInfo* interface = ItemInterface();
    if (!Bus() || !interface)
        return;
    auto item = std::make_shared<Item>();
    item->Take(event.icon);
    item->busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(m_nextItem++);
    item->connection = ConnectTo(m_address);  // the bus already found: no second search
    if (!item->connection)
        return;
    GError* error = nullptr;
    item->registration = g_dbus_connection_register_object(item->connection, kItemPath, interface, &kItemVTable,
                                                           new ItemRef(item), &FreeItemRef, &error);
    g_clear_error(&error);
    if (!item->registration)
        return;
    // Flag 4: do not queue for a name someone else holds.
    GVariant* reply = CallBus(item->connection, "RequestName", g_variant_new("(su)", item->busName.c_str(), 4u), "(u)");
    guint32 answer = 0;
    if (reply) {
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
    }
    if (answer != 1) {  // not the primary owner
        Remove(item);
        return;
    }
    m_items[std::make_pair(item->hwnd, item->id)] = item;
    g_dbus_connection_call(item->connection, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", item->busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                           &DropReply, nullptr);
    ShowBalloon(item, event);
}

void StatusNotifierTray::Modify(Item& item, const shell::TrayEvent& event)
{
    std::string oldTitle;
    {
        std::lock_guard lock(item.mutex);
        oldTitle = item.title;
    }
    item.Take(event.icon);
    if ((event.changed & NIF_TIP) && item.title != oldTitle) {
        EmitItemSignal(item, "NewTitle");
        EmitItemSignal(item, "NewToolTip");
    }
    if (event.changed & NIF_ICON)  // the same handle may hold new pixels
        EmitItemSignal(item, "NewIcon");
}

void StatusNotifierTray::ShowBalloon(const std::shared_ptr<Item>& item, const shell::TrayEvent& event)
{
    if (!(event.changed & NIF_INFO) || !Bus())
        return;
    std::lock_guard lock(item->mutex);
    if (event.balloon.empty() && event.balloonTitle.empty()) {
        TakeBalloonDown(*item);  // an empty balloon takes the one on display down
        return;
    }
    const std::string title = codepage::GbkToUtf8(event.balloonTitle);
    const std::string text = codepage::GbkToUtf8(event.balloon);
    const gint32 timeout = event.balloonTimeout ? static_cast<gint32>(event.balloonTimeout) : -1;
    GVariant* parameters = g_variant_new(
        "(susss@as@a{sv}i)", ApplicationId().c_str(), item->notification, BalloonIconName(event.balloonFlags),
        title.c_str(), text.c_str(), g_variant_new_strv(nullptr, 0),
        g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), timeout);
    item->balloonPending = true;
    item->closeWhenShown = false;
    auto* pending = new PendingBalloon{item, ++item->balloonSerial};
    g_dbus_connection_call(m_bus, kNotifications, kNotificationsPath, kNotifications, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &OnNotified, pending);
}

void StatusNotifierTray::TakeBalloonDown(Item& item)
{
    if (item.notification)
        CloseNotification(m_bus, item.notification);
    item.notification = 0;
    item.closeWhenShown = item.balloonPending;
}

void StatusNotifierTray::Remove(const std::shared_ptr<Item>& item)
{
    if (m_bus) {
        std::lock_guard lock(item->mutex);
        TakeBalloonDown(*item);
    }
    if (!item->connection)
        return;
    if (item->registration)
        g_dbus_connection_unregister_object(item->connection, item->registration);
    item->registration = 0;
    // Closing the connection takes the item's name off the bus; the watcher sees it go.
    g_dbus_connection_close_sync(item->connection, nullptr, nullptr);
}

void StatusNotifierTray::RemoveAll()
{
    for (auto& [key, item] : m_items)
        Remove(item);
    m_items.clear();
}

void StatusNotifierTray::OnWatcherAppeared(GDBusConnection*, const char*, const char*, void* self)
{
    auto* tray = static_cast<StatusNotifierTray*>(self);
    tray->m_watcherSeen = true;
    if (!tray->m_missed)
        return;
    tray->m_missed = false;
    shell::AnnounceTaskbarCreated();
}

void StatusNotifierTray::OnWatcherVanished(GDBusConnection*, const char*, void* self)
{
    // The icons went with the tray. The program adds them again on "TaskbarCreated" when a
    // watcher comes back.
    auto* tray = static_cast<StatusNotifierTray*>(self);
    // The first answer may be older than icons added since (they were added because the bus
    // said a watcher was there): only a watcher seen here before can have gone.
    const bool wasSeen = tray->m_watcherSeen;
    tray->m_watcherSeen = false;
    if (!wasSeen || (tray->m_items.empty() && shell::TrayIcons().empty()))
        return;
    tray->m_missed = true;
    tray->RemoveAll();
    shell::ForgetTrayIcons();
}

} // namespace gtkbackend
