#pragma once
// Window state between runs. The file is a JSON object from window label to a record
//   {"width": int, "height": int, "x": int, "y": int,
//    "maximized": bool, "visible": bool, "decorated": bool, "fullscreen": bool}
// Width, height, x and y are the window's normal geometry (neither maximized, tiled nor full
// screen) in logical pixels; "x" and "y" are left out while the system placed the window.
#include <gtk/gtk.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "errors/result.hpp"

namespace corvane_desktop::shell {

struct WindowPosition {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPosition&) const = default;
};

struct WindowStateRecord {
  int width = 0;
  int height = 0;
  std::optional<WindowPosition> position;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowStateRecord&) const = default;
};

// A rectangle of the screen in logical pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// `record`'s normal geometry fitted to `area`: no larger than it but never below the minimum
// size, and a saved position moved so that the window lies inside it (at its left or top edge
// where the window is the larger).
WindowStateRecord fit_to_work_area(WindowStateRecord record, const ScreenArea& area, int min_width,
                                   int min_height);

// The state a window opens with: the saved one, else the window's own (`own`, a first start),
// either fitted to `area` as above.
WindowStateRecord opening_state(const std::optional<WindowStateRecord>& saved,
                                const WindowStateRecord& own, const ScreenArea& area, int min_width,
                                int min_height);

using WindowStates = std::map<std::string, WindowStateRecord, std::less<>>;

// ".window-state.json" in the per-application folder.
std::filesystem::path window_state_file();

// A missing or unreadable file gives no states; a record that does not have the form above is
// left out.
WindowStates load_window_states(const std::filesystem::path& file);
Status save_window_states(const std::filesystem::path& file, const WindowStates& states);

// Restores a window's saved state, or on a first start its own size, fitted to the work area of
// the monitor it lands on, before it is shown and follows it afterwards, so that the last known
// state can be saved at exit, also after the window has been destroyed. At start it removes the
// temporary files that cut-short writes of the state file left. Main thread.
class WindowStateTracker {
 public:
  WindowStateTracker(GtkWindow* window, std::string label, std::filesystem::path file,
                     int min_width, int min_height);
  ~WindowStateTracker();
  WindowStateTracker(const WindowStateTracker&) = delete;
  WindowStateTracker& operator=(const WindowStateTracker&) = delete;

  // The saved "visible" aspect; true when nothing was saved. The caller shows the window.
  bool show_at_start() const { return show_at_start_; }
  const WindowStateRecord& last_known() const { return state_; }
  // Writes the last known state under the window's label; other labels in the file stay.
  Status save() const;

 private:
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_notify(GObject*, GParamSpec*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkWindow* window_;
  std::string label_;
  std::filesystem::path file_;
  WindowStateRecord state_;
  bool show_at_start_ = true;
  bool closing_ = false;  // a close is under way: hiding and destruction change nothing
};

}  // namespace corvane_desktop::shell
