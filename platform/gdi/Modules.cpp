/*
 * Resolves library and function names against a fixed in-process table instead of loading any
 * code. A module handle is the address of that module's entry in kModules: LoadLibrary hands the
 * address out, and FreeLibrary and GetProcAddress accept a handle only when Find matches it back
 * to an entry. Nothing is counted or released, so FreeLibrary only reports whether a handle
 * belongs to the table.
 */
#include "platform/gdi/Modules.h"

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

struct Export {
    const char* name;
    FARPROC function;
};

struct Module {
    const char* name;
    const Export* exports;
    std::size_t count;
};

const Export kImageExports[] = {
    {"GradientFill", reinterpret_cast<FARPROC>(&GradientFill)},
    {"TransparentBlt", reinterpret_cast<FARPROC>(&TransparentBlt)},
    {"AlphaBlend", reinterpret_cast<FARPROC>(&AlphaBlend)},
};

const Module kModules[] = {
    {"msimg32.dll", kImageExports, sizeof kImageExports / sizeof kImageExports[0]},
};

std::string Lower(const char* text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const Module* Find(HMODULE module)
{
    for (const Module& m : kModules) {
        if (reinterpret_cast<HMODULE>(const_cast<Module*>(&m)) == module)
            return &m;
    }
    return nullptr;
}

} // namespace

HMODULE LoadLibrary(LPCSTR name)
{
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Example: "C:\Windows\MSIMG32" is lowered, loses everything up to the last slash and, having
    // no dot, gains ".dll", giving "msimg32.dll", which matches the table.
    std::string file = Lower(name);
    const std::size_t slash = file.find_last_of("\\/");
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    if (file.find('.') == std::string::npos)
        file += ".dll";
    for (const Module& m : kModules) {
        if (file == m.name)
            return reinterpret_cast<HMODULE>(const_cast<Module*>(&m));
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    return Find(module) ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    const Module* m = Find(module);
    if (!m || !name) {
        // An unknown handle reports ERROR_INVALID_HANDLE; a null name with a known handle reports
        // ERROR_INVALID_PARAMETER.
        SetLastError(m ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    for (std::size_t i = 0; i < m->count; ++i) {
        // Function names are compared with case, unlike library names.
        if (std::strcmp(m->exports[i].name, name) == 0)
            return m->exports[i].function;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
