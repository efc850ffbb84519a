#pragma once
// Loading the fonts ahead of their first use.

namespace gdi {

// Loads what the first text drawn needs (fontconfig's configuration, the files of the faces the
// windows use, the code page 936 character tables) so that it is ready when the first window
// measures its text. Safe on any thread; a program calls it beside its start-up.
// Fontconfig's answers are kept in a small file beside the profile (FontMatchCache), so that a
// later start opens the same face files without starting fontconfig.
void PrepareFonts();

// True once this process asked fontconfig for a face (a face not remembered from an earlier
// start, or the remembered answers no longer valid).
bool FontconfigStarted();

} // namespace gdi
