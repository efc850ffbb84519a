#pragma once
// Functions of a shared library opened while the program runs (dlopen) rather than linked, found
// by name.
#include <dlfcn.h>

namespace librarysymbols {

// Sets `function` to the library's function called `name`; false (and null) when it has none.
template <typename Function> bool LookUp(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace librarysymbols
