#pragma once
// Fontconfig keeps its parsed configuration and caches for the life of the process, out of
// reach of any pointer the leak checker can see. Calls into fontconfig run inside this scope:
// in sanitizer builds what fontconfig allocates meanwhile is not reported as leaked, so a test
// program ends without a report to filter (filtering it costs every program a full read of the
// sanitizer library's debug information). Elsewhere the scope does nothing.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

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
};
