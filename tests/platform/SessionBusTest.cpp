// Where the session bus is, told without connecting: an address set for the session or the bus
// socket in the runtime folder is known; otherwise only the helper program that looks for a bus
// can reach one, and without it nothing is to be found (so nothing is started to look).
#include "platform/backend/SessionBus.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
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
        std::ofstream(root / "bin" / "dbus-launch") << "#!/bin/sh\nexit 1\n";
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
        std::string address, runtime, path;
        bool known, reachable;
    };
    const std::string bin = Folder("bin"), plain = Folder("plain"), empty = Folder("empty");
    const Case cases[] = {
        {"an address set", "unix:path=/nowhere", "", empty, true, true},
        {"an address and a helper", "unix:path=/nowhere", "", bin, true, true},
        {"the runtime folder's socket", "", Folder("sock"), empty, true, true},
        {"a plain file where the socket would be", "", Folder("file"), empty, false, false},
        {"a runtime folder without the socket", "", empty, empty, false, false},
        {"only the helper, on the search path", "", empty, empty + ":" + bin, false, true},
        {"a helper that may not be run", "", "", plain, false, false},
        {"nothing at all", "", "", empty, false, false},
        {"an empty search path", "", "", "", false, false},
    };
    for (const Case& c : cases) {
        const gtkbackend::SessionBus bus = gtkbackend::SessionBus::From(
            c.address.empty() ? nullptr : c.address.c_str(), c.runtime.empty() ? nullptr : c.runtime.c_str(), c.path);
        EXPECT_EQ(bus.Known(), c.known) << c.what;
        EXPECT_EQ(bus.Reachable(), c.reachable) << c.what;
    }
}

} // namespace
