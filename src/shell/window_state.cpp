/*
 * Saves and restores the size, position and modes of each labelled window in one JSON object kept
 * in the per-application folder. When a WindowStateTracker is built, it removes leftovers of
 * earlier cut-short writes to its file, loads the file, and takes the saved record for its label
 * or else the window's own geometry. It fits that record into the work area of a monitor and
 * applies it. After that, GTK signals keep state_ current, and size and position are recorded only
 * while the window is in its normal state. Once delete or destroy arrives, closing_ freezes state_
 * so teardown cannot overwrite it, and save() rereads the file and replaces only this label's
 * entry.
 */
#include "shell/window_state.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "json/read.hpp"
#include "shell/app_folder.hpp"

namespace corvane_desktop::shell {
namespace {

// In these states the window's size and position are not its normal geometry, so they must not be
// recorded.
constexpr GdkWindowState kNotNormal = static_cast<GdkWindowState>(
    GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED);

// Floats such as 800.0 and values outside int range, such as 3000000000, give nullopt instead of a
// wrapped number.
std::optional<int> read_int(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  // The parser keeps every non-negative integer as an unsigned one.
  if (it->is_number_unsigned()) {
    auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(value);
  }
  auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<bool> read_bool(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// A record needs a positive width and height and all four flags. The position is kept only when
// both x and y are valid.
std::optional<WindowStateRecord> read_record(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  auto width = read_int(json, "width");
  auto height = read_int(json, "height");
  auto maximized = read_bool(json, "maximized");
  auto visible = read_bool(json, "visible");
  auto decorated = read_bool(json, "decorated");
  auto fullscreen = read_bool(json, "fullscreen");
  if (!width || !height || *width <= 0 || *height <= 0 || !maximized || !visible || !decorated ||
      !fullscreen) {
    return std::nullopt;
  }
  WindowStateRecord record{*width,   *height,    std::nullopt, *maximized,
                           *visible, *decorated, *fullscreen};
  auto x = read_int(json, "x");
  auto y = read_int(json, "y");
  if (x && y) record.position = WindowPosition{*x, *y};
  return record;
}

nlohmann::json to_json(const WindowStateRecord& record) {
  nlohmann::json json = {{"width", record.width},         {"height", record.height},
                         {"maximized", record.maximized}, {"visible", record.visible},
                         {"decorated", record.decorated}, {"fullscreen", record.fullscreen}};
  if (record.position) {
    json["x"] = record.position->x;
    json["y"] = record.position->y;
  }
  return json;
}

// The minimum gives way only to a work area smaller than itself, so the window always fits.
int fit_length(int length, int room, int least) {
  // With room 1500 and least 400: a length of 2000 gives 1500 and 300 gives 400; with room 300,
  // any length gives 300.
  return std::max(std::min(length, room), std::min(least, room));
}

int fit_start(int start, int length, int area_start, int room) {
  // The sum is computed in 64 bits to avoid int overflow. Example: area 0..1920 and length 800
  // give a latest start of 1120, so 1500 becomes 1120 and -50 becomes 0; a window longer than the
  // room is pinned at area_start.
  const std::int64_t latest = std::int64_t{area_start} + room - length;
  return static_cast<int>(
      std::clamp<std::int64_t>(start, area_start, std::max<std::int64_t>(area_start, latest)));
}

int saturate(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// The work area of the monitor that holds the saved window's centre (or the nearest one), else
// of the primary monitor; without monitors, no bound.
ScreenArea work_area_for(GtkWindow* window, const WindowStateRecord& record) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = nullptr;
  if (record.position) {
    // The centre uses integer halves, computed in 64 bits and then saturated, so a far-off saved
    // position still gives a valid point.
    monitor = gdk_display_get_monitor_at_point(
        display, saturate(std::int64_t{record.position->x} + record.width / 2),
        saturate(std::int64_t{record.position->y} + record.height / 2));
  }
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) {
    // With no monitor at all, a very large area around the origin leaves size and position almost
    // unbounded, though the minimum size still holds.
    constexpr int kHalf = std::numeric_limits<int>::max() / 2;
    return ScreenArea{-kHalf, -kHalf, std::numeric_limits<int>::max(),
                      std::numeric_limits<int>::max()};
  }
  GdkRectangle area{};
  // The work area is used instead of the full geometry.
  gdk_monitor_get_workarea(monitor, &area);
  return ScreenArea{area.x, area.y, area.width, area.height};
}

}  // namespace

WindowStateRecord fit_to_work_area(WindowStateRecord record, const ScreenArea& area, int min_width,
                                   int min_height) {
  record.width = fit_length(record.width, area.width, min_width);
  record.height = fit_length(record.height, area.height, min_height);
  if (record.position) {
    record.position->x = fit_start(record.position->x, record.width, area.x, area.width);
    record.position->y = fit_start(record.position->y, record.height, area.y, area.height);
  }
  return record;
}

WindowStateRecord opening_state(const std::optional<WindowStateRecord>& saved,
                                const WindowStateRecord& own, const ScreenArea& area, int min_width,
                                int min_height) {
  // A saved record wins over the window's own state, and whichever is chosen is always fitted.
  return fit_to_work_area(saved.value_or(own), area, min_width, min_height);
}

std::filesystem::path window_state_file() {
  return per_application_folder() / ".window-state.json";
}

WindowStates load_window_states(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing or unreadable file, or one that is not a JSON object, gives an empty map. A
  // malformed record drops only its own label.
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  const auto json = json_read::parse(text.str());
  if (!json || !json->is_object()) return {};
  WindowStates states;
  for (const auto& [label, value] : json->items()) {
    if (auto record = read_record(value)) states.emplace(label, *record);
  }
  return states;
}

Status save_window_states(const std::filesystem::path& file, const WindowStates& states) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, record] : states) json[label] = to_json(record);
  // Labels with invalid UTF-8 are written with replacement characters instead of making the dump
  // throw.
  return write_file_atomically(
      file, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

WindowStateTracker::WindowStateTracker(GtkWindow* window, std::string label,
                                       std::filesystem::path file, int min_width, int min_height)
    : window_(window), label_(std::move(label)), file_(std::move(file)) {
  // When no default size is set the value is not positive, so the current size is used instead.
  gtk_window_get_default_size(window_, &state_.width, &state_.height);
  if (state_.width <= 0 || state_.height <= 0) {
    gtk_window_get_size(window_, &state_.width, &state_.height);
  }
  state_.decorated = gtk_window_get_decorated(window_);
  state_.maximized = gtk_window_is_maximized(window_);

  // Only leftovers whose target is this tracker's file name are removed.
  remove_atomic_write_leftovers(
      file_.parent_path(),
      [name = file_.filename().string()](std::string_view target) { return target == name; });
  WindowStates states = load_window_states(file_);
  std::optional<WindowStateRecord> saved;
  if (auto it = states.find(label_); it != states.end()) saved = it->second;
  // Without a saved record, state_ has no position, so the work area comes from the primary
  // monitor or the first one.
  const WindowStateRecord& opening = saved ? *saved : state_;
  const ScreenArea area = work_area_for(window_, opening);
  state_ = opening_state(saved, state_, area, min_width, min_height);
  // On a work area smaller than the minimum, the minimum size hint is lowered to the area so the
  // window can still fit.
  if (area.width < min_width || area.height < min_height) {
    GdkGeometry hints{};
    hints.min_width = std::min(min_width, area.width);
    hints.min_height = std::min(min_height, area.height);
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  // The normal geometry is applied also under maximized or full screen: it is where the window
  // returns to when they end.
  gtk_window_set_default_size(window_, state_.width, state_.height);
  // Position, decoration, maximize, full screen and visibility are applied only from a saved
  // record; otherwise show_at_start_ keeps the value it already had.
  if (saved) {
    if (state_.position) gtk_window_move(window_, state_.position->x, state_.position->y);
    gtk_window_set_decorated(window_, state_.decorated);
    if (state_.maximized) gtk_window_maximize(window_);
    if (state_.fullscreen) gtk_window_fullscreen(window_);
    show_at_start_ = state_.visible;
  }
  // The recorded visibility starts as whatever the window will be shown with.
  state_.visible = show_at_start_;

  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "notify::visible", G_CALLBACK(on_notify), this);
  g_signal_connect(window_, "notify::decorated", G_CALLBACK(on_notify), this);
  // After the other handlers: runs only when no one cancelled the close.
  g_signal_connect_after(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

WindowStateTracker::~WindowStateTracker() {
  // After destroy, window_ is null and the handlers are already gone, so the destroyed window is
  // never touched here.
  if (window_ != nullptr) g_signal_handlers_disconnect_by_data(window_, this);
}

Status WindowStateTracker::save() const {
  // The file is read again so that entries other trackers wrote for other labels are kept.
  WindowStates states = load_window_states(file_);
  states[label_] = state_;
  return save_window_states(file_, states);
}

gboolean WindowStateTracker::on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* self = static_cast<WindowStateTracker*>(data);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // Both the tracked flags and the live GdkWindow state, including tiling, are checked, because
  // configure events during a maximize would otherwise replace the normal geometry the window
  // returns to.
  bool normal = !self->state_.maximized && !self->state_.fullscreen &&
                (gdk_window == nullptr || (gdk_window_get_state(gdk_window) & kNotNormal) == 0);
  if (self->closing_ || !normal) return FALSE;
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_get_size(window, &self->state_.width, &self->state_.height);
  WindowPosition position;
  gtk_window_get_position(window, &position.x, &position.y);
  self->state_.position = position;
  return FALSE;
}

gboolean WindowStateTracker::on_window_state(GtkWidget*, GdkEventWindowState* event,
                                             gpointer data) {
  auto* self = static_cast<WindowStateTracker*>(data);
  if (self->closing_) return FALSE;
  // After closing starts, the modes stay as they were when the close began.
  self->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  self->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void WindowStateTracker::on_notify(GObject* object, GParamSpec*, gpointer data) {
  auto* self = static_cast<WindowStateTracker*>(data);
  if (self->closing_) return;
  self->state_.visible = gtk_widget_get_visible(GTK_WIDGET(object));
  self->state_.decorated = gtk_window_get_decorated(GTK_WINDOW(object));
}

gboolean WindowStateTracker::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // This runs after the other handlers, so it is reached only when none of them stopped the close.
  static_cast<WindowStateTracker*>(data)->closing_ = true;
  return FALSE;
}

void WindowStateTracker::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WindowStateTracker*>(data);
  self->closing_ = true;
  // Disconnecting stops further callbacks into this tracker, and the null window_ tells the
  // destructor not to disconnect again.
  g_signal_handlers_disconnect_by_data(self->window_, self);
  self->window_ = nullptr;
}

}  // namespace corvane_desktop::shell
