#include "platform/backend/GtkModalLoop.h"
#include "platform/backend/DesktopTheme.h"

#include "platform/window/WinUser.h"

#include <gtk/gtk.h>

namespace gtkbackend {
namespace {

struct ModalState {
    bool done = false;
    int response = GTK_RESPONSE_NONE;
};

void OnResponse(GtkDialog*, gint response, gpointer data)
{
    auto* state = static_cast<ModalState*>(data);
    state->done = true;
    state->response = response;
}

// A dialog closed with Escape or its close box answers GTK_RESPONSE_DELETE_EVENT and, left to
// GTK, is destroyed then; the caller still holds it (to run it again or destroy it itself), so
// it is kept.
gboolean KeepOnDelete(GtkWidget*, GdkEvent*, gpointer)
{
    return TRUE;
}

void OnDestroyed(GtkWidget*, gpointer data)
{
    auto* state = static_cast<ModalState*>(data);
    if (!state->done) {
        state->done = true;
        state->response = GTK_RESPONSE_DELETE_EVENT;
    }
}

} // namespace

int RunModalDialog(GtkDialog* dialog, GtkWindow* parent, HWND owner)
{
    DesktopTheme::Apply();  // a dialog made before the theme was added is styled again here
    ModalState state;
    g_object_ref(dialog);
    gulong responded = g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &state);
    gulong destroyed = g_signal_connect(dialog, "destroy", G_CALLBACK(OnDestroyed), &state);
    gulong deleted = g_signal_connect(dialog, "delete-event", G_CALLBACK(KeepOnDelete), nullptr);
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    // Disabling the owner takes the focus from its windows; it goes back to the window that
    // had it when the dialog ends, so keys reach that window again (Ctrl+F4 and Ctrl+F6 go
    // only to a window with the focus).
    const HWND focus = GetFocus();
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    gtk_window_present(GTK_WINDOW(dialog));

    bool quit = false;
    int quitCode = 0;
    while (!state.done) {
        MSG msg;
        while (!state.done && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
                break;
            }
            if (window::PreTranslate(msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!state.done)
            WaitMessage();
    }

    if (g_signal_handler_is_connected(dialog, responded))
        g_signal_handler_disconnect(dialog, responded);
    if (g_signal_handler_is_connected(dialog, destroyed))
        g_signal_handler_disconnect(dialog, destroyed);
    if (g_signal_handler_is_connected(dialog, deleted))
        g_signal_handler_disconnect(dialog, deleted);
    g_object_unref(dialog);
    if (ownerWasEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        if (focus && IsWindow(focus) && !GetFocus())
            SetFocus(focus);
    }
    if (quit)
        PostQuitMessage(quitCode);
    return state.response;
}

} // namespace gtkbackend
