/*
 * Checks the command-permission table and its lookup. command_permitted allows a plugin command
 * only when the identifier matches exactly and a grant fits both the window label and a local
 * origin. The table test pins the table's size and order and the shape of every grant.
 * window_pattern_matches is tested on its own as a glob.
 */
#include "config/permissions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace corvane_desktop::config {
namespace {

// Labels are compared case-sensitively, and a remote origin is refused even for main. Host
// commands answer false here because the table lists only plugin identifiers.
TEST(Permissions, GrantsOnlyListedCommandsToLocalMainWindow) {
  struct Case {
    const char* identifier;
    const char* label;
    bool local;
    bool permitted;
  };
  const Case cases[] = {
      {"plugin:window|minimize", "main", true, true},
      {"plugin:window|minimize", "other", true, false},
      {"plugin:window|minimize", "main", false, false},
      {"plugin:window|minimize", "Main", true, false},
      {"plugin:window|minimize", "", true, false},
      {"plugin:app|shell_version", "main", true, true},
      {"plugin:event|listen", "main", true, true},
      // granted twice: exactly like once
      {"plugin:window|is_maximized", "main", true, true},
      {"plugin:window|is_maximized", "other", true, false},
      {"plugin:dialog|open", "main", false, false},
      // not granted
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|hide", "main", true, false},
      {"plugin:webview|create_webview", "main", true, false},
      {"plugin:window-state|save_window_state", "main", true, false},
      {"plugin:window-state|restore_state", "main", true, false},
      {"plugin:os|hostname", "main", true, false},
      // identifiers match exactly
      {"plugin:window|minimiz", "main", true, false},
      {"plugin:window|minimize ", "main", true, false},
      {"plugin:Window|minimize", "main", true, false},
      {"window|minimize", "main", true, false},
      {"", "main", true, false},
      // host commands need no grant and are not in the table
      {"get_session", "main", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " / " + c.label + (c.local ? " local" : " remote"));
    EXPECT_EQ(command_permitted(c.identifier, c.label, c.local), c.permitted);
  }
}

// The count pins the table, so adding or removing a command means changing 139. Being sorted with
// no equal neighbours proves that each identifier appears once.
TEST(Permissions, TableHoldsSortedUniqueIdentifiersWithLocalMainGrants) {
  const auto table = permission_table();
  EXPECT_EQ(table.size(), 139u);
  EXPECT_TRUE(std::ranges::is_sorted(table, {}, &CommandGrants::identifier));
  EXPECT_EQ(std::ranges::adjacent_find(table, {}, &CommandGrants::identifier), table.end());

  // Every grant is identical, local and main, so a doubled entry admits nothing more. The five
  // identifiers with two grants are listed so that any new doubling is noticed.
  std::set<std::string> twice;
  for (const auto& entry : table) {
    SCOPED_TRACE(std::string(entry.identifier));
    EXPECT_TRUE(entry.identifier.starts_with("plugin:"));
    EXPECT_FALSE(entry.identifier.starts_with("plugin:window-state|"));
    ASSERT_FALSE(entry.grants.empty());
    for (const auto& grant : entry.grants) {
      EXPECT_EQ(grant.origin, GrantOrigin::Local);
      EXPECT_EQ(grant.windows, "main");
    }
    if (entry.grants.size() == 2) twice.emplace(entry.identifier);
  }
  EXPECT_EQ(twice, (std::set<std::string>{
                       "plugin:dialog|open", "plugin:notification|is_permission_granted",
                       "plugin:notification|notify", "plugin:notification|request_permission",
                       "plugin:window|is_maximized"}));
}

// "*" matches any run of characters, including the empty run, so "main*" matches "main" and "a**b"
// matches "ab". "*ab" matches "aab" only if the star takes "a" rather than nothing. An empty
// pattern matches only the empty label.
TEST(Permissions, WindowPatternGlob) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},  {"main", "mainx", false}, {"main", "mai", false},
      {"main", "", false},     {"", "", true},           {"", "main", false},
      {"*", "", true},         {"*", "anything", true},  {"ma*", "main", true},
      {"*in", "main", true},   {"m*n", "main", true},    {"m*x", "main", false},
      {"main*", "main", true}, {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
      {"*a*", "bab", true},    {"*ab", "aab", true},     {"a**b", "ab", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.label);
    EXPECT_EQ(window_pattern_matches(c.pattern, c.label), c.matches);
  }
}

}  // namespace
}  // namespace corvane_desktop::config
