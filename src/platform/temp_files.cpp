/*
 * Helpers for recognising the names mkstemp makes and for listing the regular files directly in a
 * folder.
 */
#include "platform/temp_files.hpp"

#include <algorithm>

namespace corvane_desktop::platform {

bool is_mkstemp_letters(std::string_view text) {
  // Exactly six ASCII letters or digits; anything else fails, non-ASCII bytes included.
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

void for_each_plain_file(const std::filesystem::path& folder,
                         const std::function<void(const std::filesystem::path&)>& each) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const auto& entry : entries) {
    std::error_code ignored;
    // symlink_status looks at the entry itself, so a link to a regular file is skipped; an entry
    // whose status cannot be read is skipped too.
    if (std::filesystem::is_regular_file(entry.symlink_status(ignored))) each(entry.path());
  }
}

}  // namespace corvane_desktop::platform
