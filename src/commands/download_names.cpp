#include "commands/download_names.hpp"

#include <cstdlib>
#include <utility>

namespace corvane_desktop::commands {
namespace {

constexpr std::size_t kMaxName = 200;  // leaves room for " (n)" within the usual 255 bytes
constexpr std::size_t kMaxKeptExtension = 20;

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Cuts `text` to at most `size` bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// "name.ext" -> {"name", ".ext"}; a leading or trailing dot starts no extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

bool taken(const std::filesystem::path& path) {
  std::error_code error;
  const auto type = std::filesystem::symlink_status(path, error).type();
  // A name that cannot be looked at (a folder not searchable, a name too long) is not taken:
  // the write itself then says why it cannot be made.
  if (error && type != std::filesystem::file_type::not_found) return false;
  // A dangling symbolic link counts as taken.
  return type != std::filesystem::file_type::not_found;
}

}  // namespace

std::string sanitize_download_name(std::string_view suggested) {
  std::string clean;
  for (char c : suggested) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) clean.push_back(c);
  }
  std::string_view name(clean);
  if (std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
  if (name.empty() || name == "." || name == "..") return "download";
  if (name.size() <= kMaxName) return std::string(name);

  auto [stem, extension] = split_extension(name);
  if (extension.size() > kMaxKeptExtension) extension = {};
  return std::string(cut_utf8(stem, kMaxName - extension.size())) + std::string(extension);
}

std::filesystem::path unique_download_path(const std::filesystem::path& folder,
                                           std::string_view suggested_name) {
  const std::string name = sanitize_download_name(suggested_name);
  std::filesystem::path path = folder / name;
  auto [stem, extension] = split_extension(name);
  for (int n = 1; taken(path); ++n) {
    path = folder / (std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension));
  }
  return path;
}

}  // namespace corvane_desktop::commands
