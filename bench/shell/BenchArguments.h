#pragma once
// What the shell's stand-alone benchmarks read from their command line and the machine.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace shellbench {

// The number after "name=" among the arguments, or `fallback`.
inline int Argument(int argc, char** argv, const char* name, int fallback)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return std::atoi(argv[i] + length + 1);
    }
    return fallback;
}

// The text after "name=" among the arguments, or `fallback`.
inline std::string TextArgument(int argc, char** argv, const char* name, const std::string& fallback)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return argv[i] + length + 1;
    }
    return fallback;
}

// The load averages over one, five and fifteen minutes, as the system gives them.
inline std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace shellbench
