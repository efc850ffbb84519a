// The desktop tray over D-Bus. Runs on a session bus of its own (dbus-run-session), where the
// test plays the desktop: a StatusNotifierWatcher and a notification server, each on a
// connection of its own as if they were other programs. Everything is served on this thread's
// main context, which the test iterates while it waits.
#include "WindowTestSupport.h"

#include "platform/backend/StatusNotifierTray.h"
#include "platform/base/CodePage.h"
#include "platform/controls/Icons.h"
#include "platform/shell/TrayIcon.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <gio/gio.h>
#include <memory>
#include <set>
#include <thread>

namespace {

// Sent as uCallbackMessage in Data(); the click test counts only messages with this id on the
// icon's window, and each must carry kIconId as its wParam.
constexpr UINT kCallback = 0x800A;
constexpr UINT kIconId = 238;

// Converts a UTF-8 literal to GBK, because the tests put GBK into the NOTIFYICONDATA text fields
// and then expect the same text back as UTF-8 on the bus.
std::string G(std::string_view utf8) { return codepage::Utf8ToGbk(utf8); }

// Deleter for Variant, which holds one reference and drops it with g_variant_unref; a null Variant
// calls nothing, so a failed call can return Variant(nullptr).
struct VariantFree {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantFree>;

// Opens a new connection of its own to the session bus instead of the shared one, so each fake
// service gets its own unique name, as another program would; the flags authenticate and register
// with the bus daemon.
GDBusConnection* Connect()
{
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // EXPECT rather than ASSERT, so without a session bus the test goes on and fails at later
    // checks.
    EXPECT_NE(address, nullptr) << "the test needs a session bus (dbus-run-session)";
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    // Keeps the process alive when this connection closes, which FakeService's destructor does on
    // purpose to make a service vanish.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

// How long a call on the bus may go unanswered before the test takes it for a hang.
constexpr int kCallGuardMs = 120000;

// Runs the main context (and the window messages) until `done` holds; false when it does not
// within two minutes, a limit that only guards against a hang (a loaded machine's bus may
// answer late).
bool PumpUntil(const std::function<bool()>& done, headless::HeadlessBackend* windows = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Dispatches everything pending without blocking (FALSE), so bus replies and signals are
        // handled before `done` is checked again.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // The tray delivers clicks and TaskbarCreated as window messages, so tests that wait for
        // those must pass the backend.
        if (windows)
            windows->RunUntilIdle();
        // The sleep happens only while still waiting; it keeps the loop from spinning hard against
        // the bus daemon.
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the main context and the window messages for a while, for what may or may not arrive.
void Settle(headless::HeadlessBackend* windows = nullptr)
{
    // The condition turns true after 150 ms, so PumpUntil keeps pumping the whole time, and late
    // or unwanted messages get a chance to show up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, windows);
}

// A method call answered while the main context runs; null when it failed.
Variant Call(GDBusConnection* connection, const std::string& destination, const char* path, const char* interface,
             const char* method, GVariant* parameters)
{
    // Lives on this frame; the completion callback fills it in, and the PumpUntil below keeps this
    // frame alive until it has.
    struct Pending {
        bool done = false;
        GVariant* reply = nullptr;
    } pending;
    g_dbus_connection_call(
        connection, destination.c_str(), path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallGuardMs,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            // The error is discarded: a failed call leaves reply null, which the caller sees as a
            // null Variant.
            p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            p->done = true;
        },
        &pending);
    // The reply's reference passes to the returned Variant; it stays null on failure or timeout.
    EXPECT_TRUE(PumpUntil([&] { return pending.done; }));
    return Variant(pending.reply);
}

// Reads one property through org.freedesktop.DBus.Properties.Get and unwraps the (v) tuple, so the
// result is the bare value with its own reference; it is null once the item's name is gone, as the
// deletion test relies on.
Variant ItemProperty(GDBusConnection* connection, const std::string& item, const char* name)
{
    Variant reply = Call(connection, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    return Variant(value);
}

// Asks the bus daemon whether any connection owns `name`; a failed call also counts as FALSE.
bool NameHasOwner(GDBusConnection* connection, const std::string& name)
{
    Variant reply = Call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", name.c_str()));
    gboolean owned = FALSE;
    if (reply)
        g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

// Another program on the bus: owns a name and serves one object whose calls it records.
class FakeService {
public:
    // One recorded call: the method name and a reference to its arguments, kept so a test can
    // decode them later.
    struct Received {
        std::string method;
        Variant parameters;
    };
    using Answer = std::function<GVariant*(const std::string& method)>;

    // The object is registered before the name is requested, so any call that arrives once the
    // name is owned finds it; only the XML's first interface is served.
    FakeService(const char* name, const char* path, const char* xml, Answer answerWith)
        : connection(Connect()), answer(std::move(answerWith))
    {
        m_node = g_dbus_node_info_new_for_xml(xml, nullptr);
        // Only method calls are handled (no property getters or setters); `this` is the user data,
        // so the object must stay at its address, which is why copying is deleted and instances
        // live in unique_ptr.
        static const GDBusInterfaceVTable vtable = {&FakeService::OnMethod, nullptr, nullptr, {}};
        m_registration =
            g_dbus_connection_register_object(connection, path, m_node->interfaces[0], &vtable, this, nullptr, nullptr);
        // A blocking call that needs no main-context pumping; only success is checked, not the
        // ownership code in the reply.
        Variant reply(g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kCallGuardMs, nullptr, nullptr));
        EXPECT_TRUE(reply) << name;
    }
    // Closing the connection makes the bus drop the service's name; the "watcher comes back" test
    // uses this to play a panel that exits. The node info is freed last, after the registration
    // that used its interface is gone.
    ~FakeService()
    {
        g_dbus_connection_unregister_object(connection, m_registration);
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_dbus_node_info_unref(m_node);
    }
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // The pointers point into `received` and stop being valid when it grows, so take them again
    // after any pumping instead of keeping them.
    std::vector<const Received*> CallsOf(const std::string& method) const
    {
        std::vector<const Received*> found;
        for (const Received& r : received)
            if (r.method == method)
                found.push_back(&r);
        return found;
    }

private:
    static void OnMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<FakeService*>(data);
        // The call is recorded before the reply is built, so an Answer can read its own arguments
        // from received.back(), as the notification server does.
        self->received.push_back({method, Variant(g_variant_ref(parameters))});
        // A null answer replies with an empty message.
        g_dbus_method_invocation_return_value(invocation, self->answer ? self->answer(method) : nullptr);
    }

    GDBusNodeInfo* m_node = nullptr;
    unsigned m_registration = 0;

public:
    GDBusConnection* connection;
    Answer answer;  // the reply's value (null: none)
    std::vector<Received> received;
};

// The watcher takes registrations and nothing else: no properties and no signals.
constexpr const char* kWatcherXml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
</interface></node>)";

// Notify's arguments follow the desktop notification spec: app name, replaces id, icon, summary,
// body, actions, hints, expire timeout; it returns the notification id.
constexpr const char* kNotificationsXml = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>)";

// Replies to every call with no value, which is enough to acknowledge a registration.
std::unique_ptr<FakeService> StartWatcher()
{
    return std::make_unique<FakeService>("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml,
                                         [](const std::string&) -> GVariant* { return nullptr; });
}

// Hands out ids from 41 on; a notification that replaces another keeps its id.
std::unique_ptr<FakeService> StartNotificationServer()
{
    // The counter is shared so copies of the lambda all see one count; starting at 40 makes the
    // first new id 41.
    auto next = std::make_shared<guint32>(40);
    auto server = std::make_unique<FakeService>(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications", kNotificationsXml, nullptr);
    // The raw pointer is safe to capture because the lambda is stored inside this same server and
    // dies with it.
    FakeService* self = server.get();
    server->answer = [next, self](const std::string& method) -> GVariant* {
        if (method != "Notify")
            return nullptr;
        guint32 replaces = 0;
        // Only replaces_id is read (the nullptrs skip the other arguments). Trace: first Notify,
        // replaces 0 gives ++40 = 41; a Notify that replaces 41 gets 41 back; the next fresh one
        // gets 42.
        g_variant_get(self->received.back().parameters.get(), "(&su&s&s&s@as@a{sv}i)", nullptr, &replaces, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr);
        return g_variant_new("(u)", replaces ? replaces : ++*next);
    };
    return server;
}

std::string StringOf(GVariant* value)
{
    return value ? g_variant_get_string(value, nullptr) : "<none>";
}

class StatusNotifierTray : public windowtest::WindowTest {
protected:
    // The tray recorder is reset before the backend is installed, so every test starts with no
    // icons. Resource 9001 is 2×2 and 9002 is 1×1; pixels are 0xAARRGGBB, as the byte checks in
    // the first test show.
    void SetUp() override
    {
        WindowTest::SetUp();
        shell::ResetTrayRecorder();
        tray = gtkbackend::StatusNotifierTray::Install();
        RegisterIconResource(9001, 2, 2, {0xFF112233, 0x80445566, 0x00000000, 0xFFFFFFFF});
        RegisterIconResource(9002, 1, 1, {0xFFABCDEF});
    }
    void TearDown() override
    {
        // The tray is destroyed before the recorder is reset and the window test is torn down.
        tray.reset();
        PumpUntil([] { return true; });
        shell::ResetTrayRecorder();
        WindowTest::TearDown();
    }

    // Fills in the message, icon and tip for kIconId; LoadImage with size 0,0 keeps the icon's own
    // size, so the pixmap comes out 2×2.
    NOTIFYICONDATA Data(HWND hwnd, const std::string& tip) const
    {
        NOTIFYICONDATA data;
        data.hWnd = hwnd;
        data.uID = kIconId;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kCallback;
        data.hIcon = static_cast<HICON>(LoadImage(nullptr, MAKEINTRESOURCE(9001), IMAGE_ICON, 0, 0, 0));  // at its own size
        // At most sizeof szTip − 1 bytes are copied, so a long tip is cut, possibly in the middle
        // of a two-byte GBK character; the first test depends on that.
        std::strncpy(data.szTip, tip.c_str(), sizeof data.szTip - 1);
        return data;
    }

    // Adds the icon and waits for the watcher to hear of it; returns the item's bus name.
    std::string AddAndRegister(FakeService& watcher, NOTIFYICONDATA& data)
    {
        // Counting calls before the add means a later registration from the same watcher (a re-add
        // after delete) still counts as new.
        const std::size_t before = watcher.CallsOf("RegisterStatusNotifierItem").size();
        EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
        EXPECT_TRUE(PumpUntil([&] { return watcher.CallsOf("RegisterStatusNotifierItem").size() > before; }));
        const auto calls = watcher.CallsOf("RegisterStatusNotifierItem");
        // Empty on timeout; callers ASSERT a non-empty name.
        if (calls.size() <= before)
            return {};
        const char* service = nullptr;
        // "&s" borrows from the stored arguments; the string is copied when it becomes the
        // returned std::string.
        g_variant_get(calls.back()->parameters.get(), "(&s)", &service);
        return service;
    }

    // The tray sends this registered message when a watcher appears, as a request for programs to
    // add their icons again.
    UINT TaskbarCreated() const { return RegisterWindowMessage("TaskbarCreated"); }

    std::unique_ptr<gtkbackend::StatusNotifierTray> tray;
};

} // namespace

TEST_F(StatusNotifierTray, AddedIconIsAnIndicatorWhosePropertiesReadBack)
{
    auto watcher = StartWatcher();
    HWND hwnd = TopLevel();
    std::string tip = "ab";
    // 16 × 4 characters of 2 GBK bytes each, plus "ab", make 130 bytes, more than szTip can hold.
    for (int i = 0; i < 16; ++i)
        tip += G("思维导图");
    NOTIFYICONDATA data = Data(hwnd, tip);  // the field ends inside a character
    const std::string item = AddAndRegister(*watcher, data);
    ASSERT_FALSE(item.empty());
    EXPECT_EQ(item, tray->BusNameOf(hwnd, kIconId));
    EXPECT_EQ(item.rfind("org.kde.StatusNotifierItem-", 0), 0u);

    // Of the 127 bytes copied, "ab" plus 62 characters fill 126; the 127th is a lone lead byte,
    // which the tray drops, so the title is the first 126 bytes.
    const std::string title = codepage::GbkToUtf8(tip.substr(0, 126));  // "ab" and 62 whole characters
    EXPECT_EQ(StringOf(ItemProperty(watcher->connection, item, "Title").get()), title);
    Variant toolTip = ItemProperty(watcher->connection, item, "ToolTip");
    ASSERT_TRUE(toolTip);
    const char* tipTitle = nullptr;
    const char* tipText = nullptr;
    // ToolTip is (icon name, pixmaps, title, text): the tip becomes the title and the text stays
    // empty.
    g_variant_get(toolTip.get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &tipTitle, &tipText);
    EXPECT_EQ(std::string(tipTitle), title);
    EXPECT_EQ(std::string(tipText), "");
    EXPECT_EQ(StringOf(ItemProperty(watcher->connection, item, "Category").get()), "ApplicationStatus");
    EXPECT_EQ(StringOf(ItemProperty(watcher->connection, item, "Status").get()), "Active");
    EXPECT_FALSE(StringOf(ItemProperty(watcher->connection, item, "Id").get()).empty());
    Variant isMenu = ItemProperty(watcher->connection, item, "ItemIsMenu");
    ASSERT_TRUE(isMenu);
    EXPECT_FALSE(g_variant_get_boolean(isMenu.get()));

    // One pixmap, ARGB32 in network byte order, alpha not premultiplied.
    Variant pixmaps = ItemProperty(watcher->connection, item, "IconPixmap");
    ASSERT_TRUE(pixmaps);
    ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
    Variant pixmap(g_variant_get_child_value(pixmaps.get(), 0));
    gint32 width = 0;
    gint32 height = 0;
    GVariant* bytes = nullptr;
    g_variant_get(pixmap.get(), "(ii@ay)", &width, &height, &bytes);
    Variant ownedBytes(bytes);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    gsize count = 0;
    const auto* raw = static_cast<const guint8*>(g_variant_get_fixed_array(bytes, &count, 1));
    const std::vector<guint8> expected = {0xFF, 0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66,
                                          0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    // 0xFF112233 becomes FF 11 22 33, alpha first in big-endian order; the half-transparent
    // 0x80445566 keeps 44 55 66 unscaled, which shows it is not premultiplied.
    EXPECT_EQ(std::vector<guint8>(raw, raw + count), expected);

    // A panel reads everything at once.
    Variant all = Call(watcher->connection, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "GetAll",
                       g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    ASSERT_TRUE(all);
    Variant dictionary(g_variant_get_child_value(all.get(), 0));
    // Each property that Get answers must also appear in the GetAll dictionary.
    for (const char* name : {"Category", "Id", "Title", "Status", "IconPixmap", "ToolTip", "ItemIsMenu"}) {
        Variant value(g_variant_lookup_value(dictionary.get(), name, nullptr));
        EXPECT_TRUE(value) << name;
    }
}

TEST_F(StatusNotifierTray, ClicksOnTheIndicatorReachTheIconsWindow)
{
    auto watcher = StartWatcher();
    HWND hwnd = TopLevel();
    NOTIFYICONDATA data = Data(hwnd, "Brellix");
    const std::string item = AddAndRegister(*watcher, data);
    ASSERT_FALSE(item.empty());
    struct Case {
        const char* method;
        GVariant* (*parameters)();
        std::vector<LPARAM> mouse;
    };
    // A function per case builds the arguments because Call consumes a new floating variant each
    // time. Activate gives button-up and then double-click, ContextMenu gives right-up,
    // SecondaryActivate gives middle-up, and Scroll gives nothing.
    const Case cases[] = {
        {"Activate", [] { return g_variant_new("(ii)", 10, 20); }, {WM_LBUTTONUP, WM_LBUTTONDBLCLK}},
        {"ContextMenu", [] { return g_variant_new("(ii)", 630, 470); }, {WM_RBUTTONUP}},
        {"SecondaryActivate", [] { return g_variant_new("(ii)", 10, 20); }, {WM_MBUTTONUP}},
        {"Scroll", [] { return g_variant_new("(is)", 120, "vertical"); }, {}},
    };
    for (const Case& c : cases) {
        // The cursor is moved away first, so a ContextMenu that moves it to (630, 470) can be
        // seen.
        SetCursorPos(1, 1);
        windowtest::Log().clear();
        Variant reply = Call(watcher->connection, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", c.method,
                             c.parameters());
        EXPECT_TRUE(reply) << c.method;
        // The messages the call brings, then a while for any it should not bring.
        EXPECT_TRUE(PumpUntil([&] { return Only({kCallback}, hwnd).size() >= c.mouse.size(); }, &backend))
            << c.method;
        Settle(&backend);
        std::vector<LPARAM> mouse;
        for (const windowtest::Entry& e : Only({kCallback}, hwnd)) {
            EXPECT_EQ(e.wParam, kIconId);
            mouse.push_back(e.lParam);
        }
        EXPECT_EQ(mouse, c.mouse) << c.method;
        POINT cursor{};
        GetCursorPos(&cursor);
        if (std::string(c.method) == "ContextMenu") {  // the menu opens where the desktop was clicked
            EXPECT_EQ(std::make_pair(cursor.x, cursor.y), std::make_pair(LONG{630}, LONG{470}));
        }
    }
    // A desktop that does not know where it was clicked leaves the cursor alone.
    SetCursorPos(5, 6);
    Call(watcher->connection, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu",
         g_variant_new("(ii)", 0, 0));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(std::make_pair(cursor.x, cursor.y), std::make_pair(LONG{5}, LONG{6}));
}

TEST_F(StatusNotifierTray, ChangesAreAnnouncedAndDeletingTakesTheIndicatorOff)
{
    auto watcher = StartWatcher();
    HWND hwnd = TopLevel();
    NOTIFYICONDATA data = Data(hwnd, "first");
    const std::string item = AddAndRegister(*watcher, data);
    ASSERT_FALSE(item.empty());
    std::vector<std::string> signals;
    // Listens on the watcher's connection for any sender's StatusNotifierItem signals at the item
    // path and keeps only the signal names.
    const guint subscription = g_dbus_connection_signal_subscribe(
        watcher->connection, nullptr, "org.kde.StatusNotifierItem", nullptr, "/StatusNotifierItem", nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*, gpointer out) {
            static_cast<std::vector<std::string>*>(out)->push_back(name);
        },
        &signals, nullptr);
    // The match rule is in place once the bus has answered a later call.
    Call(watcher->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr);

    // Only NIF_TIP is set, so a tip change gives exactly NewTitle and then NewToolTip; the title
    // comes back converted to UTF-8.
    data.uFlags = NIF_TIP;
    std::strcpy(data.szTip, G("新的提示").c_str());
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    ASSERT_TRUE(PumpUntil([&] { return signals.size() >= 2; }));
    EXPECT_EQ(signals, (std::vector<std::string>{"NewTitle", "NewToolTip"}));
    EXPECT_EQ(StringOf(ItemProperty(watcher->connection, item, "Title").get()), "新的提示");

    signals.clear();
    // Only NIF_ICON is set, so NewIcon comes alone; 9002's single pixel 0xFFABCDEF prints as its
    // four bytes.
    data.uFlags = NIF_ICON;
    data.hIcon = static_cast<HICON>(LoadImage(nullptr, MAKEINTRESOURCE(9002), IMAGE_ICON, 0, 0, 0));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    ASSERT_TRUE(PumpUntil([&] { return !signals.empty(); }));
    EXPECT_EQ(signals, (std::vector<std::string>{"NewIcon"}));
    Variant pixmaps = ItemProperty(watcher->connection, item, "IconPixmap");
    ASSERT_TRUE(pixmaps);
    gchar* printed = g_variant_print(pixmaps.get(), FALSE);
    EXPECT_EQ(std::string(printed), "[(1, 1, [0xff, 0xab, 0xcd, 0xef])]");
    g_free(printed);
    g_dbus_connection_signal_unsubscribe(watcher->connection, subscription);

    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
    // Deleting releases the item's bus name, so a property read afterwards fails and ItemProperty
    // returns null.
    EXPECT_TRUE(PumpUntil([&] { return !NameHasOwner(watcher->connection, item); }));
    EXPECT_FALSE(ItemProperty(watcher->connection, item, "Title"));
    EXPECT_TRUE(tray->BusNameOf(hwnd, kIconId).empty());

    // Added again, it is a new indicator.
    data = Data(hwnd, "again");
    // A fresh registration with a different name shows that a deleted icon's name is not reused.
    const std::string again = AddAndRegister(*watcher, data);
    EXPECT_FALSE(again.empty());
    EXPECT_NE(again, item);
}

TEST_F(StatusNotifierTray, BalloonsBecomeDesktopNotifications)
{
    auto watcher = StartWatcher();
    auto notifications = StartNotificationServer();
    HWND hwnd = TopLevel();
    NOTIFYICONDATA data = Data(hwnd, "tip");
    // NIF_INFO on the add itself shows a balloon, so the first Notify comes from NIM_ADD.
    data.uFlags |= NIF_INFO;
    std::strcpy(data.szInfo, G("方法改变未来,想法推动创造.").c_str());
    // The markup-like title must reach the server as the summary exactly as written, with no
    // escaping.
    std::strcpy(data.szInfoTitle, G("提示 & <b>").c_str());
    data.uTimeout = 10000;
    data.dwInfoFlags = NIIF_INFO;
    ASSERT_FALSE(AddAndRegister(*watcher, data).empty());
    ASSERT_TRUE(PumpUntil([&] { return notifications->CallsOf("Notify").size() == 1; }));
    struct Notice {
        std::string application, icon, summary, body;
        guint32 replaces = 0;
        gint32 timeout = 0;
    };
    // Decodes the index-th Notify call; the "&s" strings are borrowed and copied into Notice at
    // once.
    auto notice = [&](std::size_t index) {
        Notice n;
        const char *application, *icon, *summary, *body;
        g_variant_get(notifications->CallsOf("Notify")[index]->parameters.get(), "(&su&s&s&s@as@a{sv}i)", &application,
                      &n.replaces, &icon, &summary, &body, nullptr, nullptr, &n.timeout);
        n.application = application;
        n.icon = icon;
        n.summary = summary;
        n.body = body;
        return n;
    };
    Notice first = notice(0);
    EXPECT_EQ(first.summary, "提示 & <b>");
    EXPECT_EQ(first.body, "方法改变未来,想法推动创造.");
    EXPECT_EQ(first.icon, "dialog-information");
    EXPECT_EQ(first.timeout, 10000);
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_FALSE(first.application.empty());

    // The next balloon of the icon replaces the one the server gave id 41.
    ASSERT_TRUE(PumpUntil([&] { return tray->BalloonOf(hwnd, kIconId) == 41; }));
    data.uFlags = NIF_INFO;
    std::strcpy(data.szInfo, "second");
    data.szInfoTitle[0] = '\0';
    // A zero timeout goes out as −1, the server's own default; NIIF_WARNING selects
    // "dialog-warning".
    data.uTimeout = 0;
    data.dwInfoFlags = NIIF_WARNING;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    ASSERT_TRUE(PumpUntil([&] { return notifications->CallsOf("Notify").size() == 2; }));
    Notice second = notice(1);
    EXPECT_EQ(second.replaces, 41u);
    EXPECT_EQ(second.body, "second");
    EXPECT_EQ(second.icon, "dialog-warning");
    EXPECT_EQ(second.timeout, -1);  // the server's own

    // Changes without a balloon show none; an empty balloon takes the shown one down.
    data.uFlags = NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    data.uFlags = NIF_INFO;
    data.szInfo[0] = '\0';
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    ASSERT_TRUE(PumpUntil([&] { return !notifications->CallsOf("CloseNotification").empty(); }));
    Settle();  // the second balloon's id may come back only now: it is taken down as well
    auto closedIds = [&] {
        std::set<guint32> ids;
        for (const auto* call : notifications->CallsOf("CloseNotification")) {
            guint32 id = 0;
            g_variant_get(call->parameters.get(), "(u)", &id);
            ids.insert(id);
        }
        return ids;
    };
    // Only 41 was ever shown (the second Notify replaced it), so it is the only id closed.
    EXPECT_EQ(closedIds(), std::set<guint32>{41});
    EXPECT_EQ(notifications->CallsOf("Notify").size(), 2u);


    // Deleting the icon takes its balloon with it.
    data.uFlags = NIF_INFO;
    std::strcpy(data.szInfo, "third");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    // After the close, the third balloon is a fresh notification: replaces is 0 and the server
    // hands out 42.
    ASSERT_TRUE(PumpUntil([&] { return notifications->CallsOf("Notify").size() == 3; }));
    ASSERT_TRUE(PumpUntil([&] { return tray->BalloonOf(hwnd, kIconId) == 42; }));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
    // Deleting the icon closes its notification 42 as well.
    ASSERT_TRUE(PumpUntil([&] { return closedIds().count(42) == 1; }));
    EXPECT_EQ(notice(2).replaces, 0u);  // the last one was taken down
    EXPECT_EQ(closedIds(), (std::set<guint32>{41, 42}));
}

TEST_F(StatusNotifierTray, WithoutAWatcherAddFailsUntilOneAppearsAndAsksForTheIcons)
{
    HWND hidden = TopLevel(windowtest::kPlainClass, WS_POPUP);  // the tray's own hidden window
    NOTIFYICONDATA data = Data(hidden, "tip");
    // With no watcher, Available is false, the add fails, nothing is recorded, and no
    // TaskbarCreated is sent.
    EXPECT_FALSE(tray->Available());
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_TRUE(shell::TrayIcons().empty());
    Settle(&backend);
    EXPECT_TRUE(Only({TaskbarCreated()}).empty());

    auto watcher = StartWatcher();
    // Starting the watcher makes the tray send TaskbarCreated to the hidden window, after which
    // adding works.
    ASSERT_TRUE(PumpUntil([&] { return !Only({TaskbarCreated()}, hidden).empty(); }, &backend));
    EXPECT_TRUE(tray->Available());
    EXPECT_FALSE(AddAndRegister(*watcher, data).empty());
    ASSERT_EQ(shell::TrayIcons().size(), 1u);
}

TEST_F(StatusNotifierTray, AWatcherThatComesBackAsksForTheIconsAgain)
{
    HWND hwnd = TopLevel();
    auto watcher = StartWatcher();
    NOTIFYICONDATA data = Data(hwnd, "tip");
    ASSERT_FALSE(AddAndRegister(*watcher, data).empty());
    Settle(&backend);
    EXPECT_TRUE(Only({TaskbarCreated()}).empty());  // the first watcher was there all along

    watcher.reset();  // the panel ends: its icons go with it
    // The tray drops every icon once the watcher's name leaves the bus, and the icon has no bus
    // name any more.
    ASSERT_TRUE(PumpUntil([] { return shell::TrayIcons().empty(); }));
    EXPECT_TRUE(tray->BusNameOf(hwnd, kIconId).empty());

    watcher = StartWatcher();
    // A new watcher brings TaskbarCreated to the program's window; re-adding the same data then
    // registers again.
    ASSERT_TRUE(PumpUntil([&] { return !Only({TaskbarCreated()}, hwnd).empty(); }, &backend));
    EXPECT_FALSE(AddAndRegister(*watcher, data).empty());  // the program's re-add succeeds
}
