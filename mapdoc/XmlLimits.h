#pragma once
// Bounds for XML text read from files, the store or the copy buffer, checked before the
// text reaches the parser, whose recursion a deeply nested document would exhaust.
#include <cstddef>
#include <string_view>

constexpr size_t kMaxXmlBytes = size_t{256} << 20;
constexpr int kMaxXmlDepth = 2000;

// True when the text is no larger than maxBytes and no element lies deeper than maxDepth.
bool WithinXmlLimits(std::string_view text, size_t maxBytes = kMaxXmlBytes, int maxDepth = kMaxXmlDepth);
