/*
 * Strips the library's bracketed exception prefix from a message, leaving the text whole when no
 * "] " occurs.
 */
#include "json/read.hpp"

namespace corvane_desktop::json_read {

std::string error_text(const nlohmann::json::exception& error) {
  std::string_view what = error.what();
  if (const auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  return std::string(what);
}

}  // namespace corvane_desktop::json_read
