#pragma once
// Environment values as the host reads them: a value that is not UTF-8 counts as unset.
#include <optional>
#include <string>
#include <string_view>

namespace corvane_desktop::platform {

bool is_valid_utf8(std::string_view bytes);
std::optional<std::string> unicode_env(const char* name);

}  // namespace corvane_desktop::platform
