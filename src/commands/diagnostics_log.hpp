#pragma once
// Appending the front end's diagnostics texts to "diagnostics.log".
#include <string>

#include "app/result.hpp"

namespace corvane_desktop::commands {

Status append_diagnostics_log(std::string text);

}  // namespace corvane_desktop::commands
