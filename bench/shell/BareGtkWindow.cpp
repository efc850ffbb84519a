// The reference for the launch benchmark: a GTK 3 program that shows one empty top-level window
// of the size given on its command line (width height) and waits to be ended.
#include <gtk/gtk.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    const int width = argc > 2 ? std::atoi(argv[1]) : 800;
    const int height = argc > 2 ? std::atoi(argv[2]) : 600;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show(window);
    gtk_main();
    return 0;
}
