/*
 * Answers whether page script may run a shell or facility command, using a compile-time table
 * sorted by command identifier. `command_permitted` finds the identifier by binary search, then
 * tests its grants: each grant needs a local page and a window-label pattern that matches.
 * Patterns are matched by `window_pattern_matches`, where "*" stands for any run of characters.
 * The binary search is correct only while the table stays sorted, and a compile-time check keeps
 * it so.
 */
#include "config/permissions.hpp"

#include <algorithm>
#include <array>
#include <functional>

#include "config/app_config.hpp"

namespace corvane_desktop::config {
namespace {

// The grant names the main window's label with no "*", so it matches only a window labelled
// exactly "main".
constexpr std::array<Grant, 1> kOnceGrants = {{{GrantOrigin::Local, kMainWindowLabel}}};
// A few commands come out of the facility sets twice; the second grant changes nothing.
constexpr std::array<Grant, 2> kTwiceGrants = {
    {{GrantOrigin::Local, kMainWindowLabel}, {GrantOrigin::Local, kMainWindowLabel}}};
// Spans over the two static arrays, so every table entry shares one of these two grant lists
// rather than holding its own.
constexpr std::span<const Grant> kOnce = kOnceGrants;
constexpr std::span<const Grant> kTwice = kTwiceGrants;

// The default sets of the shell's facilities plus five window actions (close, minimize,
// set_focus, start_dragging, toggle_maximize). The OS host name, the other window and webview
// actions and the whole window-state facility are left out on purpose.
constexpr std::array<CommandGrants, 139> kTable = {{
    {"plugin:app|bundle_type", kOnce},
    {"plugin:app|identifier", kOnce},
    {"plugin:app|name", kOnce},
    {"plugin:app|register_listener", kOnce},
    {"plugin:app|remove_listener", kOnce},
    {"plugin:app|shell_version", kOnce},
    {"plugin:app|supports_multiple_windows", kOnce},
    {"plugin:app|version", kOnce},
    {"plugin:deep-link|get_current", kOnce},
    {"plugin:dialog|message", kOnce},
    {"plugin:dialog|open", kTwice},
    {"plugin:dialog|save", kOnce},
    {"plugin:event|emit", kOnce},
    {"plugin:event|emit_to", kOnce},
    {"plugin:event|listen", kOnce},
    {"plugin:event|unlisten", kOnce},
    {"plugin:image|from_bytes", kOnce},
    {"plugin:image|from_path", kOnce},
    {"plugin:image|new", kOnce},
    {"plugin:image|rgba", kOnce},
    {"plugin:image|size", kOnce},
    {"plugin:menu|append", kOnce},
    {"plugin:menu|create_default", kOnce},
    {"plugin:menu|get", kOnce},
    {"plugin:menu|insert", kOnce},
    {"plugin:menu|is_checked", kOnce},
    {"plugin:menu|is_enabled", kOnce},
    {"plugin:menu|items", kOnce},
    {"plugin:menu|new", kOnce},
    {"plugin:menu|popup", kOnce},
    {"plugin:menu|prepend", kOnce},
    {"plugin:menu|remove", kOnce},
    {"plugin:menu|remove_at", kOnce},
    {"plugin:menu|set_accelerator", kOnce},
    {"plugin:menu|set_as_app_menu", kOnce},
    {"plugin:menu|set_as_help_menu_for_nsapp", kOnce},
    {"plugin:menu|set_as_window_menu", kOnce},
    {"plugin:menu|set_as_windows_menu_for_nsapp", kOnce},
    {"plugin:menu|set_checked", kOnce},
    {"plugin:menu|set_enabled", kOnce},
    {"plugin:menu|set_icon", kOnce},
    {"plugin:menu|set_text", kOnce},
    {"plugin:menu|text", kOnce},
    {"plugin:notification|batch", kOnce},
    {"plugin:notification|cancel", kOnce},
    {"plugin:notification|check_permissions", kOnce},
    {"plugin:notification|create_channel", kOnce},
    {"plugin:notification|delete_channel", kOnce},
    {"plugin:notification|get_active", kOnce},
    {"plugin:notification|get_pending", kOnce},
    {"plugin:notification|is_permission_granted", kTwice},
    {"plugin:notification|list_channels", kOnce},
    {"plugin:notification|notify", kTwice},
    {"plugin:notification|permission_state", kOnce},
    {"plugin:notification|register_action_types", kOnce},
    {"plugin:notification|register_listener", kOnce},
    {"plugin:notification|remove_active", kOnce},
    {"plugin:notification|remove_listener", kOnce},
    {"plugin:notification|request_permission", kTwice},
    {"plugin:notification|show", kOnce},
    {"plugin:os|arch", kOnce},
    {"plugin:os|exe_extension", kOnce},
    {"plugin:os|family", kOnce},
    {"plugin:os|locale", kOnce},
    {"plugin:os|os_type", kOnce},
    {"plugin:os|platform", kOnce},
    {"plugin:os|version", kOnce},
    {"plugin:path|basename", kOnce},
    {"plugin:path|dirname", kOnce},
    {"plugin:path|extname", kOnce},
    {"plugin:path|is_absolute", kOnce},
    {"plugin:path|join", kOnce},
    {"plugin:path|normalize", kOnce},
    {"plugin:path|resolve", kOnce},
    {"plugin:path|resolve_directory", kOnce},
    {"plugin:resources|close", kOnce},
    {"plugin:store|clear", kOnce},
    {"plugin:store|delete", kOnce},
    {"plugin:store|entries", kOnce},
    {"plugin:store|get", kOnce},
    {"plugin:store|get_store", kOnce},
    {"plugin:store|has", kOnce},
    {"plugin:store|keys", kOnce},
    {"plugin:store|length", kOnce},
    {"plugin:store|load", kOnce},
    {"plugin:store|reload", kOnce},
    {"plugin:store|reset", kOnce},
    {"plugin:store|save", kOnce},
    {"plugin:store|set", kOnce},
    {"plugin:store|values", kOnce},
    {"plugin:tray|get_by_id", kOnce},
    {"plugin:tray|new", kOnce},
    {"plugin:tray|remove_by_id", kOnce},
    {"plugin:tray|set_icon", kOnce},
    {"plugin:tray|set_icon_as_template", kOnce},
    {"plugin:tray|set_icon_with_as_template", kOnce},
    {"plugin:tray|set_menu", kOnce},
    {"plugin:tray|set_show_menu_on_left_click", kOnce},
    {"plugin:tray|set_temp_dir_path", kOnce},
    {"plugin:tray|set_title", kOnce},
    {"plugin:tray|set_tooltip", kOnce},
    {"plugin:tray|set_visible", kOnce},
    {"plugin:webview|get_all_webviews", kOnce},
    {"plugin:webview|internal_toggle_devtools", kOnce},
    {"plugin:webview|webview_position", kOnce},
    {"plugin:webview|webview_size", kOnce},
    {"plugin:window|activity_name", kOnce},
    {"plugin:window|available_monitors", kOnce},
    {"plugin:window|close", kOnce},
    {"plugin:window|current_monitor", kOnce},
    {"plugin:window|cursor_position", kOnce},
    {"plugin:window|get_all_windows", kOnce},
    {"plugin:window|inner_position", kOnce},
    {"plugin:window|inner_size", kOnce},
    {"plugin:window|internal_toggle_maximize", kOnce},
    {"plugin:window|is_always_on_top", kOnce},
    {"plugin:window|is_closable", kOnce},
    {"plugin:window|is_decorated", kOnce},
    {"plugin:window|is_enabled", kOnce},
    {"plugin:window|is_focused", kOnce},
    {"plugin:window|is_fullscreen", kOnce},
    {"plugin:window|is_maximizable", kOnce},
    {"plugin:window|is_maximized", kTwice},
    {"plugin:window|is_minimizable", kOnce},
    {"plugin:window|is_minimized", kOnce},
    {"plugin:window|is_resizable", kOnce},
    {"plugin:window|is_visible", kOnce},
    {"plugin:window|minimize", kOnce},
    {"plugin:window|monitor_from_point", kOnce},
    {"plugin:window|outer_position", kOnce},
    {"plugin:window|outer_size", kOnce},
    {"plugin:window|primary_monitor", kOnce},
    {"plugin:window|scale_factor", kOnce},
    {"plugin:window|scene_identifier", kOnce},
    {"plugin:window|set_focus", kOnce},
    {"plugin:window|start_dragging", kOnce},
    {"plugin:window|theme", kOnce},
    {"plugin:window|title", kOnce},
    {"plugin:window|toggle_maximize", kOnce},
}};

// `adjacent_find` with `greater_equal` finds the first neighbour pair where the earlier identifier
// is not strictly smaller. Finding none proves the order is strictly ascending, which also rules
// out duplicates. The count 139 must equal the number of entries: a shorter list leaves empty
// identifiers at the end, and those fail this check.
static_assert(std::ranges::adjacent_find(kTable, std::greater_equal<>{},
                                         &CommandGrants::identifier) == kTable.end(),
              "the permission table must be sorted and free of duplicates");

}  // namespace

// Hands out a view over the whole table, in its sorted order.
std::span<const CommandGrants> permission_table() { return kTable; }

// Example: pattern "m*n" against "main". "m" matches "m". The star is recorded and first stands
// for nothing. "a" and "i" each fail against "n", so the star takes one more character each time.
// Then "n" matches, the label is used up and the pattern is complete, giving true.
bool window_pattern_matches(std::string_view pattern, std::string_view label) {
  // Greedy match with one backtrack point: the most recent "*".
  std::size_t p = 0, l = 0;
  // `star` is the pattern index of the latest "*", and `star_l` is the label index where that
  // star's run currently ends.
  std::size_t star = std::string_view::npos, star_l = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // A star first matches an empty run; the pattern moves past it and the label stays where it
      // is.
      star = p++;
      star_l = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // After a mismatch, the latest star takes one more label character and matching restarts
      // just after that star. Only the latest star is ever retried.
      p = star + 1;
      l = ++star_l;
    } else {
      // A mismatch with no star seen so far cannot be recovered, so "main" fails against "mail" or
      // against an empty pattern.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Once the label is used up, the pattern must be used up too, apart from trailing stars. So
  // "main*" matches "main", and an empty label matches only a pattern made of stars.
  return p == pattern.size();
}

// Lookup is exact: an identifier absent from the table is refused, whatever the window or page.
bool command_permitted(std::string_view identifier, std::string_view window_label,
                       bool local_page) {
  // A binary search on the identifier, valid only because the table is sorted.
  auto it = std::ranges::lower_bound(kTable, identifier, {}, &CommandGrants::identifier);
  if (it == kTable.end() || it->identifier != identifier) return false;
  // Every grant now has the local origin, so a non-local page is always refused, and the duplicate
  // grants in `kTwice` give the same answer as one grant.
  return std::ranges::any_of(it->grants, [&](const Grant& grant) {
    return grant.origin == GrantOrigin::Local && local_page &&
           window_pattern_matches(grant.windows, window_label);
  });
}

}  // namespace corvane_desktop::config
