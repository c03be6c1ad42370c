// The Bridge discovery record reader on arbitrary bytes. A record that reads must read the same
// from its object form written anew.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bridge/discovery.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvane_desktop::bridge::parse_discovery;
  const auto record = parse_discovery(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!record) return 0;
  (void)corvane_desktop::bridge::discovery_accepted(*record);
  const std::string written = nlohmann::json{
      {"apiBase", record->api_base},
      {"schemaVersion",
       record->schema_version}}.dump();
  const auto again = parse_discovery(written);
  if (!again || again->api_base != record->api_base ||
      again->schema_version != record->schema_version) {
    std::fprintf(stderr, "a discovery record does not read back: %s\n", written.c_str());
    std::abort();
  }
  return 0;
}
