/*
 * Tests how a local bridge's discovery record is read. parse_discovery turns raw bytes into an api
 * base and a one-byte schema version, or nothing. discovery_accepted then decides whether a parsed
 * record may be used, and read_discovery reads a file and parses it. Parsing and acceptance are
 * separate steps. Records with other versions or bases that are not loopback still parse, and only
 * the second check turns them away.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bridge/discovery.hpp"
#include "test_env.hpp"

namespace corvane_desktop::bridge {
namespace {

struct ParseCase {
  const char* name;
  std::string bytes;
  // An empty expected value means the bytes must be rejected.
  std::optional<LocalBridgeDiscovery> expected;
};

// Spares each case from spelling out the optional.
std::optional<LocalBridgeDiscovery> record(const char* base, std::uint8_t version) {
  return LocalBridgeDiscovery{base, version};
}

// The cases expect strict JSON holding exactly one value: either an object with both keys, or a
// two-element array of base then version. A byte-order mark, a comment or any trailing byte is
// refused. A top-level key given twice is refused even if it is ignored, equal, or spelled with an
// escape, while repeats nested inside an ignored value pass. The version must be an integer from 0
// to 255, and apiBase a string whose escapes are decoded.
TEST(BridgeDiscovery, ParsesOnlyAWellFormedRecord) {
  const ParseCase cases[] = {
      {"object", R"({"apiBase":"http://127.0.0.1:5102","schemaVersion":1})",
       record("http://127.0.0.1:5102", 1)},
      {"keys in any order, white space around",
       " \n\t{\"schemaVersion\": 1, \"apiBase\": \"http://localhost:6000\"}\r\n ",
       record("http://localhost:6000", 1)},
      {"extra keys are ignored",
       R"({"pid":4711,"apiBase":"http://localhost:6000","schemaVersion":1,"extra":{"a":[1,{}]}})",
       record("http://localhost:6000", 1)},
      {"repeated keys inside an ignored value",
       R"({"apiBase":"b","schemaVersion":1,"x":{"k":1,"k":2}})", record("b", 1)},
      {"array form", R"(["http://localhost:6000",1])", record("http://localhost:6000", 1)},
      {"escaped text", R"({"apiBase":"http:\/\/localhost:6000","schemaVersion":1})",
       record("http://localhost:6000", 1)},
      {"other versions parse", R"({"apiBase":"b","schemaVersion":255})", record("b", 255)},
      {"version zero", R"({"apiBase":"b","schemaVersion":0})", record("b", 0)},

      {"apiBase twice", R"({"apiBase":"a","apiBase":"b","schemaVersion":1})", std::nullopt},
      {"schemaVersion twice, same value", R"({"apiBase":"a","schemaVersion":1,"schemaVersion":1})",
       std::nullopt},
      {"a key twice once escaped", R"({"apiBase":"a","api\u0042ase":"a","schemaVersion":1})",
       std::nullopt},
      {"an ignored key twice", R"({"apiBase":"a","schemaVersion":1,"x":1,"x":1})", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"apiBase\":\"a\",\"schemaVersion\":1}", std::nullopt},
      {"a second value after the record", R"({"apiBase":"a","schemaVersion":1} {})", std::nullopt},
      {"NUL and more after the record",
       std::string("{\"apiBase\":\"a\",\"schemaVersion\":1}\0{\"x\":1}", 41), std::nullopt},
      {"NUL after the array", std::string("[\"a\",1]\0", 9), std::nullopt},
      {"trailing comma text", R"({"apiBase":"a","schemaVersion":1},)", std::nullopt},
      {"version 256", R"({"apiBase":"a","schemaVersion":256})", std::nullopt},
      {"negative version", R"({"apiBase":"a","schemaVersion":-1})", std::nullopt},
      {"version as a fraction", R"({"apiBase":"a","schemaVersion":1.0})", std::nullopt},
      {"version as text", R"({"apiBase":"a","schemaVersion":"1"})", std::nullopt},
      {"apiBase as a number", R"({"apiBase":5102,"schemaVersion":1})", std::nullopt},
      {"apiBase null", R"({"apiBase":null,"schemaVersion":1})", std::nullopt},
      {"apiBase as an object", R"({"apiBase":{},"schemaVersion":1})", std::nullopt},
      {"version as an array", R"({"apiBase":"a","schemaVersion":[1]})", std::nullopt},
      {"apiBase missing", R"({"schemaVersion":1})", std::nullopt},
      {"schemaVersion missing", R"({"apiBase":"a"})", std::nullopt},
      {"array too short", R"(["a"])", std::nullopt},
      {"array too long", R"(["a",1,2])", std::nullopt},
      {"array in the wrong order", R"([1,"a"])", std::nullopt},
      {"not UTF-8 inside the text", "{\"apiBase\":\"http://localhost:1\xFF\",\"schemaVersion\":1}",
       std::nullopt},
      {"not UTF-8 outside the text", "{\"apiBase\":\"a\",\"schemaVersion\":1}\xC3", std::nullopt},
      {"a comment", "{\"apiBase\":\"a\", /* c */ \"schemaVersion\":1}", std::nullopt},
      {"a bare text", R"("http://localhost:6000")", std::nullopt},
      {"empty", "", std::nullopt},
      {"cut short", R"({"apiBase":"a","schemaVersion":1)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parse_discovery(c.bytes);
    // ASSERT stops a case whose presence differs before expected is dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->api_base, c.expected->api_base);
    EXPECT_EQ(parsed->schema_version, c.expected->schema_version);
  }
}

TEST(BridgeDiscovery, AcceptsVersionOneOnALoopbackBaseWithAPort) {
  const std::pair<LocalBridgeDiscovery, bool> cases[] = {
      {{"http://127.0.0.1:5102", 1}, true},
      {{"http://localhost:6000", 1}, true},
      {{"http://localhost:6000/", 1}, true},
      {{"http://localhost:6000/bridge", 1}, true},
      {{"http://127.0.0.1:5102", 2}, false},
      {{"http://127.0.0.1:5102", 0}, false},
      {{"http://localhost", 1}, false},
      {{"http://localhost:", 1}, false},
      {{"HTTP://LOCALHOST:6000", 1}, false},
      {{"http://Localhost:6000", 1}, false},
      {{"https://localhost:6000", 1}, false},
      {{"http://localhost.example:6000", 1}, false},
      {{"http://[::1]:6000", 1}, false},
      // Text after the prefix that is not a port would name another host.
      {{"http://localhost:1@example.com", 1}, false},
      {{"http://127.0.0.1:80@example.com/", 1}, false},
      {{"http://localhost:6000?x", 1}, false},
      {{"http://localhost:6000#x", 1}, false},
  };
  for (const auto& [discovered, accepted] : cases) {
    SCOPED_TRACE(discovered.api_base + " v" + std::to_string(discovered.schema_version));
    EXPECT_EQ(discovery_accepted(discovered), accepted);
  }
}

TEST(BridgeDiscovery, ReadsTheFileOrNothing) {
  const test_support::TempFolder folder("corvane-discovery");
  const std::filesystem::path& root = folder.path();
  // TempFolder gives an empty path when it could not create the folder.
  ASSERT_FALSE(root.empty()) << "mkdtemp failed";

  EXPECT_FALSE(read_discovery(root / "missing.json"));
  // A missing file and a folder both give nothing rather than an error.
  EXPECT_FALSE(read_discovery(root)) << "a folder is unreadable as a file";

  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before it is read.
  std::ofstream(root / "active.json") << R"({"apiBase":"http://localhost:6000","schemaVersion":1})";
  auto read = read_discovery(root / "active.json");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->api_base, "http://localhost:6000");
}

}  // namespace
}  // namespace corvane_desktop::bridge
