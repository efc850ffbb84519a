#pragma once
// Loading the fonts ahead of their first use.

namespace gdi {

// Loads what the first text drawn needs (fontconfig's configuration, the files of the faces the
// windows use, the code page 936 character tables) so that it is ready when the first window
// measures its text. Safe on any thread; a program calls it beside its start-up.
void PrepareFonts();

} // namespace gdi
