// Where the session bus is, told without connecting: an address set for the session or the bus
// socket in the runtime folder is known; otherwise only the helper program that looks for a bus
// can reach one, and without it nothing is to be found (so nothing is started to look).
#include "platform/backend/SessionBus.h"
#include "platform/backend/StatusNotifierTray.h"

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch folder holding: sock/bus (a listening socket), file/bus (a plain file), bin/ with
// an executable helper, plain/ with a helper that may not be run, and empty/.
class SessionBusFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("session-bus-" + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* folder : {"sock", "file", "bin", "plain", "empty"})
            fs::create_directories(root / folder);
        std::ofstream(root / "file" / "bus") << "not a socket";
        // The helper notes that it ran and finds no bus.
        std::ofstream(root / "bin" / "dbus-launch") << "#!/bin/sh\necho ran >> '" << (root / "ran.txt").string()
                                                    << "'\nexit 1\n";
        fs::permissions(root / "bin" / "dbus-launch", fs::perms::owner_all);
        std::ofstream(root / "plain" / "dbus-launch") << "#!/bin/sh\nexit 1\n";
        fs::permissions(root / "plain" / "dbus-launch", fs::perms::owner_read | fs::perms::owner_write);
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (root / "sock" / "bus").string();
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    void TearDown() override
    {
        close(listener);
        fs::remove_all(root);
    }
    std::string Folder(const char* name) const { return (root / name).string(); }

    fs::path root;
    int listener = -1;
};

TEST_F(SessionBusFolders, KnownReachableOrNotFromTheAddressTheRuntimeSocketAndTheHelper)
{
    struct Case {
        const char* what;
        std::string address, runtime, display, path;
        bool known, reachable;
    };
    const std::string bin = Folder("bin"), plain = Folder("plain"), empty = Folder("empty");
    const Case cases[] = {
        {"an address set", "unix:path=/nowhere", "", "", empty, true, true},
        {"an address and a helper", "unix:path=/nowhere", "", ":5", bin, true, true},
        {"the runtime folder's socket", "", Folder("sock"), "", empty, true, true},
        {"a plain file where the socket would be", "", Folder("file"), ":5", empty, false, false},
        {"a runtime folder without the socket", "", empty, ":5", empty, false, false},
        {"only the helper, on the search path", "", empty, ":5", empty + ":" + bin, false, true},
        {"the helper without an X display", "", empty, "", bin, false, false},
        {"a helper that may not be run", "", "", ":5", plain, false, false},
        {"nothing at all", "", "", ":5", empty, false, false},
        {"an empty search path", "", "", ":5", "", false, false},
    };
    for (const Case& c : cases) {
        auto text = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
        const gtkbackend::SessionBus bus =
            gtkbackend::SessionBus::From(text(c.address), text(c.runtime), text(c.display), c.path);
        EXPECT_EQ(bus.Known(), c.known) << c.what;
        EXPECT_EQ(bus.Reachable(), c.reachable) << c.what;
    }
}

// Sets environment variables for one case and puts the old values back.
class EnvironmentScope {
public:
    void Set(const char* name, const std::string& value)
    {
        Keep(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name)
    {
        Keep(name);
        unsetenv(name);
    }
    ~EnvironmentScope()
    {
        for (const auto& [name, value] : kept) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    void Keep(const char* name)
    {
        const char* value = std::getenv(name);
        kept.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> kept;
};

// The tray without a bus in the environment, on an X display: with no helper it starts nothing
// and is not available; with the helper on the search path it runs it (the helper may know the
// display's bus), and is not available when the helper finds none.
TEST_F(SessionBusFolders, TheTrayLooksForABusOnlyWhenOneCanBeFound)
{
    for (const bool helper : {false, true}) {
        SCOPED_TRACE(helper ? "helper on the search path" : "no helper");
        std::filesystem::remove(root / "ran.txt");
        EnvironmentScope environment;
        environment.Unset("DBUS_SESSION_BUS_ADDRESS");
        environment.Set("XDG_RUNTIME_DIR", Folder("empty"));
        environment.Set("PATH", helper ? Folder("bin") : Folder("empty"));
        environment.Set("DISPLAY", ":5");  // the helper looks for a bus of an X display
        // Where the bus library's own helper is installed a search is always possible (and would
        // start a real bus): only what is found is checked then.
        const bool installedHelper = std::filesystem::exists("/usr/bin/dbus-launch");
        EXPECT_EQ(gtkbackend::SessionBus::Find().Reachable(), helper || installedHelper);
        if (!helper && installedHelper)
            continue;
        gtkbackend::StatusNotifierTray tray;
        EXPECT_FALSE(tray.Available());
        EXPECT_EQ(std::filesystem::exists(root / "ran.txt"), helper);
    }
}

} // namespace
