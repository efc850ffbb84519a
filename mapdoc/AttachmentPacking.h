#pragma once
// A packed attachment (kind 16) travels in map files as a zip archive with the one
// entry "f16.dat" holding the attachment text's bytes.
#include <optional>
#include <string>
#include <string_view>

// The archive bytes; nullopt when the archive could not be made.
std::optional<std::string> PackAttachment(std::string_view text);
// The bytes of the entry "f16.dat" (name compared without regard to case); nullopt when
// the archive cannot be read or has no such entry.
std::optional<std::string> UnpackAttachment(std::string_view archive);
