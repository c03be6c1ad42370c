#pragma once
// The system opener: hands a URL (or a file, as a file URI) to the desktop's default handler
// and waits for its report.
#include <functional>
#include <string>
#include <string_view>

#include "app/result.hpp"

namespace corvane_desktop::platform {

Status open_with_system(std::string_view url_or_path);

// Tests replace the opener to see what would be opened; an empty function restores it.
using Opener = std::function<Status(const std::string&)>;
void set_opener_for_tests(Opener opener);

}  // namespace corvane_desktop::platform
