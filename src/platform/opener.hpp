#pragma once
// The system opener: hands a URL (or a file, as a file URI) to the desktop's default handler
// and waits for its report.
#include <functional>
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace corvane_desktop::platform {

Status open_with_system(std::string_view url_or_path);

// What tests replace; a default record is the system's behaviour.
struct OpenerSeams {
  // Stands in for the desktop's default handler, so that tests see what would be opened;
  // empty: the desktop's.
  std::function<Status(const std::string&)> open;
};
void set_opener_seams_for_tests(OpenerSeams seams);

}  // namespace corvane_desktop::platform
