// The built program's tray icon on a desktop: on a session bus of its own (dbus-run-session) the
// test plays the desktop's indicator watcher, and the program runs on a virtual X display with
// the GTK back end. Its icon must register as an indicator titled with the program's tip; the
// indicator's menu, asked for through the bus as a desktop does on a right click, opens the
// tray menu, whose "退出" ends the program, taking the indicator off the bus.
#include "platform/base/CodePage.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// How long the test waits for one event (the bus name, the indicator, the program's window, its
// menu, its end) before it gives up: far beyond any step on a machine loaded several times over
// with the sanitizers on, so that only a program that hangs reaches it. The whole run's limit
// covers a few such steps.
constexpr int kStepSeconds = 300;
constexpr int kRunSeconds = 3 * kStepSeconds;

const char* const kWatcherXml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface></node>)";

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The desktop's watcher: it keeps the bus name of each indicator that registers.
struct Watcher {
    std::vector<std::string> items;
    std::string lastSender;

    static void Call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* watcher = static_cast<Watcher*>(self);
        if (std::string(method) == "RegisterStatusNotifierItem") {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            watcher->items.push_back(service && service[0] == '/' ? sender : service);
            watcher->lastSender = sender ? sender : "";
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    static GVariant* Get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                         gpointer self)
    {
        auto* watcher = static_cast<Watcher*>(self);
        const std::string property = name;
        if (property == "IsStatusNotifierHostRegistered")
            return g_variant_new_boolean(TRUE);
        if (property == "ProtocolVersion")
            return g_variant_new_int32(0);
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        for (const std::string& item : watcher->items)
            g_variant_builder_add(&list, "s", item.c_str());
        return g_variant_builder_end(&list);
    }
};

bool PumpUntil(const std::function<bool()>& done, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

GVariant* CallSync(GDBusConnection* bus, const std::string& destination, const char* interface, const char* method,
                   GVariant* parameters)
{
    GVariant* reply = nullptr;
    bool done = false;
    struct Pending {
        GVariant** reply;
        bool* done;
    } pending{&reply, &done};
    g_dbus_connection_call(
        bus, destination.c_str(), "/StatusNotifierItem", interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, kStepSeconds * 1000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            *p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            *p->done = true;
        },
        &pending);
    PumpUntil([&] { return done; }, kStepSeconds + 1);
    return reply;
}

} // namespace

TEST(GtkTray, TheIndicatorsMenuEndsTheProgram)
{
    const char* outRoot = std::getenv("BRELLIX_TEST_OUT");
    ASSERT_NE(outRoot, nullptr);
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "runs under dbus-run-session";
    const std::filesystem::path dir = std::filesystem::absolute(std::filesystem::path(outRoot) / "shell" /
                                                                ("gtk-tray-" + std::to_string(::getpid())));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);

    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    Watcher watcher;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    const GDBusInterfaceVTable vtable{&Watcher::Call, &Watcher::Get, nullptr, {}};
    const guint registration = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0],
                                                                  &vtable, &watcher, nullptr, nullptr);
    ASSERT_NE(registration, 0u);
    bool owned = false;
    const guint owner = g_bus_own_name_on_connection(
        bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; }, nullptr, &owned,
        nullptr);
    ASSERT_TRUE(PumpUntil([&] { return owned; }, kStepSeconds));

    std::ofstream script(dir / "drive.sh");
    script << "cd '" << dir.string() << "'\n"
              "export XDG_DATA_HOME='" << (dir / "data").string() << "' XDG_CONFIG_HOME='" << (dir / "config").string()
           << "' XDG_RUNTIME_DIR='" << (dir / "runtime").string() << "'\n"
              "ASAN_OPTIONS=detect_leaks=0 '" BRELLIX_APP "' > out.txt 2> err.txt &\n"
              "pid=$!\n"
              "wid=$(timeout " << kStepSeconds << " xdotool search --sync --onlyvisible --name '^Quorvane 2.1 - ' | head -1)\n"
              "touch ready\n"
              "for i in $(seq 1 " << 10 * kStepSeconds << "); do [ -e menu-open ] && break; sleep 0.1; done\n"
              // The menu is up, with the keys, once the program has come to rest after the call.
              "'" BRELLIX_SOURCE_DIR "/tests/platform/await-idle' \"$wid\" " << kStepSeconds << "\n"
              "import -window root menu.png\n"
              // The tray menu: 正常模式, 贴纸模式, a separator, 退出.
              "xdotool key --delay 200 Down Down Down Return\n"
              "for i in $(seq 1 " << 10 * kStepSeconds << "); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
              "if kill -0 $pid 2>/dev/null; then kill $pid; echo still-running > status.txt; exit 1; fi\n"
              "wait $pid; echo \"exit=$?\" > status.txt\n";
    script.close();
    // No key repeats on the display (-r), however late the busy driver releases a key.
    const std::string command = "timeout " + std::to_string(kRunSeconds) + " xvfb-run -a -s '-screen 0 1280x800x24 -r' bash '" +
                                (dir / "drive.sh").string() + "' > '" + (dir / "xvfb.log").string() + "' 2>&1";
    int rc = -1;
    std::thread run([&] { rc = std::system(command.c_str()); });

    const bool registered = PumpUntil([&] { return !watcher.items.empty(); }, kStepSeconds);
    EXPECT_TRUE(registered) << ReadAll(dir / "err.txt");
    if (registered) {
        const std::string item = watcher.items.front();
        GVariant* title = CallSync(bus, item, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Title"));
        ASSERT_NE(title, nullptr);
        GVariant* value = nullptr;
        g_variant_get(title, "(v)", &value);
        EXPECT_STREQ(g_variant_get_string(value, nullptr), "方法改变未来,想法推动创造.");
        g_variant_unref(value);
        g_variant_unref(title);
        EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(dir / "ready"); }, kStepSeconds));
        // The desktop's right click on the indicator.
        GVariant* shown = CallSync(bus, item, "org.kde.StatusNotifierItem", "ContextMenu", g_variant_new("(ii)", 600, 400));
        EXPECT_NE(shown, nullptr);
        if (shown)
            g_variant_unref(shown);
        std::ofstream(dir / "menu-open") << "1";
    }
    // Serve the bus while the program ends (it takes its indicator off first).
    PumpUntil([&] { return std::filesystem::exists(dir / "status.txt"); }, kRunSeconds);
    run.join();
    EXPECT_EQ(rc, 0) << ReadAll(dir / "xvfb.log") << ReadAll(dir / "err.txt");
    EXPECT_EQ(ReadAll(dir / "status.txt"), "exit=0\n") << ReadAll(dir / "err.txt");

    g_bus_unown_name(owner);
    g_dbus_connection_unregister_object(bus, registration);
    g_dbus_node_info_unref(node);
    g_object_unref(bus);
}
