#pragma once
// Runs an outside tool through the shell for a test and gives what it wrote to its standard
// output; a tool that does not end with status 0 fails the test.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace platformtest {

inline std::string RunTool(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

} // namespace platformtest
