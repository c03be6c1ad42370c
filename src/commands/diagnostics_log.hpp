#pragma once
// Appending the front end's diagnostics texts to "diagnostics.log".
#include <string>

#include "errors/result.hpp"

namespace corvane_desktop::commands {

// Appends `text` and one line feed to "diagnostics.log" in the brand folder's "logs",
// creating the folders and the file as needed. The file is opened and closed per call.
Status append_diagnostics_log(std::string text);

}  // namespace corvane_desktop::commands
