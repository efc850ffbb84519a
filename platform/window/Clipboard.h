#pragma once
// Text on the clipboard: a zero-terminated string of bytes in one block per format, as the
// controls and views copy and paste it. The clipboard itself (opening, emptying, the blocks of
// each format) is WinUser.h's.
#include "platform/base/WinTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace window {

// Puts `text` with a terminating zero on the clipboard this thread has open, as `format`. False,
// with nothing put, when no block could be made for it or the clipboard is not open.
bool PutClipboardText(UINT format, std::string_view text);
// The text held as `format` on the clipboard this thread has open, up to its first zero and never
// past its block; none when the clipboard holds no such format or is not open.
std::optional<std::string> ClipboardText(UINT format);

} // namespace window
