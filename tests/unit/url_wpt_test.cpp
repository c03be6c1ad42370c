// The web-platform-tests URL tables, run through our parser case by case.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace corvane_desktop::url {
namespace {

// Inputs (host texts for toascii.json) that libidn2 2.3.3, our IDNA engine, decides
// differently from the current UTS #46. A skipped case that starts passing is reported.
const std::map<std::string, std::string>& skipped_cases() {
  // libidn2 adds IDNA2008's code point rules on top of UTS #46, and those refuse
  // symbols that UTS #46 keeps valid.
  const std::string symbol = "libidn2 refuses a symbol that UTS #46 keeps valid: ";
  // libidn2's Unicode tables predate changes that later UTS #46 data made.
  const std::string tables = "libidn2's older UTS #46 table: ";
  // Keys are the full input for urltestdata and the host text for toascii, and each maps to the
  // printed reason. They are compared byte for byte with the UTF-8 text that nlohmann decodes from
  // the tables. The map is built once, on the first call.
  static const std::map<std::string, std::string> kSkipped = {
      {"ftp://%e2%98%83", symbol + "U+2603 SNOWMAN"},
      {"https://%e2%98%83", symbol + "U+2603 SNOWMAN"},
      {"a\u2020--", symbol + "U+2020 DAGGER"},
      {"-\u2020", symbol + "U+2020 DAGGER"},
      {"x01234567890123456789012345678901234567890123456789012345678901\u2020",
       symbol + "U+2020 DAGGER (the label is also longer than libidn2 allows)"},
      {"\u2665.net", symbol + "U+2665 BLACK HEART SUIT"},
      {"www.lookout\u2027net", symbol + "U+2027 HYPHENATION POINT"},
      {"look\u180eout.net", tables + "U+180E is disallowed there, ignored now"},
      {"look\u206bout.net", tables + "U+206B is disallowed there, ignored now"},
      {"\u04c0.com", tables + "U+04C0 is disallowed there, mapped to U+04CF now"},
      {"\U0002f868.com", tables + "U+2F868 is disallowed there, mapped to U+36FC now"},
      {"\u2183.com", tables + "U+2183 is disallowed there, mapped to U+2184 now"},
      {"\u1e9e.com", tables + "U+1E9E maps to \"ss\" there, to U+00DF now"},
      {"\u1e9e.foo.com", tables + "U+1E9E maps to \"ss\" there, to U+00DF now"},
  };
  return kSkipped;
}

// Both a missing file and unparsable JSON give a null value, which makes the caller's is_array
// assertion fail with its message.
nlohmann::json load(const std::string& name) {
  std::ifstream in(std::string(CORVANE_TESTDATA_DIR) + "/wpt-url/" + name);
  if (!in) return nullptr;
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
}

// Dumping as a JSON string quotes the text and escapes control characters, so failure labels show
// otherwise invisible characters.
std::string quoted(const std::string& text) { return nlohmann::json(text).dump(); }

// Counts passes and skips, and collects one line per failing case for the final report.
struct Tally {
  int passed = 0;
  int skipped = 0;
  std::vector<std::string> failures;

  // Files one case; `mismatch` is empty when the parser's answer matched.
  void record(const std::string& key, const std::string& label, const std::string& mismatch) {
    // A listed case counts as skipped whether or not it matches. A match is still filed as a
    // failure, so the skip list cannot outlive its reason.
    const auto skip = skipped_cases().find(key);
    if (skip != skipped_cases().end()) {
      ++skipped;
      if (mismatch.empty()) failures.push_back(label + ": skipped but passes now");
      return;
    }
    if (mismatch.empty()) {
      ++passed;
    } else {
      failures.push_back(label + ": " + mismatch);
    }
  }

  std::string report() const {
    std::ostringstream out;
    out << failures.size() << " failing case(s):\n";
    for (const auto& f : failures) out << "  " << f << "\n";
    return out.str();
  }
};

// Only components that the expected object names are compared, and each difference adds "name
// actual != wanted; ". searchParams is checked by re-encoding the parsed query pairs with
// form_urlencode.
std::string compare_components(const Url& url, const nlohmann::json& expected) {
  const std::pair<const char*, std::string> actual[] = {
      {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
      {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
      {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
      {"hash", url.hash()},         {"origin", url.origin()},
  };
  std::string mismatch;
  for (const auto& [name, value] : actual) {
    if (!expected.contains(name)) continue;
    const std::string want = expected[name].get<std::string>();
    if (value != want)
      mismatch += std::string(name) + " " + quoted(value) + " != " + quoted(want) + "; ";
  }
  if (expected.contains("searchParams")) {
    const std::string params = form_urlencode(query_pairs(url));
    const std::string want = expected["searchParams"].get<std::string>();
    if (params != want) mismatch += "searchParams " + quoted(params) + " != " + quoted(want) + "; ";
  }
  return mismatch;
}

TEST(UrlWpt, UrlTestData) {
  const nlohmann::json cases = load("urltestdata.json");
  ASSERT_TRUE(cases.is_array()) << "cannot read urltestdata.json";
  Tally tally;
  for (const auto& test : cases) {
    // Plain strings in the table's array are comments, not cases.
    if (!test.is_object()) continue;  // comments
    const std::string input = test["input"].get<std::string>();
    std::string label = "input " + quoted(input);
    std::optional<Url> base;
    if (!test["base"].is_null()) {
      const std::string base_text = test["base"].get<std::string>();
      label += " base " + quoted(base_text);
      auto parsed_base = parse(base_text);
      // A base that does not parse is filed as a failure, and its input is not tried at all.
      if (!parsed_base) {
        tally.failures.push_back(label + ": base does not parse: " + parsed_base.error());
        continue;
      }
      base = std::move(parsed_base.value());
    }
    // A missing base is passed as a null pointer, so relative inputs must fail.
    const auto result = parse(input, base ? &*base : nullptr);
    std::string mismatch;
    // An absent "failure" key means the case expects success.
    if (test.value("failure", false)) {
      if (result) mismatch = "parsed as " + quoted(result->href()) + ", expected failure";
    } else if (!result) {
      mismatch = "failed: " + result.error();
    } else {
      mismatch = compare_components(*result, test);
    }
    // Only the input is the key, so a skip entry covers that input with whatever base it is given.
    tally.record(input, label, mismatch);
  }
  std::cout << "urltestdata: " << tally.passed << " passed, " << tally.skipped << " skipped\n";
  EXPECT_TRUE(tally.failures.empty()) << tally.report();
}

// A host in an https URL must come out as the expected ASCII host, or fail to parse.
TEST(UrlWpt, ToAscii) {
  const nlohmann::json cases = load("toascii.json");
  ASSERT_TRUE(cases.is_array()) << "cannot read toascii.json";
  Tally tally;
  for (const auto& test : cases) {
    if (!test.is_object()) continue;
    const std::string input = test["input"].get<std::string>();
    // Each host is wrapped in an https URL with the path /x, so the host rules for special schemes
    // apply.
    const auto result = parse("https://" + input + "/x");
    std::string mismatch;
    if (test["output"].is_null()) {
      if (result) mismatch = "parsed as host " + quoted(result->host()) + ", expected failure";
    } else if (!result) {
      mismatch = "failed: " + result.error();
    } else {
      const std::string want = test["output"].get<std::string>();
      // Host and hostname must both equal the output, which rules out a port. The path and href
      // must be unchanged too, which catches host text that leaked into the port or path.
      if (result->host() != want || result->hostname() != want || result->pathname() != "/x" ||
          result->href() != "https://" + want + "/x") {
        mismatch = "href " + quoted(result->href()) + ", expected host " + quoted(want);
      }
    }
    tally.record(input, "host " + quoted(input), mismatch);
  }
  std::cout << "toascii: " << tally.passed << " passed, " << tally.skipped << " skipped\n";
  EXPECT_TRUE(tally.failures.empty()) << tally.report();
}

}  // namespace
}  // namespace corvane_desktop::url
