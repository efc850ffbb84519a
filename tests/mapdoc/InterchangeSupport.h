#pragma once
// Helpers of the interchange tests: running an outside program without a shell, a
// fresh scratch folder, and the small map the format examples use.
#include "mapdoc/CMapDocument.h"

#include <string>
#include <vector>

struct PeerResult {
    int exitCode = -1;  // -1 when the program could not be started or did not exit normally
    std::string output;
    std::string errors;
};

// Runs the program with the argument vector; standard input is empty.
PeerResult RunPeer(const std::vector<std::string>& argv);

// An empty folder under the tests' scratch folder, created.
std::string FreshFolder(const std::string& name);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// The map of the format examples: central topic A, right child B (with child E), left child F.
void BuildAbefMap(CMapDocument& doc);

// The code-page form of UTF-8 text and back.
CString G(const char* utf8);

// Tree nodes of the map without the two roots.
size_t TreeNodeCount(const CMapDocument& doc);
