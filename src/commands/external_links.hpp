#pragma once
// Opening allow-listed web addresses in the default browser.
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace corvane_desktop::commands {

// Opens `url` with the system opener when it is http on "localhost" or "127.0.0.1", or http or
// https on a host of the external allow-list. The opener gets the parsed, normalised form.
Status open_external_url(std::string url);

// The built-in hosts of the maker plus the hosts of the configured service URLs, read anew
// from the environment at each call.
std::set<std::string> external_allowlist();

// The host of the absolute URL held by the environment variable `name`, as the URL standard
// serialises it; nothing when the variable is unset, not UTF-8, not a URL or has no host.
std::optional<std::string> allowlist_host_from_env(std::string_view name);

}  // namespace corvane_desktop::commands
