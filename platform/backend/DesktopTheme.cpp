#include "platform/backend/DesktopTheme.h"

#include "platform/base/OwnEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>

// Made at build time from theme/plain-theme.gresource.xml.
extern "C" void brellix_plain_theme_register_resource(void);

namespace gtkbackend {
namespace {

// The empty theme's name; its style sheet is the resource GTK looks a built-in theme up by.
constexpr const char* kPlainTheme = "BrellixPlain";

struct ThemeState {
    bool plain = false;               // GTK started with the empty theme
    GtkCssProvider* desktop = nullptr;  // the desktop's theme added for GTK's widgets (GTK owns it)
    bool following = false;          // the desktop's theme changes are followed
};

ThemeState& State()
{
    static ThemeState state;
    return state;
}

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether GTK will draw the windows' title bars itself: on Wayland (the first back end GTK tries
// when the desktop offers one) and when the user asks for it.
bool GtkDrawsTitleBars()
{
    const char* csd = std::getenv("GTK_CSD");
    if (csd && std::strcmp(csd, "1") == 0)
        return true;
    if (!Set("WAYLAND_DISPLAY"))
        return false;
    const char* backends = std::getenv("GDK_BACKEND");
    return !backends || std::strncmp(backends, "x11", 3) != 0;
}

// The theme GTK would load for the desktop: its name from the desktop's settings (Adwaita when
// none is named) and the dark variant when an application asked for it.
GtkCssProvider* DesktopProvider(GtkSettings* settings)
{
    gchar* name = nullptr;
    gboolean dark = FALSE;
    g_object_get(settings, "gtk-theme-name", &name, "gtk-application-prefer-dark-theme", &dark, nullptr);
    GtkCssProvider* provider = gtk_css_provider_get_named(name && *name ? name : "Adwaita", dark ? "dark" : nullptr);
    g_free(name);
    return provider;
}

void UseDesktopProvider()
{
    GdkScreen* screen = gdk_screen_get_default();
    GtkSettings* settings = gtk_settings_get_default();
    if (!screen || !settings)
        return;
    ThemeState& state = State();
    GtkCssProvider* provider = DesktopProvider(settings);
    if (provider == state.desktop)
        return;
    if (state.desktop)
        gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(state.desktop));
    state.desktop = provider;
    if (provider)
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_THEME);
}

void OnDesktopThemeChanged(GObject*, GParamSpec*, gpointer)
{
    UseDesktopProvider();
}

} // namespace

bool DesktopTheme::StartPlain()
{
    ThemeState& state = State();
    if (state.plain)
        return true;
    if (!CanStartPlain())
        return false;
    brellix_plain_theme_register_resource();
    state.plain = ownenv::SetUnlessSet("GTK_THEME", kPlainTheme);
    return state.plain;
}

bool DesktopTheme::CanStartPlain()
{
    return !Set("GTK_THEME") && !GtkDrawsTitleBars();
}

void DesktopTheme::Apply()
{
    ThemeState& state = State();
    if (!state.plain)
        return;
    UseDesktopProvider();
    if (state.following || !state.desktop)
        return;
    state.following = true;
    GtkSettings* settings = gtk_settings_get_default();
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(OnDesktopThemeChanged), nullptr);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(OnDesktopThemeChanged),
                     nullptr);
}

bool DesktopTheme::Plain()
{
    const ThemeState& state = State();
    return state.plain && !state.desktop;
}

} // namespace gtkbackend
