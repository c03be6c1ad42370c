#include "commands/external_links.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "config/app_config.hpp"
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

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    std::uint32_t code_point;
    std::uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, code_point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code_point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code_point = lead & 0x07, minimum = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// A URL has a host for us only when it is present and not empty ("file:///x" has none).
bool has_host(const url::Url& parsed) {
  return parsed.host_value && parsed.host_value->kind != url::HostKind::kEmpty;
}

bool is_admitted(const url::Url& parsed) {
  if (!has_host(parsed)) return false;
  const std::string host = parsed.hostname();
  if (parsed.scheme == "http") {
    if (host == "localhost" || host == "127.0.0.1") return true;
    return external_allowlist().contains(host);
  }
  if (parsed.scheme == "https") return external_allowlist().contains(host);
  return false;
}

}  // namespace

std::optional<std::string> allowlist_host_from_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  auto parsed = url::parse(value);
  if (!parsed || !has_host(*parsed)) return std::nullopt;
  return parsed->hostname();
}

std::set<std::string> external_allowlist() {
  std::set<std::string> hosts(config::kBuiltinExternalHosts.begin(),
                              config::kBuiltinExternalHosts.end());
  for (const char* variable : kAllowlistVariables) {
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
