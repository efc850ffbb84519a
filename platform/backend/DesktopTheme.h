#pragma once
// The GTK theme of the program's windows. Every pixel of the program's own windows is drawn by the
// program, so GTK starts with an empty style sheet instead of parsing the desktop's theme (a good
// part of a start); the desktop's theme is added when GTK draws something of its own, a file or
// print dialog, and stays from then on, following the desktop when its theme changes.
//
// Only on X11 with the desktop's decorations: on Wayland (or with GTK_CSD) GTK draws the windows'
// title bars itself, from the theme, so the theme is loaded at start as usual. A theme the user
// names in GTK_THEME is always used as it is.

namespace gtkbackend {

class DesktopTheme {
public:
    // Before gtk_init and before any thread starts (it sets GTK_THEME for this process alone):
    // registers the empty theme and tells GTK to start with it, where that is safe. True when it did.
    static bool StartPlain();

    // Whether StartPlain would start GTK with the empty theme in this environment: no theme named
    // by the user and GTK not drawing title bars of its own.
    static bool CanStartPlain();

    // After gtk_init, before GTK shows a widget of its own: the desktop's theme for GTK's widgets
    // (nothing when GTK started with it). Safe to call again.
    static void Apply();

    // True while GTK draws its widgets with the empty style sheet (StartPlain took effect and Apply
    // was not called yet).
    static bool Plain();
};

} // namespace gtkbackend
