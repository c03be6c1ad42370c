/*
 * Decides whether a URL may be handed to the system opener, and builds the host allow-list it is
 * checked against. The allow-list is the configured built-in hosts plus the host of each listed
 * environment variable that holds a URL with a host, rebuilt on every call. open_external_url
 * parses the text and admits it only by scheme and host. It then passes the normalised href to the
 * opener, turning each failure into an error message.
 */
#include "commands/external_links.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "config/app_config.hpp"
#include "platform/environment.hpp"
#include "platform/opener.hpp"
#include "url/url.hpp"

namespace corvane_desktop::commands {
namespace {

// The service URLs whose hosts join the allow-list, in the order they are read.
constexpr std::array<const char*, 4> kAllowlistVariables = {
    "ALDREM_CONTROL_PLANE_URL",
    "ALDREM_AUTH_URL",
    "ALDREM_DOCS_URL",
    "ALDREM_ACCOUNT_URL",
};

constexpr std::string_view kNotAllowed = "URL host is not in the external allowlist";

// A URL has a host for us only when it is present and not empty ("file:///x" has none).
bool has_host(const url::Url& parsed) {
  return parsed.host_value && parsed.host_value->kind != url::HostKind::kEmpty;
}

bool is_admitted(const url::Url& parsed) {
  if (!has_host(parsed)) return false;
  const std::string host = parsed.hostname();
  if (parsed.scheme == "http") {
    // Loopback is admitted for plain http only, and only by these two exact hostname strings;
    // https to loopback needs the allow-list like any other host.
    if (host == "localhost" || host == "127.0.0.1") return true;
    return external_allowlist().contains(host);
  }
  if (parsed.scheme == "https") return external_allowlist().contains(host);
  return false;
}

}  // namespace

std::optional<std::string> allowlist_host_from_env(std::string_view name) {
  const auto value = platform::unicode_env(std::string(name).c_str());
  if (!value) return std::nullopt;
  auto parsed = url::parse(*value);
  if (!parsed || !has_host(*parsed)) return std::nullopt;
  return parsed->hostname();
}

std::set<std::string> external_allowlist() {
  std::set<std::string> hosts(config::kBuiltinExternalHosts.begin(),
                              config::kBuiltinExternalHosts.end());
  for (const char* variable : kAllowlistVariables) {
    // An unset or unusable variable adds nothing, and duplicate hosts collapse in the set.
    if (auto host = allowlist_host_from_env(variable)) hosts.insert(std::move(*host));
  }
  return hosts;
}

Status open_external_url(std::string url) {
  auto parsed = url::parse(url);
  if (!parsed) return Error{"Invalid URL: " + parsed.error()};
  if (!is_admitted(*parsed)) return Error{std::string(kNotAllowed)};
  if (auto opened = platform::open_with_system(parsed->href()); !opened)
    return Error{"Failed to open browser: " + opened.error()};
  return {};
}

}  // namespace corvane_desktop::commands
