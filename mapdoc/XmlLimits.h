#pragma once
// Bounds for XML text read from files, the store or the copy buffer, checked before the
// text reaches the parser, whose recursion a deeply nested document would exhaust.
#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxXmlBytes = size_t{256} << 20;
constexpr int kMaxXmlDepth = 2000;
// The deepest node below a central topic (depth 0) that a map may hold, by whatever way
// it comes in: the own format nests a node of depth d at element depth d + 3 (Map,
// NodeSet, the central topic), so every map the document holds can be read back.
constexpr int kMaxTreeDepth = kMaxXmlDepth - 3;
// Topic files spend two elements on each level (the topic and its list of subtopics).
constexpr int kMaxTopicXmlDepth = 2 * kMaxTreeDepth + 4;

// True when the text is no larger than maxBytes and no element lies deeper than maxDepth.
bool WithinXmlLimits(std::string_view text, size_t maxBytes = kMaxXmlBytes, int maxDepth = kMaxXmlDepth);

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by
// U+FFFD. The parser in UTF-8 mode steps over as many bytes as a lead byte announces,
// so a lead byte at the end of a value would take it past the text's terminating NUL.
std::string RepairUtf8(std::string_view text);
// The same appended to `out` (memory the caller has made ready for it).
void RepairUtf8(std::string_view text, std::string& out);
// The same for one piece of a longer text read a piece at a time, except for a sequence that the
// end of the piece cuts off and the next piece may complete: its bytes (at most three) are left
// out, and their number returned, to go before the next piece. The pieces so repaired one after
// the other, the last one whole (RepairUtf8), give what RepairUtf8 gives for the whole text.
size_t RepairUtf8Piece(std::string_view piece, std::string& out);
