#pragma once
// Dialog templates laid out in memory as the platform publishes them: a DLGTEMPLATE header,
// then the menu, class and title arrays, the font when DS_SETFONT is set, and one
// DLGITEMTEMPLATE per control, each on a 4-byte boundary and followed by its class, title and
// creation data. The reader turns such bytes into the template records the dialog manager
// builds windows from, so code-written records and in-memory templates share one path.
#include "platform/controls/Dialogs.h"

#include <cstddef>
#include <optional>

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;  // number of controls
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "packed as the published layout");

using LPDLGTEMPLATE = DLGTEMPLATE*;
using LPCDLGTEMPLATE = const DLGTEMPLATE*;
using LPDLGITEMTEMPLATE = DLGITEMTEMPLATE*;

namespace dialogs {

// Reads a template of `size` bytes starting at `bytes` (which, as the platform requires, is
// 4-byte aligned; alignment is counted from it). Nothing outside the buffer is read. A
// truncated or malformed template gives nothing: a string or ordinal cut off by the end, an
// unknown class atom, a class given as an ordinal for the dialog itself, a creation-data size
// that runs past the end, an extended (DLGTEMPLATEEX) header, which this reader does not know.
std::optional<DialogTemplate> ReadTemplate(const void* bytes, std::size_t size);

// How many bytes from `memory` to the end of the global memory block that holds it (0 when it
// lies in no block): the bound of a template handed over without its size.
std::size_t BytesInGlobalBlock(const void* memory);

} // namespace dialogs
