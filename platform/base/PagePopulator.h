#pragma once
// Fresh memory that is about to be filled, taken from the system by a few helper threads ahead of
// the thread that fills it. On a virtual machine a fresh page costs about as much as the work
// done in it, even in huge pages, and a few threads take pages faster than one: the filling
// thread then mostly finds its pages ready.
// The helpers are started once and wait for work between jobs: starting a thread maps its stack,
// and mapping memory waits for every thread that is taking pages of the process meanwhile.
#include <cstddef>
#include <memory>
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

    // Has the helpers take the pages of `ranges` 2 MB at a time, the ranges side by side as they
    // are to be filled (each from its start, at the pace of its length), beside the jobs of other
    // populators. Ranges too small together to gain by it are left alone, and so is everything
    // under the address sanitizer. Pages outside a range that share a page with it are taken too
    // (their contents stay as they are). Does nothing while an earlier job of this populator is
    // still going. The job ends when done, on Stop, and at the latest when the populator goes;
    // the ranges must stay mapped until then.
    void Start(const Ranges& ranges);
    // Ends the job and waits for the pieces the helpers are taking.
    void Stop();

    struct Job;

private:
    std::shared_ptr<Job> m_job;
};
