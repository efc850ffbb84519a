#pragma once
// Fresh memory that is about to be filled, taken from the system on a few other threads ahead of
// the thread that fills it. On a virtual machine a fresh page costs about as much as the work
// done in it, even in huge pages, and a few threads take pages faster than one: the filling
// thread then mostly finds its pages ready.
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

class PagePopulator {
public:
    // Byte ranges (start, length).
    using Ranges = std::vector<std::pair<void*, std::size_t>>;

    PagePopulator() = default;
    ~PagePopulator() { Stop(); }
    PagePopulator(PagePopulator&&) noexcept = default;
    PagePopulator& operator=(PagePopulator&& other) noexcept;
    PagePopulator(const PagePopulator&) = delete;
    PagePopulator& operator=(const PagePopulator&) = delete;

    // Starts taking the pages of `ranges` 2 MB at a time, the ranges side by side as they are to be
    // filled (each from its start, at the pace of its length); ranges too small together to gain
    // by it are left alone, and so is everything under the address sanitizer. Pages outside a
    // range that share a page with it are taken too (their contents stay as they are). Does
    // nothing while an earlier start is still going. The threads end when done, on Stop, and at
    // the latest when the populator goes; the ranges must stay mapped until then.
    void Start(const Ranges& ranges);
    // Stops the threads and waits for them.
    void Stop();

private:
    struct Work {
        std::vector<std::pair<char*, std::size_t>> pieces;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
    };

    std::shared_ptr<Work> m_work;
    std::vector<std::thread> m_threads;
};
