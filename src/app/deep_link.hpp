#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace corvane_desktop {

// True when the text parses as an absolute URL of one of the configured custom schemes.
bool is_deep_link_url(std::string_view text);
// The deep-link URLs among a launch's arguments, in their order.
std::vector<std::string> deep_link_urls(const std::vector<std::string>& args);

}  // namespace corvane_desktop
