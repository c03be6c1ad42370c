/*
 * Picks out the launch arguments that parse as URLs of the configured deep-link schemes.
 */
#include "app/deep_link.hpp"

#include "config/app_config.hpp"
#include "url/url.hpp"

namespace corvane_desktop {

bool is_deep_link_url(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return false;
  for (auto scheme : config::kDeepLinkSchemes)
    if (parsed->scheme == scheme) return true;
  return false;
}

std::vector<std::string> deep_link_urls(const std::vector<std::string>& args) {
  std::vector<std::string> urls;
  // Keeps the arguments' order and any duplicates, and drops text that does not parse.
  for (const auto& arg : args)
    if (is_deep_link_url(arg)) urls.push_back(arg);
  return urls;
}

}  // namespace corvane_desktop
