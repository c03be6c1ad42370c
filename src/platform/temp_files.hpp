#pragma once
// What the two kinds of temporary file the program makes (the store's atomic writes, the
// export's parts) share: the name mkstemp gives them, and their removal at start.
#include <filesystem>
#include <functional>
#include <string_view>

namespace corvane_desktop::platform {

// Whether `text` is what mkstemp puts in place of its six X: six ASCII letters or digits.
bool is_mkstemp_letters(std::string_view text);

// Calls `each` with every regular file directly in `folder`: never a folder, nor anything
// through a link. A folder that cannot be read gives none.
void for_each_plain_file(const std::filesystem::path& folder,
                         const std::function<void(const std::filesystem::path&)>& each);

}  // namespace corvane_desktop::platform
