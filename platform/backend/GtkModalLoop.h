#pragma once
// Runs a GTK dialog modally without GTK's own nested loop: the program's message loop keeps
// turning (timers, posted messages and painting of its windows go on) while the dialog's
// events arrive through the GLib main context that the window layer waits in.
#include "platform/base/Handles.h"

typedef struct _GtkDialog GtkDialog;
typedef struct _GtkWindow GtkWindow;

namespace gtkbackend {

// Shows `dialog` modal to `parent` (may be null), disables `owner` (the window layer's view
// of the same window) while it is up and returns the response id. The dialog stays alive and
// shown: the caller may run it again or destroy it. A WM_QUIT that arrives meanwhile cancels
// the dialog and is posted again for the outer loop.
int RunModalDialog(GtkDialog* dialog, GtkWindow* parent, HWND owner);

} // namespace gtkbackend
