#pragma once
// Opening allow-listed web addresses in the default browser.
#include <string>

#include "app/result.hpp"

namespace corvane_desktop::commands {

Status open_external_url(std::string url);

}  // namespace corvane_desktop::commands
