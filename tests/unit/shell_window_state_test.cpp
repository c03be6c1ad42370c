/*
 * Tests window-state persistence: the hidden state file in the owner-only per-application folder,
 * round trips through save_window_states and load_window_states, and the rejection of unusable
 * records. fit_to_work_area and opening_state are checked as plain geometry against a work area
 * and a 1024 × 700 minimum. WindowStateTracker tests need a display. The tracker, built on a
 * fixture window, applies the saved record for its label, removes leftover temporaries of the
 * state file, follows the window's normal geometry from GTK events, and save() writes its record
 * beside the others. A record's four flags are maximized, visible, decorated and fullscreen, in
 * that order.
 */
#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "shell/app_folder.hpp"
#include "shell/window_state.hpp"
#include "shell_temp_env.hpp"

namespace corvane_desktop::shell {
namespace {

class WindowStateTest : public test::TempEnvTest {
 protected:
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is loaded.
  void write(const std::string& text) { std::ofstream(window_state_file()) << text; }
  nlohmann::json read_file() {
    std::ifstream in(window_state_file());
    return nlohmann::json::parse(in, nullptr, false);
  }
};

TEST_F(WindowStateTest, FileLivesInThePrivatePerApplicationFolder) {
  // The file sits in XDG_CONFIG_HOME, inside the application's folder, under a hidden name, and
  // that folder is 0700.
  EXPECT_EQ(window_state_file(), root_ / "config" / "com.aldremhq.corvane" / ".window-state.json");
  auto perms = std::filesystem::status(per_application_folder()).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(WindowStateTest, SavedStatesLoadBack) {
  WindowStates states = {
      {"main", {1400, 900, WindowPosition{-20, 35}, true, true, false, false}},
      {"other", {640, 480, std::nullopt, false, false, true, true}},
  };
  ASSERT_TRUE(save_window_states(window_state_file(), states));
  // A negative x and a missing position both survive the round trip.
  EXPECT_EQ(load_window_states(window_state_file()), states);
  // Nothing but the file itself is left behind by the atomic write.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(per_application_folder()),
                          std::filesystem::directory_iterator()),
            1);
}

// A file that fails to parse, or is not an object, gives no records. A record with a missing
// field, a string width, a zero width or a width outside int is dropped, while valid records
// beside a bad one still load.
TEST_F(WindowStateTest, UnusableContentMeansNoSavedState) {
  const std::string good =
      R"({"width":800,"height":600,"maximized":false,"visible":true,"decorated":false,)"
      R"("fullscreen":false})";
  struct Case {
    std::string content;
    std::size_t records;
  };
  const Case cases[] = {
      {"", 0},
      {"not json", 0},
      {"{\"main\": " + good, 0},  // cut short
      {"[" + good + "]", 0},
      {"{\"main\": 5}", 0},
      {R"({"main": {"width": 800, "height": 600}})", 0},
      {R"({"main": {"width": "800", "height": 600, "maximized": false, "visible": true,
           "decorated": false, "fullscreen": false}})",
       0},
      {R"({"main": {"width": 0, "height": 600, "maximized": false, "visible": true,
           "decorated": false, "fullscreen": false}})",
       0},
      {R"({"main": {"width": 10000000000, "height": 600, "maximized": false, "visible": true,
           "decorated": false, "fullscreen": false}})",
       0},
      {"{\"bad\": 1, \"main\": " + good + "}", 1},
  };
  EXPECT_TRUE(load_window_states(window_state_file()).empty());  // no file
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    write(c.content);
    EXPECT_EQ(load_window_states(window_state_file()).size(), c.records);
  }
}

TEST_F(WindowStateTest, PositionNeedsBothCoordinatesInRange) {
  // A position is kept only when both x and y are present and fit in int; otherwise the record
  // still loads, without a position.
  for (const char* coordinates : {R"("x": 10)", R"("x": 18446744073709551615, "y": 5)"}) {
    SCOPED_TRACE(coordinates);
    write(std::string(R"({"main": {"width": 800, "height": 600, )") + coordinates +
          R"(, "maximized": false, "visible": true, "decorated": true, "fullscreen": false}})");
    auto states = load_window_states(window_state_file());
    ASSERT_EQ(states.size(), 1u);
    EXPECT_FALSE(states["main"].position.has_value());
  }
}

// With the area at (100, 30) and 1600 × 970, a 1280 × 800 window at (1000, 900) would end at
// (2280, 1700), past the area's (1700, 1000), so it moves to (1700 − 1280, 1000 − 800) = (420,
// 200). A size below 1024 × 700 is raised to it, and a size past the area shrinks to it. A
// position outside is pulled to the area's corner, and a missing position stays missing.
TEST(WindowGeometry, FitsTheWorkAreaButNeverBelowTheMinimum) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  const ScreenArea area{100, 30, 1600, 970};  // a panel above and one at the left
  struct Case {
    int width, height;
    std::optional<WindowPosition> position;
    int fitted_width, fitted_height;
    std::optional<WindowPosition> fitted_position;
  };
  const Case cases[] = {
      {1280, 800, WindowPosition{200, 100}, 1280, 800, WindowPosition{200, 100}},  // fits
      {1280, 800, std::nullopt, 1280, 800, std::nullopt},  // the system places it
      {kMax, kMax, std::nullopt, 1600, 970, std::nullopt},
      {kMax, kMax, WindowPosition{kMax, kMax}, 1600, 970, WindowPosition{100, 30}},
      {1280, 800, WindowPosition{kMin, kMin}, 1280, 800, WindowPosition{100, 30}},
      {1280, 800, WindowPosition{1000, 900}, 1280, 800, WindowPosition{420, 200}},  // pulled in
      {1280, 800, WindowPosition{-20, 35}, 1280, 800, WindowPosition{100, 35}},
      {500, 300, WindowPosition{0, 0}, 1024, 700, WindowPosition{100, 30}},  // the minimum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.width << "x" << c.height << " at " << (c.position ? c.position->x : -1) << ","
                 << (c.position ? c.position->y : -1));
    // The four flags pass through fitting unchanged.
    WindowStateRecord saved{c.width, c.height, c.position, true, false, false, true};
    WindowStateRecord fitted = fit_to_work_area(saved, area, 1024, 700);
    EXPECT_EQ(fitted, (WindowStateRecord{c.fitted_width, c.fitted_height, c.fitted_position, true,
                                         false, false, true}));
  }
  // A work area smaller than the minimum: the window takes the whole area, at its corner.
  EXPECT_EQ(fit_to_work_area({2000, 2000, WindowPosition{50, 50}}, {0, 0, 800, 600}, 1024, 700),
            (WindowStateRecord{800, 600, WindowPosition{0, 0}}));
  // 500 × 300 is below the minimum, but the area caps it at 800 × 600; with no position given,
  // none is invented.
  EXPECT_EQ(fit_to_work_area({500, 300, std::nullopt}, {0, 0, 800, 600}, 1024, 700),
            (WindowStateRecord{800, 600, std::nullopt}));
}

// With no saved record, the window's own 1280 × 800 is fitted like a saved one: on a 1152 × 768
// area it takes the area's size. On an 800 × 576 area, both the own size and the 1024 × 700
// minimum give way to the area. A saved 1400 × 900 at (100, 50) shrinks to 1152 × 768 and moves to
// (0, 0), with its flags kept.
TEST(WindowGeometry, AFirstStartIsFittedAsASavedStateIs) {
  const WindowStateRecord own{1280, 800, std::nullopt};
  const WindowStateRecord saved{1400, 900, WindowPosition{100, 50}, true, true, false, false};
  struct Case {
    std::optional<WindowStateRecord> saved;
    ScreenArea area;
    WindowStateRecord opening;
  };
  const Case cases[] = {
      {std::nullopt, {0, 0, 1600, 1000}, own},
      {std::nullopt, {0, 0, 1152, 768}, {1152, 768, std::nullopt}},
      {std::nullopt, {0, 24, 800, 576}, {800, 576, std::nullopt}},  // a screen below the minimum
      {saved, {0, 0, 1600, 1000}, saved},
      {saved, {0, 0, 1152, 768}, {1152, 768, WindowPosition{0, 0}, true, true, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.width) + "x" + std::to_string(c.area.height) +
                 (c.saved ? " saved" : " first start"));
    EXPECT_EQ(opening_state(c.saved, own, c.area, 1024, 700), c.opening);
  }
}

// Serves GTK until `done` holds or a generous deadline has passed.
template <class F>
void pump_until(F done) {
  // A 5 s limit keeps a condition that never holds from hanging the test, and the caller's own
  // expectation then fails. The last drain after the loop handles events still pending when it
  // ends.
  const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < deadline) {
    while (gtk_events_pending()) gtk_main_iteration();
    g_usleep(1000);
  }
  while (gtk_events_pending()) gtk_main_iteration();
}

class WindowStateTrackerTest : public WindowStateTest {
 protected:
  void SetUp() override {
    WindowStateTest::SetUp();
    // Without a display the test is skipped and window_ stays null, which TearDown checks.
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The fixture's own reference keeps the window object valid after gtk_widget_destroy, until
    // TearDown drops it.
    g_object_ref_sink(window_);
    // These are the window's own settings, which a first start is expected to keep.
    gtk_window_set_default_size(window_, 1280, 800);
    gtk_window_set_decorated(window_, FALSE);
  }
  void TearDown() override {
    if (window_ != nullptr) {
      gtk_widget_destroy(GTK_WIDGET(window_));
      g_object_unref(window_);
    }
    WindowStateTest::TearDown();
  }
  GdkRectangle primary_work_area() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Falls back to the first monitor when none is marked primary; with no monitor the area stays
    // all zero.
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{};
    if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
    return area;
  }
  // The size the window opens with.
  std::pair<int, int> default_size() const {
    int width = 0, height = 0;
    gtk_window_get_default_size(window_, &width, &height);
    return {width, height};
  }
  GtkWindow* window_ = nullptr;
};

TEST_F(WindowStateTrackerTest, FirstStartKeepsTheWindowsOwnSettingsWithinTheWorkArea) {
  WindowStateTracker tracker(window_, "main", window_state_file(), 1024, 700);
  // With no saved record, the window is shown at start, its size is its own capped by the work
  // area, and its decoration is left alone.
  EXPECT_TRUE(tracker.show_at_start());
  const GdkRectangle area = primary_work_area();
  EXPECT_EQ(default_size(), std::pair(std::min(1280, area.width), std::min(800, area.height)));
  EXPECT_FALSE(gtk_window_get_decorated(window_));
}

TEST_F(WindowStateTrackerTest, AtStartTheTemporariesOfTheStateFileGoAndNothingElse) {
  const auto folder = per_application_folder();
  // Only the two temporaries of ".window-state.json" are removed, whatever their content, invalid
  // or empty. A five-character suffix, a non-hidden target and the store's own temporaries stay,
  // and no state file is written.
  const std::set<std::string> kept = {"aldrem-layout.json", ".aldrem-layout.json.W9FU03",
                                      ".window-state.json.Q7xk2P", "..window-state.json.Q7xk2"};
  for (const auto& name : kept) std::ofstream(folder / name) << "{}";
  std::ofstream(folder / "..window-state.json.Q7xk2P") << "{";
  std::ofstream(folder / "..window-state.json.000000") << "";

  WindowStateTracker tracker(window_, "main", window_state_file(), 1024, 700);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, kept);
}

TEST_F(WindowStateTrackerTest, SavedStateIsAppliedNeverBelowTheMinimumAndOtherLabelsStay) {
  WindowStates saved = {
      {"main", {500, 900, WindowPosition{40, 50}, false, false, true, false}},
      {"other", {640, 480, std::nullopt, false, true, true, false}},
  };
  ASSERT_TRUE(save_window_states(window_state_file(), saved));

  // The saved width of 500 is raised to the 1024 minimum, while the height of 900 is kept. The
  // record's visible flag is false, so the window is not shown at start, and its decorated flag is
  // applied.
  WindowStateTracker tracker(window_, "main", window_state_file(), 1024, 700);
  EXPECT_FALSE(tracker.show_at_start());
  EXPECT_EQ(default_size(), std::pair(1024, 900));
  EXPECT_TRUE(gtk_window_get_decorated(window_));

  // save() rewrites only its own label: "other" stays as saved, and "main" holds the raised width.
  ASSERT_TRUE(tracker.save());
  auto file = load_window_states(window_state_file());
  EXPECT_EQ(file["other"], saved["other"]);
  EXPECT_EQ(file["main"],
            (WindowStateRecord{1024, 900, WindowPosition{40, 50}, false, false, true, false}));
}

TEST_F(WindowStateTrackerTest, HugeSavedGeometryOpensWithinTheMonitorAndIsSavedSo) {
  constexpr int kMax = std::numeric_limits<int>::max();
  // Runs once with no position and once with one at the int maximum, building a new tracker on the
  // same window each time.
  for (std::optional<WindowPosition> position :
       {std::optional<WindowPosition>(), std::optional(WindowPosition{kMax, kMax})}) {
    SCOPED_TRACE(position ? "placed" : "system placed");
    ASSERT_TRUE(save_window_states(window_state_file(),
                                   {{"main", {kMax, kMax, position, false, true, false, false}}}));
    WindowStateTracker tracker(window_, "main", window_state_file(), 1024, 700);

    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    ASSERT_NE(monitor, nullptr);
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    const auto [width, height] = default_size();
    // A saved size at the int maximum opens at exactly the work area's size.
    EXPECT_EQ(width, area.width);
    EXPECT_EQ(height, area.height);

    ASSERT_TRUE(tracker.save());
    auto saved = load_window_states(window_state_file())["main"];
    EXPECT_EQ(saved.width, width);
    EXPECT_EQ(saved.height, height);
    if (position) {
      // A huge position is saved as the work area's corner.
      EXPECT_EQ(saved.position, (WindowPosition{area.x, area.y}));
    }
  }
}

TEST_F(WindowStateTrackerTest, FollowsTheNormalGeometryButNotTheMaximizedOne) {
  // The tracker records the geometry the window reports after the move and resize; pump_until
  // waits for it because the window system answers asynchronously.
  WindowStateTracker tracker(window_, "main", window_state_file(), 1024, 700);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_move(window_, 30, 40);
  gtk_window_resize(window_, 1100, 720);
  const WindowStateRecord normal{1100, 720, WindowPosition{30, 40}, false, true, false, false};
  pump_until([&] { return tracker.last_known() == normal; });
  EXPECT_EQ(tracker.last_known(), normal);

  // A maximize that the window system reports keeps the normal geometry.
  GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
  // gdk_event_free drops a reference to the event's window, so one is taken here.
  event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_))));
  event->window_state.changed_mask = GDK_WINDOW_STATE_MAXIMIZED;
  event->window_state.new_window_state = GDK_WINDOW_STATE_MAXIMIZED;
  // Delivered as if the window system had reported a maximize.
  gtk_main_do_event(event);
  gdk_event_free(event);
  gtk_window_resize(window_, 1900, 1000);
  pump_until([&] {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return width == 1900 && height == 1000;
  });
  WindowStateRecord maximized = normal;
  maximized.maximized = true;
  // After the 1900 × 1000 resize, the record still holds the normal 1100 × 720 at (30, 40), now
  // flagged maximized.
  EXPECT_EQ(tracker.last_known(), maximized);
}

TEST_F(WindowStateTrackerTest, ClosingTheWindowDoesNotSaveItAsHidden) {
  bool destroyed = false;
  // The unary + turns the capture-less lambda into a function pointer for G_CALLBACK.
  g_signal_connect(window_, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
                   &destroyed);
  WindowStateTracker tracker(window_, "main", window_state_file(), 1024, 700);
  gtk_widget_show(GTK_WIDGET(window_));
  while (gtk_events_pending()) gtk_main_iteration();

  // The close request as the window manager sends it.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // As with the maximize event, gdk_event_free releases the window reference taken here.
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_))));
  // Unhandled, the delete event destroys the window before this call returns, which the destroyed
  // flag confirms.
  gtk_main_do_event(event);
  gdk_event_free(event);
  ASSERT_TRUE(destroyed);

  ASSERT_TRUE(tracker.save());
  auto file = load_window_states(window_state_file());
  ASSERT_EQ(file.count("main"), 1u);
  // The hide during destruction is not recorded: the window is saved as visible, with its
  // decoration as the fixture set it.
  EXPECT_TRUE(file["main"].visible);
  EXPECT_FALSE(file["main"].decorated);
}

}  // namespace
}  // namespace corvane_desktop::shell
