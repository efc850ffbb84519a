#pragma once
// Runs an outside tool with an argument vector (no shell) and collects what it prints.
#include <string>
#include <vector>

struct ToolResult {
    int exitCode = -1;  // -1 when the tool could not be started or did not exit normally
    std::string output; // standard output
    std::string errors; // standard error
};

// `input` is fed on standard input (empty: /dev/null).
ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = {});

// The scratch folder for test artefacts ($BRELLIX_TEST_OUT/<name>), created empty.
std::string ScratchFolder(const std::string& name);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
