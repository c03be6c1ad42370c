// Window `main` around its web view: size limits, no decorations, the icon, the theme's
// background, and the view's presses reaching the window.
#include <string>

#include "assets/resolver.hpp"
#include "config/app_config.hpp"
#include "shell/shell_internal.hpp"

namespace corvane_desktop::shell {
namespace {

// The asset tables are asked for /icon.png. The icon is used only when the answer is for that same
// path. Its bytes are decoded through a pixbuf loader, which is closed on every path before it is
// released.
void set_icon_from_assets(GtkWindow* window, const assets::AssetTables& tables) {
  auto icon = assets::serve_asset(tables, "/icon.png", "", config::kContentSecurityPolicy);
  if (icon.path != "/icon.png") return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon.body.data()),
                              icon.body.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
      gtk_window_set_icon(window, pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// The window and the web view show the theme's background until the page paints.
void paint_theme_background(GtkWindow* window, WebKitWebView* view) {
  GdkRGBA colour;
  // A colour that does not parse leaves both the view and the window unpainted.
  if (!gdk_rgba_parse(&colour, config::kMainWindowBackground.data())) return;
  webkit_web_view_set_background_color(view, &colour);
  std::string css =
      "window { background-color: " + std::string(config::kMainWindowBackground) + "; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  // The style context keeps its own reference to the provider, so the local one is dropped after
  // adding it.
  if (gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr))
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

// Kept for a window move, which starts from the last press.
gboolean on_view_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  // The press's button, root coordinates and time are recorded. Returning FALSE lets the press
  // still reach the page.
  static_cast<MainWindow*>(data)->last_press = {true, event->button,
                                                static_cast<gint>(event->x_root),
                                                static_cast<gint>(event->y_root), event->time};
  return FALSE;
}

}  // namespace

// The close hooks and the press handler take `main` by address, so main.window and main.view must
// be set first and `main` must outlive the window.
void build_main_window(GtkApplication* app, MainWindow& main, WebKitWebView* view,
                       const assets::AssetTables& assets) {
  main.window = GTK_WINDOW(gtk_application_window_new(app));
  main.view = view;
  gtk_window_set_title(main.window, config::kMainWindowTitle.data());
  gtk_window_set_default_size(main.window, config::kMainWindowWidth, config::kMainWindowHeight);
  // The hints start zeroed; only the minimum size is read, as the GDK_HINT_MIN_SIZE flag selects.
  GdkGeometry hints{};
  hints.min_width = config::kMainWindowMinWidth;
  hints.min_height = config::kMainWindowMinHeight;
  gtk_window_set_geometry_hints(main.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(main.window, FALSE);
  set_icon_from_assets(main.window, assets);

  paint_theme_background(main.window, view);
  gtk_container_add(GTK_CONTAINER(main.window), GTK_WIDGET(view));
  connect_close_hooks(main);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_view_button_press), &main);
}

}  // namespace corvane_desktop::shell
