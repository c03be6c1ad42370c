#pragma once
// The resolved command-permission table: which shell and facility commands page script may
// invoke, and from where. The host's own commands are not listed; they need no grant.
#include <span>
#include <string_view>

namespace corvane_desktop::config {

// Every grant is for pages served by the program itself; none is for a remote URL.
enum class GrantOrigin { Local };

struct Grant {
  GrantOrigin origin = GrantOrigin::Local;
  std::string_view windows;  // window-label pattern; "*" matches any run of characters
};

struct CommandGrants {
  std::string_view identifier;  // "plugin:<facility>|<command>"
  std::span<const Grant> grants;
};

// Sorted by identifier, each identifier once.
std::span<const CommandGrants> permission_table();

bool window_pattern_matches(std::string_view pattern, std::string_view label);

// True when a grant of `identifier` has the local origin, the page is local and the grant's
// window pattern matches `window_label`.
bool command_permitted(std::string_view identifier, std::string_view window_label, bool local_page);

}  // namespace corvane_desktop::config
