#pragma once
// The discovery record "active.json" that a running Bridge leaves in the brand folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane_desktop::bridge {

struct LocalBridgeDiscovery {
  std::string api_base;
  std::uint8_t schema_version = 0;
};

// An object {"apiBase": text, "schemaVersion": 0..255} (other keys ignored whatever their
// value) or the array [apiBase, schemaVersion]. A key of the object given twice, a missing key,
// a wrong type or range, a byte-order mark, anything but white space after the value (a NUL
// byte included), or bytes that are not UTF-8: nullopt.
std::optional<LocalBridgeDiscovery> parse_discovery(std::string_view bytes);

// Version 1 and a loopback base: "http://127.0.0.1:" or "http://localhost:", a port, then
// nothing or a path.
bool discovery_accepted(const LocalBridgeDiscovery& record);

// Brand folder, "bridge", "active.json".
std::filesystem::path discovery_path();
// The parsed file; nullopt when it is missing, unreadable or does not parse.
std::optional<LocalBridgeDiscovery> read_discovery(const std::filesystem::path& file);

}  // namespace corvane_desktop::bridge
