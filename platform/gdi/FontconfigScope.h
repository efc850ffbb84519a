#pragma once
// Fontconfig keeps its parsed configuration and caches for the life of the process, out of
// reach of any pointer the leak checker can see. The calls that load them run through
// Untracked(): in sanitizer builds what fontconfig allocates during such a call is not reported
// as leaked, so a test program ends without a report to filter (filtering it costs every
// program a full read of the sanitizer library's debug information). Every other fontconfig
// call is checked as usual, so a pattern or list the program forgets to destroy is reported.
// Elsewhere Untracked() only makes the call.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <utility>

class FontconfigScope {
public:
    FontconfigScope()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~FontconfigScope()
    {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    FontconfigScope(const FontconfigScope&) = delete;
    FontconfigScope& operator=(const FontconfigScope&) = delete;

    // Makes `call` (a call that loads what fontconfig keeps) with the leak checker off.
    template <class Call>
    static decltype(auto) Untracked(Call&& call)
    {
        const FontconfigScope scope;
        return std::forward<Call>(call)();
    }
};
