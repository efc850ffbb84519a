#pragma once
// The thread a picture pane loads its thumbnails on: one load at a time, asked to stop and
// waited for before the next one starts and when the pane goes. The load only reads the store
// and posts to the pane; it never waits for the pane's thread, so waiting for it cannot lock.
#include <atomic>
#include <functional>
#include <thread>

class PictureLoader {
public:
    PictureLoader() = default;
    ~PictureLoader() { Stop(); }
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // Runs `load` on a new thread, after stopping one that still runs.
    void Start(std::function<void()> load);
    // Asks a running load to stop and waits for it.
    void Stop();
    // Waits for a running load to end by itself.
    void Join();
    // True while a load runs and has not finished.
    bool Running() const { return m_thread.joinable() && !m_finished.load(); }
    // For the load: true once it has been asked to stop.
    bool StopAsked() const { return m_stop.load(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{true};
};
