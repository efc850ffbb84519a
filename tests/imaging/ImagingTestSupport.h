#pragma once
// Helpers shared by the image library's tests: scratch folders, outside tools run
// with argument vectors, and small picture builders.
#include "imaging/CxImage.h"

#include <string>
#include <vector>

namespace imagingtest {

// A fresh folder for the running test under BRELLIX_TEST_OUT.
std::string ScratchFolder();

struct ToolResult {
    int exitCode = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};
// Runs a program found on PATH with the given arguments (no shell).
ToolResult RunTool(const std::vector<std::string>& argv);

std::vector<BYTE> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<BYTE>& bytes);

// An image whose every pixel differs: 24 bits, red = x * 7, green = y * 11, blue = x ^ y.
CxImage MakeRamp(DWORD width, DWORD height);

// What a reader of the picture sees as the opacity of a pixel: the alpha plane, the
// palette's alpha, or 0 for the transparent index or colour, else 255.
BYTE EffectiveAlpha(CxImage& image, LONG x, LONG y);

} // namespace imagingtest
