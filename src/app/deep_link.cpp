#include "app/deep_link.hpp"

#include <cctype>

#include "config/app_config.hpp"

namespace corvane_desktop {

bool is_deep_link_url(std::string_view text) {
  for (auto scheme : config::kDeepLinkSchemes) {
    if (text.size() <= scheme.size() || text[scheme.size()] != ':') continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[i])) == scheme[i];
    if (same) return true;
  }
  return false;
}

std::vector<std::string> deep_link_urls(const std::vector<std::string>& args) {
  std::vector<std::string> urls;
  for (const auto& arg : args)
    if (is_deep_link_url(arg)) urls.push_back(arg);
  return urls;
}

}  // namespace corvane_desktop
