/*
 * Reads the Bridge's discovery file whole, parses it strictly into an API base and a schema
 * version, and tests whether such a record names a version-1 Bridge on loopback. read_discovery
 * collects the bytes and hands them to parse_discovery, which accepts an object or a two-element
 * array and sends both shapes through record_of. discovery_accepted is a separate test of a parsed
 * record.
 */
#include "bridge/discovery.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "json/strict_json.hpp"
#include "platform/brand_folder.hpp"

namespace corvane_desktop::bridge {
namespace {

using nlohmann::json;

// Only a non-negative integer held as unsigned passes: a negative number or a float yields no
// unsigned pointer, and 256 is out of range.
std::optional<std::uint8_t> version_of(const json* value) {
  if (value == nullptr) return std::nullopt;
  const auto* number = value->get_ptr<const json::number_unsigned_t*>();
  if (number == nullptr || *number > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
}

std::optional<LocalBridgeDiscovery> record_of(const json* api_base, const json* version) {
  const auto* base = api_base != nullptr ? api_base->get_ptr<const std::string*>() : nullptr;
  const auto number = version_of(version);
  if (base == nullptr || !number) return std::nullopt;
  return LocalBridgeDiscovery{*base, *number};
}

}  // namespace

std::optional<LocalBridgeDiscovery> parse_discovery(std::string_view bytes) {
  const auto document = strict_json::parse(bytes);
  if (!document) return std::nullopt;
  if (const auto* values = document->value.get_ptr<const json::array_t*>()) {
    // The array form is exactly two elements, base first, so [base, 1, extra] is rejected.
    if (values->size() != 2) return std::nullopt;
    return record_of(&(*values)[0], &(*values)[1]);
  }
  const auto record = strict_json::Record::top(*document);
  if (!record) return std::nullopt;
  // A missing member arrives as null, which record_of turns into nullopt.
  return record_of(record->member("apiBase"), record->member("schemaVersion"));
}

bool discovery_accepted(const LocalBridgeDiscovery& record) {
  if (record.schema_version != 1) return false;
  std::string_view base = record.api_base;
  // Both prefixes are 17 characters long, so a shorter base cannot match, and substr(17) below
  // stays in range.
  if (base.size() < 17) return false;
  if (!base.starts_with("http://127.0.0.1:") && !base.starts_with("http://localhost:")) {
    return false;
  }
  // Only a port may follow the prefix before the path: "http://localhost:1@host" names
  // another host.
  std::string_view rest = base.substr(17);
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  return digits > 0 && (digits == rest.size() || rest[digits] == '/');
}

std::filesystem::path discovery_path() { return platform::brand_bridge_folder() / "active.json"; }

std::optional<LocalBridgeDiscovery> read_discovery(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  bool failed = false;
  // Reads to end of file and retries on EINTR; any other read error discards what was read so far.
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return parse_discovery(bytes);
}

}  // namespace corvane_desktop::bridge
