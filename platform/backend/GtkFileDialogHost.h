#pragma once
// The open, save and folder dialogs on GTK's file chooser, shown modal to the owner's window
// while the program's message loop keeps running. Paths come and go in UTF-8; the window
// layer's side (code page 936, the result buffer) is FileDialogs.cpp's.
#include "platform/shell/FileDialogs.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace gtkbackend {

// A file name pattern of a filter ("*.tmap") as a GTK glob that matches letters of either
// case, as the desktop the filters were written for does; "*.*" matches every name.
std::string FilterGlob(const std::string& pattern);
// Every glob of a filter's pattern list ("*.jpg; *.jpeg"); empty entries are skipped.
std::vector<std::string> FilterGlobs(const std::string& patterns);

class GtkFileDialogHost : public shell::FileDialogHost {
public:
    // Finds the GTK window that shows a window of the layer (null when it has none).
    using WindowFinder = std::function<GtkWindow*(HWND)>;
    explicit GtkFileDialogHost(WindowFinder finder) : m_finder(std::move(finder)) {}

    shell::FileDialogAnswer Ask(const shell::FileDialogRequest& request) override;

private:
    WindowFinder m_finder;
};

} // namespace gtkbackend
