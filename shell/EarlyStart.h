#pragma once
// Start-up work that needs no window, begun first thing in main() on two threads of its own while
// the display library starts: the store is opened and checked once, as the application object's
// second step would (on a first start its tables and default rows are made then, too), and the
// fonts the first window draws with are loaded, with the sizes it measures its bars in. The application
// object takes the store's answer when it reaches that step, so a store that cannot be used is
// reported there, in the same words, exactly as without this.
#include "shell/ShellLibrary.h"
#include "store/StoreLock.h"

#include <future>
#include <optional>
#include <string>
#include <thread>

namespace shell {

// Makes ready the sizes of the fonts the first window measures its bars and lists with before it
// is shown. Safe on any thread; EarlyStart's font thread calls it after loading the fonts.
void PrepareFirstWindowFonts();

class EarlyStart {
public:
    // `commandLine` is this process's. A restarted instance leaves the store alone until its
    // predecessor has ended, so it checks the store at the usual step instead.
    explicit EarlyStart(const std::string& commandLine);
    ~EarlyStart();  // waits for the threads
    EarlyStart(const EarlyStart&) = delete;
    EarlyStart& operator=(const EarlyStart&) = delete;

    // The store check's answer (empty: usable; otherwise the cause), waiting for it; none when no
    // check was made here or it was already taken.
    std::optional<StoreCheck> TakeStoreProbe();
    // The store's lock as this start found it (taken before the check; not asked for by a
    // restarted instance, nor kept when another program holds it): handed to `lock`.
    void HandStoreLockTo(store::StoreLock& lock);
    // Once the check's answer was taken and the store found usable: hands the connection the
    // check opened to `library`, which then needs not open and key the store again.
    void HandStoreTo(ShellLibrary& library);

private:
    store::StoreLock m_lock;
    ShellLibrary m_checked;  // used by the thread until its answer is set
    bool m_answerTaken = false;
    std::future<StoreCheck> m_probe;
    std::thread m_storeThread;  // checks the store (and makes a new one's tables)
    std::thread m_fontThread;   // loads the fonts
};

} // namespace shell
