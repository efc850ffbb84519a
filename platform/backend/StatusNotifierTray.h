#pragma once
// The tray on the desktop. Each notification-area icon becomes an application indicator: an
// item of the StatusNotifierItem protocol on the session bus, registered with the desktop's
// StatusNotifierWatcher. Balloons become desktop notifications. Clicks on the indicator come
// back to the icon's window as its callback message, the way the program expects them.
//
// Everything runs over GDBus on the thread that iterates GLib's main context, the user-interface
// thread; method calls from the desktop are answered there. Each indicator has a bus connection
// of its own, since every item lives at the same object path under its own bus name.
#include "platform/shell/TrayIcon.h"

#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>

typedef struct _GDBusConnection GDBusConnection;

namespace gtkbackend {

class StatusNotifierTray : public shell::TrayHost {
public:
    // Connects to the session bus (on a thread of its own, waited for when the bus is first
    // needed) and follows the watcher's presence. Without a session bus the tray is never
    // available; when none can be found nothing is started to look for one.
    StatusNotifierTray();
    ~StatusNotifierTray() override;
    StatusNotifierTray(const StatusNotifierTray&) = delete;
    StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

    // A tray that is the tray host while it lives.
    static std::unique_ptr<StatusNotifierTray> Install();

    // True when a watcher is on the bus. When there is none, the program is told so through
    // "TaskbarCreated" once one appears.
    bool Available() override;
    void Show(const shell::TrayEvent& event) override;

    // The bus name of the indicator that shows an icon (empty when none does).
    std::string BusNameOf(HWND hwnd, UINT id) const;
    // The notification server's id of the icon's balloon on display (0: none, or not known yet).
    unsigned BalloonOf(HWND hwnd, UINT id) const;

    struct Item;
    // The session bus as found beside the start-up.
    struct Connection {
        std::string address;  // empty: no session bus
        GDBusConnection* bus = nullptr;
    };

private:
    // The session bus, once the connection has been waited for (null: none).
    GDBusConnection* Bus();
    void Add(const shell::TrayEvent& event);
    void Modify(Item& item, const shell::TrayEvent& event);
    void Remove(const std::shared_ptr<Item>& item);
    void ShowBalloon(const std::shared_ptr<Item>& item, const shell::TrayEvent& event);
    void TakeBalloonDown(Item& item);
    void RemoveAll();
    static void OnWatcherAppeared(GDBusConnection* bus, const char* name, const char* owner, void* self);
    static void OnWatcherVanished(GDBusConnection* bus, const char* name, void* self);

    std::future<Connection> m_connecting;  // valid until the connection is taken
    GDBusConnection* m_bus = nullptr;
    std::string m_address;  // the bus's address, for the indicators' connections
    unsigned m_watch = 0;
    bool m_missed = false;       // no tray was there when asked for, or it went away
    bool m_watcherSeen = false;  // the bus last reported a watcher
    bool m_installed = false;
    unsigned m_nextItem = 1;
    std::map<std::pair<HWND, UINT>, std::shared_ptr<Item>> m_items;
};

} // namespace gtkbackend
