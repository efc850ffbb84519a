// Sanitized builds only: every program is linked with --wrap for AddressSanitizer's calls that
// register and unregister a compiled file's globals, and these wrappers leave out the records
// the undefined-behaviour checks keep for their reports.
//
// The compiler gives each of those checks a small record (where the check is, the types it
// names) and then treats the record as one more global of the file: a poisoned margin around it,
// one entry in the file's table for AddressSanitizer, registered one by one at every start. In a
// large test program they are more than nine globals in ten. Only the sanitizer's report code
// ever reads them, so no access of the program's can overrun one: registering them buys no
// check, it only costs the start. The program's own globals and string literals are registered
// as before, with their margins poisoned, so an overrun of any of them is still reported.
//
// The file is compiled without instrumentation: it runs in the first constructors of every
// compiled file, before anything else of the program.
#include <cstddef>
#include <cstdint>

namespace {

// One entry of a compiled file's table of globals, as the compiler lays it out for the runtime.
struct AsanGlobal {
    std::uintptr_t begin;
    std::uintptr_t size;
    std::uintptr_t sizeWithRedzone;
    const char* name;
    const char* moduleName;
    std::uintptr_t hasDynamicInit;
    void* location;
    std::uintptr_t odrIndicator;
};

// The compiler names a check's records ".Lubsan_data<n>" and ".Lubsan_type<n>"; no name of the
// program's can start so.
bool IsCheckRecord(const AsanGlobal& global)
{
    static constexpr char kPrefix[] = "*.Lubsan_";
    const char* name = global.name;
    if (!name)
        return false;
    for (std::size_t i = 0; i + 1 < sizeof kPrefix; ++i) {
        if (name[i] != kPrefix[i])
            return false;
    }
    return true;
}

// Calls `handle` once for each run of neighbouring entries that are not check records. The
// records and the program's globals come in long runs of their own (a few hundred runs in a
// test program's hundreds of thousands of entries), so the runtime is called a few hundred
// times, and the table is only read: the runtime keeps pointers to the entries it registers.
// The names lie elsewhere than the table, one per entry: each is fetched a few entries ahead
// so that the reads overlap instead of waiting for one another.
template <typename Handle> void ForEachRunOfProgramGlobals(AsanGlobal* globals, std::size_t count, Handle handle)
{
    constexpr std::size_t kAhead = 16;
    std::size_t runStart = count;  // none open
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(globals[i + kAhead].name);
        const bool program = !IsCheckRecord(globals[i]);
        if (program && runStart == count)
            runStart = i;
        if (!program && runStart != count) {
            handle(globals + runStart, i - runStart);
            runStart = count;
        }
    }
    if (runStart != count)
        handle(globals + runStart, count - runStart);
}

} // namespace

extern "C" {

void __real___asan_register_globals(AsanGlobal* globals, std::uintptr_t count);
void __real___asan_unregister_globals(AsanGlobal* globals, std::uintptr_t count);

void __wrap___asan_register_globals(AsanGlobal* globals, std::uintptr_t count)
{
    ForEachRunOfProgramGlobals(globals, count, __real___asan_register_globals);
}

void __wrap___asan_unregister_globals(AsanGlobal* globals, std::uintptr_t count)
{
    ForEachRunOfProgramGlobals(globals, count, __real___asan_unregister_globals);
}

} // extern "C"
